// Password login and the login variants, login through an authentication
// proxy, logins completed outside the core, service location, and the
// challenge helpers (account type, captcha).
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/security_util.h"
#include "src/skeleton/account/account_module_internal.h"
#include "src/skeleton/account/requests/auth_requests.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

using namespace account_internal;

namespace {

constexpr const char* kDeviceIdKey = "deviceId";

using UniversalWrapper =
    _cbwrapper<zorvel_gen::UnivseralCallback, void, int64_t, const std::string&, const std::string&>;
using LocateWrapper = _cbwrapper<zorvel_gen::LocateSuccessCallback, void, zorvel_gen::MailAccountType>;

std::string keyChainValue(const std::string& key) {
    auto keyChain = PlatformImpHolder::sharedInstance()->key_chain;
    return keyChain ? keyChain->get(key) : std::string();
}

}  // namespace

// ---- password protection

bool AccountModuleImpl::EncryptPassword(const std::string& password, std::string& protectedText) {
    protectedText.clear();
    if (password.empty()) return true;
    auto security = PlatformImpHolder::sharedInstance()->security_util;
    // Without a way to encrypt it the password is never sent: in the clear
    // it would be readable by anybody on the way.
    if (!security) return false;
    protectedText = security->RSAEncrypt(password, AccountModule::PasswordCertificate());
    return !protectedText.empty();
}

// ---- location

void AccountModuleImpl::locate(const std::string& email,
                               const std::shared_ptr<zorvel_gen::LocateSuccessCallback>& success,
                               ErrorFunction failure) {
    const std::string address = trimmed(email);
    if (!zorvel::StringUtils::isValidEmail(address)) {
        if (failure) failure(invalidAddressError());
        return;
    }
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    auto context = sdkContext_;
    auto request = std::make_shared<ApiLocateURLRequest>(
        address, context->GetConfigValue(kConfigAppName), context->GetConfigValue(kConfigAppKey),
        context->GetConfigValue(kConfigAppVersion),
        [weak, address, success, context](const std::shared_ptr<ApiBaseResponse>& response) {
            auto self = weak.lock();
            if (!self) return;
            auto answer = std::dynamic_pointer_cast<ApiLocateURLResponse>(response);
            if (!answer) answer = std::make_shared<ApiLocateURLResponse>(json11::Json());
            {
                std::lock_guard<std::mutex> lock(self->mutex_);
                self->locatedAddresses_.insert(address);
            }
            const json11::Json located = json11::Json::object{
                {"auth", answer->authUrl},
                {"api", answer->apiUrl},
                {"stream", answer->streamUrl},
                {"content", answer->contentUrl},
                {"preview", answer->previewUrl},
                {"push", answer->pushUrl},
                {"webmail", answer->webmailUrl},
                {"sso", answer->ssoUrl},
                {"aserver", json11::Json::object{{"auth", answer->authVembUrl}, {"api", answer->apiVembUrl}}},
                {"login_method", answer->newOAuthLoginFlag ? 3 : 1},
            };
            auto factory = RPCClientFactory::sharedInstance();
            factory->SetConfig(address, std::make_shared<RPCConfig>(located));
            factory->DumpConfig(context->GetConfigValue(kConfigDocPath));
            if (success) {
                success->call(answer->inside ? zorvel_gen::MailAccountType::Inside
                                             : zorvel_gen::MailAccountType::Outside);
            }
        },
        [failure](const std::shared_ptr<ApiBaseResponse>& response) {
            if (failure) {
                failure(serviceError(response ? response->resultCode : 0,
                                     response ? response->resultMsg : std::string()));
            }
        });
    auto client = RPCClientFactory::sharedInstance()->get_client(RPCClientFactory::kRootAccount);
    client->setLanguage(context->GetConfigValue(kConfigLanguage));
    client->send(request, nullptr);
}

