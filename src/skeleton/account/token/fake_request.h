// A request that carries nothing but its endpoint name. Its users send it
// through the RPC client's second send path (`RPCHttpClient::hack_send`),
// which finds the definition by the name and takes the body and the
// parameters beside the request; the answer is kept whole.
#pragma once

#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"

namespace wan {

class FakeResponse final : public ApiBaseResponse {
public:
    explicit FakeResponse(const json11::Json& answer);

    // The whole answer and its "data" member.
    const std::shared_ptr<const json11::Json> json;
    const std::shared_ptr<const json11::Json> data;
};

class FakeRequest final : public ApiBaseRequest {
public:
    explicit FakeRequest(std::string apiName);

    std::string name() override { return apiName_; }
    // Writes nothing, not even "fp": the send path adds what it sends.
    void serialize(const std::shared_ptr<ISerializer>&) override {}
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string apiName_;
};

}  // namespace wan
