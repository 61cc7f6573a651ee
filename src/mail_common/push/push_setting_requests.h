// The requests of an account's push settings, "v1/system/userset":
// "push_get" (GET) reads the device-level settings and each mail folder's
// push flag, "push_set" (POST) writes them. Every key travels inside the
// JSON text of the parameter "data", beside the request's "fp".
//
// Built and sent on one thread; answers are read on the RPC client's
// completion thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "src/mail_common/push/push_setting.h"

namespace wan {

// The device id the platform key chain keeps under "deviceId" ("" when it
// has none, or there is no key chain).
std::string KeyChainDeviceId();

class ApiGetPushSettingResponse final : public ApiBaseResponse {
public:
    explicit ApiGetPushSettingResponse(const json11::Json& answer);

    // Null when the answer's "data" is not an object; a missing "deviceSet"
    // reads as an empty object.
    std::shared_ptr<PushSetting> deviceSet;
    // Empty when "userFolderSet" is missing or not an array.
    std::vector<std::shared_ptr<FolderSetting>> userFolderSet;
};

// "data" = {"deviceid": ...}.
class ApiGetPushSettingRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "push_get";
    static const ApiDefinition& Definition();

    explicit ApiGetPushSettingRequest(std::string deviceId);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string deviceId;
};

// "data" = {"deviceid", "deviceSet": {...}, "userFolderSet": [...]}. The
// records write their rows' values when the client serialises the request.
class ApiUpdatePushSettingRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "push_set";
    static const ApiDefinition& Definition();

    ApiUpdatePushSettingRequest(std::shared_ptr<PushSetting> setting,
                                std::vector<std::shared_ptr<FolderSetting>> folders, std::string deviceId);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::shared_ptr<PushSetting> setting;
    const std::vector<std::shared_ptr<FolderSetting>> folders;
    const std::string deviceId;
};

}  // namespace wan
