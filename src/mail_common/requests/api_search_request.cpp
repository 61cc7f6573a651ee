#include "src/mail_common/requests/api_search_request.h"

#include <utility>

namespace wan {

namespace {

[[maybe_unused]] const ApiDefinition& kSearchRegistered = ApiSearchRequest::Definition();

}  // namespace

ApiSearchResponse::ApiSearchResponse(const json11::Json& answer, std::string keyword_)
    : ApiBaseResponse(answer), data(answer["data"]), keyword(std::move(keyword_)) {
    total = data["total"].int_value();
    unreadTotalIgnoreDate = data["unreadTotalIgnoreDate"].longLong_value();
}

const ApiDefinition& ApiSearchRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/items/search", "GET", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiSearchRequest::ApiSearchRequest(std::string keyword_, int32_t type_, int32_t offset_, int32_t length_,
                                   std::shared_ptr<ISerializable> extend_)
    : keyword(std::move(keyword_)), type(type_), offset(offset_), length(length_), extend(std::move(extend_)) {
    Definition();
}

void ApiSearchRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!keyword.empty()) serializer->setString("keyword", keyword);
    serializer->setInt("type", type);
    serializer->setInt("offset", offset);
    serializer->setInt("length", length);
    if (extend) serializer->setObject("extend", extend);
}

std::shared_ptr<ApiBaseResponse> ApiSearchRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiSearchResponse>(answer, keyword);
}

}  // namespace wan
