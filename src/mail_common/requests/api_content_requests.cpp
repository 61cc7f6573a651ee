/*
 * Describes four content requests to the RPC layer and writes their parameters: an avatar, an
 * attachment download, a thumbnail and an attachment upload. Each constructor stores its arguments
 * and makes sure the request's definition exists; `serialize` later turns the stored fields into
 * parameters. The paths given to the attachment download and the upload stay in the object and are
 * not written as parameters. The upload's answer is read here into a response type of its own.
 */
#include "src/mail_common/requests/api_content_requests.h"

#include <cstdio>
#include <utility>

namespace wan {

namespace {

// These references force the four definitions to be built during static initialisation, ahead of
// the first request.
[[maybe_unused]] const ApiDefinition& kAvatarRegistered = ApiAvatarRequest::Definition();
[[maybe_unused]] const ApiDefinition& kDownloadRegistered = ApiDownloadAttachmentRequest::Definition();
[[maybe_unused]] const ApiDefinition& kThumbnailRegistered = ApiDownloadThumbnailRequest::Definition();
[[maybe_unused]] const ApiDefinition& kUploadRegistered = ApiUploadAttachmentRequest::Definition();

// An empty field leaves its key out altogether, instead of sending the key with an empty text.
void setIfNotEmpty(const std::shared_ptr<ISerializer>& serializer, const char* key, const std::string& value) {
    if (!value.empty()) serializer->setString(key, value);
}

}  // namespace

const ApiDefinition& ApiAvatarRequest::Definition() {
    // Never deleted, so the reference handed out outlives every request, even during program exit.
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/avatar4other", "GET", "content", {}, {"data"}, "data", "", true, false, "");
    return *definition;
}

ApiAvatarRequest::ApiAvatarRequest(std::string email_, int32_t avatarSpec_, int32_t quality_)
    : email(std::move(email_)), avatarSpec(avatarSpec_), quality(quality_) {
    Definition();
}

// The base class's `serialize` is not run here, so these two keys are all that is written.
void ApiAvatarRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setString("email", email);
    serializer->setInt("avatarSpec", avatarSpec);
}

const ApiDefinition& ApiDownloadAttachmentRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/attachment", "GET", "content", {}, {"data"}, "data", "", true, false, "");
    return *definition;
}

ApiDownloadAttachmentRequest::ApiDownloadAttachmentRequest(std::string outputPath, std::string originalFileName_,
                                                           std::string mailId_, std::string ownerEmail_,
                                                           std::string fileId_, std::string fileType_,
                                                           std::string spaceId_)
    : originalFileName(std::move(originalFileName_)),
      mailId(std::move(mailId_)),
      ownerEmail(std::move(ownerEmail_)),
      fileId(std::move(fileId_)),
      fileType(std::move(fileType_)),
      spaceId(std::move(spaceId_)),
      outputPath_(std::move(outputPath)) {
    Definition();
}

void ApiDownloadAttachmentRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("presentMethod", "inline");
    setIfNotEmpty(serializer, "originalFileName", originalFileName);
    setIfNotEmpty(serializer, "mailId", mailId);
    setIfNotEmpty(serializer, "ownerEmail", ownerEmail);
    setIfNotEmpty(serializer, "fileId", fileId);
    // A space id takes the place of the file type: with `spaceId` "s1" and `fileType` "pdf",
    // "spaceid" is written and "fileType" is not. With both empty, neither key appears.
    if (!spaceId.empty()) {
        serializer->setString("spaceid", spaceId);
    } else {
        setIfNotEmpty(serializer, "fileType", fileType);
    }
}

const ApiDefinition& ApiDownloadThumbnailRequest::Definition() {
    // The five names listed are the keys `serialize` writes for this request, so a key has to be
    // changed in both places.
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "preview/img/single", "GET", "preview", {""},
                          {"biztype", "bizid", "objectid", "attachid", "rule"}, "", "", true, false, "");
    return *definition;
}

ApiDownloadThumbnailRequest::ApiDownloadThumbnailRequest(std::string bizType_, std::string bizId_,
                                                         std::string attachId_, std::string objectId_,
                                                         int32_t width_, int32_t height_)
    : bizType(std::move(bizType_)),
      bizId(std::move(bizId_)),
      attachId(std::move(attachId_)),
      objectId(std::move(objectId_)),
      width(width_),
      height(height_) {
    Definition();
}

// Builds the size rule of a thumbnail: 200 by 100 gives "&rule=200w_100h_90Q_1l_1o". A width or
// height of zero or less gives "", which makes `serialize` leave the key out.
std::string ApiDownloadThumbnailRequest::Rule(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return std::string();
    char rule[64];
    // The longest result has 39 characters (19 fixed ones and two numbers of ten digits), so 64
    // bytes hold it with its end mark; a longer pattern needs this counted again.
    std::snprintf(rule, sizeof(rule), "&rule=%dw_%dh_90Q_1l_1o", width, height);
    return rule;
}

void ApiDownloadThumbnailRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    setIfNotEmpty(serializer, "biztype", bizType);
    setIfNotEmpty(serializer, "bizid", bizId);
    setIfNotEmpty(serializer, "objectid", objectId);
    setIfNotEmpty(serializer, "attachid", attachId);
    setIfNotEmpty(serializer, "rule", Rule(width, height));
}

ApiUploadAttachmentResponse::ApiUploadAttachmentResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    // A missing "data" or "tempLocation" reads as JSON null and ends as "", so an empty location
    // means the answer carried none.
    tempLocation = answer["data"]["tempLocation"].string_value();
}

const ApiDefinition& ApiUploadAttachmentRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/attachment", "POST", "content", {}, {},
                                                               "data", "attachment", false, false, "attachment");
    return *definition;
}

ApiUploadAttachmentRequest::ApiUploadAttachmentRequest(std::string path) : path_(std::move(path)) { Definition(); }

void ApiUploadAttachmentRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    // The value is a fixed word, the same one the definition names, and not the file's path or
    // content.
    serializer->setString("attachment", "attachment");
}

std::shared_ptr<ApiBaseResponse> ApiUploadAttachmentRequest::parseResponse(const json11::Json& answer) {
    // Overridden so that the answer arrives as the type that holds `tempLocation`.
    return std::make_shared<ApiUploadAttachmentResponse>(answer);
}

}  // namespace wan
