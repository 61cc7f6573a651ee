#include "web_container/handlers/signature_handlers.h"

#include <utility>

#include "account.h"
#include "attachment.h"
#include "compose_signature.h"
#include "gem/context.h"
#include "gem/transaction_result.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/signature/signature_sync_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "web_container/handler/common_ajax_util.h"

namespace wan {

namespace {

// Bit of `tagType`: the default signature of new mails.
constexpr int32_t kForNewBit = 1;

json11::Json ListItem(const Account& account, const ComposeSignature& row) {
    json11::Json::object defaults;
    if (row.isLocal() || (row.tagType() & kForNewBit) != 0) defaults[SignatureSyncEntity::kTagForNew] = true;
    return json11::Json::object{
        {"type", "signature"},
        {"timestamp", static_cast<long long>(row.date())},
        {"encSubject", row.title()},
        // The page shows no summary; the service sends this fixed text.
        {"encSummary", "fasdfasfasfasf"},
        {"folderId", "8"},
        {"id", row.itemID()},
        {"mailId", row.itemID()},
        {"owner", account.email()},
        {"saveToSendFolder", true},
        {"separatedSend", false},
        {"subject", row.title()},
        {"clientExtraInfo", json11::Json::object{{"displaySize", "1KB"}}},
        {"defaultTypeSet", std::move(defaults)},
    };
}

}  // namespace

GetSignatureHandler::GetSignatureHandler(std::shared_ptr<Account> account) : IAjaxHandler(std::move(account)) {}

json11::Json GetSignatureHandler::SignatureJson(const Account& account, const ComposeSignature& row) {
    return json11::Json::object{{"data", json11::Json::object{
                                             {"mailId", row.itemID()},
                                             {"owner", account.email()},
                                             {"body", row.signature()},
                                             {"html", true},
                                             {"full", true},
                                             {"type", "signature"},
                                             {"timestamp", static_cast<long long>(row.date())},
                                         }}};
}

void GetSignatureHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    const std::string id = params["signatureId"].string_value();
    auto module = CommonAjaxUtil::GetMailModule();
    if (!module) {
        if (answer) answer(CommonAjaxUtil::FailureResult("mail not available"));
        return;
    }
    std::weak_ptr<GetSignatureHandler> weak = weakSelf<GetSignatureHandler>();
    module->getSignaturesById(account(), id, [weak, answer](const std::shared_ptr<ComposeSignature>& row) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock(); delegate && row) delegate->OnSignatureLoaded(row);
        if (!answer) return;
        // Without a row the page would wait for ever; it hears why instead.
        answer(row ? SignatureJson(*self->account(), *row) : CommonAjaxUtil::FailureResult(kNotFound));
    });
}

GetSignatureListHandler::GetSignatureListHandler(std::shared_ptr<Account> account) : IAjaxHandler(std::move(account)) {}

json11::Json GetSignatureListHandler::ListJson(const Account& account,
                                               const std::vector<std::shared_ptr<ComposeSignature>>& rows) {
    json11::Json::array list;
    for (const auto& row : rows) {
        if (row) list.push_back(ListItem(account, *row));
    }
    return json11::Json::object{{"email", account.email()}, {"dataList", std::move(list)}};
}

void GetSignatureListHandler::InterpectAjax(const std::string&, const json11::Json&, AjaxAnswer answer) {
    auto module = CommonAjaxUtil::GetMailModule();
    if (!module) {
        if (answer) answer(CommonAjaxUtil::FailureResult("mail not available"));
        return;
    }
    std::weak_ptr<GetSignatureListHandler> weak = weakSelf<GetSignatureListHandler>();
    module->getSignatures(account(), false,
                          [weak, answer](const std::vector<std::shared_ptr<ComposeSignature>>& rows) {
                              auto self = weak.lock();
                              if (!self || !answer) return;
                              answer(ListJson(*self->account(), rows));
                          });
}

