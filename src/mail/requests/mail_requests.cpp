/*
 * Builds four requests of the mail service and reads their JSON answers into fields. Each request
 * describes its endpoint in one shared definition, and `parseResponse` hands the answer to a
 * response object whose constructor does the reading. Missing or mistyped fields are not reported:
 * they become zero, false, an empty text or list, or a null value, so a caller can't tell them
 * from such values sent by the service.
 */
#include "src/mail/requests/mail_requests.h"

#include <utility>

#include "src/mail/codec/mail_sync_entity.h"

namespace wan {

namespace {

// Initialising these references builds the four definitions during static initialisation; the
// names themselves are not used again.
[[maybe_unused]] const ApiDefinition& kSendRegistered = ApiSendMailRequest::Definition();
[[maybe_unused]] const ApiDefinition& kScanRegistered = ApiMailScanVirusRequest::Definition();
[[maybe_unused]] const ApiDefinition& kCountRegistered = ApiQueryMailCountRequest::Definition();
[[maybe_unused]] const ApiDefinition& kReceiversRegistered = ApiRefreshReceiverListRequest::Definition();

const ApiDefinition* mailDefinition(const char* name, const char* path, const char* method,
                                    std::vector<std::string> headers = {}) {
    // Never deleted: each `Definition` keeps the pointer in a local static, so the object is made
    // once and stays valid through program exit.
    return new ApiDefinition(name, path, method, "api", headers, {"data"}, "data", "", false, false, "");
}

std::vector<std::string> idsOf(const json11::Json& list) {
    std::vector<std::string> ids;
    // An element without a text "id" still adds an empty string, so positions match the list: "a",
    // none, "b" give three entries. A list that is missing or no array gives no entries.
    for (const auto& element : list.array_items()) ids.push_back(element["id"].string_value());
    return ids;
}

}  // namespace

MailUpdateResponseEntity::MailUpdateResponseEntity(const json11::Json& json)
    : resultCode(json["resultCode"].longLong_value()),
      errorCode(json["errorCode"].longLong_value()),
      itemId(json["itemId"].string_value()),
      messageId(json["messageId"].string_value()),
      nameInPinyin(json["nameInPinyin"].string_value()),
      nameInJianpin(json["nameInJianpin"].string_value()),
      attachList(idsOf(json["attachList"])),
      resourceList(idsOf(json["resourceList"])) {}

ApiSendMailResponse::ApiSendMailResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const auto& mails = answer["data"]["mails"].array_items();
    // Only the first mail is read, matching the single mail that `serialize` can send. Without
    // one, `result` is left as it was.
    if (!mails.empty()) result = std::make_shared<MailUpdateResponseEntity>(mails.front());
}

const ApiDefinition& ApiSendMailRequest::Definition() {
    static const ApiDefinition* definition = mailDefinition(kName, "v1/items/update", "POST");
    return *definition;
}

ApiSendMailRequest::ApiSendMailRequest(std::shared_ptr<MailSyncEntity> mail_) : mail(std::move(mail_)) {
    // Makes sure the definition exists even for a request built during static initialisation,
    // before the references above are set.
    Definition();
}

void ApiSendMailRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    std::vector<std::shared_ptr<ISerializable>> mails;
    // Without a mail the request still carries "mails", as an empty list.
    if (mail) mails.push_back(mail);
    serializer->setObjectList("mails", mails);
}

std::shared_ptr<ApiBaseResponse> ApiSendMailRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiSendMailResponse>(answer);
}

ApiMailScanVirusResponse::ApiMailScanVirusResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const auto& data = answer["data"];
    // An answer without an attachment list leaves `results` empty, just as an empty list does.
    if (!data.is_object() || !data["attachList"].is_array()) return;
    for (const auto& element : data["attachList"].array_items()) {
        auto result = std::make_shared<AttachmentScanResult>();
        result->id = element["id"].string_value();
        // A missing or non-numeric "result" reads as 0, and the entry is kept all the same.
        result->result = element["result"].int_value();
        results.push_back(std::move(result));
    }
}

const ApiDefinition& ApiMailScanVirusRequest::Definition() {
    static const ApiDefinition* definition = mailDefinition(kName, "v1/mail/scanvirus", "GET", {""});
    return *definition;
}

ApiMailScanVirusRequest::ApiMailScanVirusRequest(std::string mailId_) : mailId(std::move(mailId_)) { Definition(); }

void ApiMailScanVirusRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("mailId", mailId);
}

std::shared_ptr<ApiBaseResponse> ApiMailScanVirusRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiMailScanVirusResponse>(answer);
}

ApiQueryMailCountResponse::ApiQueryMailCountResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), totalCount(answer["data"]["totalCount"].int_value()) {}

const ApiDefinition& ApiQueryMailCountRequest::Definition() {
    static const ApiDefinition* definition = mailDefinition(kName, "v1/mail/count", "GET");
    return *definition;
}

ApiQueryMailCountRequest::ApiQueryMailCountRequest() { Definition(); }

std::shared_ptr<ApiBaseResponse> ApiQueryMailCountRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiQueryMailCountResponse>(answer);
}

ApiRefreshReceiverListResponse::ApiRefreshReceiverListResponse(const json11::Json& answer)
    : ApiBaseResponse(answer) {
    const auto& data = answer["data"];
    shouldDetail = data["shouldDetail"].bool_value();
    unreadCount = data["unreadCount"].int_value();
    recipientCount = data["recipientCount"].int_value();
    // These three are taken over as JSON without conversion; a missing key gives a null value.
    outdomain = data["outdomain"];
    maillist = data["maillist"];
    email = data["email"];
}

const ApiDefinition& ApiRefreshReceiverListRequest::Definition() {
    static const ApiDefinition* definition = mailDefinition(kName, "v1/mail/sentstatusdetail", "GET");
    return *definition;
}

ApiRefreshReceiverListRequest::ApiRefreshReceiverListRequest(std::shared_ptr<Mail> mail_, std::string mailList_)
    : mail(std::move(mail_)), mailList(std::move(mailList_)) {
    Definition();
}

void ApiRefreshReceiverListRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    // The id is read when the request is written, not when it is built, so an id the mail receives
    // in between is the one sent. Without a mail the key goes out with an empty text.
    serializer->setString("mailId", mail ? mail->itemID() : std::string());
    // Unlike the mail id, an empty `mailList` leaves its key out altogether.
    if (!mailList.empty()) serializer->setString("maillist", mailList);
}

std::shared_ptr<ApiBaseResponse> ApiRefreshReceiverListRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiRefreshReceiverListResponse>(answer);
}

}  // namespace wan
