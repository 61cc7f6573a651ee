#include "src/skeleton/account/requests/auth_requests.h"

#include "account.h"
#include "driver/rpc/base_address.h"
#include "driver/util/log_line.h"
#include "src/skeleton/account/requests/user_requests.h"
#include "src/skeleton/account/token/oauth_definitions.h"

namespace wan {

namespace {

// The application fields every sign-in request carries as parameters.
const std::vector<std::string> kAppParams = {"data", "appname", "appkey", "appver"};

// A member read as text: the string value of a JSON string, else empty.
std::string authRequestsTextOf(const json11::Json& value) { return value.is_string() ? value.string_value() : std::string(); }

void writeAppFields(ISerializer& serializer, const std::string& appname, const std::string& appkey,
                    const std::string& appver) {
    serializer.setString("appname", appname);
    serializer.setString("appkey", appkey);
    serializer.setString("appver", appver);
}

}  // namespace

void EnsureAuthRequestDefinitions() {
    ApiLocateURLRequest::Definition();
    ApiLoginRequest::Definition();
    ApiLogoutRequest::Definition();
    ApiRefreshTokenRequest::Definition();
    ApiCaptchaRequest::Definition();
    ApiVerifyCaptchaRequest::Definition();
    ApiBindRequest::Definition();
    ApiUnbindRequest::Definition();
    ApiAttachedAccountsRequest::Definition();
    OAuthTokenDefinition();
    EnsureUserRequestDefinitions();
}

// ---- service location

const ApiDefinition& ApiLocateURLRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/system/apilocation", "GET", "Locate", {},
                                                               kAppParams, "data", "", false, false, "");
    return *definition;
}

ApiLocateURLRequest::ApiLocateURLRequest(const std::string& email_, const std::string& appname_,
                                         const std::string& appkey_, const std::string& appver_,
                                         ResponseFunction success, ResponseFunction failure)
    : ApiBaseRequest(std::move(success), std::move(failure)),
      email(email_),
      appname(appname_),
      appkey(appkey_),
      appver(appver_) {
    Definition();
}

void ApiLocateURLRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    writeAppFields(*serializer, appname, appkey, appver);
    serializer->setString("email", email);
    serializer->setBool("checkInside", true);
}

std::shared_ptr<ApiBaseResponse> ApiLocateURLRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiLocateURLResponse>(answer);
}

std::shared_ptr<ApiBaseResponse> ApiLocateURLRequest::makeErrorResponse(int32_t code, const std::string& message) {
    return std::make_shared<ApiLocateURLResponse>(code, message);
}

ApiLocateURLResponse::ApiLocateURLResponse(int32_t code, const std::string& message)
    : ApiBaseResponse(code, message) {}

ApiLocateURLResponse::ApiLocateURLResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    // Only the addresses reach the log, each as scheme, host and path: a
    // query may carry a token.
    LogInfo("Auth", "ApiLocateURLResponse", "", "GetResponse:%s", LoggableAddresses(answer["data"]).dump().c_str());
    const json11::Json& data = answer["data"];
    if (data.is_null()) return;
    authUrl = authRequestsTextOf(data["auth"]["originUrl"]);
    authVembUrl = authRequestsTextOf(data["auth"]["vembUrl"]);
    apiUrl = authRequestsTextOf(data["core"]["originUrl"]);
    apiVembUrl = authRequestsTextOf(data["core"]["vembUrl"]);
    contentUrl = authRequestsTextOf(data["stream"]["originUrl"]);
    pushUrl = authRequestsTextOf(data["push"]["originUrl"]);
    previewUrl = authRequestsTextOf(data["preview"]["originUrl"]);
    webmailUrl = authRequestsTextOf(data["web"]["originUrl"]);
    ssoUrl = authRequestsTextOf(data["sso"]["originUrl"]);
    inside = data["inside"].is_bool() && data["inside"].bool_value();
    newOAuthLoginFlag = data["newOAuthLoginFlag"].is_bool() && data["newOAuthLoginFlag"].bool_value();
}

// ---- login

const ApiDefinition& ApiLoginRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/login", "POST", "auth", {},
                          {"data", "appname", "appkey", "appver", "authtype"}, "data", "", false, false, "");
    return *definition;
}

ApiLoginRequest::ApiLoginRequest() { Definition(); }

void ApiLoginRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    writeAppFields(*serializer, appname, appkey, appver);
    if (!account.empty()) serializer->setString("account", account);

    // One credential, the first that is given.
    if (!password.empty()) {
        serializer->setString("password", password);
        if (ev > 0) serializer->setInt("ev", ev);
        serializer->setString("authtype", "1");
        serializer->setInt("face", 1);
    } else if (!account.empty() && !masterAccessToken.empty()) {
        serializer->setString("masterAccessToken", masterAccessToken);
        serializer->setString("authtype", "4");
    } else if (!pavorinToken.empty()) {
        serializer->setString("pavorinToken", pavorinToken);
        serializer->setString("authtype", "3");
    } else if (!loginToken.empty()) {
        serializer->setString("loginToken", loginToken);
        serializer->setString("authtype", "2");
    } else if (!authCode.empty()) {
        serializer->setString("authCode", authCode);
        serializer->setString("authtype", "6");
    } else if (!faceCertJson.empty()) {
        std::string error;
        const json11::Json face = json11::Json::parse(faceCertJson, error);
        serializer->setString("faceCertifyParam", authRequestsTextOf(face["params"]));
        serializer->setString("faceCertifySign", authRequestsTextOf(face["sign"]));
        serializer->setString("authtype", "5");
    } else if (!ssoToken.empty()) {
        serializer->setString("password", ssoToken);
        serializer->setString("authtype", "7");
    } else if (!ssoAuthCode.empty()) {
        serializer->setString("authCode", ssoAuthCode);
        serializer->setString("authtype", "8");
        serializer->setString("account", account);
    }
    // "authtype" is a parameter: the last write is what is sent.
    if (!dynamicCode.empty()) serializer->setString("authtype", "9");
    if (!questionAndAnswers.empty()) serializer->setString("authtype", "10");

    serializer->setBool("supportDoubleAuth", true);
    if (!dynamicCode.empty()) serializer->setString("dynamicCode", dynamicCode);
    if (!questionAndAnswers.empty()) {
        std::string error;
        serializer->setJson("questionAndAnswers", json11::Json::parse(questionAndAnswers, error));
    }
    if (!devmark.empty()) serializer->setString("devmark", devmark);
    if (!ua.empty() && !uaTimestamp.empty()) {
        serializer->setString("ua", ua);
        serializer->setString("uaTimestamp", uaTimestamp);
    }
    if (!os.empty()) serializer->setString("os", os);
    if (!deviceModel.empty()) serializer->setString("deviceModel", deviceModel);
    if (!deviceId.empty()) serializer->setString("deviceId", deviceId);
    if (!sessionId.empty()) serializer->setString("sessionId", sessionId);
    if (masterAccessToken.empty()) serializer->setBool("canChat", true);
}

std::shared_ptr<ApiBaseResponse> ApiLoginRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiLoginResponse>(answer);
}

std::shared_ptr<ApiBaseResponse> ApiLoginRequest::makeErrorResponse(int32_t code, const std::string& message) {
    return std::make_shared<ApiLoginResponse>(code, message);
}

ApiLoginResponse::ApiLoginResponse(int32_t code, const std::string& message) : ApiBaseResponse(code, message) {}

ApiLoginResponse::ApiLoginResponse(const zorvel_gen::AuthResponse& response)
    : ApiBaseResponse(200, ""),
      email(response.email),
      nickname(response.nickName),
      accessToken(response.accessToken),
      refreshToken(response.refreshToken),
      userId(response.userId),
      avatarAddr(response.avatarId),
      masterAccount(response.masterAccount),
      accountType(response.accountType),
      expiredTime(response.tokenExpirationTime) {}

ApiLoginResponse::ApiLoginResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const json11::Json& data = answer["data"];
    if (!data.is_null()) {
        email = authRequestsTextOf(data["email"]);
        nickname = authRequestsTextOf(data["nickname"]);
        accessToken = authRequestsTextOf(data["accessToken"]);
        refreshToken = authRequestsTextOf(data["refreshToken"]);
        userId = authRequestsTextOf(data["userId"]);
        deviceId = authRequestsTextOf(data["deviceId"]);
        avatarAddr = authRequestsTextOf(data["avatarAddr"]);
        masterAccount = authRequestsTextOf(data["masterAccount"]);
        accountId = authRequestsTextOf(data["accountId"]);
        mobile = authRequestsTextOf(data["mobile"]);
        accountType = data["accountType"].int_value();
        expiredTime = data["expiredTime"].longLong_value();
        rtExpiredTime = data["rtExpiredTime"].longLong_value();
    }
    const json11::Json& errorData = answer["errorData"];
    sessionId = authRequestsTextOf(errorData["sessionId"]);
    faceCertifyParam = authRequestsTextOf(errorData["faceCertifyParam"]);
    // A challenge's data is read only from a text code: a numeric one has
    // no text, so it carries no challenge.
    resultCodeText = authRequestsTextOf(answer["resultCode"]);
    if (resultCodeText == "3003" || resultCodeText == "3002") questions = errorData["questions"].dump();
    if (resultCodeText == "3002") securityPhone = authRequestsTextOf(errorData["securityPhone"]);
}

// ---- logout

const ApiDefinition& ApiLogoutRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/logout", "POST", "auth", {}, kAppParams, "data", "", false, false, "");
    return *definition;
}

ApiLogoutRequest::ApiLogoutRequest() { Definition(); }

void ApiLogoutRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    writeAppFields(*serializer, appname, appkey, appver);
    serializer->setString("os", os);
    serializer->setString("deviceModel", deviceModel);
    serializer->setString("refreshToken", refreshToken);
    serializer->setString("accessToken", accessToken);
    if (!deviceCode.empty()) serializer->setString("deviceCode", deviceCode);
}

// ---- token refresh

const ApiDefinition& ApiRefreshTokenRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/system/refreshtoken", "POST", "auth", {},
                                                               kAppParams, "data", "", false, false, "");
    return *definition;
}

