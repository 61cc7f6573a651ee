#include "src/skeleton/account/requests/user_requests.h"

#include <utility>

#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

std::string userRequestsTextOf(const json11::Json& value) { return value.is_string() ? value.string_value() : std::string(); }

}  // namespace

void EnsureUserRequestDefinitions() {
    ApiDisplayNameRequest::Definition();
    ApiGetPreviewURLRequest::Definition();
    ApiUpdatePersonalInfoRequest::Definition();
    ApiUploadAvatarRequest::Definition();
}

// ---- display names

const ApiDefinition& ApiDisplayNameRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/user/displaynamebyemail", "GET", "api", {},
                                                               {"data", "lang"}, "data", "", false, false, "");
    return *definition;
}

ApiDisplayNameRequest::ApiDisplayNameRequest(std::vector<std::string> emails_, const std::string& lang_)
    : emails(std::move(emails_)), lang(lang_) {
    Definition();
}

void ApiDisplayNameRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setStringList("emails", emails);
    serializer->setString("lang", lang);
}

std::shared_ptr<ApiBaseResponse> ApiDisplayNameRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiDisplayNameResponse>(answer);
}

ApiDisplayNameResponse::ApiDisplayNameResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    for (const auto& [email, name] : answer["data"].object_items()) displayNames[email] = userRequestsTextOf(name);
}

// ---- preview address

const ApiDefinition& ApiGetPreviewURLRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "preview/auth", "GET", "preview", {},
                          {"biztype", "bizid", "objectid", "attachid", "owner", "mt"}, "", "", false, false, "");
    return *definition;
}

ApiGetPreviewURLRequest::ApiGetPreviewURLRequest(const std::string& biztype_, const std::string& bizid_,
                                                 const std::string& attachid_, const std::string& objectid_,
                                                 const std::string& owner_)
    : biztype(biztype_), bizid(bizid_), objectid(objectid_), attachid(attachid_), owner(owner_) {
    Definition();
}

void ApiGetPreviewURLRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    if (!biztype.empty()) serializer->setString("biztype", biztype);
    if (!bizid.empty()) serializer->setString("bizid", bizid);
    if (!objectid.empty()) serializer->setString("objectid", objectid);
    if (!attachid.empty()) serializer->setString("attachid", attachid);
    if (biztype == "netdisk") serializer->setString("mt", "1");
    if (!owner.empty()) serializer->setString("owner", owner);
}

std::shared_ptr<ApiBaseResponse> ApiGetPreviewURLRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiGetPreviewURLResponse>(answer);
}

ApiGetPreviewURLResponse::ApiGetPreviewURLResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    // The preview service speaks "status", not "resultCode".
    if (answer["status"].is_string() && answer["status"].string_value() == "000000") {
        resultCode = 200;
        url = userRequestsTextOf(answer["content"]["src"]);
    }
}

// ---- personal information

const ApiDefinition& ApiUpdatePersonalInfoRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/user/personalinfo", "POST", "api", {},
                                                               {"data", "lang"}, "data", "", false, false, "");
    return *definition;
}

ApiUpdatePersonalInfoRequest::ApiUpdatePersonalInfoRequest(const std::string& mailDisplayName_)
    : mailDisplayName(mailDisplayName_) {
    Definition();
}

void ApiUpdatePersonalInfoRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("mailDisplayName", mailDisplayName);
    serializer->setString("lang", SDKContext::sharedInstance()->GetConfigValue(kConfigLanguage));
}

// ---- avatar

const ApiDefinition& ApiUploadAvatarRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/avatar", "POST", "content", {}, {"data"},
                                                               "data", "avatar", false, false, "avatar");
    return *definition;
}

ApiUploadAvatarRequest::ApiUploadAvatarRequest(const std::string& filePath_, const std::string& avatar_,
                                               float sideLen_)
    : filePath(filePath_), sideLen(sideLen_), avatar(avatar_) {
    Definition();
}

void ApiUploadAvatarRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setInt("x", 0);
    serializer->setInt("y", 0);
    serializer->setFloat("sideLen", sideLen);
    serializer->setString("avatar", avatar);
}

std::shared_ptr<ApiBaseResponse> ApiUploadAvatarRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiUploadAvatarResponse>(answer);
}

ApiUploadAvatarResponse::ApiUploadAvatarResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), fileId(userRequestsTextOf(answer["data"]["fileId"])) {}

}  // namespace wan