void AccountModuleImpl::checkAccountType(const std::string& email,
                                         const std::shared_ptr<zorvel_gen::CheckAccountTypeCallback>& callback,
                                         ErrorFunction failure) {
    const std::string address = trimmed(email);
    if (!zorvel::StringUtils::isValidEmail(address)) {
        if (failure) failure(invalidAddressError());
        return;
    }
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    auto request = std::make_shared<ApiLocateURLRequest>(
        address, sdkContext_->GetConfigValue(kConfigAppName), sdkContext_->GetConfigValue(kConfigAppKey),
        sdkContext_->GetConfigValue(kConfigAppVersion),
        [weak, callback](const std::shared_ptr<ApiBaseResponse>& response) {
            if (!weak.lock() || !callback) return;
            auto answer = std::dynamic_pointer_cast<ApiLocateURLResponse>(response);
            callback->call(answer && answer->inside ? 0 : 1);
        },
        [failure](const std::shared_ptr<ApiBaseResponse>& response) {
            if (failure) {
                failure(serviceError(response ? response->resultCode : 0,
                                     response ? response->resultMsg : std::string()));
            }
        });
    RPCClientFactory::sharedInstance()->get_client(RPCClientFactory::kRootAccount)->send(request, nullptr);
}

// ---- captcha

std::shared_ptr<zorvel_gen::ICancel> AccountModuleImpl::getCaptcha(
    const std::string& sessionId, float width, float height,
    const std::shared_ptr<zorvel_gen::CaptchaSuccessCallback>& success,
    const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& failure) {
    auto request = std::make_shared<ApiCaptchaRequest>(sessionId, width, height);
    stampApplication(*request, *sdkContext_);
    request->onSuccess = [success](const std::shared_ptr<ApiBaseResponse>& response) {
        auto answer = std::dynamic_pointer_cast<ApiCaptchaResponse>(response);
        const json11::Json image = answer ? answer->data["imgBase64"] : json11::Json();
        const std::string text = image.is_string() ? image.string_value() : std::string();
        if (success) postToMain([success, text] { success->call(text, nullptr); });
    };
    request->onFailure = [failure](const std::shared_ptr<ApiBaseResponse>& response) {
        if (!failure) return;
        auto answer = std::dynamic_pointer_cast<ApiCaptchaResponse>(response);
        failure->call(serviceError(response ? response->resultCode : 0, response ? response->resultMsg : ""),
                      answer ? answer->sessionid : std::string());
    };
    RPCClientFactory::sharedInstance()->get_client(" ")->send(request, nullptr);
    return request;
}

std::shared_ptr<zorvel_gen::ICancel> AccountModuleImpl::verifyCaptcha(
    const std::string& sessionId, const std::string& code, std::function<void()> success,
    const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& failure) {
    auto request = std::make_shared<ApiVerifyCaptchaRequest>(sessionId, code);
    stampApplication(*request, *sdkContext_);
    request->onSuccess = [success](const std::shared_ptr<ApiBaseResponse>&) {
        if (success) postToMain(success);
    };
    request->onFailure = [failure](const std::shared_ptr<ApiBaseResponse>& response) {
        if (!failure) return;
        auto answer = std::dynamic_pointer_cast<ApiVerifyCaptchaResponse>(response);
        auto error = serviceError(response ? response->resultCode : 0, response ? response->resultMsg : "");
        const std::string next = answer ? answer->sessionid : std::string();
        postToMain([failure, error, next] { failure->call(error, next); });
    };
    RPCClientFactory::sharedInstance()->get_client(" ")->send(request, nullptr);
    return request;
}

// ---- login

