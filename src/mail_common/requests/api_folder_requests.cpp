#include "src/mail_common/requests/api_folder_requests.h"

#include <utility>

#include "src/mail_common/folder/folder_queries.h"

namespace wan {

namespace {

// Registered when the program starts, before any request is sent.
[[maybe_unused]] const ApiDefinition& kCreateRegistered = ApiCreateFolderRequest::Definition();
[[maybe_unused]] const ApiDefinition& kDeleteRegistered = ApiDeleteFolderRequest::Definition();
[[maybe_unused]] const ApiDefinition& kRenameRegistered = ApiRenameFolderRequest::Definition();

const ApiDefinition* folderDefinition(const char* name, const char* path) {
    return new ApiDefinition(name, path, "POST", "api", {}, {"data"}, "data", "", false, false, "");
}

std::string folderIdOf(const std::shared_ptr<Folder>& folder) { return folder ? folder->folderID() : std::string(); }

}  // namespace

ApiCreateFolderResponse::ApiCreateFolderResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const auto& data = answer["data"];
    if (data.is_object()) folderId = data["folderId"].string_value();
}

const ApiDefinition& ApiCreateFolderRequest::Definition() {
    static const ApiDefinition* definition = folderDefinition(kName, "v1/folder/add");
    return *definition;
}

ApiCreateFolderRequest::ApiCreateFolderRequest(std::shared_ptr<Folder> parent_, int32_t kind_, std::string folderName_)
    : parent(std::move(parent_)), kind(kind_), folderName(std::move(folderName_)) {
    Definition();
}

void ApiCreateFolderRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("folderType", FolderTypeParam(kind));
    serializer->setString("folderName", folderName);
    serializer->setString("parentId", parent ? parent->folderID() : std::string("0"));
}

std::shared_ptr<ApiBaseResponse> ApiCreateFolderRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiCreateFolderResponse>(answer);
}

const ApiDefinition& ApiDeleteFolderRequest::Definition() {
    static const ApiDefinition* definition = folderDefinition(kName, "v1/folder/remove");
    return *definition;
}

ApiDeleteFolderRequest::ApiDeleteFolderRequest(std::shared_ptr<Folder> folder_, int32_t kind_)
    : folder(std::move(folder_)), kind(kind_) {
    Definition();
}

void ApiDeleteFolderRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("folderType", FolderTypeParam(kind));
    serializer->setString("folderId", folderIdOf(folder));
}

std::shared_ptr<ApiBaseResponse> ApiDeleteFolderRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiDeleteFolderResponse>(answer);
}

const ApiDefinition& ApiRenameFolderRequest::Definition() {
    static const ApiDefinition* definition = folderDefinition(kName, "v1/folder/rename");
    return *definition;
}

ApiRenameFolderRequest::ApiRenameFolderRequest(std::shared_ptr<Folder> folder_, std::string newName_, int32_t kind_)
    : folder(std::move(folder_)), newName(std::move(newName_)), kind(kind_) {
    Definition();
}

void ApiRenameFolderRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("folderType", FolderTypeParam(kind));
    serializer->setString("newFolderName", newName);
    serializer->setString("folderId", folderIdOf(folder));
}

std::shared_ptr<ApiBaseResponse> ApiRenameFolderRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiRenameFolderResponse>(answer);
}

}  // namespace wan
