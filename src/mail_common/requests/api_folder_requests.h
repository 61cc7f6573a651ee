// The folder management requests of the service API: create ("v1/folder/add"),
// delete ("v1/folder/remove") and rename ("v1/folder/rename") a folder. Each
// writes "fp" and then its fields into the "data" object; the folder kind
// travels as "folderType" (`FolderTypeParam`). Answers are read from
// "resultCode", "resultMsg" and, for a create, "data"."folderId".
//
// Threads: a request is built on one thread and then only read; the RPC
// client may serialise it on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"
#include "folder.h"

namespace wan {

class ApiCreateFolderResponse final : public ApiBaseResponse {
public:
    explicit ApiCreateFolderResponse(const json11::Json& answer);

    // The new folder's id; empty when the answer's "data" is missing, null
    // or carries none.
    std::string folderId;
};

class ApiDeleteFolderResponse final : public ApiBaseResponse {
public:
    using ApiBaseResponse::ApiBaseResponse;
};

class ApiRenameFolderResponse final : public ApiBaseResponse {
public:
    using ApiBaseResponse::ApiBaseResponse;
};

class ApiCreateFolderRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "createFolder";
    static const ApiDefinition& Definition();

    // `parent` null creates a top-level folder ("parentId" "0").
    ApiCreateFolderRequest(std::shared_ptr<Folder> parent, int32_t kind, std::string folderName);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::shared_ptr<Folder> parent;
    const int32_t kind;
    const std::string folderName;
};

class ApiDeleteFolderRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "deleteFolder";
    static const ApiDefinition& Definition();

    ApiDeleteFolderRequest(std::shared_ptr<Folder> folder, int32_t kind);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::shared_ptr<Folder> folder;
    const int32_t kind;
};

class ApiRenameFolderRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "renameFolder";
    static const ApiDefinition& Definition();

    ApiRenameFolderRequest(std::shared_ptr<Folder> folder, std::string newName, int32_t kind);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::shared_ptr<Folder> folder;
    const std::string newName;
    const int32_t kind;
};

}  // namespace wan
