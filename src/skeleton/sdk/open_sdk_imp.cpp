#include "src/skeleton/sdk/open_sdk_imp.h"

#include <mutex>
#include <unordered_set>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "acd/filter_sort_sql_model.h"
#include "driver/error/error.h"
#include "driver/event/notification_center.h"
#include "driver/preferences/preferences.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "driver/util/log_line.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/biz/get_preview_url_task.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"

namespace wan {

namespace {

constexpr const char* kOpenSdkImpModule = "OpenSDKImp";
constexpr const char* kBeginChange = "USER_BEGIN_CHANGE_NOTIFCATION";
constexpr const char* kEndChange = "USER_END_CHANGE_NOTIFICATION";

constexpr const char* kNoModule = "account module not initialized";

// The answer of an operation that has no account module to forward to.
// The answer of a logout whose local data could not be dropped.
constexpr int64_t kDataNotClearedCode = 300;

ErrorPtr noModuleError() { return std::make_shared<Error>(1, kNoModule, false); }

const zorvel_gen::FaceCertParams& emptyFaceCert() {
    static const zorvel_gen::FaceCertParams* empty = new zorvel_gen::FaceCertParams();
    return *empty;
}

using LoginFailureWrapper =
    _cbwrapper<zorvel_gen::LoginFailureCallBack, void, const std::string&, const std::string&,
               const std::shared_ptr<zorvel_gen::Error>&, const std::string&, const std::string&, const std::string&>;
using CaptchaFailedWrapper = _cbwrapper<zorvel_gen::CaptchaFailedCallback, void,
                                        const std::shared_ptr<zorvel_gen::Error>&, const std::string&>;
using UserCallbackWrapper =
    _cbwrapper<zorvel_gen::UserCallback, void, const std::shared_ptr<zorvel_gen::User>&, const std::string&,
               const zorvel_gen::FaceCertParams&, int64_t, const std::string&>;

}  // namespace

OpenSDKImp::OpenSDKImp() : root_(std::make_shared<SDKRoot>(kRootPoolSize)) { Load(); }

OpenSDKImp::~OpenSDKImp() { Unload(); }

void OpenSDKImp::Load() {
    if (loaded_.load()) return;
    LogInfo(kOpenSdkImpModule, "Load", "", "%s", "");
    NotificationCenter::setDefaultCenter(std::make_shared<NotificationCenter>());
    root_->Init();
    loaded_.store(true);
}

void OpenSDKImp::Unload() {
    if (!loaded_.load()) return;
    root_->Clear();
    // The jobs still queued on the databases (the kits' release work among
    // them) run to their end before the databases close and the process may
    // exit: one running later would meet freed objects.
    SDKContext::sharedInstance()->WaitForDatabaseWork();
    loaded_.store(false);
    std::shared_ptr<NotificationRegistration> begin, end;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        begin = std::move(beginChangeRegistration_);
        end = std::move(endChangeRegistration_);
        // The list reads the account database, which the next set-up
        // replaces with a new one: a loaded SDK makes a new list over it.
        userSQLModel_.reset();
    }
    if (auto center = NotificationCenter::defaultCenter()) {
        if (begin) center->removeObserver(begin);
        if (end) center->removeObserver(end);
    }
    NotificationCenter::setDefaultCenter(nullptr);
    zorvel::Logger::_log_imp = std::shared_ptr<zorvel::ILogger>();
    SDKContext::sharedInstance()->Clear();
    // The client identity came from the configuration just cleared: an SDK
    // loaded again signs its requests only once it is given one again.
    RPCClientFactory::sharedInstance()->SetAuthInfo("", "");
}

std::shared_ptr<AccountModule> OpenSDKImp::module() {
    auto entrance = root_->entrance();
    return entrance ? entrance->GetAccountModule() : nullptr;
}

void OpenSDKImp::SetupSDK(const std::string& appName, const std::string& appKey) {
    if (auto entrance = root_->entrance()) entrance->SetupSDK(appName, appKey);
}

void OpenSDKImp::SetAuthProxy(const std::shared_ptr<zorvel_gen::AuthProxy>& proxy) {
    if (auto m = module()) m->SetAuthProxy(proxy);
}

void OpenSDKImp::SetupUserData(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    LogInfo(kOpenSdkImpModule, "SetupUserData", "", "%s", "");
    if (auto m = module()) {
        m->SetupUserData(callback);
    } else if (callback) {
        callback->call(1, kNoModule, Error::kDomain);
    }
}

