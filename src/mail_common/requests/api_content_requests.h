// The requests of the service's content endpoints: an attachment's upload
// and download ("v1/attachment", service "content"), a thumbnail
// ("preview/img/single", service "preview") and a contact's avatar
// ("v1/avatar4other", "content"). Downloads are binary: the platform writes
// the body to the request's output path (attachment) or hands it to the
// sending task, and answers with code 200.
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

namespace wan {

class ApiAvatarRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "avatar_download";
    static const ApiDefinition& Definition();

    // The quality is carried, never sent: the avatar task builds the request
    // with its quality as well, and other callers give the two inputs only.
    ApiAvatarRequest(std::string email, int32_t avatarSpec, int32_t quality = 0);

    std::string name() override { return kName; }
    // No "fp": "email" and "avatarSpec" only.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::string email;
    const int32_t avatarSpec;
    const int32_t quality;
};

class ApiDownloadAttachmentRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "download";
    static const ApiDefinition& Definition();

    ApiDownloadAttachmentRequest(std::string outputPath, std::string originalFileName, std::string mailId,
                                 std::string ownerEmail, std::string fileId, std::string fileType,
                                 std::string spaceId);

    std::string name() override { return kName; }
    const char* outputPath() override { return outputPath_.c_str(); }
    // "presentMethod" "inline" and the keys given; a space id wins over a
    // file type, which is then not sent.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::string originalFileName;
    const std::string mailId;
    const std::string ownerEmail;
    const std::string fileId;
    const std::string fileType;
    const std::string spaceId;

private:
    const std::string outputPath_;
};

class ApiDownloadThumbnailRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "get_thumbnail";
    static const ApiDefinition& Definition();

    ApiDownloadThumbnailRequest(std::string bizType, std::string bizId, std::string attachId, std::string objectId,
                                int32_t width, int32_t height);

    std::string name() override { return kName; }
    // Top-level parameters; "rule" only for a positive width and height.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    // "&rule=<w>w_<h>h_90Q_1l_1o", or empty when either side is not positive.
    static std::string Rule(int32_t width, int32_t height);

    const std::string bizType;
    const std::string bizId;
    const std::string attachId;
    const std::string objectId;
    const int32_t width;
    const int32_t height;
};

class ApiUploadAttachmentResponse final : public ApiBaseResponse {
public:
    explicit ApiUploadAttachmentResponse(const json11::Json& answer);

    // Where the service keeps the upload ("data"."tempLocation").
    std::string tempLocation;
};

class ApiUploadAttachmentRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "upload";
    static const ApiDefinition& Definition();

    explicit ApiUploadAttachmentRequest(std::string path);

    std::string name() override { return kName; }
    const char* uploadFileUrl() override { return path_.c_str(); }
    // No "fp": only the file-name key, which the writer takes as the upload's
    // file name (the data parameter is "{}").
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string path_;
};

}  // namespace wan
