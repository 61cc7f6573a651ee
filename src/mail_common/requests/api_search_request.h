// The server search of items ("v1/items/search", GET, service "api"): a
// keyword, the searched kind's item type, a page (offset, length) and the
// kind's own filters as "extend". The found items stay JSON for the kind's
// entities to parse.
//
// Threads: a request is built on one thread and then only read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"

namespace wan {

class ApiSearchResponse final : public ApiBaseResponse {
public:
    ApiSearchResponse(const json11::Json& answer, std::string keyword);

    json11::Json data;
    int32_t total = 0;
    int64_t unreadTotalIgnoreDate = 0;
    const std::string keyword;
};

class ApiSearchRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "search";
    static const ApiDefinition& Definition();

    ApiSearchRequest(std::string keyword, int32_t type, int32_t offset, int32_t length,
                     std::shared_ptr<ISerializable> extend);

    std::string name() override { return kName; }
    // No "fp"; "keyword" only when not empty, "extend" only when given.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string keyword;
    const int32_t type;
    const int32_t offset;
    const int32_t length;
    const std::shared_ptr<ISerializable> extend;
};

}  // namespace wan
