// The item-sync requests and their answers.
//
// "v1/items/sync" (definition "syncV1", GET, service "api"): parameters
// "fp" and "data" = {"folders": [one object per SyncV1Param], "processXss":
// 1}; the answer's "data"."folders" holds one result per entry, by position.
//
// "v2/items/sync" (definition "syncV2", GET, "api"): "data" = {"sync": [one
// object per SyncV2Param]}, no "fp"; the answer's "data"."sync" holds one
// result per entry, by position.
//
// A "data" that is not an object, or lacks its list, gives an empty result
// list.
//
// Threads: built on the caller's thread; answers are parsed on the thread
// the RPC client delivers on ("main").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"
#include "src/mail_common/sync/sync_params.h"

namespace wan {

using SyncV1ParamList = std::vector<std::shared_ptr<SyncV1Param>>;
using SyncV2ParamList = std::vector<std::shared_ptr<SyncV2Param>>;

class ApiSyncItemV1Response final : public ApiBaseResponse {
public:
    ApiSyncItemV1Response(const json11::Json& answer, SyncV1ParamList params);

    // In the order of "folders".
    std::vector<std::shared_ptr<SyncV1Result>> results;
    // The request's entries, in the request's order.
    const SyncV1ParamList params;
    // Set by the engine when the answer arrives.
    std::string typeName;
};

class ApiSyncItemV1Request final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "syncV1";
    static const ApiDefinition& Definition();

    explicit ApiSyncItemV1Request(SyncV1ParamList params);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const SyncV1ParamList params;
};

class ApiSyncItemV2Response final : public ApiBaseResponse {
public:
    ApiSyncItemV2Response(const json11::Json& answer, SyncV2ParamList params);

    // In the order of "sync".
    std::vector<std::shared_ptr<SyncResult>> results;
    const SyncV2ParamList params;
};

class ApiSyncItemV2Request final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "syncV2";
    static const ApiDefinition& Definition();

    explicit ApiSyncItemV2Request(SyncV2ParamList params);

    std::string name() override { return kName; }
    // Only "data": this endpoint takes no "fp".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const SyncV2ParamList params;
};

}  // namespace wan
