// Signs an account in through the SDK, as the application does at its
// login window, and prints the signed-in account: its address, display
// name, login state and where its encrypted user database is. Tokens and the
// password are never printed or logged.
//
//   sign_in --settings FILE --email ADDRESS [--data FOLDER] [--mail] < password
// With --mail it goes on after the sign-in (mail_tour.cpp): it syncs the
// mailbox, prints the folder tree with unread counts and the inbox's newest
// conversations, and sends a mail to the account's own address, which it
// then shows in the inbox.
// The password is read from the first line of standard input, so that it
// never shows in the process list. Standard output carries what this
// program reports and nothing else: the database layer's progress notes
// (which it writes to standard output) are left out, and the core's errors
// go to standard error.
//
// The settings file is the client's start-up settings (config/README.md);
// `quenrak-testservice --write-settings FILE` writes one for a running local
// test service. The data folder (default: a "sign_in" folder in the user's
// data folder) holds the account database, the user databases and the key
// chain file (with the databases' key); a second run over the same folder
// finds the account stored.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "examples/mail_tour.h"
#include "platform/linux/linux_key_chain.h"
#include "platform/linux/linux_rpc_client.h"
#include "platform/linux/linux_security_util.h"
#include "platform/linux/main_loop.h"
#include "src/mail/module/safebox_key.h"
#include "src/skeleton/account/account_module_impl.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/open_sdk_imp.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/sdk/startup_settings.h"

namespace {

// Errors of the core, on standard error.
class ConsoleLogger final : public zorvel::ILogger {
public:
    void log(const std::string& message, int32_t level) override {
        if (level == 3 || level == 4) std::fprintf(stderr, "  [core] %s\n", message.c_str());
    }
    std::string get_log_archive() override { return ""; }
};

class Failure final : public zorvel_gen::LoginFailureCallBack {
public:
    void call(const std::string&, const std::string&, const std::shared_ptr<zorvel_gen::Error>& e,
              const std::string& resultCode, const std::string&, const std::string&) override {
        error = e;
        challenge = resultCode;
        done = true;
    }
    std::shared_ptr<zorvel_gen::Error> error;
    std::string challenge;
    bool done = false;
};

class Ready final : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t c, const std::string& m, const std::string&) override {
        code = c;
        message = m;
        done = true;
    }
    int64_t code = 0;
    std::string message;
    bool done = false;
};

const char* stateName(int32_t state) {
    switch (state) {
        case 0: return "logged in";
        case -1: return "bound, never logged in";
        case -2: return "session expired";
        default: return "not logged in";
    }
}

// Whether a database file is stored encrypted (a plain SQLite file starts
// with its format text).
std::string storage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "not on disk";
    char head[16] = {};
    in.read(head, sizeof head);
    return std::memcmp(head, "SQLite format 3", 15) == 0 ? "plain (not encrypted)" : "encrypted";
}

