// Login through the service's sign-in page: the OAuth 2.0 authorisation
// code flow with PKCE (S256). The user interface shows the page and answers
// with the address it redirected to; the flow checks that answer, exchanges
// the code for tokens, fetches the account's identity and stores the
// account (bound under the loaded master first when auto-binding is on).
//
// The verifier, the state and the code live only in the flow's objects and
// never reach the log.
#include <atomic>
#include <unordered_map>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/error/built_in_texts.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "driver/rpc/rpc_http_client.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/security_util.h"
#include "src/skeleton/account/account_module_internal.h"
#include "src/skeleton/account/token/fake_request.h"
#include "src/skeleton/account/token/oauth_definitions.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

using namespace account_internal;

namespace {

constexpr int32_t kChallengeType = 3;

std::string textOf(const json11::Json& value) { return value.is_string() ? value.string_value() : std::string(); }

ErrorPtr oauthError(int32_t code, const char* text) { return serviceError(code, TranslateBuiltInText(text)); }

}  // namespace

// One OAuth login: what its steps carry from the page to the stored row.
struct AccountModuleImpl::OAuthFlow {
    std::string email;
    std::string codeVerifier;
    std::string state;
    std::shared_ptr<LoginOutcome> outcome;
    // The verifier and the code, masked in every log line while the flow runs.
    zorvel::SecretText heldVerifier;
    zorvel::SecretText heldCode;
};

namespace {

// The user interface's answer to the sign-in page. It is heard once: a page
// that redirects twice, or a double click, must not exchange the code (and
// store the account) twice. An answer that never comes because the user
// interface let go of it ends the login too, so that the login flag does not
// stay set.
class OAuthChallengeCompletion final : public zorvel_gen::LoginChallengeComplete {
public:
    using Handler = std::function<void(const std::shared_ptr<zorvel_gen::LoginChallengeOutput>&)>;

    OAuthChallengeCompletion(Handler handler, std::function<void()> abandoned)
        : handler_(std::move(handler)), abandoned_(std::move(abandoned)) {}

    ~OAuthChallengeCompletion() override {
        if (!called_.exchange(true) && abandoned_) abandoned_();
    }

    void call(const std::shared_ptr<zorvel_gen::LoginChallengeOutput>& output) override {
        if (called_.exchange(true)) return;
        handler_(output);
    }

private:
    const Handler handler_;
    const std::function<void()> abandoned_;
    std::atomic<bool> called_{false};
};

}  // namespace

void AccountModuleImpl::loginSubFlowOAuth(const std::string& email,
                                          const std::shared_ptr<zorvel_gen::LoginChallengeBlock>& challenge,
                                          AccountFunction success, ErrorFunction failure) {
    if (!beginLogin()) {
        // The running login keeps the flag.
        if (failure) failure(loginRunningError());
        return;
    }
    auto flow = std::make_shared<OAuthFlow>();
    flow->email = email;
    flow->outcome = std::make_shared<LoginOutcome>(weak_from_this(), std::move(success), nullptr, std::move(failure),
                                                   true);
    if (!challenge) {
        flow->outcome->fail(oauthError(kLoginRunningCode, "Challenge block is null."));
        return;
    }
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    oauthGetLoginUrl(email, [weak, flow, challenge](const std::string& loginUrl) {
        auto self = weak.lock();
        if (!self) return;
        if (loginUrl.empty()) {
            flow->outcome->fail(localError(kErrorMissingValue, "No sign-in page address for the account."));
            return;
        }
        const zorvel_gen::LoginChallengeInput input =
            self->oauthBuildChallengeInput(flow->email, loginUrl, flow->codeVerifier, flow->state);
        flow->heldVerifier.reset(flow->codeVerifier);
        if (input.oauth2Url.empty()) {
            flow->outcome->fail(localError(kErrorPasswordUnprotected, "The code challenge cannot be made."));
            return;
        }
        auto completion = std::make_shared<OAuthChallengeCompletion>(
            [weak, flow](const std::shared_ptr<zorvel_gen::LoginChallengeOutput>& output) {
                postToMain([weak, flow, output] {
                    auto me = weak.lock();
                    // The page answered after the login timed out: its code
                    // is not exchanged.
                    if (!me || flow->outcome->over()) return;
                    flow->outcome->disarmTimeout();
                    if (!output) {
                        flow->outcome->fail(oauthError(kLoginRunningCode, "Challenge output is null."));
                    } else if (output->errorCode() != 0) {
                        flow->outcome->fail(localError(output->errorCode(), output->errorMsg()));
                    } else {
                        me->handleOauthChallengeOutput(flow, output);
                    }
                });
            },
            [weak, flow] {
                postToMain([weak, flow] {
                    if (weak.lock()) flow->outcome->fail(oauthError(kLoginRunningCode, "Challenge output is null."));
                });
            });
        // A page left open must not hold the login flag for ever.
        const int64_t timeout = self->loginTimeout();
        LoginOutcome::armTimeout(flow->outcome, timeout,
                                 localError(kErrorTaskTimeout, "The sign-in page was left open for more than " +
                                                                   std::to_string(timeout) + " seconds."));
        challenge->call(input, completion);
    });
}

