#include "src/mail_common/requests/api_folder_sync_request.h"

#include <utility>

namespace wan {

const ApiDefinition& ApiFolderSyncRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/folders/sync", "GET", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiFolderSyncRequest::ApiFolderSyncRequest(std::string key, ResponseFunction success, ResponseFunction failure)
    : ApiBaseRequest(std::move(success), std::move(failure)), syncKey(std::move(key)) {
    Definition();
}

void ApiFolderSyncRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("syncKey", syncKey);
}

std::shared_ptr<ApiBaseResponse> ApiFolderSyncRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiFolderSyncResponse>(answer);
}

ApiFolderSyncResponse::ApiFolderSyncResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const json11::Json& data = answer["data"];
    if (!data.is_object()) return;
    hasData = true;
    hasSyncKey = data["syncKey"].is_string() && !data["syncKey"].string_value().empty();
    syncKey = data["syncKey"].string_value();
    hasSyncType = data["syncType"].is_number();
    syncType = data["syncType"].int_value();
    shouldContinue = data["shouldContinue"].bool_value();
    hasFolders = data["folders"].is_array();
    folders = data["folders"].array_items();
}

}  // namespace wan
