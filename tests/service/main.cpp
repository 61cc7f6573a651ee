// quenrak-testservice: the local test service as a program, for running the
// application against it. Serves on 127.0.0.1 until SIGINT or SIGTERM.
#include <algorithm>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/service/client_settings.h"
#include "tests/service/demo_calendar.h"
#include "tests/service/demo_mailbox.h"
#include "tests/service/demo_eml_mail.h"
#include "tests/service/mailbox_seed.h"
#include "tests/service/demo_reader_mail.h"
#include "tests/service/demo_recall_mail.h"
#include "tests/service/password_key.h"
#include "tests/service/remote_hosts.h"
#include "tests/service/signature_store.h"
#include "tests/service/test_service.h"

namespace {

using quenrak::testservice::PasswordKey;
using quenrak::testservice::ServiceSettings;
using quenrak::testservice::TestService;

// Signed in with only when no --account option is given. settingsFor takes the domain of this
// address for the client settings in either case, so changing it changes the login routing too.
constexpr const char* kDemoAccount = "demo@quenrak.test";
constexpr const char* kDemoPassword = "quenrak-demo-password";
// Bob signs in too, so that what the accounts send him can be read in the
// program (big attachments among it).
constexpr const char* kBobPassword = "quenrak-bob-password";

// Goes to stdout for --help and to stderr after an unknown option. The two %s are filled from the
// demo constants, in that order, but the other defaults are plain text here and must be kept in
// step with the code by hand.
void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: quenrak-testservice [options]\n"
                 "  --port N               port on 127.0.0.1 (default 18080; 0 picks a free one)\n"
                 "  --client-id ID         signing client id (default quenrak-test-client)\n"
                 "  --client-secret S      signing client secret (default quenrak-test-secret)\n"
                 "  --timestamp-window S   accepted clock difference in seconds (default 300)\n"
                 "  --account EMAIL=PASSWORD\n"
                 "                         an account that signs in with that password; repeatable\n"
                 "                         (default: %s with password %s)\n"
                 "  --token EMAIL=TOKEN    an access token the service accepts for EMAIL; repeatable\n"
                 "  --key-file FILE        the key pair that protects passwords (PEM), made there\n"
                 "                         when missing; without it a new one is made every run\n"
                 "  --write-settings FILE  write the client settings for this service into FILE\n"
                 "                         (other members of an existing FILE are kept)\n"
                 "  --print-settings       print the client settings for this service and exit\n"
                 "  --request-log FILE     append every request to FILE, one JSON line each\n"
                 "  --seed-mails N         file N more mails in each account's inbox\n"
                 "  --seed-contacts N      file N more contacts in each account's \"ungrouped\"\n",
                 kDemoAccount, kDemoPassword);
}

// Accepts a whole decimal number from 0 to 65535 and leaves `port` untouched otherwise. "80x"
// fails because parsing stops at the x, and a number too big for a long fails because strtol then
// answers LONG_MAX, which is above the limit. The empty text needs its own check, since strtol
// stops at its terminator as it does after a good number.
bool parsePort(const std::string& text, int& port) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

// Splits at the first '=', so a password or token may hold more of them: "a@b=c=d" gives "a@b" and
// "c=d". An empty side, as in "=x" or "a=", is refused, and `pair` is then left as it was.
bool splitPair(const std::string& value, std::pair<std::string, std::string>& pair) {
    const size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == value.size()) return false;
    pair = {value.substr(0, eq), value.substr(eq + 1)};
    return true;
}

// The key of --key-file, made and stored there when the file is missing.
std::shared_ptr<const PasswordKey> keyFromFile(const std::string& path) {
    std::string error;
    struct stat info {};
    // Whether the path exists decides between loading and making a key. An existing file that
    // holds no usable key ends in an error and is not replaced by a new key.
    if (::stat(path.c_str(), &info) == 0) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::string pem;
        if (file) {
            char buffer[4096];
            // Each round appends exactly the n bytes read, so a short last block adds nothing
            // stale from the buffer.
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) pem.append(buffer, n);
            std::fclose(file);
        }
        // On failure the reason is printed here and the null key is passed on; main turns it into
        // exit code 1.
        auto key = PasswordKey::fromPem(pem, &error);
        if (!key) std::fprintf(stderr, "quenrak-testservice: %s: %s\n", path.c_str(), error.c_str());
        return key;
    }
    auto key = PasswordKey::generate(&error);
    if (!key) {
        std::fprintf(stderr, "quenrak-testservice: %s\n", error.c_str());
        return nullptr;
    }
    // The key is handed out only once it is stored. Running on with an unstored one would give the
    // next run a different key, although the caller asked for a lasting one.
    if (!quenrak::testservice::writePrivateFile(path, key->pem(), &error)) {
        std::fprintf(stderr, "quenrak-testservice: %s\n", error.c_str());
        return nullptr;
    }
    return key;
}