void AccountModuleImpl::oauthGetLoginUrl(const std::string& email,
                                         const std::function<void(const std::string&)>& continuation) {
    auto config = RPCClientFactory::sharedInstance()->GetConfig(email);
    const std::string base = config ? config->getUrl(RPCServiceKeyName(11)) : std::string();
    const std::string url = base.empty() ? std::string()
                                         : zorvel::StringUtils::string_format("%s/oauth2/v2.0/login.json", base.c_str());
    if (continuation) continuation(url);
}

zorvel_gen::LoginChallengeInput AccountModuleImpl::oauthBuildChallengeInput(const std::string& email,
                                                                            const std::string& loginUrl,
                                                                            std::string& codeVerifier,
                                                                            std::string& state) {
    zorvel_gen::LoginChallengeInput input;
    input.challengeType = kChallengeType;
    input.email = email;
    codeVerifier = zorvel::StringUtils::md5(zorvel::StringUtils::generateUUID());
    state = zorvel::StringUtils::generateUUID();
    auto security = PlatformImpHolder::sharedInstance()->security_util;
    const std::string challenge = security ? security->SHA256Hash(codeVerifier) : std::string();
    if (challenge.empty()) return input;
    const std::unordered_map<std::string, std::string> params = {
        {"email", email},
        {"lang", sdkContext_->GetConfigValue(kConfigLanguage)},
        {"devmark", sdkContext_->GetConfigValue(kConfigDeviceToken)},
        {"response_type", "code"},
        {"client_id", sdkContext_->GetConfigValue(kConfigAppName)},
        {"state", state},
        {"code_challenge", challenge},
        {"code_challenge_method", "S256"},
    };
    input.oauth2Url = zorvel::StringUtils::appendUrlParams(loginUrl, params, true);
    return input;
}

void AccountModuleImpl::handleOauthChallengeOutput(const std::shared_ptr<OAuthFlow>& flow,
                                                   const std::shared_ptr<zorvel_gen::LoginChallengeOutput>& output) {
    std::unordered_map<std::string, std::string> params;
    zorvel::StringUtils::getUrlParams(output->resultStr(), params);
    if (auto it = params.find("error"); it != params.end() && !it->second.empty()) {
        flow->outcome->fail(serviceError(
            1178, zorvel::StringUtils::string_format("Can't get accessToken.(%s)", it->second.c_str())));
        return;
    }
    auto state = params.find("state");
    if (state == params.end()) {
        flow->outcome->fail(oauthError(1175, "Miss state param when oauth challenge."));
        return;
    }
    if (state->second != flow->state) {
        flow->outcome->fail(oauthError(1176, "State param mismatch when oauth challenge."));
        return;
    }
    auto code = params.find("auth_code");
    if (code == params.end()) {
        flow->outcome->fail(oauthError(1177, "Miss auth_code in oauth challenge callback."));
        return;
    }
    oauthGetAccessToken(flow, code->second);
}

