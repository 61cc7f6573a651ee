#include "src/mail_common/sync/api_sync_item_requests.h"

#include <utility>

namespace wan {

namespace {

template <class Param>
std::vector<std::shared_ptr<ISerializable>> asSerializables(const std::vector<std::shared_ptr<Param>>& params) {
    return std::vector<std::shared_ptr<ISerializable>>(params.begin(), params.end());
}

}  // namespace

// ---- folder sync

const ApiDefinition& ApiSyncItemV1Request::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/items/sync", "GET", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiSyncItemV1Request::ApiSyncItemV1Request(SyncV1ParamList params_) : params(std::move(params_)) { Definition(); }

void ApiSyncItemV1Request::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObjectList("folders", asSerializables(params));
    serializer->setInt("processXss", 1);
}

std::shared_ptr<ApiBaseResponse> ApiSyncItemV1Request::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiSyncItemV1Response>(answer, params);
}

ApiSyncItemV1Response::ApiSyncItemV1Response(const json11::Json& answer, SyncV1ParamList params_)
    : ApiBaseResponse(answer), params(std::move(params_)) {
    const json11::Json& data = answer["data"];
    if (!data.is_object()) return;
    for (const auto& item : data["folders"].array_items()) results.push_back(std::make_shared<SyncV1Result>(item));
}

// ---- space sync

const ApiDefinition& ApiSyncItemV2Request::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v2/items/sync", "GET", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiSyncItemV2Request::ApiSyncItemV2Request(SyncV2ParamList params_) : params(std::move(params_)) { Definition(); }

void ApiSyncItemV2Request::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setObjectList("sync", asSerializables(params));
}

std::shared_ptr<ApiBaseResponse> ApiSyncItemV2Request::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiSyncItemV2Response>(answer, params);
}

ApiSyncItemV2Response::ApiSyncItemV2Response(const json11::Json& answer, SyncV2ParamList params_)
    : ApiBaseResponse(answer), params(std::move(params_)) {
    const json11::Json& data = answer["data"];
    if (!data.is_object()) return;
    for (const auto& item : data["sync"].array_items()) results.push_back(std::make_shared<SyncResult>(item));
}

}  // namespace wan
