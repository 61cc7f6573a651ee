// The folder-list sync request and its answer.
//
// "v1/folders/sync" (definition "folderSync", GET, service "api"):
// parameters "fp" and "data" = {"syncKey": key}. The answer's "data" holds
// "syncKey", "syncType" (0: the whole list, which replaces the local one;
// anything else: the changes since the key), "shouldContinue" and
// "folders", the folder items in the order they are to be applied.
//
// An answer whose "data" is not an object, whose "syncType" is not a
// number, whose "folders" is not an array (an empty one is an empty list),
// or that asks to go on without a key to go on from, is not a usable folder
// list: `usable()` says so, and the sync task then fails and applies
// nothing, instead of reading a missing list of a full sync as "every
// folder is gone".
//
// Threads: built on the caller's thread; answers are parsed on the thread
// the RPC client delivers on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"

namespace wan {

class ApiFolderSyncResponse final : public ApiBaseResponse {
public:
    explicit ApiFolderSyncResponse(const json11::Json& answer);

    bool usable() const { return hasData && hasSyncType && hasFolders && (hasSyncKey || !shouldContinue); }

    bool hasData = false;
    bool hasSyncType = false;
    bool hasFolders = false;
    bool hasSyncKey = false;
    std::string syncKey;
    int32_t syncType = 0;
    bool shouldContinue = false;
    std::vector<json11::Json> folders;
};

class ApiFolderSyncRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "folderSync";
    static const ApiDefinition& Definition();

    ApiFolderSyncRequest(std::string syncKey, ResponseFunction success, ResponseFunction failure);

    std::string name() override { return kName; }
    // "fp", then "syncKey".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string syncKey;
};

}  // namespace wan