ApiRefreshTokenRequest::ApiRefreshTokenRequest() { Definition(); }

void ApiRefreshTokenRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    writeAppFields(*serializer, appname, appkey, appver);
    serializer->setString("refreshToken", refreshToken);
    serializer->setString("os", os);
    serializer->setString("deviceModel", deviceModel);
}

std::shared_ptr<ApiBaseResponse> ApiRefreshTokenRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiRefreshTokenResponse>(answer);
}

ApiRefreshTokenResponse::ApiRefreshTokenResponse(const json11::Json& answer)
    : ApiBaseResponse(answer),
      accessToken(authRequestsTextOf(answer["data"]["accessToken"])),
      // Integer division truncates toward zero, negative values included.
      expiredTime(answer["data"]["expiredTime"].longLong_value() / 1000) {}

// ---- captcha

const ApiDefinition& ApiCaptchaRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/edusystem/imagecheckcode", "GET", "auth", {},
                                                               kAppParams, "data", "", false, false, "");
    return *definition;
}

ApiCaptchaRequest::ApiCaptchaRequest(const std::string& sessionid_, float width_, float height_)
    : sessionid(sessionid_), width(width_), height(height_) {
    Definition();
}

void ApiCaptchaRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    writeAppFields(*serializer, appname, appkey, appver);
    serializer->setString("sessionid", sessionid);
    serializer->setFloat("width", width);
    serializer->setFloat("height", height);
}

std::shared_ptr<ApiBaseResponse> ApiCaptchaRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiCaptchaResponse>(answer);
}

ApiCaptchaResponse::ApiCaptchaResponse(const json11::Json& answer) : ApiBaseResponse(answer), data(answer["data"]) {
    if (data.is_object()) sessionid = authRequestsTextOf(data["sessionid"]);
}

const ApiDefinition& ApiVerifyCaptchaRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/edusystem/imagecheckcode", "POST", "auth",
                                                               {}, kAppParams, "data", "", false, false, "");
    return *definition;
}

ApiVerifyCaptchaRequest::ApiVerifyCaptchaRequest(const std::string& sessionid_, const std::string& code_)
    : sessionid(sessionid_), code(code_) {
    Definition();
}

void ApiVerifyCaptchaRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    writeAppFields(*serializer, appname, appkey, appver);
    serializer->setString("sessionid", sessionid);
    serializer->setString("code", code);
}

std::shared_ptr<ApiBaseResponse> ApiVerifyCaptchaRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiVerifyCaptchaResponse>(answer);
}

ApiVerifyCaptchaResponse::ApiVerifyCaptchaResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    if (answer["data"].is_object()) sessionid = authRequestsTextOf(answer["data"]["sessionid"]);
}

// ---- binding

const ApiDefinition& ApiBindRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/bindaccount", "POST", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiBindRequest::ApiBindRequest() { Definition(); }

void ApiBindRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("originEmail", originEmail);
    serializer->setString("email", email);
    serializer->setString("name", accountName);
}

std::shared_ptr<ApiBaseResponse> ApiBindRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiBindResponse>(answer);
}

ApiBindResponse::ApiBindResponse(const json11::Json& answer) : ApiBaseResponse(answer), data(answer["data"]) {
    // A "success" of false is the service's refusal (it comes with "fail"):
    // counted as success, a refused bind would be reported as bound.
    success = data["success"].is_bool() ? data["success"].bool_value() : !data["success"].is_null();
    if (success) return;
    for (const auto& entry : data["fail"].array_items()) {
        errorCode = authRequestsTextOf(entry["errorCode"]);
        errorMsg = authRequestsTextOf(entry["errorMsg"]);
    }
}

const ApiDefinition& ApiUnbindRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/unbindaccount", "POST", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiUnbindRequest::ApiUnbindRequest() { Definition(); }

void ApiUnbindRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("originEmail", originEmail);
}

std::shared_ptr<ApiBaseResponse> ApiUnbindRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiUnbindResponse>(answer);
}

ApiUnbindResponse::ApiUnbindResponse(const json11::Json& answer) : ApiBaseResponse(answer), data(answer["data"]) {}

const ApiDefinition& ApiAttachedAccountsRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/getacls", "GET", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiAttachedAccountsRequest::ApiAttachedAccountsRequest() { Definition(); }

std::shared_ptr<ApiBaseResponse> ApiAttachedAccountsRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiAttachedAccountsResponse>(answer);
}

ApiAttachedAccountsResponse::ApiAttachedAccountsResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), data(answer["data"]) {
    for (const auto& item : data["acls"].array_items()) {
        if (!item.is_object()) continue;
        auto row = std::make_shared<MutableAccount>();
        if (!item["originEmail"].is_null()) row->setMasterAccount(authRequestsTextOf(item["originEmail"]));
        if (!item["email"].is_null()) row->setEmail(authRequestsTextOf(item["email"]));
        if (!item["name"].is_null()) row->setUsername(authRequestsTextOf(item["name"]));
        accounts.push_back(row);
    }
}

}  // namespace wan