void AccountModuleImpl::oauthGetAccessToken(const std::shared_ptr<OAuthFlow>& flow, const std::string& authCode) {
    flow->heldCode.reset(authCode);
    OAuthTokenDefinition();
    auto request = std::make_shared<FakeRequest>(kOAuthGetTokenName);
    const std::unordered_map<std::string, std::string> params = {
        {"devmark", sdkContext_->GetConfigValue(kConfigDeviceToken)},
        {"grant_type", "authorization_code"},
        {"client_id", sdkContext_->GetConfigValue(kConfigAppName)},
        // The service reads the code under "auth_code".
        {"auth_code", authCode},
        {"code_verifier", flow->codeVerifier},
    };
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    request->onSuccess = [weak, flow](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<FakeResponse>(response);
        auto json = answer ? answer->json : std::make_shared<const json11::Json>();
        const std::string error = textOf((*json)["error"]);
        const std::string description = textOf((*json)["error_description"]);
        if (textOf((*json)["access_token"]).empty()) {
            flow->outcome->fail(serviceError(1179, zorvel::StringUtils::string_format(
                                                       "OAuth getAccessToken empty(%s:%s)", error.c_str(),
                                                       description.c_str())));
            return;
        }
        if (textOf((*json)["refresh_token"]).empty()) {
            flow->outcome->fail(serviceError(1180, zorvel::StringUtils::string_format(
                                                       "OAuth getRefreshToken empty(%s:%s)", error.c_str(),
                                                       description.c_str())));
            return;
        }
        self->oauthGetAccountInfoAndSave(flow, json);
    };
    request->onFailure = [weak, flow](const std::shared_ptr<ApiBaseResponse>& response) {
        if (!weak.lock()) return;
        flow->outcome->fail(serviceError(
            1178, zorvel::StringUtils::string_format("OAuth getAccessToken request failed(%d:%s)",
                                                     response ? response->resultCode : 0,
                                                     response ? response->resultMsg.c_str() : "")));
    };
    auto client = std::dynamic_pointer_cast<RPCHttpClient>(RPCClientFactory::sharedInstance()->get_client(flow->email));
    if (!client) {
        flow->outcome->fail(serviceError(1178, "OAuth getAccessToken request failed(-999:no rpc client)"));
        return;
    }
    client->hack_send(request, json11::Json(json11::Json::object{}), params, nullptr, "");
}

void AccountModuleImpl::oauthGetAccountInfoAndSave(const std::shared_ptr<OAuthFlow>& flow,
                                                   const std::shared_ptr<const json11::Json>& tokenAnswer) {
    OAuthAccountInfoDefinition();
    auto request = std::make_shared<FakeRequest>(kOAuthGetAccountInfoName);
    const std::string appKey = sdkContext_->GetConfigValue(kConfigAppKey);
    const std::string timestamp = std::to_string(NowSeconds() * 1000);
    auto security = PlatformImpHolder::sharedInstance()->security_util;
    std::unordered_map<std::string, std::string> params = {
        {"accessToken", textOf((*tokenAnswer)["access_token"])},
        {"appName", sdkContext_->GetConfigValue(kConfigAppName)},
        {"appKey", appKey},
        {"appVer", sdkContext_->GetConfigValue(kConfigAppVersion)},
        {"ua", security ? security->GetCipherDataWithTimestamp(timestamp, appKey) : std::string()},
        {"uaTimestamp", timestamp},
        {"os", sdkContext_->GetConfigValue(kConfigOsVersion)},
        {"deviceModel", sdkContext_->GetConfigValue(kConfigDeviceModel)},
        {"devmarkToken", sdkContext_->GetConfigValue(kConfigDeviceToken)},
        {"deviceName", sdkContext_->GetConfigValue(kConfigDeviceName)},
        {"language", sdkContext_->GetConfigValue(kConfigLanguage)},
    };
    if (auto keyChain = PlatformImpHolder::sharedInstance()->key_chain) {
        const std::string device = keyChain->get("deviceId");
        if (!device.empty()) params["deviceId"] = device;
    }
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    request->onSuccess = [weak, flow, tokenAnswer](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<FakeResponse>(response);
        self->handleOauthResponse(flow, tokenAnswer, answer ? answer->json : std::make_shared<const json11::Json>());
    };
    request->onFailure = [weak, flow](const std::shared_ptr<ApiBaseResponse>& response) {
        if (!weak.lock()) return;
        flow->outcome->fail(serviceError(
            1181, zorvel::StringUtils::string_format("OAuth getAccountInfo request failed(%d:%s)",
                                                     response ? response->resultCode : 0,
                                                     response ? response->resultMsg.c_str() : "")));
    };
    auto client = std::dynamic_pointer_cast<RPCHttpClient>(RPCClientFactory::sharedInstance()->get_client(flow->email));
    if (!client) {
        flow->outcome->fail(serviceError(1181, "OAuth getAccountInfo request failed(-999:no rpc client)"));
        return;
    }
    client->hack_send(request, json11::Json(json11::Json::object{}), params, nullptr, "");
}

