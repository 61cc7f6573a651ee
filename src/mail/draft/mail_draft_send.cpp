// The draft leaving the compose window: change tracking and auto-save, the
// checks before a send or a save, the move to the sender's account, the
// transfer of the pieces into the mail row, the hand-over to the mail
// module, the local delete and the attachment size limit.
#include <utility>
#include <vector>

#include "account.h"
#include "attendee.h"
#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "src/mail/draft/localized_text.h"
#include "src/mail/draft/mail_draft.h"
#include "src/mail/module/mail_module.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kMailDraftSendLifecycle = "Mail_Lifecycle";
constexpr const char* kBodyTooLarge = "body is too large";
constexpr const char* kRecipientEmpty = "Recipient is empty";
constexpr const char* kRecipientInvalid = "Recipient is invalid";
constexpr const char* kNoModule = "the mail module is not running";

std::vector<std::shared_ptr<Attendee>> AttendeesOf(Recipients& recipients) {
    std::vector<std::shared_ptr<Attendee>> out;
    for (int32_t i = 0; i < recipients.count(); ++i) {
        auto recipient = recipients.item(i);
        if (!recipient) continue;
        auto attendee = std::make_shared<MutableAttendee>();
        attendee->setEmail(recipient->email());
        attendee->setName(recipient->name());
        out.push_back(attendee);
    }
    return out;
}

bool AllValid(Recipients& recipients) {
    for (int32_t i = 0; i < recipients.count(); ++i) {
        auto recipient = recipients.item(i);
        if (recipient && !recipient->isValid()) return false;
    }
    return true;
}

// The caller's callback as the module's completion and failure.
struct Answer {
    std::shared_ptr<zorvel_gen::BaseErrorCallback> callback;

    void operator()(int64_t code, const std::string& message, const std::string& domain) const {
        if (callback) callback->call(code, message, domain);
    }
    MailSuccess success() const {
        auto copy = *this;
        return [copy] { copy(0, std::string(), std::string()); };
    }
    MailFailure failure() const {
        auto copy = *this;
        return [copy](const ErrorPtr& error) {
            if (error) {
                copy(error->error_code(), error->error_msg(), error->domain());
            } else {
                copy(kMissingLayerCode, std::string(), std::string());
            }
        };
    }
};

}  // namespace

void MailDraft::OnChanged(int32_t what) {
    if (!initializing_) dirty_ = true;
    if ((what & Body::kChangedBody) != 0 && BodyTooLarge()) {
        Post(kBodySizeExceedEvent, kCheckFailedCode, LocalizedText(kBodyTooLarge));
    }
    if (!autoSaveSuppressed_) AutoSave();
}

void MailDraft::AutoSave() {
    if (finished_ || !mail_) return;
    Post(kDraftSaveBeginEvent);
    SyncToMail();
    auto module = MailModule::GetInstance();
    if (!module) return;
    std::weak_ptr<MailDraft> weak = weak_from_this();
    module->saveDraft(
        mail_, true, account(), false,
        [weak] {
            if (auto self = weak.lock()) self->Post(kDraftSaveEndEvent);
        },
        nullptr, nullptr, nullptr);
}

std::string MailDraft::Validate(bool forSave) {
    auto fail = [this](const char* event, const char* key) {
        const std::string message = LocalizedText(key);
        Post(event, kCheckFailedCode, message);
        return message;
    };
    if (BodyTooLarge()) return fail(kBodySizeExceedEvent, kBodyTooLarge);
    if (!forSave && to_->count() + cc_->count() + bcc_->count() == 0) {
        return fail(kRecipientNotEnoughEvent, kRecipientEmpty);
    }
    for (Recipients* list : {to_.get(), cc_.get(), bcc_.get()}) {
        if (!AllValid(*list)) return fail(kRecipientInvalidEvent, kRecipientInvalid);
    }
    return std::string();
}