void AccountModuleImpl::login(const std::string& email, const std::string& password, const std::string& sessionId,
                              const std::string& dynamicCode, const std::string& questionAndAnswers, bool relocate,
                              AccountFunction success, const LoginFailure& failure) {
    const std::string address = trimmed(email);
    if (!zorvel::StringUtils::isValidEmail(address)) {
        if (failure) failure->call("", "", invalidAddressError(), "", "", "");
        return;
    }

    std::shared_ptr<zorvel_gen::AuthProxy> proxy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        proxy = authProxy_;
    }
    if (proxy) {
        // Refused and answered, as in loginWithRequest.
        if (!beginLogin()) {
            if (failure) failure->call("", "", loginRunningError(), "", "", "");
            return;
        }
        auto outcome =
            std::make_shared<LoginOutcome>(weak_from_this(), std::move(success), failure, nullptr, true);
        std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto callback = std::make_shared<UniversalWrapper>(
            [weak, proxy, address, outcome, answered](int64_t code, const std::string& message, const std::string&) {
                if (answered->exchange(true)) return;
                postToMain([weak, proxy, address, outcome, code, message] {
                    auto self = weak.lock();
                    // A login that timed out stays ended: a late answer
                    // stores nothing.
                    if (!self || outcome->over()) return;
                    outcome->disarmTimeout();
                    if (code != 0) {
                        // The proxy's refusal is the login's answer: a
                        // login that heard nothing would never end.
                        outcome->fail(serviceError(code, message));
                        return;
                    }
                    auto response = std::make_shared<ApiLoginResponse>(proxy->response());
                    self->handleLoginAnswer(response, address, outcome);
                });
            });
        const int64_t timeout = loginTimeout();
        LoginOutcome::armTimeout(outcome, timeout,
                                 localError(kErrorTaskTimeout, "The authentication proxy did not answer the sign-in within " +
                                                                   std::to_string(timeout) + " seconds."));
        proxy->Login(address, password, callback);
        return;
    }

    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    auto passwordStep = [weak, sessionId, address, password, dynamicCode, questionAndAnswers, success,
                         failure]() mutable {
        auto self = weak.lock();
        if (!self) return;
        self->loginWithPassword(sessionId, address, password, dynamicCode, questionAndAnswers, std::move(success),
                                failure);
    };
    if (relocate) {
        locate(address,
               std::make_shared<LocateWrapper>(
                   [passwordStep](zorvel_gen::MailAccountType) mutable { passwordStep(); }),
               [failure](const ErrorPtr& error) {
                   if (failure) failure->call("", "", error, "", "", "");
               });
        return;
    }
    passwordStep();
}

void AccountModuleImpl::loginWithPassword(const std::string& sessionId, const std::string& email,
                                          const std::string& password, const std::string& dynamicCode,
                                          const std::string& questionAndAnswers, AccountFunction success,
                                          const LoginFailure& failure) {
    auto request = std::make_shared<ApiLoginRequest>();
    request->account = email;
    request->secrets.emplace_back(password);
    if (!EncryptPassword(password, request->password)) {
        LogError(kModule, "loginWithPassword", "", "the password of %s cannot be protected; nothing is sent",
                 email.c_str());
        if (failure) {
            failure->call("", "", localError(kErrorPasswordUnprotected, "The password cannot be protected for sending."),
                          "", "", "");
        }
        return;
    }
    request->dynamicCode = dynamicCode;
    request->questionAndAnswers = questionAndAnswers;
    request->ev = 1;
    request->sessionId = sessionId;
    loginWithRequest(request, std::move(success), failure, email);
}

void AccountModuleImpl::loginWithAuthCode(const std::string&, const std::string& authCode, AccountFunction success,
                                          const LoginFailure& failure) {
    auto request = std::make_shared<ApiLoginRequest>();
    request->authCode = authCode;
    loginWithRequest(request, std::move(success), failure, "");
}

void AccountModuleImpl::loginWithSSOAuthCode(const std::string& email, const std::string& code,
                                             AccountFunction success, const LoginFailure& failure) {
    auto request = std::make_shared<ApiLoginRequest>();
    request->ssoAuthCode = code;
    request->account = email;
    loginWithRequest(request, std::move(success), failure, "");
}

