// The presenter's creation: the factories, construction, the per-mode draft
// set-ups, the first load of the screen and the getters.
#include "presenters/compose/mail_compose_presenter.h"

#include <strings.h>

#include <cstring>

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "account.h"
#include "attendee.h"
#include "big_attachment.h"
#include "driver/util/log_line.h"
#include "mail.h"
#include "mail_body.h"
#include "presenters/attachment/attendee_token_imp.h"
#include "src/mail/draft/html_sanitizer.h"
#include "src/mail/draft/localized_text.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kReplyFormat = "Re: %s";
constexpr const char* kForwardFormat = "Fwd: %s";
constexpr int32_t kParentMail = 0;
// The set-ups pass one of these two as the row type to load: a reply without attachments asks for
// kInlineOnly, every other load in these set-ups for kAllRows.
constexpr int32_t kInlineOnly = 0;
constexpr int32_t kAllRows = 3;

// A reply to a reply (or a forward of a forward) keeps the one prefix the
// subject already carries, as the program's users asked: "Re: Re: X" was
// reported as a fault.
std::string PrefixedSubject(const char* format, const char* prefix, const std::string& subject) {
    // Leading blanks are skipped for the comparison alone. For "  re: Plan" and the prefix "Re:",
    // start is 2, the three characters there match without regard to case, and the subject comes
    // back untouched, blanks included. "Plan" does not match and goes through the localized
    // format.
    size_t start = subject.find_first_not_of(" \t");
    // An empty or all-blank subject gives npos. Moving start to the end makes the remaining length
    // 0, so the length test below fails; with npos kept, the subtraction would wrap and the
    // pointer would run outside the string.
    if (start == std::string::npos) start = subject.size();
    const size_t length = std::strlen(prefix);
    if (subject.size() - start >= length && strncasecmp(subject.c_str() + start, prefix, length) == 0) return subject;
    return LocalizedFormat(format, subject);
}

bool SameAddressIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The reply and forward set-ups ask this before they fill in subject, recipients and attachments.
// Both a missing root and a root without an entrance count as unavailable.
bool EntranceAvailable() {
    auto root = SDKRoot::Process();
    return root && root->entrance();
}

// Builds the presenter for every factory and runs the mode's set-up on it. The set-up runs after
// make_shared, not in the constructor, because shared_from_this and weak_from_this work only once
// a shared_ptr owns the object. A set-up has no result: when it stops early, the caller still gets
// a presenter, just a less filled one. Null is returned only when there is no account.
template <class Setup>
std::shared_ptr<zorvel_gen::MailComposer> Make(const std::shared_ptr<Account>& account, Setup&& setup) {
    if (!account) return nullptr;
    auto presenter = std::make_shared<MailComposePresenter>(account, PreviewService::Create());
    setup(*presenter);
    return presenter;
}

}  // namespace

// ---- factories

}  // namespace wan

