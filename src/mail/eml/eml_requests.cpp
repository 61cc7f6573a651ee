#include "src/mail/eml/eml_requests.h"

#include <utility>

namespace wan {

namespace {

[[maybe_unused]] const bool kEmlRequestsRegistered = [] {
    ApiImportEMLRequest::Definition();
    ApiExportEmailRequest::Definition();
    ApiSaveEmlAsTempFileRequest::Definition();
    return true;
}();

json11::Json userObject() { return json11::Json::object{{"mimeType", ApiImportEMLRequest::kMimeType}}; }

}  // namespace

ApiImportEMLResponse::ApiImportEMLResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const auto& mail = answer["data"]["mail"];
    if (mail.is_object()) mailItems = std::map<std::string, json11::Json>(mail.object_items().begin(),
                                                                          mail.object_items().end());
}

const ApiDefinition& ApiImportEMLRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v2/cj/MMS2/MailPreview", "GET", "api", {},
                                                               {"data", "accesstoken"}, "data", "", false, false, "");
    return *definition;
}

ApiImportEMLRequest::ApiImportEMLRequest(std::string mailId, std::string attachmentId, std::string attachmentName)
    : mailId(std::move(mailId)),
      attachmentId(std::move(attachmentId)),
      attachmentName(std::move(attachmentName)),
      isFileForm(false) {
    Definition();
}

ApiImportEMLRequest::ApiImportEMLRequest(std::string tempUrl, std::string attachmentName)
    : tempUrl(std::move(tempUrl)), attachmentName(std::move(attachmentName)), isFileForm(true) {
    Definition();
}

void ApiImportEMLRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    json11::Json::object attachment;
    if (isFileForm) {
        attachment = {{"TempUrl", tempUrl}, {"Name", attachmentName}};
    } else {
        attachment = {{"AttachmentId", attachmentId},
                      {"OriginalItemId", mailId},
                      {"OriginalMimeType", kMimeType},
                      {"Name", attachmentName}};
    }
    serializer->setJson("Attachment", json11::Json::array{attachment});
    serializer->setJson("user", userObject());
}

std::shared_ptr<ApiBaseResponse> ApiImportEMLRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiImportEMLResponse>(answer);
}

const ApiDefinition& ApiExportEmailRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/mail/eml", "GET", "api", {}, {"data"}, "data", "", true, false, "");
    return *definition;
}

ApiExportEmailRequest::ApiExportEmailRequest(std::string outputPath, std::string fileName, std::string itemId)
    : itemId(std::move(itemId)), fileName(std::move(fileName)), outputPath_(std::move(outputPath)) {
    Definition();
}

void ApiExportEmailRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setString("itemId", itemId);
}

std::shared_ptr<ApiBaseResponse> ApiExportEmailRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiExportEmailResponse>(answer);
}

const ApiDefinition& ApiSaveEmlAsTempFileRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v2/cj/MailAgent/SaveEmlAsTempFile", "POST", "api", {}, {"data", "accesstoken"},
                          "data", "", false, false, "");
    return *definition;
}

ApiSaveEmlAsTempFileRequest::ApiSaveEmlAsTempFileRequest(std::string mailId) : mailId(std::move(mailId)) {
    Definition();
}

void ApiSaveEmlAsTempFileRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setString("mailId", mailId);
}

std::shared_ptr<ApiBaseResponse> ApiSaveEmlAsTempFileRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiSaveEmlAsTempFileResponse>(answer);
}

}  // namespace wan
