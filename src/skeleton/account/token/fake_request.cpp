#include "src/skeleton/account/token/fake_request.h"

#include <utility>

namespace wan {

FakeResponse::FakeResponse(const json11::Json& answer)
    : ApiBaseResponse(answer),
      json(std::make_shared<const json11::Json>(answer)),
      data(std::make_shared<const json11::Json>(answer["data"])) {}

FakeRequest::FakeRequest(std::string apiName) : apiName_(std::move(apiName)) {}

std::shared_ptr<ApiBaseResponse> FakeRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<FakeResponse>(answer);
}

}  // namespace wan