namespace zorvel_gen {

using wan::MailComposePresenter;

// A new mail needs just its signature. Nothing here changes loadState_, so it can stay 0 and the
// screen is then filled as soon as AddInterface is called.
std::shared_ptr<MailComposer> MailComposer::CreateInstance(const std::shared_ptr<wan::Account>& account) {
    return wan::Make(account, [](MailComposePresenter& p) { p.SetupSignature(); });
}

std::shared_ptr<MailComposer> MailComposer::CreateInstanceForReplyMail(const std::shared_ptr<wan::Mail>& mail,
                                                                       bool all, bool withAttachment,
                                                                       const std::shared_ptr<wan::Account>& account) {
    if (!mail) return nullptr;
    // Capturing by reference is fine here and in the other factories because Make calls the lambda
    // before it returns and does not keep it.
    return wan::Make(account, [&](MailComposePresenter& p) {
        p.SetupReplyMail(mail, all ? wan::KVMailReferTypeReplyAll : wan::KVMailReferTypeReply, withAttachment);
    });
}

std::shared_ptr<MailComposer> MailComposer::CreateInstanceForForwardMail(const std::shared_ptr<wan::Mail>& mail,
                                                                         const std::shared_ptr<wan::Account>& account) {
    if (!mail) return nullptr;
    return wan::Make(account,
                     [&](MailComposePresenter& p) { p.SetupForwardMail(mail, wan::KVMailReferTypeForward); });
}

std::shared_ptr<MailComposer> MailComposer::CreateInstanceForForwardCalendar(
    const std::shared_ptr<wan::CalendarEvent>& event, const std::shared_ptr<wan::CalendarInstance>& instance,
    const std::shared_ptr<wan::Account>& account) {
    // The event is the one required argument besides the account; the instance is handed to the
    // set-up as it comes, null included.
    if (!event) return nullptr;
    return wan::Make(account, [&](MailComposePresenter& p) {
        p.SetupForwardCalendar(event, instance, wan::KVMailReferTypeEventForward);
    });
}

std::shared_ptr<MailComposer> MailComposer::CreateInstanceForUpdateDraft(const std::shared_ptr<wan::Mail>& mail,
                                                                         const std::shared_ptr<wan::Account>& account) {
    if (!mail) return nullptr;
    return wan::Make(account, [&](MailComposePresenter& p) { p.SetupDraftMail(mail, wan::KVMailReferTypeReEdit); });
}

std::shared_ptr<MailComposer> MailComposer::CreateInstanceForSendAgain(const std::shared_ptr<wan::Mail>& mail,
                                                                       const std::shared_ptr<wan::Account>& account) {
    if (!mail) return nullptr;
    return wan::Make(account,
                     [&](MailComposePresenter& p) { p.SetupSendAgainMail(mail, wan::KVMailReferTypeForward); });
}

std::shared_ptr<MailComposer> MailComposer::CreateInstanceForComposingMail(
    const std::shared_ptr<wan::Mail>& mail, const std::shared_ptr<wan::Account>& account) {
    if (!mail) return nullptr;
    return wan::Make(account, [&](MailComposePresenter& p) { p.AssignComposingMail(mail); });
}

std::shared_ptr<MailComposer> MailComposer::CreateInstanceForForwardAsAttachment(
    const std::shared_ptr<wan::Mail>& mail, const std::shared_ptr<wan::Account>& account) {
    if (!mail) return nullptr;
    return wan::Make(account, [&](MailComposePresenter& p) {
        p.SetupForwardAsAttachment(mail);
        // The signature follows the set-up because TakeOverMail replaces both the composing mail
        // and the body. Run earlier, it would work on the row the set-up is about to discard.
        p.SetupSignature();
    });
}

}  // namespace zorvel_gen