void OpenSDKImp::SetRPCHostConfig(const std::unordered_map<std::string, std::string>& hosts,
                                  const std::string& email) {
    RPCClientFactory::sharedInstance()->SetConfig(email, std::make_shared<RPCConfig>(hosts, RPCStringMap()));
}

std::shared_ptr<zorvel_gen::User> OpenSDKImp::GetUserFromEmail(const std::string& email) {
    GetActiveUsers();
    auto cache = root_->userCache();
    return cache ? cache->GetUser(email, false) : nullptr;
}

std::vector<std::shared_ptr<zorvel_gen::User>> OpenSDKImp::GetActiveUsers() {
    std::vector<std::shared_ptr<zorvel_gen::User>> users;
    auto m = module();
    auto cache = root_->userCache();
    if (!m || !cache) return users;
    for (const auto& account : m->getAllAccounts()) {
        if (!account || !m->HasLogin(account)) continue;
        LogDebug(kOpenSdkImpModule, "GetActiveUsers", "", "set account(%s)", account->email().c_str());
        users.push_back(cache->AddUserIfNotExist(account, root_));
    }
    return users;
}

std::shared_ptr<acd::FilterSortSQLModel<User, Account>> OpenSDKImp::GetUserSQLModel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (userSQLModel_) return userSQLModel_;
    }
    auto accounts = SDKContext::sharedInstance()->rootContext();
    if (!accounts) return nullptr;
    auto model = std::make_shared<acd::FilterSortSQLModel<User, Account>>(
        accounts, std::make_shared<User::UserBuilder>(), nullptr);
    model->setup(accounts, "1 = 1", "", "", -1, nullptr, nullptr, false, nullptr, acd::ACDVariant(), true);
    std::weak_ptr<acd::FilterSortSQLModel<User, Account>> weak = model;
    std::shared_ptr<NotificationRegistration> begin, end;
    if (auto center = NotificationCenter::defaultCenter()) {
        begin = center->addObserver(kBeginChange, [weak](const std::shared_ptr<Notification>&) {
            if (auto m = weak.lock()) m->engine()->pause();
        });
        end = center->addObserver(kEndChange, [weak](const std::shared_ptr<Notification>&) {
            if (auto m = weak.lock()) m->engine()->resume(true);
        });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (userSQLModel_) return userSQLModel_;
    userSQLModel_ = model;
    beginChangeRegistration_ = begin;
    endChangeRegistration_ = end;
    return model;
}

void OpenSDKImp::ImportUser(const zorvel_gen::AuthResponse& response,
                            const std::shared_ptr<zorvel_gen::UserCallback>& callback) {
    auto m = module();
    if (!m) {
        if (callback) callback->call(nullptr, "", emptyFaceCert(), 1, kNoModule);
        return;
    }
    std::weak_ptr<SDKRoot> weakRoot = root_;
    m->LoggedWithExResponse(
        response, response.email,
        [weakRoot, callback](const std::shared_ptr<Account>& account) {
            auto root = weakRoot.lock();
            auto cache = root ? root->userCache() : nullptr;
            if (!account || !cache) {
                // The SDK was unloaded meanwhile: the caller still hears back.
                if (callback) callback->call(nullptr, "", emptyFaceCert(), 1, "the SDK was unloaded");
                return;
            }
            LogInfo(kOpenSdkImpModule, "ImportUser", "", "import complete account(%s)", account->email().c_str());
            auto user = cache->AddUserIfNotExist(account, root);
            if (callback) callback->call(user, "", emptyFaceCert(), 0, "");
        },
        [callback](const std::shared_ptr<zorvel_gen::Error>& error) {
            if (callback) {
                callback->call(nullptr, "", emptyFaceCert(), error ? error->error_code() : 1,
                               error ? error->error_msg() : "");
            }
        });
}

void OpenSDKImp::answerLogin(const std::shared_ptr<Account>& account,
                             const std::shared_ptr<zorvel_gen::UserCallback>& callback, const char* point) {
    if (point && account) LogInfo(kOpenSdkImpModule, point, "", "login complete account(%s)", account->email().c_str());
    auto cache = root_->userCache();
    auto user = cache && account ? cache->AddUserIfNotExist(account, root_) : nullptr;
    if (callback) callback->call(user, "", emptyFaceCert(), 0, "");
}