void AccountModuleImpl::loginWithOpenToken(const std::string& token, AccountFunction success,
                                           const LoginFailure& failure) {
    auto request = std::make_shared<ApiLoginRequest>();
    request->loginToken = token;
    loginWithRequest(request, std::move(success), failure, "");
}

void AccountModuleImpl::loginWithFaceCert(const std::string& faceCert, AccountFunction success,
                                          const LoginFailure& failure) {
    auto request = std::make_shared<ApiLoginRequest>();
    request->faceCertJson = faceCert;
    loginWithRequest(request, std::move(success), failure, "");
}

void AccountModuleImpl::loginWithSSOToken(const std::string& email, const std::string& token,
                                          AccountFunction success, const LoginFailure& failure) {
    auto request = std::make_shared<ApiLoginRequest>();
    request->account = email;
    request->ssoToken = token;
    loginWithRequest(request, std::move(success), failure, email);
}

void AccountModuleImpl::loginWithInternalToken(const std::string& token, AccountFunction success,
                                               const LoginFailure& failure) {
    auto request = std::make_shared<ApiLoginRequest>();
    request->pavorinToken = token;
    loginWithRequest(request, std::move(success), failure, "");
}

void AccountModuleImpl::loginWithRequest(const std::shared_ptr<ApiLoginRequest>& request, AccountFunction success,
                                         const LoginFailure& failure, const std::string& email) {
    // A second login while one runs is refused, and hears so: left
    // unanswered, its caller would wait forever.
    for (const std::string* secret : {&request->password, &request->authCode, &request->ssoAuthCode,
                                      &request->pavorinToken, &request->loginToken, &request->ssoToken,
                                      &request->dynamicCode}) {
        if (!secret->empty()) request->secrets.emplace_back(*secret);
    }
    if (!beginLogin()) {
        if (failure) failure->call("", "", loginRunningError(), "", "", "");
        return;
    }
    auto outcome = std::make_shared<LoginOutcome>(weak_from_this(), std::move(success), failure, nullptr, true);
    const std::string timestamp = std::to_string(NowSeconds() * 1000);
    auto context = sdkContext_;
    stampApplicationAndDevice(*request, *context);
    request->deviceId = keyChainValue(kDeviceIdKey);
    if (auto security = PlatformImpHolder::sharedInstance()->security_util) {
        const std::string ua = security->GetCipherDataWithTimestamp(timestamp, request->appkey);
        if (!ua.empty()) {
            request->ua = ua;
            request->uaTimestamp = timestamp;
        }
        request->devmark = security->GetSecurityToken();
    }

    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    request->onSuccess = [weak, outcome, email](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiLoginResponse>(response);
        if (!answer) answer = std::make_shared<ApiLoginResponse>(json11::Json());
        self->handleLoginAnswer(answer, email, outcome);
    };
    request->onFailure = [weak, outcome](const std::shared_ptr<ApiBaseResponse>& response) {
        if (!weak.lock()) return;
        auto answer = std::dynamic_pointer_cast<ApiLoginResponse>(response);
        auto error = serviceError(response ? response->resultCode : 0, response ? response->resultMsg : "");
        postToMain([outcome, answer, error] {
            if (answer) {
                outcome->fail(error, answer->sessionId, answer->faceCertifyParam, answer->resultCodeText,
                              answer->questions, answer->securityPhone);
            } else {
                outcome->fail(error);
            }
        });
    };
    auto client = RPCClientFactory::sharedInstance()->get_client(email);
    client->setLanguage(context->GetConfigValue(kConfigLanguage));
    client->send(request, nullptr);
}

void AccountModuleImpl::handleLoginAnswer(const std::shared_ptr<ApiLoginResponse>& response, const std::string& email,
                                          const std::shared_ptr<LoginOutcome>& outcome) {
    const std::string address = response->email.empty() ? email : response->email;
    if (address.empty() || serviceLocated(address)) {
        HandleLoginResponse(response, email, outcome);
        return;
    }
    // A location that fails does not fail the login: the answer is handled
    // with the configuration the address already has.
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    auto handle = [weak, response, email, outcome] {
        if (auto self = weak.lock()) self->HandleLoginResponse(response, email, outcome);
    };
    locate(address, std::make_shared<LocateWrapper>([handle](zorvel_gen::MailAccountType) { handle(); }),
           [handle](const ErrorPtr&) { handle(); });
}

