#include "src/skeleton/biz/account_requests.h"

#include "account.h"
#include "driver/rpc/system_requests.h"
#include "driver/util/log_line.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

bool EnsureAccountRequestDefinitions() {
    ApiSwitchConfigRequest::Definition();
    ApiTimeProofReadRequest::Definition();
    ApiGetPreviewURLRequest::Definition();
    ApiUpdatePersonalInfoRequest::Definition();
    ApiAttachedAccountsRequest::Definition();
    ApiUploadAvatarRequest::Definition();
    const char* names[] = {ApiSwitchConfigRequest::kName,       ApiTimeProofReadRequest::kName,
                           ApiGetPreviewURLRequest::kName,      ApiUpdatePersonalInfoRequest::kName,
                           ApiAttachedAccountsRequest::kName,   ApiUploadAvatarRequest::kName};
    bool all = true;
    for (const char* name : names) {
        if (ApiDefinition::Find(name)) continue;
        LogError("SDKEntrance", "CheckRequests", "", "request %s has no endpoint definition", name);
        all = false;
    }
    return all;
}

// ---- preview address

const ApiDefinition& ApiGetPreviewURLRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(
        kName, "preview/auth", "GET", "api", {}, {"biztype", "bizid", "objectid", "attachid", "mt", "owner"}, "data",
        "", false, false, "");
    return *definition;
}

ApiGetPreviewURLRequest::ApiGetPreviewURLRequest(const std::string& bizType, const std::string& bizId,
                                                 const std::string& attachId, const std::string& objectId,
                                                 const std::string& owner)
    : bizType_(bizType), bizId_(bizId), attachId_(attachId), objectId_(objectId), owner_(owner) {
    Definition();
}

void ApiGetPreviewURLRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    if (!bizType_.empty()) serializer->setString("biztype", bizType_);
    if (!bizId_.empty()) serializer->setString("bizid", bizId_);
    if (!objectId_.empty()) serializer->setString("objectid", objectId_);
    if (!attachId_.empty()) serializer->setString("attachid", attachId_);
    if (bizType_ == "netdisk") serializer->setString("mt", "1");
    if (!owner_.empty()) serializer->setString("owner", owner_);
}

ApiGetPreviewURLResponse::ApiGetPreviewURLResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    if (answer["status"].string_value() == "000000") url = answer["content"]["src"].string_value();
}

std::shared_ptr<ApiBaseResponse> ApiGetPreviewURLRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiGetPreviewURLResponse>(answer);
}

// ---- personal information

const ApiDefinition& ApiUpdatePersonalInfoRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/user/personalinfo", "POST", "api", {}, {}, "data", "", false, false, "");
    return *definition;
}

ApiUpdatePersonalInfoRequest::ApiUpdatePersonalInfoRequest(const std::string& mailDisplayName)
    : mailDisplayName_(mailDisplayName) {
    Definition();
}

void ApiUpdatePersonalInfoRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("mailDisplayName", mailDisplayName_);
    serializer->setString("lang", SDKContext::sharedInstance()->GetConfigValue(kConfigLanguage));
}

// ---- attached accounts

const ApiDefinition& ApiAttachedAccountsRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/getacls", "GET", "api", {}, {}, "data", "", false, false, "");
    return *definition;
}

ApiAttachedAccountsRequest::ApiAttachedAccountsRequest() { Definition(); }

ApiAttachedAccountsResponse::ApiAttachedAccountsResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    for (const auto& item : answer["data"]["accounts"].array_items()) {
        auto row = std::make_shared<MutableAccount>();
        row->setEmail(item["email"].string_value());
        row->setUserID(item["userId"].string_value());
        row->setNickname(item["nickName"].string_value());
        row->setMasterAccount(item["masterAccount"].string_value());
        row->setParentEmail(item["parentEmail"].string_value());
        row->setIsMasterAccount(item["isMasterAccount"].bool_value());
        row->setAccountType(item["accountType"].int_value());
        accounts.push_back(row);
    }
}

std::shared_ptr<ApiBaseResponse> ApiAttachedAccountsRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiAttachedAccountsResponse>(answer);
}

// ---- avatar

const ApiDefinition& ApiUploadAvatarRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/avatar", "POST", "content", {}, {"data"}, "data", "avatar", false, false, "avatar");
    return *definition;
}

ApiUploadAvatarRequest::ApiUploadAvatarRequest(const std::string& filePath, const std::string& fileName,
                                               float sideLength)
    : filePath_(filePath), fileName_(fileName), sideLength_(sideLength) {
    Definition();
}

void ApiUploadAvatarRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setInt("x", 0);
    serializer->setInt("y", 0);
    serializer->setFloat("sideLen", sideLength_);
    serializer->setString("avatar", fileName_);
}

ApiUploadAvatarResponse::ApiUploadAvatarResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), fileId(answer["data"]["fileId"].string_value()) {}

std::shared_ptr<ApiBaseResponse> ApiUploadAvatarRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiUploadAvatarResponse>(answer);
}

}  // namespace wan
