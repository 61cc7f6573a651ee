// The server requests of the sign-in and binding flows and their answers:
// service location, login (every login variant), logout, access-token
// refresh, captcha fetch and check, binding and unbinding of a further
// mailbox, and the list of bound mailboxes.
//
// Each request names its endpoint definition, writes its fields when the
// RPC client serialises it and turns the answer JSON into its own response
// class. Strings written under a definition's parameter keys travel as
// parameters of their own; everything else goes into the JSON object sent as
// "data". Requests are filled by one flow, sent once and then left alone;
// none of them writes a field to the log.
//
// Threads: filled on the caller's thread; answers are built on the thread
// the client delivers on ("main").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/zorvel_gen/account_module.h"

namespace wan {

class MutableAccount;

// Registers the definitions of every request of this file (and of the user
// requests) so that each name resolves before the first one is sent.
void EnsureAuthRequestDefinitions();

// ---- service location

class ApiLocateURLResponse final : public ApiBaseResponse {
public:
    explicit ApiLocateURLResponse(const json11::Json& answer);
    ApiLocateURLResponse(int32_t code, const std::string& message);

    std::string authUrl;
    std::string authVembUrl;
    std::string apiUrl;
    std::string apiVembUrl;
    // No member of the answer fills it.
    std::string streamUrl;
    // The answer's "stream" entry.
    std::string contentUrl;
    std::string pushUrl;
    std::string previewUrl;
    std::string webmailUrl;
    std::string ssoUrl;
    // True only for a JSON boolean true.
    bool inside = false;
    bool newOAuthLoginFlag = false;
};

class ApiLocateURLRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "locateURL";
    static const ApiDefinition& Definition();

    ApiLocateURLRequest(const std::string& email, const std::string& appname, const std::string& appkey,
                        const std::string& appver, ResponseFunction success, ResponseFunction failure);

    std::string name() override { return kName; }
    // No "fp": only the application fields and the address.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
    std::shared_ptr<ApiBaseResponse> makeErrorResponse(int32_t code, const std::string& message) override;

    std::string email;
    std::string appname;
    std::string appkey;
    std::string appver;
};

// ---- login

class ApiLoginResponse final : public ApiBaseResponse {
public:
    explicit ApiLoginResponse(const json11::Json& answer);
    ApiLoginResponse(int32_t code, const std::string& message);
    // A successful answer made from a login completed outside the core.
    explicit ApiLoginResponse(const zorvel_gen::AuthResponse& response);

    std::string email;
    std::string nickname;
    std::string accessToken;
    std::string refreshToken;
    std::string userId;
    std::string deviceId;
    std::string avatarAddr;
    std::string masterAccount;
    std::string accountId;
    std::string mobile;
    // Of a challenge ("errorData").
    std::string sessionId;
    std::string faceCertifyParam;
    // JSON text; only for the challenge codes "3002" and "3003".
    std::string questions;
    // Only for "3002".
    std::string securityPhone;
    // The top-level "resultCode" when it is a string; empty for a number.
    std::string resultCodeText;
    int32_t accountType = 0;
    // Absolute time of the access token's expiry, in milliseconds.
    int64_t expiredTime = 0;
    int64_t rtExpiredTime = 0;
};

// Every login variant. The credential fields decide "authtype": the first
// non-empty of password (1), account with masterAccessToken (4),
// pavorinToken (3), loginToken (2), authCode (6), faceCertJson (5),
// ssoToken (7), ssoAuthCode (8); a dynamic code makes it 9 and question
// answers 10, the later rule winning.
class ApiLoginRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "login";
    static const ApiDefinition& Definition();

    ApiLoginRequest();

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
    std::shared_ptr<ApiBaseResponse> makeErrorResponse(int32_t code, const std::string& message) override;

    std::string appname;
    std::string appkey;
    std::string appver;
    std::string account;
    // The plain password, codes and tokens this login carries, masked in
    // every log line for as long as the request lives.
    std::vector<zorvel::SecretText> secrets;
    // The password as the login protected it.
    std::string password;
    std::string authCode;
    std::string ssoAuthCode;
    std::string pavorinToken;
    std::string loginToken;
    std::string devmark;
    std::string ssoToken;
    std::string ua;
    std::string os;
    std::string deviceModel;
    std::string deviceId;
    std::string uaTimestamp;
    std::string masterAccessToken;
    // JSON text with "params" and "sign".
    std::string faceCertJson;
    std::string dynamicCode;
    // JSON text of the answered questions.
    std::string questionAndAnswers;
    // Sent only with a password.
    int32_t ev = 0;
    std::string sessionId;
};

