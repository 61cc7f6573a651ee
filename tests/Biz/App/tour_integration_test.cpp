// The whole program against the local service, as scripts/run.sh runs it:
// signed in to a demo mailbox through the login window, its tour taken
// offscreen. Afterwards no file of its logs (nor what it printed) holds the
// password or a token the service issued, and the mail bodies it fetched
// without the user reading anything began with the unread mails of the
// inbox (and the conversations the mail list shows on its first screen). The feedback the tour sends reaches the demo mailbox once, with
// the text and phone number trimmed and an archive of the newest 7 log
// files, which is gone from the temporary folder afterwards, and comes back
// to the inbox as new mail whose notification the tour's bus monitor saw.
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include <unzip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/stat.h>

#include "quenrak_test_paths.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/Biz/demo_account.h"
#include "tests/service/auth_support.h"
#include "tests/service/client_settings.h"
#include "tests/service/demo_mailbox.h"
#include "tests/service/mailbox_seed.h"
#include "tests/service/mailbox_store.h"
#include "tests/service/password_key.h"
#include "tests/service/test_service.h"
#include "tests/support/temp_dir.h"

namespace biz_tour_test {

namespace ts = quenrak::testservice;

constexpr const char* kAddress = "demo@quenrak.test";
constexpr const char* kPassword = "tour-password-5d1c";

// Everything the service issued that must never reach a log.
std::vector<std::string> issuedSecrets(ts::TestService& service) {
    std::vector<std::string> secrets{kPassword};
    service.state().with([&](ts::StateData& d) {
        for (const auto& [token, holder] : d.tokens) secrets.push_back(token);
        for (const auto& [email, account] : d.auth.accounts) {
            for (const auto& session : account.sessions) {
                for (const std::string* token : {&session.accessToken, &session.refreshToken}) {
                    if (!token->empty()) secrets.push_back(*token);
                }
                for (const auto& replaced : session.replacedAccessTokens) secrets.push_back(replaced);
            }
        }
    });
    return secrets;
}

TEST(Tour, SignsInShowsTheMailboxAndLogsNoSecretAndUnreadInboxBodiesComeFirst) {
    quenrak::test::bizApp();
    quenrak::test::TempDir dir;

    ts::TestService service;
    std::string error;
    ASSERT_TRUE(quenrak::test::seedDemoAccount(service, kAddress, kPassword, "demo", &error)) << error;
    ASSERT_TRUE(service.start().ok);

    // The shipped settings pointed at this service, its demo domain internal.
    auto shipped = ts::readJsonFile(QUENRAK_SOURCE_DIR + "/config/quenrak-settings.json", &error);
    ASSERT_TRUE(shipped) << error;
    nlohmann::json settings = ts::clientSettings(
        *shipped, {service.baseUrls(), service.clientId(), service.clientSecret(), service.certificateBase64()});
    settings["loginRouting"]["internalDomains"] = nlohmann::json::array({"quenrak.test"});
    const std::string settingsFile = dir.file("settings.json");
    ASSERT_TRUE(ts::writePrivateFile(settingsFile, settings.dump(2), &error)) << error;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        env.insert(name, QString::fromStdString(dir.file(name)));
    }
    const std::string runtime = dir.file("run");
    ::mkdir(runtime.c_str(), 0700);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    env.insert("HOME", QString::fromStdString(dir.file("home")));
    const std::string temporary = dir.file("tmp");
    ::mkdir(temporary.c_str(), 0700);
    env.insert("TMPDIR", QString::fromStdString(temporary));
    // Older log files than the program's own: nine, of which the feedback
    // takes the newest six beside the current one.
    const std::string logFolder = dir.file("XDG_STATE_HOME") + "/quenrak/logs";
    std::filesystem::create_directories(logFolder);
    for (int n = 1; n <= 9; ++n) std::ofstream(logFolder + "/quenrak." + std::to_string(n) + ".log") << "older log " << n << "\n";
    // A session bus of its own, with no notification server: the tour's
    // monitor still sees the Notify of the mail that came in.
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QString busAddress = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(busAddress.isEmpty());
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The reading pane's web views: as root (a container, a CI machine) the
    // web engine starts only without its sandbox, as scripts/run.sh runs it.
    if (::geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Under the sanitizers, the engine's own code (not built with them) frees
    // some objects through a base without their size and keeps caches for
    // the process's life; everything of ours stays checked.
    const auto appendOption = [&env](const QString& name, const QString& option) {
        const QString before = env.value(name);
        env.insert(name, before.isEmpty() ? option : before + ":" + option);
    };
    appendOption("ASAN_OPTIONS", "new_delete_type_mismatch=0");
    appendOption("LSAN_OPTIONS", "suppressions=" + QString::fromStdString(QUENRAK_SOURCE_DIR) +
                                     "/tests/Biz/App/web_engine_lsan.supp");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    QByteArray printed;
    const auto start = [&](QProcess& program, QStringList extra) {
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QUENRAK_PROGRAM),
                      QStringList{"--settings", QString::fromStdString(settingsFile), "--sign-in", kAddress,
                                  "--password-stdin"} +
                          extra);
        ASSERT_TRUE(program.waitForStarted(10000));
        program.write(QByteArray(kPassword) + "\n");
        program.closeWriteChannel();
    };

    // The tour: the login window, the main window, the preferences, the
    // navigator window.
    const QString shots = QString::fromStdString(dir.file("shots"));
    {
        QProcess tour;
        start(tour, {"--tour", shots});
        // Each step waits for what it shows; under a sanitizer on a loaded
        // machine the whole run takes a while.
        ASSERT_TRUE(tour.waitForFinished(240000)) << "the tour did not end";
        printed += tour.readAllStandardOutput() + tour.readAllStandardError();
        ASSERT_EQ(tour.exitStatus(), QProcess::NormalExit) << printed.toStdString();
        ASSERT_EQ(tour.exitCode(), 0) << printed.toStdString();
        EXPECT_TRUE(QFile::exists(shots + "/03-main-window.png")) << printed.toStdString();
        EXPECT_TRUE(QFile::exists(shots + "/08-feedback.png")) << printed.toStdString();
        // Its last step: the navigator form over the same mailbox.
        EXPECT_TRUE(QFile::exists(shots + "/09-navigator.png")) << printed.toStdString();
        // The feedback mail came back to the demo inbox as new mail, and
        // its notification went over the bus.
        QFile monitor(shots + "/notify-monitor.txt");
        ASSERT_TRUE(monitor.open(QIODevice::ReadOnly)) << printed.toStdString();
        const QByteArray recorded = monitor.readAll();
        EXPECT_TRUE(recorded.contains("interface=org.freedesktop.Notifications; member=Notify")) << recorded.toStdString();
        EXPECT_TRUE(recorded.contains("[Quenrak] Linux Feedback")) << recorded.toStdString();
        EXPECT_TRUE(recorded.contains("string \"mark-read\"")) << recorded.toStdString();
        // The pictures stay in the build folder, to be looked at.
        const QString kept = QString::fromStdString(quenrak::test::buildFolderPath("screens"));
        QDir().mkpath(kept);
        for (const QString& name : QDir(shots).entryList({"*.png"}, QDir::Files)) {
            QFile::remove(kept + "/" + name);
            QFile::copy(shots + "/" + name, kept + "/" + name);
        }
    }

    // The feedback mail, sent to the demo address from the demo account.
    {
        std::vector<nlohmann::json> feedback;
        std::string archive;
        service.state().with([&](ts::StateData& d) {
            for (const auto& mail : d.items.items(kAddress, ts::MailboxSeed::kInboxId)) {
                if (mail.value("subject", std::string()).rfind("[Quenrak] Linux Feedback", 0) != 0) continue;
                feedback.push_back(mail);
                for (const auto& attachment : mail.value("attachList", nlohmann::json::array())) {
                    if (const std::string* bytes = d.mailbox.content(kAddress, attachment.value("id", ""))) archive = *bytes;
                }
            }
        });
        ASSERT_EQ(feedback.size(), 1u) << printed.toStdString();
        const std::string mail = feedback[0].dump();
        // The body as the client sent it: the text trimmed, its line break
        // and the one before the phone number as HTML breaks.
        std::string body;
        for (const auto& request : service.requests()) {
            if (request.path.find("v1/items/update") == std::string::npos) continue;
            const auto data = ts::auth_support::dataObject(request);
            if (!data || !data->contains("mails")) continue;
            for (const auto& sent : (*data)["mails"]) {
                if (sent.value("subject", std::string()) == feedback[0].value("subject", std::string())) {
                    body = sent.value("bodyHTML", std::string());
                }
            }
        }
        EXPECT_EQ(body.rfind("The tour's feedback.<br>The inbox shows every mail.<br> 手机:123 <br>", 0), 0u) << body;
        ASSERT_EQ(feedback[0].value("attachList", nlohmann::json::array()).size(), 1u) << mail;
        EXPECT_TRUE(std::regex_search(mail, std::regex("compressLog-[0-9]+(-[0-9]+)?\\.zip"))) << mail;
        const std::string zip = dir.file("feedback.zip");
        std::ofstream(zip, std::ios::binary) << archive;
        std::vector<std::string> entries;
        if (unzFile file = unzOpen64(zip.c_str())) {
            for (int rc = unzGoToFirstFile(file); rc == UNZ_OK; rc = unzGoToNextFile(file)) {
                char name[256];
                unz_file_info64 info;
                if (unzGetCurrentFileInfo64(file, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK) {
                    entries.push_back(name);
                }
            }
            unzClose(file);
        }
        EXPECT_EQ(entries, (std::vector<std::string>{"quenrak.log", "quenrak.1.log", "quenrak.2.log", "quenrak.3.log",
                                                     "quenrak.4.log", "quenrak.5.log", "quenrak.6.log"}));
        EXPECT_TRUE(QDir(QString::fromStdString(temporary))
                        .entryList({QStringLiteral("compressLog-*.zip")}, QDir::Files)
                        .isEmpty())
            << "the sent archive is deleted";
    }

    // Then the window left open: the crawler rests between its passes,
    // then fetches the bodies the sync did not bring.
    const auto bodyRequests = [&] {
        size_t n = 0;
        for (const auto& request : service.requests()) n += request.path.find("v1/mail/detail") != std::string::npos;
        return n;
    };
    // The seeded mails have consecutive ids: the unread ones of the inbox
    // are counted, and the run waits for bodies past them.
    const size_t unreadInInbox = service.state().with([&](ts::StateData& d) {
        size_t n = 0;
        for (uint64_t id = ts::MailboxStore::kFirstMailId; id < ts::MailboxStore::kFirstMailId + 1000; ++id) {
            const nlohmann::json* mail = d.mailbox.mail(kAddress, std::to_string(id));
            n += mail && !mail->value("read", true) && mail->value("folderId", std::string()) == ts::MailboxSeed::kInboxId;
        }
        return n;
    });
    ASSERT_GT(unreadInInbox, 3u);
    {
        QProcess window;
        start(window, {});
        const bool fetched =
            quenrak::test::runBizUntil([&] { return bodyRequests() >= unreadInInbox + 3; }, 120000);
        window.terminate();
        if (!window.waitForFinished(20000)) window.kill();
        window.waitForFinished(5000);
        printed += window.readAllStandardOutput() + window.readAllStandardError();
        ASSERT_TRUE(fetched) << bodyRequests() << " mail bodies were fetched\n" << printed.toStdString();
    }

    // No log file, and nothing printed, holds a secret.
    const std::vector<std::string> secrets = issuedSecrets(service);
    ASSERT_GT(secrets.size(), 1u) << "the service issued no token";
    std::vector<std::pair<QString, QByteArray>> logs{{"standard output and error", printed}};
    QDirIterator files(QString::fromStdString(dir.file("XDG_STATE_HOME")), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        logs.emplace_back(file.fileName(), file.readAll());
    }
    ASSERT_GT(logs.size(), 1u) << "the program wrote no log";
    for (const auto& [name, content] : logs) {
        for (const std::string& secret : secrets) {
            EXPECT_FALSE(content.contains(QByteArray::fromStdString(secret)))
                << name.toStdString() << " holds " << (secret == kPassword ? "the password" : "a token");
        }
    }

    // The bodies fetched: the inbox's unread mails before any other mail,
    // but for the conversations the mail list shows on its first screen,
    // whose bodies the list may ask for first.
    struct Fetched {
        bool unreadInbox = false;
        bool inInbox = false;
        std::string id, session;
        int64_t date = 0;
    };
    std::vector<Fetched> fetched;
    for (const auto& request : service.requests()) {
        if (request.path.find("v1/mail/detail") == std::string::npos) continue;
        const auto data = ts::auth_support::dataObject(request);
        Fetched one;
        one.id = data ? ts::auth_support::text(*data, "itemId") : std::string();
        service.state().with([&](ts::StateData& d) {
            const nlohmann::json* mail = d.mailbox.mail(kAddress, one.id);
            if (!mail) return 0;
            one.inInbox = mail->value("folderId", std::string()) == ts::MailboxSeed::kInboxId;
            one.unreadInbox = one.inInbox && !mail->value("read", true);
            one.session = mail->value("sessionId", std::string());
            one.date = mail->value("date", int64_t{0});
            return 0;
        });
        fetched.push_back(one);
    }
    ASSERT_FALSE(fetched.empty()) << "no mail body was fetched";
    std::map<std::string, int64_t> newestOfSession;
    for (const Fetched& one : fetched) {
        if (one.inInbox && !one.session.empty()) newestOfSession[one.session] = std::max(newestOfSession[one.session], one.date);
    }
    std::vector<std::pair<int64_t, std::string>> byDate;
    for (const auto& [session, date] : newestOfSession) byDate.emplace_back(date, session);
    std::sort(byDate.rbegin(), byDate.rend());
    std::set<std::string> shown;
    for (size_t i = 0; i < byDate.size() && i < 10; ++i) shown.insert(byDate[i].second);
    bool otherSeen = false;
    for (const Fetched& one : fetched) {
        EXPECT_FALSE(one.unreadInbox && otherSeen) << "unread inbox mail " << one.id << " came after another mail";
        otherSeen = otherSeen || (!one.unreadInbox && !shown.count(one.session));
    }
    EXPECT_TRUE(fetched.front().unreadInbox || shown.count(fetched.front().session))
        << "the first body fetched is of mail " << fetched.front().id;
    bus.kill();
    bus.waitForFinished();
}

}  // namespace biz_tour_test
