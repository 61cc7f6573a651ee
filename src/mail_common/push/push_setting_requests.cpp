/*
 * Describes the two push-settings requests to the RPC layer, writes their parameters and turns the
 * answer of the GET request into records. Both requests carry the device id they were constructed
 * with; neither asks the key chain itself.
 */
#include "src/mail_common/push/push_setting_requests.h"

#include "driver/platform/platform_imp_holder.h"

namespace wan {

namespace {

// Initialising these references runs `Definition()` during static initialisation, so both
// definitions are built without a request having been made.
[[maybe_unused]] const ApiDefinition& kGetRegistered = ApiGetPushSettingRequest::Definition();
[[maybe_unused]] const ApiDefinition& kSetRegistered = ApiUpdatePushSettingRequest::Definition();

}  // namespace

std::string KeyChainDeviceId() {
    // Kept in a local so that the check and the call use the same key chain.
    auto keyChain = PlatformImpHolder::sharedInstance()->key_chain.load();
    return keyChain ? keyChain->get("deviceId") : std::string();
}

ApiGetPushSettingResponse::ApiGetPushSettingResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const auto& data = answer["data"];
    // Without a "data" object `deviceSet` stays null, so a reader must test it. With one, a
    // missing "deviceSet" still makes a record, holding the reader's defaults, `showBadge` true
    // among them.
    if (!data.is_object()) return;
    deviceSet = std::make_shared<PushSetting>(data["deviceSet"]);
    for (const auto& element : data["userFolderSet"].array_items()) {
        userFolderSet.push_back(std::make_shared<FolderSetting>(element));
    }
}

const ApiDefinition& ApiGetPushSettingRequest::Definition() {
    // Built once, on the first call, and never deleted, so references to it stay valid until the
    // program ends.
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/userset", "GET", "api", {""}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiGetPushSettingRequest::ApiGetPushSettingRequest(std::string deviceId) : deviceId(std::move(deviceId)) {
    Definition();
}

void ApiGetPushSettingRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("deviceid", deviceId);
}

std::shared_ptr<ApiBaseResponse> ApiGetPushSettingRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiGetPushSettingResponse>(answer);
}

const ApiDefinition& ApiUpdatePushSettingRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/userset", "POST", "api", {""}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiUpdatePushSettingRequest::ApiUpdatePushSettingRequest(std::shared_ptr<PushSetting> setting,
                                                         std::vector<std::shared_ptr<FolderSetting>> folders,
                                                         std::string deviceId)
    : setting(std::move(setting)), folders(std::move(folders)), deviceId(std::move(deviceId)) {
    Definition();
}

void ApiUpdatePushSettingRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    // The list is rebuilt with the interface as its element type; the pointers are copied, the
    // records stay shared.
    serializer->setObjectList("userFolderSet", std::vector<std::shared_ptr<ISerializable>>(folders.begin(), folders.end()));
    serializer->setObject("deviceSet", setting);
    serializer->setString("deviceid", deviceId);
}

}  // namespace wan