void OpenSDKImp::answerNoModule(const std::shared_ptr<zorvel_gen::UserCallback>& callback) {
    LogError(kOpenSdkImpModule, "Login", "", "%s", kNoModule);
    if (callback) callback->call(nullptr, "", emptyFaceCert(), 1, kNoModule);
}

std::shared_ptr<zorvel_gen::LoginFailureCallBack> OpenSDKImp::loginFailure(
    const std::shared_ptr<zorvel_gen::UserCallback>& callback) {
    return std::make_shared<LoginFailureWrapper>(
        [callback](const std::string& captchaId, const std::string& faceCertifyParam,
                   const std::shared_ptr<zorvel_gen::Error>& error, const std::string&, const std::string&,
                   const std::string&) {
            if (!callback) return;
            callback->call(nullptr, captchaId, ParseSignedQuery(faceCertifyParam), error ? error->error_code() : 0,
                           error ? error->error_msg() : "");
        });
}

#define WAN_LOGIN_SUCCESS(point)                                                            \
    [weak, callback](const std::shared_ptr<Account>& account) {                           \
        if (auto self = weak.lock()) self->answerLogin(account, callback, point);          \
    }

void OpenSDKImp::Login(const std::string& authCode, const std::shared_ptr<zorvel_gen::UserCallback>& callback) {
    std::weak_ptr<OpenSDKImp> weak = weak_from_this();
    auto m = module();
    if (!m) return answerNoModule(callback);
    m->loginWithAuthCode("", authCode, WAN_LOGIN_SUCCESS(nullptr), loginFailure(callback));
}

void OpenSDKImp::LoginWithUser(const std::string& email, const std::string& password,
                               const std::shared_ptr<zorvel_gen::UserCallback>& callback) {
    std::weak_ptr<OpenSDKImp> weak = weak_from_this();
    auto m = module();
    if (!m) return answerNoModule(callback);
    m->login(email, password, "", "", "", true, WAN_LOGIN_SUCCESS("LoginWithUser"), loginFailure(callback));
}

void OpenSDKImp::LoginWithFaceCert(const std::string& faceCertToken,
                                   const std::shared_ptr<zorvel_gen::UserCallback>& callback) {
    std::weak_ptr<OpenSDKImp> weak = weak_from_this();
    auto m = module();
    if (!m) return answerNoModule(callback);
    m->loginWithFaceCert(faceCertToken, WAN_LOGIN_SUCCESS(nullptr), loginFailure(callback));
}

void OpenSDKImp::LoginWithInternalToken(const std::string& token,
                                        const std::shared_ptr<zorvel_gen::UserCallback>& callback) {
    std::weak_ptr<OpenSDKImp> weak = weak_from_this();
    auto m = module();
    if (!m) return answerNoModule(callback);
    m->loginWithInternalToken(token, WAN_LOGIN_SUCCESS("LoginWithInternalToken"), loginFailure(callback));
}

#undef WAN_LOGIN_SUCCESS

void OpenSDKImp::Logout(const std::string& email, const std::shared_ptr<zorvel_gen::UserCallback>& callback) {
    auto cache = root_->userCache();
    auto user = cache ? cache->GetUser(email, false) : nullptr;
    auto m = module();
    if (!user || !user->account() || !m) {
        // Nobody is signed in under the address: there is nothing to log out,
        // and the caller still hears back once.
        if (callback) callback->call(nullptr, "", emptyFaceCert(), 1, "no signed-in user for the address");
        return;
    }
    std::weak_ptr<SDKRoot> weakRoot = root_;
    auto removeUser = [weakRoot, email] {
        auto root = weakRoot.lock();
        if (auto c = root ? root->userCache() : nullptr) c->RemoveUser(email);
    };
    m->logout(
        user->account(), true,
        [removeUser, callback] {
            removeUser();
            if (callback) callback->call(nullptr, "", emptyFaceCert(), 0, "");
        },
        [removeUser, callback](const std::shared_ptr<zorvel_gen::Error>& error) {
            removeUser();
            if (callback) {
                callback->call(nullptr, "", emptyFaceCert(), error ? error->error_code() : 0,
                               error ? error->error_msg() : "");
            }
        });
}

