/*
 * Loads one mail's body for a reading screen and prepares its sender, recipients and send time for
 * display. `Load` sets the mail and starts the attachment list, whose report leads to `deliver` or
 * `readBody`; the read runs on a serial thread and comes back to the main thread in `onBodyRead`.
 * A mail without a stored body goes through `loadMailDetail` and a second read, which
 * `afterDetail` marks so that the cycle ends. `isCurrent` guards the later steps, because `Load`
 * may have changed the mail in between.
 */
#include "presenters/reader/mail_reader_presenter.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "attendee.h"
#include "mail.h"
#include "mail_body.h"
#include "presenters/attachment/attachments_presenter.h"
#include "presenters/attachment/attendee_token_imp.h"
#include "presenters/attachment/weak_attachments_interface.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/file/file_module.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

// The parent type and attachment kind of a mail's attachment list.
constexpr int32_t kMailParent = 0;

// Never returns null: a missing attendee gives a token with empty texts, so callers need no test
// of their own.
std::shared_ptr<zorvel_gen::AttendeeToken> tokenOf(const std::shared_ptr<Attendee>& attendee) {
    return std::make_shared<AttendeeTokenImp>(attendee ? attendee->email() : std::string(),
                                              attendee ? attendee->name() : std::string(), true);
}

}  // namespace

// Members are initialised in the order of their declaration, so `account_` must stay declared
// before `attachments_`, which is built from it. The parameter has already been moved from by
// then.
MailReaderPresenter::MailReaderPresenter(std::shared_ptr<Account> account)
    : account_(std::move(account)),
      attachments_(std::make_shared<AttachmentsPresenter>(account_, FileModule::GetInstance(),
                                                          PreviewService::Create(), nullptr, true, nullptr)),
      mailModule_(MailModule::GetInstance()) {}

void MailReaderPresenter::Load(const std::shared_ptr<Mail>& mail) {
    if (!mail) return;
    // Loading the same `itemID` again keeps the body and the tokens, so the next report of the
    // list delivers without a read.
    if (mail_ && mail->itemID() != mail_->itemID()) {
        body_.reset();
        toTokens_.clear();
        ccTokens_.clear();
        attachments_->Discard();
    }
    mail_ = mail;
    // Comes before `LoadAttachments`, so that a report made during the load is not missed. It is
    // repeated for each load because a delivery may have unregistered the reader.
    registerWithList();
    attachments_->LoadAttachments(static_cast<int64_t>(mail->rid()), kMailParent, mail->itemID(),
                                  zorvel_gen::AttachmentType::All);
}

void MailReaderPresenter::registerWithList() {
    // Created on first use, since `weak_from_this` is still empty inside the constructor.
    if (!listInterface_) {
        listInterface_ = std::make_shared<WeakAttachmentsInterface<MailReaderPresenter>>(weak_from_this());
    }
    attachments_->AddInterface(listInterface_);
}

void MailReaderPresenter::unregisterFromList() { attachments_->AddInterface(nullptr); }

void MailReaderPresenter::AddInterface(const std::shared_ptr<zorvel_gen::MailReaderInterface>& ui) {
    ui_ = ui;
    // Replays a body that was read while no screen was attached.
    if (ui_ && body_) deliver();
}

std::shared_ptr<zorvel_gen::AttachmentsUI> MailReaderPresenter::attachmentsUi() { return attachments_; }

std::string MailReaderPresenter::body() { return body_ ? body_->body() : std::string(); }

void MailReaderPresenter::deliver() {
    if (ui_ && body_ && mail_) ui_->OnLoadMailBody(body_->body(), mail_->contentType());
}

// Stricter than the test in `Load`: a mail with the same `itemID` but another `rid` does not count
// as current, and a body read for it is dropped.
bool MailReaderPresenter::isCurrent(const std::shared_ptr<Mail>& mail) const {
    return mail_ && mail && mail_->itemID() == mail->itemID() && mail_->rid() == mail->rid();
}

void MailReaderPresenter::OnAttachmentsUpdate(zorvel_gen::AttachmentType, const std::string& parentBizId) {
    if (!mail_ || parentBizId != mail_->itemID()) return;
    if (body_) {
        // Without a screen the reader stays registered, so a later report can still deliver the
        // body.
        if (!ui_) return;
        deliver();
        unregisterFromList();
        return;
    }
    readBody(mail_, false);
}