// ---- logout

class ApiLogoutRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "logout";
    static const ApiDefinition& Definition();

    ApiLogoutRequest();

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    std::string appname;
    std::string appkey;
    std::string appver;
    std::string os;
    std::string deviceModel;
    // Left out when empty.
    std::string deviceCode;
    std::string accessToken;
    std::string refreshToken;
};

// ---- token refresh

class ApiRefreshTokenResponse final : public ApiBaseResponse {
public:
    explicit ApiRefreshTokenResponse(const json11::Json& answer);

    std::string accessToken;
    // "data"."expiredTime" divided by 1000, truncated toward zero.
    int64_t expiredTime = 0;
};

class ApiRefreshTokenRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "refreshAT";
    static const ApiDefinition& Definition();

    ApiRefreshTokenRequest();

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    std::string appname;
    std::string appkey;
    std::string appver;
    std::string os;
    std::string deviceModel;
    std::string refreshToken;
};

// ---- captcha

class ApiCaptchaResponse final : public ApiBaseResponse {
public:
    explicit ApiCaptchaResponse(const json11::Json& answer);

    // The answer's "data", whole ("imgBase64" holds the image).
    json11::Json data;
    // Only when "data" is an object.
    std::string sessionid;
};

class ApiCaptchaRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "captcha";
    static const ApiDefinition& Definition();

    ApiCaptchaRequest(const std::string& sessionid, float width, float height);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    std::string appname;
    std::string appkey;
    std::string appver;
    std::string sessionid;
    float width = 0;
    float height = 0;
};

class ApiVerifyCaptchaResponse final : public ApiBaseResponse {
public:
    explicit ApiVerifyCaptchaResponse(const json11::Json& answer);

    std::string sessionid;
};

class ApiVerifyCaptchaRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "verify_captcha";
    static const ApiDefinition& Definition();

    ApiVerifyCaptchaRequest(const std::string& sessionid, const std::string& code);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    std::string appname;
    std::string appkey;
    std::string appver;
    std::string sessionid;
    std::string code;
};

// ---- binding

class ApiBindResponse final : public ApiBaseResponse {
public:
    explicit ApiBindResponse(const json11::Json& answer);

    const json11::Json& GetData() const { return data; }
    bool IsSuccess() const { return success; }
    const std::string& GetErrorCode() const { return errorCode; }
    const std::string& GetErrorMsg() const { return errorMsg; }

    json11::Json data;
    // Any present "data"."success" but null and false is a bind: the
    // service answers a refused bind with "success": false, which counted
    // as present would report a refused bind as bound.
    bool success = false;
    // Of the last entry of "data"."fail".
    std::string errorCode;
    std::string errorMsg;
};

class ApiBindRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "bind";
    static const ApiDefinition& Definition();

    ApiBindRequest();

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    void SetOriginEmail(const std::string& value) { originEmail = value; }
    void SetEmail(const std::string& value) { email = value; }
    void SetName(const std::string& value) { accountName = value; }

    std::string originEmail;
    std::string email;
    // The "name" field: `name` is the base's operation naming the request.
    std::string accountName;
};

class ApiUnbindResponse final : public ApiBaseResponse {
public:
    explicit ApiUnbindResponse(const json11::Json& answer);

    const json11::Json& GetData() const { return data; }

    json11::Json data;
};

class ApiUnbindRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "unbind";
    static const ApiDefinition& Definition();

    ApiUnbindRequest();

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    void SetOriginEmail(const std::string& value) { originEmail = value; }

    std::string originEmail;
};

class ApiAttachedAccountsResponse final : public ApiBaseResponse {
public:
    explicit ApiAttachedAccountsResponse(const json11::Json& answer);

    const json11::Json& GetData() const { return data; }
    const std::vector<std::shared_ptr<MutableAccount>>& GetAccounts() const { return accounts; }

    json11::Json data;
    // One row per object of "data"."acls", belonging to no database.
    std::vector<std::shared_ptr<MutableAccount>> accounts;
};

class ApiAttachedAccountsRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "attachedaccounts";
    static const ApiDefinition& Definition();

    ApiAttachedAccountsRequest();

    std::string name() override { return kName; }
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
};

}  // namespace wan
