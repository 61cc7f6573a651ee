// quenrak-testservice: the local test service as a program, for running the
// application against it. Serves on 127.0.0.1 until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/service/test_service.h"

namespace {

using quenrak::testservice::ServiceSettings;
using quenrak::testservice::TestService;

constexpr const char* kDemoAccount = "demo@quenrak.test";
constexpr const char* kDemoToken = "demo-access-token";

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: quenrak-testservice [options]\n"
                 "  --port N               port on 127.0.0.1 (default 18080; 0 picks a free one)\n"
                 "  --client-id ID         signing client id (default quenrak-test-client)\n"
                 "  --client-secret S      signing client secret (default quenrak-test-secret)\n"
                 "  --timestamp-window S   accepted clock difference in seconds (default 300)\n"
                 "  --account EMAIL=TOKEN  an account and its access token; repeatable\n"
                 "                         (default: %s with token %s)\n"
                 "  --print-settings       print the service-key -> base-address map as JSON and exit\n",
                 kDemoAccount, kDemoToken);
}

bool parsePort(const std::string& text, int& port) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ServiceSettings settings;
    settings.port = 18080;
    settings.logRequests = true;
    bool printSettings = false;
    std::vector<std::pair<std::string, std::string>> accounts;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--print-settings") {
            printSettings = true;
        } else if (arg == "--port" && hasValue) {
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
        } else if (arg == "--account" && hasValue) {
            const std::string value = argv[++i];
            const size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == value.size()) {
                std::fprintf(stderr, "quenrak-testservice: --account wants EMAIL=TOKEN\n");
                return 2;
            }
            accounts.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else {
            std::fprintf(stderr, "quenrak-testservice: unknown option \"%s\"\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (accounts.empty()) accounts.emplace_back(kDemoAccount, kDemoToken);

    if (printSettings) {
        if (settings.port == 0) {
            std::fprintf(stderr, "quenrak-testservice: --print-settings needs a fixed --port\n");
            return 2;
        }
        nlohmann::json urls = nlohmann::json::object();
        for (const auto& [key, prefix] : quenrak::testservice::servicePrefixes()) {
            urls[key] = "http://127.0.0.1:" + std::to_string(settings.port) + "/" + prefix;
        }
        std::cout << urls.dump(2) << std::endl;
        return 0;
    }

    // Block the stop signals before any thread starts, so that every thread
    // inherits the mask and only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    TestService service(settings);
    for (const auto& [account, token] : accounts) service.addAccount(account, token);
    const auto started = service.start();
    if (!started.ok) {
        std::fprintf(stderr, "quenrak-testservice: %s\n", started.message.c_str());
        return 1;
    }

    std::printf("quenrak-testservice listening on http://127.0.0.1:%d\n", service.port());
    for (const auto& [key, url] : service.baseUrls()) std::printf("  %-8s %s\n", key.c_str(), url.c_str());
    std::printf("client id: %s\n", settings.clientId.c_str());
    for (const auto& [account, token] : accounts) std::printf("account: %s\n", account.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    std::printf("quenrak-testservice: stopping (signal %d)\n", received);
    service.stop();
    return 0;
}
