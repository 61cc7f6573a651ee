#include "driver/rpc/system_requests.h"

namespace wan {

namespace {

// Registered during static initialisation as well as on first use, so that
// a lookup by name finds them even before the first request is made.
[[maybe_unused]] const ApiDefinition& kSwitchConfigRegistered = ApiSwitchConfigRequest::Definition();
[[maybe_unused]] const ApiDefinition& kTimeProofReadRegistered = ApiTimeProofReadRequest::Definition();

void writeAppFields(const std::shared_ptr<ISerializer>& serializer, const std::string& appName,
                    const std::string& appKey, const std::string& appVersion) {
    serializer->setString("appname", appName);
    serializer->setString("appkey", appKey);
    serializer->setString("appver", appVersion);
}

}  // namespace

const ApiDefinition& ApiSwitchConfigRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/switchconfig", "GET", "auth", {}, {"appname", "appkey", "appver"}, "data",
                          "", false, false, "");
    return *definition;
}

ApiSwitchConfigResponse::ApiSwitchConfigResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), np(answer["data"]["np"].int_value()) {}

ApiSwitchConfigRequest::ApiSwitchConfigRequest(const std::string& appKey, const std::string& appName,
                                               const std::string& appVersion)
    : appKey_(appKey), appName_(appName), appVersion_(appVersion) {
    Definition();
}

void ApiSwitchConfigRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    writeAppFields(serializer, appName_, appKey_, appVersion_);
}

std::shared_ptr<ApiBaseResponse> ApiSwitchConfigRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiSwitchConfigResponse>(answer);
}

const ApiDefinition& ApiTimeProofReadRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(
        kName, "v1/system/timeproofread", "GET", "auth", {}, {"appname, appkey, appver"}, "data", "", false, false, "");
    return *definition;
}

ApiTimeProofReadResponse::ApiTimeProofReadResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), timestamp(answer["data"]["timestamp"].longLong_value()) {}

ApiTimeProofReadRequest::ApiTimeProofReadRequest(const std::string& appName, const std::string& appKey,
                                                 const std::string& appVersion)
    : appName_(appName), appKey_(appKey), appVersion_(appVersion) {
    Definition();
}

void ApiTimeProofReadRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    writeAppFields(serializer, appName_, appKey_, appVersion_);
}

std::shared_ptr<ApiBaseResponse> ApiTimeProofReadRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiTimeProofReadResponse>(answer);
}

}  // namespace wan