SaveSignatureHandler::SaveSignatureHandler(std::shared_ptr<Account> account) : IAjaxHandler(std::move(account)) {}

void SaveSignatureHandler::AddAttachments(const AttachmentRows& attachments) {
    std::lock_guard<std::mutex> lock(mutex_);
    attachments_ = attachments;
}

SaveSignatureHandler::AttachmentRows SaveSignatureHandler::attachments() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return attachments_;
}

json11::Json SaveSignatureHandler::SavedJson(const Account& account, const ComposeSignature& row,
                                             const AttachmentRows& attachments) {
    json11::Json::array resources;
    for (const auto& attachment : attachments) {
        if (!attachment) continue;
        resources.push_back(json11::Json::object{
            {"attachmentId", attachment->attachmentID()},
            {"contentId", attachment->contentID()},
            {"fileName", attachment->fileNameInServer()},
            {"size", static_cast<long long>(attachment->byteLength())},
            {"objectType", "mail"},
            {"objectId", row.itemID()},
        });
    }
    return json11::Json::object{
        {"signature", json11::Json::object{
                          {"body", row.signature()},
                          {"mailId", row.itemID()},
                          {"subject", row.title()},
                          {"encSubject", row.title()},
                          {"encSummary", ""},
                          {"owner", account.email()},
                          {"html", true},
                          {"full", true},
                          {"folderId", "8"},
                          {"resourceList", std::move(resources)},
                      }},
        {"msg", kSaved},
        {"email", account.email()},
    };
}

void SaveSignatureHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    auto fail = [answer](const char* message) {
        if (answer) postToMain([answer, message] { answer(CommonAjaxUtil::FailureResult(message)); });
    };
    const json11::Json& text = params["signature"];
    if (!text.is_string()) return fail(kInvalid);
    std::string error;
    const json11::Json page = json11::Json::parse(text.string_value(), error);
    if (!page.is_object()) return fail(kInvalid);
    const std::string id = page["mailId"].string_value();
    const std::string body = page["body"].string_value();
    const std::string subject = page["subject"].string_value();

    auto module = CommonAjaxUtil::GetMailModule();
    if (!module) return fail("mail not available");
    std::weak_ptr<SaveSignatureHandler> weak = weakSelf<SaveSignatureHandler>();
    module->getSignaturesById(account(), id,
                              [weak, subject, body, answer](const std::shared_ptr<ComposeSignature>& row) {
                                  auto self = weak.lock();
                                  if (!self || !answer) return;
                                  if (!row) return answer(CommonAjaxUtil::FailureResult(GetSignatureHandler::kNotFound));
                                  // A synced signature changes only through its upload,
                                  // which needs the network.
                                  if (!row->isLocal()) return answer(CommonAjaxUtil::FailureResult(kOffline));
                                  self->storeAndAnswer(row, subject, body, answer);
                              });
}

void SaveSignatureHandler::storeAndAnswer(const std::shared_ptr<ComposeSignature>& stored, const std::string& subject,
                                          const std::string& body, AjaxAnswer answer) {
    auto copy = stored->mutableCopy();
    auto context = SDKContext::sharedInstance()->GetContext(account()->email());
    if (!copy || !context) return answer(CommonAjaxUtil::FailureResult(kNotSaved));
    copy->setTitle(subject);
    copy->setSignature(body);
    // The page is told "saved" only once the row holds what it is told.
    json11::Json saved = SavedJson(*account(), *copy, attachments());
    context->executeWrite(
        [copy](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
               gem::TransactionCompletion&) {
            if (!copy->updateObject(connection)) rollback = true;
        },
        [answer, saved = std::move(saved)](const gem::TransactionResult& result) {
            json11::Json outcome = result.committed() ? saved : CommonAjaxUtil::FailureResult(kNotSaved);
            postToMain([answer, outcome = std::move(outcome)] { answer(outcome); });
        });
}

}  // namespace wan