int usage() {
    std::fprintf(stderr, "usage: sign_in --settings FILE --email ADDRESS [--data FOLDER] [--mail] < password\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string settingsPath, email, password, data;
    bool mail = false;
    std::vector<char*> args(argv, argv + argc);
    // "--mail" takes no value; the other flags come in pairs.
    args.erase(std::remove_if(args.begin() + 1, args.end(),
                              [&](const char* a) { return std::strcmp(a, "--mail") == 0 && (mail = true); }),
               args.end());
    argc = static_cast<int>(args.size());
    argv = args.data();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--settings") {
            settingsPath = argv[i + 1];
        } else if (flag == "--email") {
            email = argv[i + 1];
        } else if (flag == "--data") {
            data = argv[i + 1];
        } else {
            return usage();
        }
    }
    if (settingsPath.empty() || email.empty() || (argc - 1) % 2 != 0) return usage();
    if (!std::getline(std::cin, password) || password.empty()) {
        std::fprintf(stderr, "sign_in: no password on standard input\n");
        return usage();
    }
    FILE* report = stdout;
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    if (data.empty()) data = holder->file_manager->HomeDir() + "/sign_in";
    holder->file_manager->MakeDir(data);

    std::string error;
    const auto settings = wan::StartupSettings::Load(settingsPath, error);
    if (!settings) {
        std::fprintf(stderr, "sign_in: %s\n", error.c_str());
        return 1;
    }
    settings->rpc.Apply();
    // The settings' backup key, or (none given) the installation's own.
    if (!wan::SafeBoxKey::Configure(settings->localBackupKey)) {
        std::fprintf(stderr, "sign_in: localBackupKey is not %zu characters; the installation's own key is used\n",
                     wan::SafeBoxKey::kKeyLength);
    }
    wan::AccountModule::SetPasswordCertificate(settings->rsaCertificate);
    zorvel_gen::SDKEntrance::injectLogger(nullptr);
    zorvel::Logger::_log_imp = std::make_shared<ConsoleLogger>();
    zorvel_gen::SDKEntrance::InjectImp(std::make_shared<zorvel::platform::LinuxRpcClient>(), nullptr,
                                       std::make_shared<zorvel::platform::LinuxSecurityUtil>(), nullptr,
                                       // The data folder's own key chain file: the
                                       // example leaves nothing in the session's
                                       // key ring.
                                       std::make_shared<zorvel::platform::FileKeyChain>(data));

    if (mail) mailtour::Install();
    auto sdk = std::static_pointer_cast<wan::OpenSDKImp>(zorvel_gen::OpenSDK::GetSDK());
    sdk->Load();
    auto entrance = sdk->root()->entrance();
    zorvel_gen::AppParam param;
    param.appDisplayName = settings->appDisplayName;
    param.appVersion = settings->appVersion;
    param.appDocPath = data + "/doc";
    param.appCachePath = data + "/cache";
    param.appDbPath = data + "/db";
    param.appLanguage = settings->language;
    param.osVersion = "Linux";
    param.deviceModel = "desktop";
    entrance->InitWithAppParam(param, nullptr);
    entrance->SetupSDK(settings->appName, settings->appKey);
    entrance->SetAuthInfo(settings->clientId, settings->clientSecret);
    auto loop = zorvel::platform::MainLoop::instance();
    if (auto error = entrance->SetupError()) {
        // Say, the key chain could not be read: nothing is opened, and a
        // later run finds the databases as they were.
        std::fprintf(stderr, "sign_in: the SDK did not start: %s\n", error->error_msg().c_str());
        sdk->Unload();
        loop->runUntilIdle();
        return 1;
    }
    auto module = entrance->GetAccountModule();
    if (!module) {
        std::fprintf(stderr, "sign_in: the SDK did not start (see the lines above)\n");
        return 1;
    }

    // As the application does first: the stored accounts' user databases.
    auto ready = std::make_shared<Ready>();
    module->SetupUserData(ready);
    loop->runUntil([&] { return ready->done; }, std::chrono::seconds(60));
    if (ready->done && ready->code != 0) {
        std::fprintf(stderr, "sign_in: the stored accounts were not set up: %lld %s\n",
                     static_cast<long long>(ready->code), ready->message.c_str());
    }

    std::fprintf(report, "signing in %s at %s ...\n", email.c_str(),
                settings->rpc.environments[settings->rpc.environment]
                    ? settings->rpc.environments[settings->rpc.environment]->urls.at("auth").c_str()
                    : "(no address)");
    std::shared_ptr<wan::Account> account;
    auto failure = std::make_shared<Failure>();
    module->login(
        email, password, "", "", "", true, [&](const std::shared_ptr<wan::Account>& a) { account = a; }, failure);
    const bool answered = loop->runUntil([&] { return account || failure->done; }, std::chrono::seconds(60));
    int status = 0;
    if (!answered) {
        std::fprintf(stderr, "sign_in: the service did not answer\n");
        status = 1;
    } else if (!account) {
        std::fprintf(stderr, "sign_in: the login failed: %lld %s%s%s\n",
                     static_cast<long long>(failure->error ? failure->error->error_code() : 0),
                     failure->error ? failure->error->error_msg().c_str() : "",
                     failure->challenge.empty() ? "" : ", challenge ", failure->challenge.c_str());
        status = 1;
    } else {
        auto impl = std::dynamic_pointer_cast<wan::AccountModuleImpl>(module);
        const std::string path = impl ? impl->UserDatabasePath(account->email()) : std::string();
        std::fprintf(report, "signed in:\n");
        std::fprintf(report, "  address:       %s\n", account->email().c_str());
        std::fprintf(report, "  display name:  %s\n", account->nickname().c_str());
        std::fprintf(report, "  login state:   %s (%d)\n", stateName(account->retrievalStatus()), account->retrievalStatus());
        std::fprintf(report, "  master:        %s\n", account->isMasterAccount() ? "yes" : "no");
        std::fprintf(report, "  user database: %s (%s)\n", path.c_str(), storage(path).c_str());
        std::fprintf(report, "  accounts:      %zu signed in on this device\n", module->getAllAccounts().size());
        if (mail) status = mailtour::Run(account, report);
    }
    std::fflush(report);
    loop->runUntilIdle();
    sdk->Unload();
    loop->runUntilIdle();
    return status;
}