void OpenSDKImp::LogoutAndClearData(const std::string& email, const std::shared_ptr<zorvel_gen::UserCallback>& callback) {
    std::weak_ptr<OpenSDKImp> weak = weak_from_this();
    auto adapter = std::make_shared<UserCallbackWrapper>(
        [weak, email, callback](const std::shared_ptr<zorvel_gen::User>&, const std::string&,
                                const zorvel_gen::FaceCertParams&, int64_t code, const std::string& msg) {
            SDKContext::sharedInstance()->DropAllTables(email, [weak, email, callback, code, msg](bool dropped) {
                // A database without tables must not be taken for a set-up
                // one: the next login of the address sets it up again.
                auto self = weak.lock();
                auto m = self ? self->module() : nullptr;
                if (m) {
                    m->UserDatabaseCleared(email);
                } else {
                    SDKContext::sharedInstance()->RemoveDataContext(email);
                }
                if (!callback) return;
                // Logged out, yet the local data is still there: the caller
                // asked for both and must not hear that it got them.
                if (code == 0 && !dropped) {
                    callback->call(nullptr, "", emptyFaceCert(), kDataNotClearedCode,
                                   "The local data of the account was not cleared.");
                    return;
                }
                callback->call(nullptr, "", emptyFaceCert(), code, msg);
            });
        });
    Logout(email, adapter);
}

void OpenSDKImp::GetCaptcha(const std::string& sessionId, float width, float height,
                            const std::shared_ptr<zorvel_gen::CaptchaSuccessCallback>& callback) {
    auto m = module();
    if (!m) {
        if (callback) callback->call("", noModuleError());
        return;
    }
    auto failure = std::make_shared<CaptchaFailedWrapper>(
        [callback](const std::shared_ptr<zorvel_gen::Error>& error, const std::string&) {
            if (callback) callback->call("", error);
        });
    m->getCaptcha(sessionId, width, height, callback, failure);
}

void OpenSDKImp::VerifyCaptcha(const std::string& sessionId, const std::string& code,
                               const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& callback) {
    auto m = module();
    if (!m) {
        if (callback) callback->call(noModuleError(), "");
        return;
    }
    auto failure = std::make_shared<CaptchaFailedWrapper>(
        [callback](const std::shared_ptr<zorvel_gen::Error>& error, const std::string& next) {
            if (callback) callback->call(error, next);
        });
    m->verifyCaptcha(
        sessionId, code,
        [callback] {
            if (callback) callback->call(nullptr, "");
        },
        failure);
}

void OpenSDKImp::setLanguage(const std::string& language) {
    SDKContext::sharedInstance()->SetConfigValue(kConfigLanguage, language);
}

std::string OpenSDKImp::SanitizeURL(const std::string& url) {
    static const std::unordered_set<std::string>* signing = new std::unordered_set<std::string>(
        {"nonce", "sdkVer", "signVer", "timestamp", "clientId", "sign"});
    const size_t question = url.find('?');
    if (question == std::string::npos) return url;
    const std::string prefix = url.substr(0, question);
    std::vector<std::string> kept;
    for (const auto& part : zorvel::StringUtils::string_split(url.substr(question + 1), "&")) {
        const auto pieces = zorvel::StringUtils::string_split(part, "=");
        if (pieces.empty() || signing->count(pieces[0]) == 0) kept.push_back(part);
    }
    return prefix + "?" + zorvel::StringUtils::componentsJoinedByString(kept, "&");
}

std::string OpenSDKImp::GetHostForType(const std::string& serviceKey) {
    auto config = RPCClientFactory::sharedInstance()->GetConfig("");
    return config ? config->getUrl(serviceKey) : std::string();
}

int32_t OpenSDKImp::GetLoginMethodWithEmail(const std::string& email) {
    auto config = RPCClientFactory::sharedInstance()->GetConfig(email);
    return config ? config->loginMethod() : 0;
}

void OpenSDKImp::setSystemParam(const zorvel_gen::SystemParam& param) {
    SDKContext::sharedInstance()->SetSystemParam(param);
}

void OpenSDKImp::SavePreferences() {
    if (auto preferences = root_->preferences()) {
        if (auto error = preferences->Save()) {
            LogError(kOpenSdkImpModule, "SavePreferences", "", "preferences not saved: %s", error->error_msg().c_str());
        }
    }
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<OpenSDK> OpenSDK::GetSDK() {
    static std::once_flag once;
    static std::shared_ptr<wan::OpenSDKImp>* instance = nullptr;
    std::call_once(once, [] { instance = new std::shared_ptr<wan::OpenSDKImp>(std::make_shared<wan::OpenSDKImp>()); });
    return *instance;
}

}  // namespace zorvel_gen