namespace wan {

// ---- construction

MailComposePresenter::MailComposePresenter(std::shared_ptr<Account> account,
                                           std::shared_ptr<zorvel_gen::IPreviewService> preview)
    : account_(std::move(account)), bodyContent_(std::make_shared<MailBodyContentImp>()) {
    mailModule_ = MailModule::GetInstance();
    // The list stops calling back before this presenter goes (destructor).
    attachmentsUi_ = ComposeAttachmentList::Make(account_, preview, [this](bool added) { onAttachmentsModified(added); });
    // Without the module or the account there is no composing row and composingMail_ stays null,
    // which is why the set-ups and getters test it before use.
    if (mailModule_ && account_) composingMail_ = mailModule_->createMail(account_);
    safeBoxFileName_ = zorvel::random_uuid();
    SetupProposeSenders();
}

MailComposePresenter::~MailComposePresenter() {
    // The list is held by shared_ptr and may outlive this object, while its callback captures a
    // bare this. Cutting the callback comes first, so that no later change in the list calls into
    // a destroyed presenter.
    if (attachmentsUi_) attachmentsUi_->ClearModifyDelegate();
    // Kept, the row a closing save went on in and its backup would come back at the next start as a second, unsent copy of the draft.
    if (closingCopyRid_ != 0) dropClosingCopy();
}

std::shared_ptr<Mail> MailComposePresenter::mail() { return composingMail_; }

std::shared_ptr<zorvel_gen::AttachmentsUI> MailComposePresenter::attachmentsUi() {
    return attachmentsUi_ ? attachmentsUi_->ui() : nullptr;
}

// 0 stands for having no composing mail.
int64_t MailComposePresenter::GetComposeId() {
    return composingMail_ ? static_cast<int64_t>(composingMail_->rid()) : 0;
}

// 1 is Cc, 2 is Bcc, and any other value falls back to To instead of being refused.
// LoadComposeState counts from 0 to 2 and reports the same numbers to the screen.
const MailComposePresenter::Tokens& MailComposePresenter::tokens(int32_t kind) const {
    return kind == 1 ? ccTokens_ : kind == 2 ? bccTokens_ : toTokens_;
}

// The changeable twin of tokens(); the mapping of kinds must stay the same in both.
MailComposePresenter::Tokens& MailComposePresenter::tokenList(int32_t kind) {
    return kind == 1 ? ccTokens_ : kind == 2 ? bccTokens_ : toTokens_;
}

std::shared_ptr<zorvel_gen::AttendeeToken> MailComposePresenter::TokenOf(const std::shared_ptr<Attendee>& attendee) {
    // A null attendee yields a token with empty address and name rather than null, so
    // SetupReplyMail can use the token of its target without a check, even when the mail has no
    // sender.
    if (!attendee) return std::make_shared<AttendeeTokenImp>(std::string(), std::string(), true);
    return std::make_shared<AttendeeTokenImp>(attendee->email(), attendee->name(), true);
}

// Rows are looked up by the id of the mail passed in, which is the source mail and not the
// composing one. Big attachments come from that mail's own list and are added separately, when
// withBig is set.
void MailComposePresenter::LoadMailAttachments(const std::shared_ptr<Mail>& mail, int32_t type, bool withBig) {
    if (!mail || !attachmentsUi_) return;
    attachmentsUi_->LoadAttachments(static_cast<int64_t>(mail->rid()), kParentMail, mail->itemID(), type);
    if (withBig) attachmentsUi_->BuildBigAttachmentViewModel(mail->bigAttachList());
}

// ---- set-ups

void MailComposePresenter::SetupReplyMail(const std::shared_ptr<Mail>& mail, KVMailReferType type,
                                          bool withAttachment) {
    if (!mail) return;
    referItemIDOfBase_ = mail->itemID();
    referType_ = type;
    SetupBasedQuoteMail(mail, type);
    SetupSignature();
    replyWithAttachment_ = withAttachment;
    // When this stops the set-up, the quote, the signature and the attachment choice are already
    // in place, but subject, recipients and attachments are not. The loadState_ assignment below
    // is skipped as well.
    if (!EntranceAvailable() || !composingMail_) return;
    // "Plan" gets the reply prefix and "RE: Plan" stays as it is. "Fwd: Plan" gets the reply
    // prefix too, since just the prefix of the same kind is looked for.
    composingMail_->setSubject(PrefixedSubject(kReplyFormat, "Re:", mail->subject()));

    // The reply goes to one target: the first entry of the Reply-To list, else the single reply-to
    // address, else the sender.
    std::shared_ptr<Attendee> target;
    const auto& replyTos = mail->replyTos();
    if (!replyTos.empty()) {
        target = replyTos.front();
    } else if (mail->replyTo()) {
        target = mail->replyTo();
    } else {
        target = mail->sender();
    }
    auto targetToken = TokenOf(target);
    targetToken->setIsAppend(true);
    toTokens_.push_back(targetToken);

    if (type == KVMailReferTypeReplyAll) {
        const std::string own = account_ ? account_->email() : std::string();
        auto addOthers = [&](const std::vector<std::shared_ptr<Attendee>>& attendees, Tokens& list) {
            for (const auto& attendee : attendees) {
                if (!attendee || SameAddressIgnoringCase(attendee->email(), own)) continue;
                auto token = TokenOf(attendee);
                token->setIsAppend(true);
                list.push_back(token);
            }
        };
        addOthers(mail->toRecipients(), toTokens_);
        addOthers(mail->ccRecipients(), ccTokens_);
    }
    // Set before the load starts, because the end of the load is reported through
    // onAttachmentsModified and must find the state in place. While it is not 0, AddInterface does
    // not fill the screen itself.
    loadState_ = 1;
    LoadMailAttachments(mail, withAttachment ? kAllRows : kInlineOnly, withAttachment);
    // Saved last, once the subject and the recipient tokens are set.
    autoSaveDraft();
}

// Works like a reply with attachments but adds no recipients: the user has to choose them. The
// early stop has the same effect as there, and loadState_ becomes 2 instead of 1.
void MailComposePresenter::SetupForwardMail(const std::shared_ptr<Mail>& mail, KVMailReferType type) {
    if (!mail) return;
    referItemIDOfBase_ = mail->itemID();
    referType_ = type;
    SetupBasedQuoteMail(mail, type);
    SetupSignature();
    if (!EntranceAvailable() || !composingMail_) return;
    composingMail_->setSubject(PrefixedSubject(kForwardFormat, "Fwd:", mail->subject()));
    loadState_ = 2;
    LoadMailAttachments(mail, kAllRows, true);
    autoSaveDraft();
}

// The composing row takes over the draft's folder and local id, and its subject without any
// prefix. Unlike the reply, forward and send-again set-ups, this one does not record a base item
// id and does not call autoSaveDraft.
void MailComposePresenter::SetupDraftMail(const std::shared_ptr<Mail>& mail, KVMailReferType type) {
    if (!mail || !composingMail_) return;
    LogInfo(kModule, "SetupDraftMail", "", "mail(%lld, %s, %s) will setup to be draft copy",
            static_cast<long long>(composingMail_->rid()), composingMail_->itemID().c_str(),
            composingMail_->localID().c_str());
    referType_ = type;
    SetupBasedQuoteMail(mail, type);
    composingMail_->setFolderRID(mail->folderRID());
    composingMail_->setSubject(mail->subject());
    composingMail_->setLocalID(mail->localID());
    CopyDraftContent(mail);
    LogInfo(kModule, "SetupDraftMail", "", "mail has setup to be draft copy (%lld, %s, %s)",
            static_cast<long long>(composingMail_->rid()), composingMail_->itemID().c_str(),
            composingMail_->localID().c_str());
}

void MailComposePresenter::SetupSendAgainMail(const std::shared_ptr<Mail>& mail, KVMailReferType type) {
    if (!mail || !composingMail_) return;
    referType_ = type;
    referItemIDOfBase_ = mail->itemID();
    // The sent mail's own body is the editor's body, as for a draft.
    SetupBasedQuoteMail(mail, KVMailReferTypeReEdit);
    LoadMailAttachments(mail, kAllRows, false);
    composingMail_->setReferType(KVMailReferTypeForward);
    composingMail_->setSubject(mail->subject());
    // The sent mail's state must not pass to the new one: the replied and forwarded marks are
    // cleared, and the item id is emptied so that the row does not carry the identity of the mail
    // already sent. That mail is kept as a reference only, and just when it has an item id.
    composingMail_->setAutoQuote(false);
    composingMail_->setIsReplied(false);
    composingMail_->setIsForwarded(false);
    composingMail_->setItemID("");
    if (!mail->itemID().empty()) composingMail_->setReferItemID(mail->itemID());
    CopyDraftContent(mail);
    autoSaveDraft();
}

void MailComposePresenter::SetupForwardAsAttachment(const std::shared_ptr<Mail>& mail) {
    if (!mail) return;
    // Drops the row the constructor made. It has to happen before TakeOverMail, which points
    // composingMail_ at a copy of the given mail; afterwards the discard would hit that copy.
    Discard();
    assigned_ = false;
    TakeOverMail(mail);
    composingMail_->setSeparatedSend(false);
    CopyDraftContent(mail);
}

void MailComposePresenter::TakeOverMail(const std::shared_ptr<Mail>& mail) {
    composingMail_ = mail->mutableCopy();
    // The refer columns came from another mail: cleaned like every quote.
    bodyContent_->setQuotedBody(SanitizeMailHtml(mail->referHtmlMailBody()));
    bodyContent_->setQuotedBodyHeader(mail->referHtmlHeader());
    // With no module or no stored body row, the body and its full-body flag keep the values they
    // had.
    if (auto row = mailModule_ ? mailModule_->readMailBody(account_, mail) : nullptr) {
        bodyContent_->setBody(row->body());
        bodyContent_->setIsFullBody(row->isFullBody());
    }
    composingMail_->setSubject(mail->subject());
}

// Shared by the draft, send-again and forward-as-attachment set-ups. Tokens are appended to the
// lists, not put in their place, so a second call would double every recipient. Unlike a reply to
// all, it copies Bcc too and does not leave out the account's own address; null entries are
// skipped.
void MailComposePresenter::CopyDraftContent(const std::shared_ptr<Mail>& mail) {
    if (!mail) return;
    auto copy = [](const std::vector<std::shared_ptr<Attendee>>& attendees, Tokens& list) {
        for (const auto& attendee : attendees) {
            if (attendee) list.push_back(TokenOf(attendee));
        }
    };
    copy(mail->toRecipients(), toTokens_);
    copy(mail->ccRecipients(), ccTokens_);
    copy(mail->bccRecipients(), bccTokens_);
    loadState_ = 3;
    LoadMailAttachments(mail, kAllRows, true);
}

// ---- the screen

void MailComposePresenter::AddInterface(const std::shared_ptr<zorvel_gen::MailComposerInterface>& ui) {
    ui_ = ui;
    // A state other than 0 means a set-up has started an attachment load, so the screen is not
    // filled here. The send-separately flag below is reported in both cases. A null ui detaches
    // the screen: both steps then do nothing.
    if (loadState_ == 0) LoadComposeState();
    if (ui_ && composingMail_) ui_->onSendSeparatelyChanged(composingMail_->separatedSend());
}

// Reports only what has content, so an empty subject, token list or sender list causes no call.
void MailComposePresenter::LoadComposeState() {
    if (!ui_) return;
    if (composingMail_ && !composingMail_->subject().empty()) ui_->onLoadSubject(composingMail_->subject());
    for (int32_t kind = 0; kind < 3; ++kind) {
        const auto& list = tokens(kind);
        if (!list.empty()) ui_->onLoadAttendeeTokens(list, kind);
    }
    updateSendable();
    if (!proposedSenders_.empty()) ui_->onLoadProposedSender(proposedSenders_);
    // While bodyReady_ is false the body is left out, though the rest of the screen is still
    // filled.
    if (bodyReady_) ui_->onLoadBody(bodyContent_);
}

}  // namespace wan
