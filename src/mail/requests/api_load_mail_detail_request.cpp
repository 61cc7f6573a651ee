/*
 * Describes and writes the request for one mail's detail, and wraps the answer without converting
 * it.
 */
#include "src/mail/requests/api_load_mail_detail_request.h"

namespace wan {

namespace {

[[maybe_unused]] const ApiDefinition& kDetailRegistered = ApiLoadMailDetailRequest::Definition();

}  // namespace

const ApiDefinition& ApiLoadMailDetailRequest::Definition() {
    // Built on first use and never deleted, so the reference stays valid through program exit.
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/mail/detail", "GET", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiLoadMailDetailRequest::ApiLoadMailDetailRequest(const LoadMailParams& params_) : params(params_) { Definition(); }

void ApiLoadMailDetailRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("itemId", params.itemId);
    serializer->setBool("onlyBody", params.onlyBody);
    serializer->setBool("processXss", params.processXss);
    if (params.needTag) serializer->setBool("needTag", true);
    // With item id "7" and message id "m", only the item id is sent; with an empty item id both
    // keys go out, `itemId` as an empty text.
    if (params.itemId.empty() && !params.messageId.empty()) serializer->setString("messageID", params.messageId);
}

std::shared_ptr<ApiBaseResponse> ApiLoadMailDetailRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiLoadMailDetailResponse>(answer);
}

}  // namespace wan