void MailDraft::SwitchSenderAccount() {
    auto owner = sender_ ? std::dynamic_pointer_cast<User>(sender_->fromUser()) : nullptr;
    if (!owner || !user_ || owner->email() == user_->email()) return;
    Delete();
    auto old = mail_;
    user_ = owner;
    Init();
    if (!old || !mail_) return;
    mail_->setSubject(old->subject());
    // The source mail and the server draft live in the old account: the
    // new account's row names neither, or a save there would send the other
    // service's ids.
    mail_->setReferHtmlHeader(old->referHtmlHeader());
    mail_->setReferHtmlMailBody(old->referHtmlMailBody());
    mail_->setReferType(old->referType());
    if (!body_->is_full_body()) {
        body_->set_is_full_body(true);
        body_->set_body(body_->body() + body_->quoted_header() + "<blockquote>" + body_->quoted() + "</blockquote>");
    }
}

void MailDraft::SyncToMail() {
    auto module = MailModule::GetInstance();
    auto account = this->account();
    if (!mail_) return;
    const bool fullBody = composeType_ == KVMailReferTypeNew || body_->is_full_body();
    if (module) module->createOrUpdateMailBody(body_->body(), fullBody, mail_, account);
    mail_->setAutoQuote(!fullBody);
    const std::string senderEmail = sender_ ? sender_->email() : std::string();
    if (sender_ && user_ && senderEmail != user_->email()) {
        auto sender = std::make_shared<MutableAttendee>();
        sender->setEmail(senderEmail);
        sender->setName(sender_->name());
        mail_->setSender(sender);
        mail_->setFrom(sender);
    }
    mail_->setToRecipients(AttendeesOf(*to_));
    mail_->setCcRecipients(AttendeesOf(*cc_));
    mail_->setBccRecipients(AttendeesOf(*bcc_));
    auto attachmentRows = attachments_->GetAttachmentEntities();
    auto resourceRows = resources_->GetAttachmentEntities();
    mail_->setHasAttachment(attachments_->count() > 0);
    mail_->setAttachList(attachmentRows);
    mail_->setResourceList(resourceRows);
    if (!module) return;
    std::vector<std::shared_ptr<Attachment>> all = attachmentRows;
    all.insert(all.end(), resourceRows.begin(), resourceRows.end());
    module->addAttachments(all, mail_, account);
}

void MailDraft::Send(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    HandOver(false, callback);
}

void MailDraft::Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    HandOver(true, callback);
}

void MailDraft::HandOver(bool forSave, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    const Answer answer{callback};
    // The move comes first: the checks then judge the draft as it stands in
    // the account that sends it.
    SwitchSenderAccount();
    const std::string refused = Validate(forSave);
    if (!refused.empty()) {
        // The event has told the listeners; the callback is answered too, so
        // that every send or save ends once for its caller.
        answer(kCheckFailedCode, refused, std::string());
        return;
    }
    auto module = MailModule::GetInstance();
    if (!module || !mail_) {
        answer(kMissingLayerCode, kNoModule, std::string());
        return;
    }
    finished_ = true;
    SyncToMail();
    if (forSave) {
        module->saveDraft(mail_, false, account(), false, answer.success(), answer.success(), answer.failure(),
                          nullptr);
    } else {
        module->sendMail(mail_, account(), false, answer.success(), answer.failure(), nullptr, true);
    }
    Post(kStartSendEvent);
}

void MailDraft::Delete() {
    if (!mail_ || !user_) return;
    auto db = SDKContext::sharedInstance()->GetContext(user_->email());
    if (!db) return;
    auto mail = mail_;
    db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto folder = mail->folder(c);
        // A mail in the outbox is being sent; the send owns its row now.
        if (folder && folder->type() == kOutboxFolderType) return;
        LogInfo(kMailDraftSendLifecycle, "Delete", "", "(itemid = %s, localid = %s, rid = %lld) from discard mail",
                mail->itemID().c_str(), mail->localID().c_str(), static_cast<long long>(mail->rid()));
        // The row's own rid, an integer of ours, goes into the text.
        Mail::deleteWithCondition("rid = " + std::to_string(static_cast<int64_t>(mail->rid())), c);
    });
}

int32_t MailDraft::WillAddAttachment(int64_t size, bool checkLimit) {
    if (checkLimit) {
        auto profile = user_ ? user_->profile() : nullptr;
        if (profile && attachmentBytes_ + size > profile->attachmentLimitSize()) return kAttachmentTooLargeCode;
    }
    attachmentBytes_ += size;
    return 0;
}

void MailDraft::DidRemoveAttachment(int64_t size) { attachmentBytes_ -= size; }

}  // namespace wan
