// The SDK of a test's child process (tests/support/child_process.h) against
// the parent's local test service: the parent passes the service's port and
// client credentials and the folder the children share through the
// environment ("QUENRAK_CHILD_PORT", "QUENRAK_CHILD_CLIENT_ID",
// "QUENRAK_CHILD_CLIENT_SECRET", "QUENRAK_CHILD_DIR").
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/linux/linux_key_chain.h"
#include "platform/linux/linux_security_util.h"
#include "tests/service/test_service.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace quenrak::test {

inline std::string ChildEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Polls until `done` or `limit` has passed: the service and the children run
// on their own threads, so the parent waits without its main loop.
inline bool WaitWithoutMainLoop(const std::function<bool()>& done,
                                std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Sets `sdk` up over `dir` against the parent's service. Every child shares
// the key chain and the data folders, so a later child finds what an earlier
// one stored.
inline void StartChildSdk(SdkWorld& sdk, const std::string& dir) {
    std::unordered_map<std::string, std::string> urls;
    for (const auto& [key, prefix] : quenrak::testservice::servicePrefixes()) {
        urls[key] = "http://127.0.0.1:" + ChildEnv("QUENRAK_CHILD_PORT") + "/" + prefix;
    }
    wan::RPCConfig::SetEnvironmentTable(SdkWorld::kEnvironment, urls, {}, "", true);
    wan::RPCConfig::SetEnvironment(SdkWorld::kEnvironment);
    zorvel_gen::SDKEntrance::InjectImp(sdk.rpcClient, nullptr, std::make_shared<zorvel::platform::LinuxSecurityUtil>(),
                                       nullptr, std::make_shared<zorvel::platform::FileKeyChain>(dir + "/keys"));
    auto param = sdk.Param();
    param.appDocPath = dir + "/doc";
    param.appCachePath = dir + "/cache";
    param.appDbPath = dir + "/db";
    sdk.entrance()->InitWithAppParam(param, nullptr);
    sdk.entrance()->SetupSDK("QuenrakTest", "test-app-key");
    sdk.entrance()->SetAuthInfo(ChildEnv("QUENRAK_CHILD_CLIENT_ID"), ChildEnv("QUENRAK_CHILD_CLIENT_SECRET"));
    wan::RPCClientFactory::sharedInstance()->ClearConfig(dir);
}

}  // namespace quenrak::test