// Builds the client settings on top of `base`. It is used for --print-settings, with URLs put
// together by main, and after the start, with the URLs the running service reports.
nlohmann::json settingsFor(const std::map<std::string, std::string>& urls, const ServiceSettings& settings,
                           const PasswordKey& key, const nlohmann::json& base) {
    // The id, the secret and the certificate come from the same settings and key the service
    // itself is given, so client and service agree on them.
    nlohmann::json client = quenrak::testservice::clientSettings(
        base, {urls, settings.clientId, settings.clientSecret, key.certificateBase64()});
    // The demo account's domain is this service's own: its logins go to
    // the service, not to a standard-protocol server.
    nlohmann::json& internal = client["loginRouting"]["internalDomains"];
    const std::string domain = std::string(kDemoAccount).substr(std::string(kDemoAccount).find('@') + 1);
    // Asking for a missing member through operator[] creates it as null. That null, or a value of
    // another type from an existing file, becomes an empty array here, because push_back below
    // needs an array or null.
    if (!internal.is_array()) internal = nlohmann::json::array();
    // The base may come from an earlier run's file that already lists the domain; the search keeps
    // it from being added once more on each run.
    if (std::find(internal.begin(), internal.end(), domain) == internal.end()) internal.push_back(domain);
    return client;
}