void MailReaderPresenter::readBody(const std::shared_ptr<Mail>& mail, bool afterDetail) {
    // The thread is created at the first read and then reused. If no factory was set, the next
    // read tries again.
    if (!readerThread_) {
        if (auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load()) {
            readerThread_ = factory->CreateThread(kReaderThreadName, zorvel_gen::ThreadType::SERIAL);
        }
    }
    if (!readerThread_ || !mailModule_) return;
    std::weak_ptr<MailReaderPresenter> weak = weak_from_this();
    // The mail and the account travel with the read: "main" may load
    // another mail while it runs.
    readerThread_->DispatchAsync([weak, module = mailModule_, account = account_, mail, afterDetail] {
        // Saves the database read once the reader is gone. The pointer is tested but not locked,
        // so this thread never holds the reader and can't be the one that destroys it.
        if (weak.expired()) return;
        auto found = module->readMailBody(account, mail);
        postToMain([weak, mail, found, afterDetail] {
            if (auto self = weak.lock()) self->onBodyRead(mail, found, afterDetail);
        });
    });
}

void MailReaderPresenter::onBodyRead(const std::shared_ptr<Mail>& mail, const std::shared_ptr<MailBody>& found,
                                     bool afterDetail) {
    // A body read for a mail that is no longer shown is dropped.
    if (!isCurrent(mail)) return;
    if (found) {
        // Kept even when no screen is attached, because `AddInterface` delivers it later.
        body_ = found;
        if (!ui_) return;
        deliver();
        // After a detail load the reader stays registered, so the next report of the list delivers
        // the body once more and unregisters it then.
        if (!afterDetail) unregisterFromList();
        return;
    }
    // The second miss ends the attempt; another detail load here could repeat without end.
    if (afterDetail) {
        answerNoBody(mail);
        return;
    }
    std::weak_ptr<MailReaderPresenter> weak = weak_from_this();
    // Both continuations use the captured `mail` and not the one handed back, so `isCurrent`
    // compares with the mail the attempt began with.
    mailModule_->loadMailDetail(
        mail, account_,
        [weak, mail](const std::shared_ptr<Mail>&) {
            auto self = weak.lock();
            if (self && self->isCurrent(mail)) self->readBody(mail, true);
        },
        [weak, mail](const ErrorPtr&) {
            postToMain([weak, mail] {
                if (auto self = weak.lock()) self->answerNoBody(mail);
            });
        });
}

void MailReaderPresenter::answerNoBody(const std::shared_ptr<Mail>& mail) {
    // The screen waits for its body: an attempt that found none ends with an
    // empty one rather than with silence. The next report of the list tries
    // again.
    if (!isCurrent(mail) || body_ || !ui_) return;
    ui_->OnLoadMailBody(std::string(), mail_->contentType());
}

MailReaderPresenter::Tokens MailReaderPresenter::recipient(int32_t kind) {
    if (!mail_ || (kind != zorvel_gen::RecipientTo && kind != zorvel_gen::RecipientCc)) return {};
    Tokens& tokens = kind == zorvel_gen::RecipientTo ? toTokens_ : ccTokens_;
    // Built at the first request and kept until `Load` brings another mail. The returned vector is
    // a copy, but its pointers share the same tokens.
    if (tokens.empty()) {
        for (const auto& attendee : kind == zorvel_gen::RecipientTo ? mail_->toRecipients() : mail_->ccRecipients()) {
            tokens.push_back(tokenOf(attendee));
        }
    }
    return tokens;
}

std::shared_ptr<zorvel_gen::AttendeeToken> MailReaderPresenter::sender() {
    return tokenOf(mail_ ? mail_->sender() : nullptr);
}

std::string MailReaderPresenter::timeDisplay() { return mail_ ? TimeText(mail_->sendDate()) : std::string(); }

bool MailReaderPresenter::isRead() { return mail_ && mail_->isRead(); }

std::string MailReaderPresenter::TimeText(int64_t sendDateSeconds) {
    const std::string zone = zorvel::DateTime::localTimeZoneName();
    // The same zone serves the sent time and both day tests: a mail sent at 23:50 reads "23:50"
    // until local midnight and "Yesterday 23:50" during the day after.
    const zorvel::DateTime sent(sendDateSeconds, zone);
    // Numbers unpadded, 9:05 as "9:5": an unusual form, not a wrong time.
    if (sent.isToday(zone)) return zorvel::StringUtils::string_format("%d:%d", sent.hour(), sent.minute());
    if (sent.isYesterday(zone)) {
        return zorvel::StringUtils::string_format("Yesterday %d:%d", sent.hour(), sent.minute());
    }
    // Also the form for a send date in the future, since neither test above matches it.
    return zorvel::StringUtils::string_format("%d/%d/%d", sent.year(), sent.month(), sent.day());
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<MailReader> MailReader::CreateInstance(const std::shared_ptr<wan::Account>& account) {
    // A null account gives no reader, so the caller must test the result.
    if (!account) return nullptr;
    return std::make_shared<wan::MailReaderPresenter>(account);
}

}  // namespace zorvel_gen
