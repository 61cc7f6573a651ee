// The detail of one mail ("loadMailDetail", GET "v1/mail/detail", service
// "api"): "fp", then in "data" the item id (always, also when empty), the
// switches and, for a mail without item id, its message id. The answer's
// "data" is one mail object of the mail JSON.
//
// Threads: a request is built on one thread and then only read.
#pragma once

#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"

namespace wan {

struct LoadMailParams {
    std::string itemId;
    // Used only when the item id is empty.
    std::string messageId;
    bool onlyBody = false;
    bool processXss = false;
    bool needTag = false;
};

class ApiLoadMailDetailResponse final : public ApiBaseResponse {
public:
    explicit ApiLoadMailDetailResponse(const json11::Json& answer) : ApiBaseResponse(answer), json(answer) {}

    // The whole answer; the mail is its "data".
    const json11::Json json;
};

class ApiLoadMailDetailRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "loadMailDetail";
    static const ApiDefinition& Definition();

    explicit ApiLoadMailDetailRequest(const LoadMailParams& params);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const LoadMailParams params;
};

}  // namespace wan