// Replaces the file with `settings` (built on what it held before).
bool writeSettings(const std::string& path, const nlohmann::json& settings) {
    std::string error;
    if (!quenrak::testservice::writePrivateFile(path, settings.dump(2) + "\n", &error)) {
        std::fprintf(stderr, "quenrak-testservice: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for a command line that cannot be used, 1 for a failure while setting up or
    // starting, 0 after help, printed settings or a normal stop.
    ServiceSettings settings;
    // The same default stands in the usage text.
    settings.port = 18080;
    settings.logRequests = true;
    bool printSettings = false;
    std::string keyFile;
    std::string settingsFile;
    std::vector<std::pair<std::string, std::string>> accounts;
    std::vector<std::pair<std::string, std::string>> tokens;
    long extraMails = 0;
    long extraContacts = 0;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last fails its own branch for want of one, falls
        // through to the final else and is reported as unknown.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--print-settings") {
            printSettings = true;
        } else if (arg == "--port" && hasValue) {
            // The increment consumes the value, so argv[i] in the message below is the refused
            // text and the loop goes on with the next option.
            if (!parsePort(argv[++i], settings.port)) {
                std::fprintf(stderr, "quenrak-testservice: bad port \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (arg == "--client-id" && hasValue) {
            settings.clientId = argv[++i];
        } else if (arg == "--client-secret" && hasValue) {
            settings.clientSecret = argv[++i];
        } else if (arg == "--timestamp-window" && hasValue) {
            settings.timestampWindow = std::chrono::seconds(std::strtoll(argv[++i], nullptr, 10));
        } else if ((arg == "--account" || arg == "--token") && hasValue) {
            // Both options share the EMAIL=VALUE form. The option's name picks the list the pair
            // goes to, and repeated options add up.
            std::pair<std::string, std::string> pair;
            if (!splitPair(argv[++i], pair)) {
                std::fprintf(stderr, "quenrak-testservice: %s wants EMAIL=%s\n", arg.c_str(),
                             arg == "--account" ? "PASSWORD" : "TOKEN");
                return 2;
            }
            (arg == "--account" ? accounts : tokens).push_back(std::move(pair));
        } else if (arg == "--key-file" && hasValue) {
            keyFile = argv[++i];
        } else if (arg == "--write-settings" && hasValue) {
            settingsFile = argv[++i];
        } else if (arg == "--request-log" && hasValue) {
            settings.requestLogFile = argv[++i];
        } else if (arg == "--seed-contacts" && hasValue) {
            char* end = nullptr;
            extraContacts = std::strtol(argv[++i], &end, 10);
            // The whole text must be a number, and the upper limit also keeps the count within int
            // for the cast where the contacts are seeded.
            if (*end != '\0' || extraContacts < 0 || extraContacts > 1000000) {
                std::fprintf(stderr, "quenrak-testservice: bad contact count \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (arg == "--seed-mails" && hasValue) {
            char* end = nullptr;
            extraMails = std::strtol(argv[++i], &end, 10);
            // Same rule as for the contacts: trailing characters, a negative count or more than a
            // million end the run before anything is seeded.
            if (*end != '\0' || extraMails < 0 || extraMails > 1000000) {
                std::fprintf(stderr, "quenrak-testservice: bad mail count \"%s\"\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "quenrak-testservice: unknown option \"%s\"\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    // One --account is enough to drop the demo account. Bob is added later, after the seeding
    // loop, and does not count here.
    if (accounts.empty()) accounts.emplace_back(kDemoAccount, kDemoPassword);

    const std::shared_ptr<const PasswordKey> passwordKey =
        keyFile.empty() ? PasswordKey::generate() : keyFromFile(keyFile);
    // When the key came from a file, keyFromFile has already printed the detailed reason, and this
    // line follows it.
    if (!passwordKey) {
        std::fprintf(stderr, "quenrak-testservice: no key to protect passwords with\n");
        return 1;
    }
    nlohmann::json baseSettings = nlohmann::json::object();
    // The existing file is read before anything is started, so that its other members can be
    // carried into the new one. A file that exists but cannot be read as JSON stops the run here
    // instead of being overwritten; a missing one leaves the base an empty object.
    if (!settingsFile.empty()) {
        struct stat info {};
        if (::stat(settingsFile.c_str(), &info) == 0) {
            std::string error;
            auto existing = quenrak::testservice::readJsonFile(settingsFile, &error);
            if (!existing) {
                std::fprintf(stderr, "quenrak-testservice: %s\n", error.c_str());
                return 1;
            }
            baseSettings = std::move(*existing);
        }
    }

    if (printSettings) {
        // No service is started in this mode, so a port picked at the start would not be known and
        // the printed URLs would lead nowhere.
        if (settings.port == 0) {
            std::fprintf(stderr, "quenrak-testservice: --print-settings needs a fixed --port\n");
            return 2;
        }
        std::map<std::string, std::string> urls;
        for (const auto& [service, prefix] : quenrak::testservice::servicePrefixes()) {
            urls[service] = "http://127.0.0.1:" + std::to_string(settings.port) + "/" + prefix;
        }
        const nlohmann::json clientSettings = settingsFor(urls, settings, *passwordKey, baseSettings);
        // With --write-settings given as well, the same settings are both stored and printed, and
        // a failed write prints no settings.
        if (!settingsFile.empty() && !writeSettings(settingsFile, clientSettings)) return 1;
        std::cout << clientSettings.dump(2) << std::endl;
        return 0;
    }

    // Block the stop signals before any thread starts, so that every thread
    // inherits the mask and only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A blocked signal stays pending. An interrupt that comes during the seeding is therefore not
    // lost: sigwait takes it as soon as main gets there.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    TestService service(settings);
    // The key whose certificate settingsFor hands to clients; it is set before the service starts
    // and takes logins.
    service.auth().setPasswordKey(passwordKey);
    // The web servers the demo's mail bodies point at.
    quenrak::testservice::RemoteHosts remoteHosts;
    // Started ahead of the seeding, because the seeded mails below are given baseUrl().
    if (!remoteHosts.start()) {
        std::fprintf(stderr, "quenrak-testservice: the remote hosts' listener cannot start\n");
        return 1;
    }
    // The demo conversation's remote image; the hosts' log counts who asks.
    remoteHosts.put(quenrak::testservice::DemoQuarterlyPlan::kPixelPath, quenrak::testservice::RemoteHosts::evilPng(),
                    "image/png");
    // The mailboxes are served as a mail service serves them: a folder's
    // first sync brings its newest mails, and the older ones wait for load
    // more.
    service.state().with([](quenrak::testservice::StateData& d) { d.items.listFirstSyncsNewestFirst(true); });
    // Each account gets its login first and then its mailbox. Only the accounts of the command
    // line, or the demo account, pass through here.
    for (const auto& [email, password] : accounts) {
        quenrak::testservice::AccountSeed seed;
        seed.email = email;
        seed.password = password;
        seed.nickname = email.substr(0, email.find('@'));
        service.auth().seedAccount(std::move(seed));
        // Each account signs in to a mailbox with a year of mail in it.
        const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        // A lambda cannot capture a structured binding before C++20; it can capture this plain
        // string.
        const std::string address = email;
        service.state().with([&](quenrak::testservice::StateData& d) {
            // The extra mails are older than the demo's, and a mailbox's
            // log holds its mails in the order they arrived: the service
            // lists a folder's newest first from it.
            quenrak::testservice::seedStoredMails(d, address, nowMs, extraMails);
            // The demo seeds all get the same nowMs, so their times are reckoned from one moment
            // however long the seeding takes.
            quenrak::testservice::seedDemoMailbox(d, address, nowMs);
            quenrak::testservice::seedDemoReaderMail(d, address, nowMs, remoteHosts.baseUrl());
            quenrak::testservice::seedDemoLinksMail(d, address, nowMs);
            quenrak::testservice::seedDemoQuarterlyPlan(d, address, nowMs, remoteHosts.baseUrl());
            quenrak::testservice::seedDemoEmlMail(d, address, nowMs);
            quenrak::testservice::seedDemoRecallMail(d, address, nowMs);
            quenrak::testservice::seedDemoInvitationMail(d, address, nowMs);
            if (extraContacts > 0) {
                d.contacts.seed(d.items, address, quenrak::testservice::MailboxSeed::kContactFolderId,
                                static_cast<int>(extraContacts));
            }
        });
    }
    // A second mailbox, bob's, with empty folders: what the accounts send to
    // bob is filed in his inbox, unread.
    constexpr const char* kSecondMailbox = "bob@quenrak.test";
    // If bob was named with --account, he already has that password and a full mailbox from the
    // loop above, and this block must not seed him a second time.
    if (std::none_of(accounts.begin(), accounts.end(), [&](const auto& a) { return a.first == kSecondMailbox; })) {
        service.state().with([&](quenrak::testservice::StateData& d) {
            // The standard folders, empty, so that bob can sign in and read.
            quenrak::testservice::MailboxSeed seed;
            // The profile is made from the address and then given fixed names, before seedMailbox
            // files it with the folders.
            seed.profile = quenrak::testservice::MailboxSeed::profileItem(kSecondMailbox);
            seed.profile["name"] = "Bob";
            seed.profile["mailDisplayName"] = "Bob";
            seed.profile["defaultName"] = "bob";
            quenrak::testservice::seedMailbox(d, kSecondMailbox, seed);
            // The signature folder is added by a call of its own, as are the send and inbox folder
            // settings after it.
            d.items.addFolder(kSecondMailbox, quenrak::testservice::SignatureStore::kFolderId);
            d.mailbox.setSendFolders(kSecondMailbox, "4", "3");
            d.mailbox.setInboxFolder(kSecondMailbox, quenrak::testservice::MailboxSeed::kInboxId);
        });
        // The login is seeded apart from the mailbox; bob needs both to sign in and read.
        quenrak::testservice::AccountSeed bob;
        bob.email = kSecondMailbox;
        bob.password = kBobPassword;
        bob.nickname = "bob";
        service.auth().seedAccount(std::move(bob));
        // The directory names him as his profile does: without this the
        // display-name lookup would answer his nickname.
        service.auth().setDisplayName(kSecondMailbox, "Bob");
        // Appended only after the seeding loop, so that bob keeps his empty folders and yet
        // appears in the list of accounts printed below.
        accounts.emplace_back(kSecondMailbox, kBobPassword);
    }
    for (const auto& [email, token] : tokens) service.addAccount(email, token);
    // Started only when the accounts, mailboxes and tokens are in place, so the first request
    // already finds them.
    const auto started = service.start();
    if (!started.ok) {
        std::fprintf(stderr, "quenrak-testservice: %s\n", started.message.c_str());
        return 1;
    }
    // Written before the service says it listens: whoever waits for that
    // line finds the settings in place.
    if (!settingsFile.empty() && !writeSettings(settingsFile, settingsFor(service.baseUrls(), settings,
                                                                          *passwordKey, baseSettings))) {
        // The service is already running at this point. The settings need its baseUrls(), since
        // with --port 0 the real port is known only after the start.
        service.stop();
        return 1;
    }

    // Asks the service for the port instead of using settings.port, which is still 0 when a free
    // one was asked for.
    std::printf("quenrak-testservice listening on http://127.0.0.1:%d\n", service.port());
    for (const auto& [key, url] : service.baseUrls()) std::printf("  %-8s %s\n", key.c_str(), url.c_str());
    std::printf("  remote   %s (plays the web's hosts)\n", remoteHosts.baseUrl().c_str());
    std::printf("client id: %s\n", settings.clientId.c_str());
    // A demo service's own accounts: their passwords are printed on purpose.
    for (const auto& [email, password] : accounts) {
        std::printf("account: %s password: %s\n", email.c_str(), password.c_str());
    }
    if (!settingsFile.empty()) std::printf("client settings: %s\n", settingsFile.c_str());
    // When stdout is a pipe or a file it is fully buffered, and main blocks next. Without the
    // flush, a script waiting for the listening line would not see it.
    std::fflush(stdout);

    int received = 0;
    // Main sleeps here while the service works in its own threads. Because both signals are
    // blocked, they do not end the process by their default action but are taken here, which leads
    // to the orderly stop below.
    sigwait(&stopSignals, &received);
    std::printf("quenrak-testservice: stopping (signal %d)\n", received);
    service.stop();
    remoteHosts.stop();
    return 0;
}