void AccountModuleImpl::keepDeviceId(const std::string& answered) {
    auto keyChain = PlatformImpHolder::sharedInstance()->key_chain;
    if (keyChain && keyChain->get(kDeviceIdKey) != answered) keyChain->put(kDeviceIdKey, answered);
}

void AccountModuleImpl::HandleLoginResponse(const std::shared_ptr<ApiLoginResponse>& response,
                                            const std::string& email, const std::shared_ptr<LoginOutcome>& outcome) {
    const std::string address = response->email.empty() ? email : response->email;
    // The stored row is found by its master account and by its address: a
    // row without either could only overwrite another account's.
    if (address.empty()) {
        outcome->fail(localError(kErrorMissingValue, "rspEmail is empty."));
        return;
    }
    if (response->masterAccount.empty()) {
        outcome->fail(localError(kErrorMissingValue, "rspMasterAccount is empty."));
        return;
    }
    auto row = std::make_shared<MutableAccount>();
    row->setAccessToken(response->accessToken);
    row->setEmail(address);
    row->setRefreshToken(response->refreshToken);
    row->setRefreshTokenType(1);
    const int64_t generated = NowSeconds() * 1000;
    row->setAccessTokenGeneratedTime(generated);
    row->setAccessTokenDuration(response->expiredTime - generated);
    row->setMasterAccount(response->masterAccount);
    row->setUserID(response->userId);
    row->setUsername(response->nickname);
    row->setNickname(response->nickname);
    row->setAvatarID(response->avatarAddr);
    row->setAccountType(response->accountType);
    row->setIsMirror(false);
    row->setIsRetrievalAccount(false);
    row->setEmailProtocolType(0);
    row->setProviderType(8);
    keepDeviceId(response->deviceId);
    bindAndSave(row, email, outcome);
}

void AccountModuleImpl::bindAndSave(const std::shared_ptr<MutableAccount>& row, const std::string& email,
                                    const std::shared_ptr<LoginOutcome>& outcome) {
    auto master = autoBinding_ ? firstMasterAccount() : nullptr;
    auto save = [outcome](const std::shared_ptr<AccountModuleImpl>& self, const std::shared_ptr<MutableAccount>& r,
                          const std::string& address) {
        self->saveLoggedIn(
            r, address, [outcome](const AccountPtr& stored) { outcome->succeed(stored); },
            [outcome](const ErrorPtr& error) { outcome->fail(error); }, [outcome] { outcome->releaseFlag(); });
    };
    if (!master) {
        save(shared_from_this(), row, email);
        return;
    }
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    Bind(
        master, row->masterAccount(), row->email(), row->username(),
        [weak, row, save] {
            if (auto self = weak.lock()) save(self, row, row->email());
        },
        [outcome](const ErrorPtr& error) { outcome->fail(error); });
}

void AccountModuleImpl::LoggedWithExResponse(const zorvel_gen::AuthResponse& response, const std::string& email,
                                             AccountFunction success) {
    LoggedWithExResponse(response, email, std::move(success), nullptr);
}

void AccountModuleImpl::LoggedWithExResponse(const zorvel_gen::AuthResponse& response, const std::string& email,
                                             AccountFunction success, ErrorFunction failure) {
    // Neither tests nor takes the login flag: the tokens were obtained
    // elsewhere, and no request of this module is under way for them.
    auto outcome = std::make_shared<LoginOutcome>(weak_from_this(), std::move(success), nullptr, std::move(failure),
                                                  false);
    handleLoginAnswer(std::make_shared<ApiLoginResponse>(response), email, outcome);
}

}  // namespace wan