void AccountModuleImpl::handleOauthResponse(const std::shared_ptr<OAuthFlow>& flow,
                                            const std::shared_ptr<const json11::Json>& tokenAnswer,
                                            const std::shared_ptr<const json11::Json>& answer) {
    const int64_t now = NowSeconds();
    auto failLater = [flow](const ErrorPtr& error) { postToMain([flow, error] { flow->outcome->fail(error); }); };
    if (!answer || !answer->is_object()) {
        failLater(localError(kErrorAnswerNotObject, "content is not object."));
        return;
    }
    const json11::Json& info = *answer;
    const std::string nickName = textOf(info["nickName"]);
    const std::string userId = textOf(info["userId"]);
    const std::string email = textOf(info["email"]);
    // The answered address uses the servers the login address was located
    // at. An empty answer registers nothing: a configuration under "" would
    // take the environment's place, on disk too, for every lookup without an
    // address (host lookups, the server-time sync), a plainly wrong result.
    if (!email.empty() && email != flow->email) {
        auto factory = RPCClientFactory::sharedInstance();
        factory->SetConfig(email, std::make_shared<RPCConfig>(*factory->GetConfig(flow->email)));
        factory->DumpConfig(sdkContext_->GetConfigValue(kConfigDocPath));
    }
    const std::string masterAccount = textOf(info["masterAccount"]);
    const std::string avatarAddr = textOf(info["avatarAddr"]);
    const int32_t accountType = info["accountType"].is_number() ? info["accountType"].int_value() : 0;
    const std::string deviceId = textOf(info["deviceId"]);
    const int64_t expiresIn = info["expires_in"].longLong_value();
    for (const auto& [value, name] : {std::pair<const std::string&, const char*>{email, "rspEmail"},
                                      {masterAccount, "rspMasterAccount"},
                                      {deviceId, "rspDeviceId"}}) {
        if (value.empty()) {
            failLater(localError(kErrorMissingValue, std::string(name) + " is empty."));
            return;
        }
    }

    auto row = std::make_shared<MutableAccount>();
    row->setAccessToken(textOf((*tokenAnswer)["access_token"]));
    row->setRefreshToken(textOf((*tokenAnswer)["refresh_token"]));
    row->setRefreshTokenType(2);
    row->setAccessTokenGeneratedTime(now * 1000);
    row->setAccessTokenDuration(expiresIn * 1000);
    row->setEmail(email);
    row->setMasterAccount(masterAccount);
    row->setUserID(userId);
    row->setUsername(nickName);
    row->setNickname(nickName);
    row->setAvatarID(avatarAddr);
    row->setAccountType(accountType);
    row->setIsMirror(false);
    row->setIsRetrievalAccount(false);
    row->setEmailProtocolType(0);
    row->setProviderType(8);
    keepDeviceId(deviceId);
    bindAndSave(row, email, flow->outcome);
}

}  // namespace wan
