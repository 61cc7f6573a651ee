// The service's EML endpoints: the preview that parses an EML (an uploaded
// file or an attachment of a stored mail) into a mail ("ApiImportEMLRequest",
// "v2/cj/MMS2/MailPreview"), the download of a stored mail as an EML file
// ("email_download", "v1/mail/eml", binary) and the temporary EML copy of a
// stored mail ("SaveEmlAsTempFile", "v2/cj/MailAgent/SaveEmlAsTempFile").
// The client itself never parses or writes MIME.
//
// None of them writes "fp". Answers never fail to parse: missing values give
// empty texts, 0 or an empty map.
//
// Threads: a request is built on one thread and then only read; the RPC
// client may serialise it on its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"

namespace wan {

class ApiImportEMLResponse final : public ApiBaseResponse {
public:
    explicit ApiImportEMLResponse(const json11::Json& answer);

    // The members of "data"."mail"; empty without them.
    std::map<std::string, json11::Json> mailItems;
};

class ApiImportEMLRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "ApiImportEMLRequest";
    static constexpr const char* kMimeType = "quenrak_mt_mail";
    static const ApiDefinition& Definition();

    // Attachment form: attachment `attachmentId` of the stored mail `mailId`.
    ApiImportEMLRequest(std::string mailId, std::string attachmentId, std::string attachmentName);
    // File form: an upload kept by the service at `tempUrl`.
    ApiImportEMLRequest(std::string tempUrl, std::string attachmentName);

    std::string name() override { return kName; }
    // "Attachment" (a list of one object) and "user".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string mailId;
    const std::string attachmentId;
    const std::string tempUrl;
    const std::string attachmentName;
    const bool isFileForm;
};

class ApiExportEmailResponse final : public ApiBaseResponse {
public:
    explicit ApiExportEmailResponse(const json11::Json& answer) : ApiBaseResponse(answer), reply(answer) {}

    const json11::Json reply;
};

class ApiExportEmailRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "email_download";
    static const ApiDefinition& Definition();

    ApiExportEmailRequest(std::string outputPath, std::string fileName, std::string itemId);

    std::string name() override { return kName; }
    const char* outputPath() override { return outputPath_.c_str(); }
    // "itemId" only.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string itemId;
    const std::string fileName;

private:
    const std::string outputPath_;
};

class ApiSaveEmlAsTempFileResponse final : public ApiBaseResponse {
public:
    explicit ApiSaveEmlAsTempFileResponse(const json11::Json& answer) : ApiBaseResponse(answer), reply(answer) {}

    const json11::Json reply;
};

class ApiSaveEmlAsTempFileRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "SaveEmlAsTempFile";
    static const ApiDefinition& Definition();

    explicit ApiSaveEmlAsTempFileRequest(std::string mailId);

    std::string name() override { return kName; }
    // "mailId" only.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string mailId;
};

}  // namespace wan
