// The draft's construction, its set-ups, the signature and the quote of the
// source mail.
#include "src/mail/draft/mail_draft.h"

#include <functional>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "attendee.h"
#include "calendar.h"
#include "calendar_event.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/draft/draft_callbacks.h"
#include "src/mail/draft/html_sanitizer.h"
#include "src/mail/draft/localized_text.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/root/platform.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/mail_common/zorvel_gen/signature.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

// Tags the two log lines that record which row a draft lives in: its insertion by Init and its
// takeover of a copied draft's ids in SetupCopy. The other log lines use kModuleName.
constexpr const char* kMailDraftLifecycle = "Mail_Lifecycle";
constexpr const char* kModuleName = "MailDraft";
// Catalogue key and fallback format in one: LocalizedFormat looks it up, and uses the key itself
// when the translation does not have exactly one "%s". With no translation, the subject "Lunch"
// becomes "Re:Lunch". A "%" inside the subject is copied as it stands.
constexpr const char* kReplyFormat = "Re:%s";
constexpr const char* kForwardFormat = "Fwd:%s";
constexpr const char* kOwnerKind = "mail";

std::shared_ptr<MutableAttendee> AttendeeOf(const std::string& email, const std::string& name) {
    auto attendee = std::make_shared<MutableAttendee>();
    attendee->setEmail(email);
    attendee->setName(name);
    return attendee;
}

}  // namespace

// Set-up runs here and not in the constructor because it calls weak_from_this, which yields an
// empty pointer until a shared_ptr owns the draft. A null `from` stores a new row; otherwise the
// given mail is reopened and no row is inserted.
std::shared_ptr<zorvel_gen::MailDraft> MailDraft::Make(const std::shared_ptr<User>& user,
                                                       const std::shared_ptr<Mail>& from) {
    if (!user) return nullptr;
    auto draft = std::make_shared<MailDraft>(user);
    if (from) {
        draft->SetupUnsaved(from);
    } else {
        draft->SetupNew();
    }
    return draft;
}

// Chooses the set-up by `referType`. An unknown type returns null before Init has run, so it
// leaves no row behind. `body` may be null: the set-ups then skip the source's text but still fill
// the subject. KVMailReferTypeNew reopens `mail` just as Make does with a source.
std::shared_ptr<zorvel_gen::MailDraft> MailDraft::MakeFromItem(const std::shared_ptr<User>& user, int32_t referType,
                                                               const std::shared_ptr<Mail>& mail,
                                                               const std::shared_ptr<Body>& body,
                                                               bool withAttachments) {
    if (!user || !mail) return nullptr;
    auto draft = std::make_shared<MailDraft>(user);
    switch (referType) {
        case KVMailReferTypeNew: draft->SetupUnsaved(mail); break;
        case KVMailReferTypeReply:
        case KVMailReferTypeReplyAll: draft->SetupReply(mail, body, referType); break;
        case KVMailReferTypeForward: draft->SetupForward(mail, body, referType, withAttachments); break;
        case KVMailReferTypeReEdit: draft->SetupCopy(mail, body, referType); break;
        default: return nullptr;
    }
    return draft;
}

// Puts the two factories into the mail kit's seams, through which drafts can be made without
// naming this class.
void MailDraft::Install() {
    MailKitSeams::Update([](MailKitSeams& seams) {
        seams.draft = &MailDraft::Make;
        seams.composeDraft = &MailDraft::MakeFromItem;
    });
}

// Builds the pieces but does not yet connect them to the draft as their listener, since
// weak_from_this has nothing to give during construction; RegisterWithPieces does that later.
// Attachments, resources and body receive the same event handler that AddEventListener and Post
// use. A null user gives a null account and an empty sender.
MailDraft::MailDraft(std::shared_ptr<User> user) : user_(std::move(user)) {
    auto account = this->account();
    attachments_ = std::make_shared<Attachments>(account, std::string(), true, kOwnerKind, std::string());
    resources_ = std::make_shared<Attachments>(account, std::string(), true, kOwnerKind, std::string());
    to_ = std::make_shared<Recipients>(user_, 0, true);
    cc_ = std::make_shared<Recipients>(user_, 1, true);
    bcc_ = std::make_shared<Recipients>(user_, 2, true);
    sender_ = std::make_shared<AddressEntry>(user_ ? user_->email() : std::string(),
                                             user_ ? user_->name() : std::string(), nullptr);
    body_ = std::make_shared<Body>();
    eventHandler_ = std::make_shared<EventHandler>();
    attachments_->SetListenerRegistry(eventHandler_);
    resources_->SetListenerRegistry(eventHandler_);
    body_->SetEventHandler(eventHandler_);
}

MailDraft::~MailDraft() = default;

std::shared_ptr<Account> MailDraft::account() const { return user_ ? user_->account() : nullptr; }

std::shared_ptr<zorvel_gen::User> MailDraft::user() { return user_; }

std::string MailDraft::item_id() { return mail_ ? mail_->itemID() : std::string(); }

std::string MailDraft::subject() { return mail_ ? mail_->subject() : std::string(); }

// The set-ups write to `mail_` directly, so a subject they fill in does not set `dirty_` by way of
// this setter.
void MailDraft::set_subject(const std::string& subject) {
    if (mail_) mail_->setSubject(subject);
    dirty_ = true;
}

// Replaces the draft's own sender entry; the sender and from fields that Init wrote to `mail_` are
// left alone here.
void MailDraft::set_sender(const std::shared_ptr<zorvel_gen::AddressEntry>& sender) {
    sender_ = sender;
    dirty_ = true;
}

// Must run once a shared_ptr owns the draft. The pieces get weak pointers because the draft owns
// them: strong ones would form a cycle and the draft would never be destroyed.
void MailDraft::RegisterWithPieces(bool withBody) {
    std::weak_ptr<MailDraft> self = weak_from_this();
    attachments_->SetChangeListener(self);
    resources_->SetChangeListener(self);
    to_->SetChangeListener(self);
    cc_->SetChangeListener(self);
    bcc_->SetChangeListener(self);
    if (withBody) body_->SetChangeListener(self);
    attachments_->SetDelegate(self);
    resources_->SetDelegate(self);
}

// Gives the draft its row in the composing folder. On failure it logs and returns, and the set-up
// that called it carries on with a `mail_` held in memory. The pieces are connected first, so that
// holds on the failure paths too.
void MailDraft::Init() {
    RegisterWithPieces(true);
    auto account = this->account();
    auto db = user_ ? SDKContext::sharedInstance()->GetContext(user_->email()) : nullptr;
    // Made before the database check, so `mail_` is non-null after Init whatever the outcome.
    mail_ = std::make_shared<MutableMail>(db);
    if (!db || !account) {
        LogWarning(kModuleName, "Init", "", "no database for the draft's account");
        return;
    }
    auto mail = mail_;
    bool stored = false;
    const auto result =
        db->executeReadWriteAndWaitInTransaction([&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback) {
            // An account whose local folders were never made still gets its
            // composing folder, as the module's own new mails do.
            auto folder = MailModule::composingFolder(db, c);
            // Leaves `stored` false, so the check after the transaction reports this case as well.
            if (!folder) {
                rollback = true;
                return;
            }
            mail->setFolder(folder);
            mail->setIsRead(true);
            mail->setReferType(KVMailReferTypeNew);
            mail->setSeparatedSend(false);
            mail->setContentType(0);
            // One attendee object serves as both sender and from. Its name is the account's
            // nickname, while the constructor's `sender_` takes the user's name.
            auto sender = AttendeeOf(account->email(), account->nickname());
            mail->setSender(sender);
            mail->setFrom(sender);
            // A fresh local id marks a new mail. SetupCopy later replaces it with the source's
            // when one of the user's own drafts is copied.
            mail->setLocalID(zorvel::StringUtils::generateUUID());
            mail->setPriority(3);
            stored = mail->insertObject(c);
            if (!stored) rollback = true;
        });
    // Both tests count: an insert can succeed inside a transaction that then fails to commit, and
    // a refused insert or absent folder leaves `stored` false.
    if (!result.committed() || !stored) {
        LogWarning(kModuleName, "Init", "", "the draft's row was not stored");
        return;
    }
    LogInfo(kMailDraftLifecycle, "Insert", "", "(itemid = %s, localid = %s, rid = %lld) from create mail", mail->itemID().c_str(),
            mail->localID().c_str(), static_cast<long long>(mail->rid()));
}

// The last step of each set-up, early exits included. Where a set-up calls AutoSave, that call
// comes before this one, while the flags have not yet been cleared here.
void MailDraft::FinishSetup() {
    autoSaveSuppressed_ = false;
    initializing_ = false;
}

// There is no source text to wait for, so the content part counts as loaded at once; the signature
// part is marked by LoadSignature.
void MailDraft::SetupNew() {
    Init();
    composeType_ = KVMailReferTypeNew;
    body_->MarkLoaded(Body::kContentPart);
    LoadSignature();
    // The row exists already; nothing to save yet.
    FinishSetup();
}

// Fills in the signature once the list is ready. The signature part is marked loaded even when
// there is no list or no matching signature, so that whatever waits for the body is not held up by
// a signature that will not come.
void MailDraft::LoadSignature() {
    std::shared_ptr<zorvel_gen::Signatures> signatures;
    if (auto platform = Platform::GetInstance()) {
        if (auto root = platform->GetRoot(user_)) signatures = root->allSignatures();
    }
    if (!signatures) {
        body_->MarkLoaded(Body::kSignaturePart);
        return;
    }
    std::weak_ptr<MailDraft> weak = weak_from_this();
    // The list is handed this callback, so capturing it strongly could let the list keep itself
    // alive.
    std::weak_ptr<zorvel_gen::Signatures> weakList = signatures;
    signatures->Ready(std::make_shared<FunctionCallback>([weak, weakList] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<zorvel_gen::Signature> signature;
        if (auto list = weakList.lock()) {
            // With automatic selection on, the signature for new mails wins; if there is none, or
            // selection is off, the default id decides. Replies and forwards come through here too
            // and get the same choice.
            if (list->autoSelect()) signature = list->GetSignatureForNew();
            if (!signature) signature = list->GetSignature(list->defaultSignatureId());
        }
        if (signature) {
            if (signature->hasResource()) {
                // The concrete type is needed for GetAttachmentEntities. If the cast fails, the
                // resources are skipped and the signature's text is still set.
                if (auto rows = std::dynamic_pointer_cast<Attachments>(signature->resources())) {
                    // A local signature passes an empty source id; any other passes its item id.
                    self->resources_->CopyFromAttachments(signature->isLocal() ? std::string() : signature->itemId(),
                                                          rows->GetAttachmentEntities(), true, true, std::string());
                }
            }
            self->body_->SetSignature(signature->body());
        }
        // Marked last, so the signature's resources and text are in place when the part counts as
        // loaded.
        self->body_->MarkLoaded(Body::kSignaturePart);
    }));
}

// Links the draft to its source, then waits for the source's text. A reply or forward refers to
// the source; a re-edit takes over the source's own identity. If mail B answers mail A, a reply to
// B refers to B, while a re-edit of B has item id B and still refers to A.
void MailDraft::SetupBasedQuoteMail(const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody,
                                    int32_t type) {
    if (!source || !mail_) return;
    if (type == KVMailReferTypeReply || type == KVMailReferTypeReplyAll || type == KVMailReferTypeForward) {
        mail_->setReferItemID(source->itemID());
    } else if (type == KVMailReferTypeReEdit) {
        mail_->setItemID(source->itemID());
        mail_->setReferItemID(source->referItemID());
    }
    mail_->setReferType(type);
    // The references above are set even without a source body; just the text is left out.
    if (!sourceBody) return;
    std::weak_ptr<MailDraft> weak = weak_from_this();
    // The source body holds the listener, so a strong capture of that body would be a cycle.
    // `source` is captured strongly because its header and stored quote are read when the body
    // arrives.
    std::weak_ptr<Body> weakSourceBody = sourceBody;
    LogInfo(kModuleName, "SetupBasedQuoteMail", "", "add listener for quoted_body");
    // Registered last: a complete source body answers at once, and the
    // draft's references must be in place by then.
    sourceBody->AddEventListener(
        kBodyLoadedEvent, std::make_shared<ErrorFunctionCallback>([weak, weakSourceBody, source, type](
                                                                      int64_t code, const std::string& message,
                                                                      const std::string& extra) {
            auto self = weak.lock();
            auto body = weakSourceBody.lock();
            if (self) self->OnSourceBodyLoaded(code, message, extra, source, body, type);
        }));
}

// Second half of SetupBasedQuoteMail, run when the source body has loaded or failed, possibly
// after the set-up has returned.
void MailDraft::OnSourceBodyLoaded(int64_t code, const std::string& message, const std::string& extra,
                                   const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody,
                                   int32_t type) {
    // The failure goes on to the draft's own listeners, and the content part is not marked loaded.
    if (code != 0) {
        Post(kBodyLoadedEvent, code, message, extra);
        return;
    }
    if (!sourceBody || !mail_) return;
    if (type == KVMailReferTypeReply || type == KVMailReferTypeReplyAll || type == KVMailReferTypeForward) {
        // The quoted mail is someone else's markup, shown in an editor with
        // a script bridge and sent back with the reply.
        const std::string quoted = SanitizeMailHtml(sourceBody->body());
        // The same cleaned string goes to the editor's body and to the mail's row, so what is
        // shown and what is kept agree.
        body_->SetQuoted(quoted);
        body_->MarkLoaded(Body::kContentPart);
        mail_->setReferHtmlMailBody(quoted);
        const std::string header = BuildQuoteHeader(source);
        body_->SetQuotedHeader(header);
        mail_->setReferHtmlHeader(header);
    } else if (type == KVMailReferTypeReEdit) {
        body_->set_body(sourceBody->body());
        body_->set_is_full_body(sourceBody->is_full_body());
        // A body that is not full lacks its quote, so quote and header are taken from the source's
        // row and kept apart from the text. The signature is set empty, in line with SetupCopy,
        // which loads none.
        if (!sourceBody->is_full_body()) {
            body_->SetQuoted(SanitizeMailHtml(source->referHtmlMailBody()));
            body_->SetQuotedHeader(SanitizeMailHtml(source->referHtmlHeader()));
            body_->SetSignature(std::string());
        }
        body_->MarkLoaded(Body::kContentPart);
    }
}

// Init comes first because the later steps write to `mail_`. The source's text may arrive after
// this returns; subject, resources and recipients do not wait for it.
void MailDraft::SetupReply(const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody,
                           int32_t type) {
    Init();
    composeType_ = type;
    LoadSignature();
    SetupBasedQuoteMail(source, sourceBody, type);
    if (source && mail_) {
        mail_->setSubject(LocalizedFormat(kReplyFormat, source->subject()));
        // Resources are copied, but the source's attachments are not; compare SetupForward.
        resources_->CopyFromAttachments(source->itemID(), source->resourceList(), true, false, std::string());
        // One reply target is chosen: the first reply-to of the list, else the single reply-to,
        // else the sender, else an empty entry. With reply-tos A and B, just A is added; a null
        // first entry falls through to the next choice even if B is set.
        const auto replyTos = source->replyTos();
        if (!replyTos.empty() && replyTos.front()) {
            to_->Add(replyTos.front()->email(), replyTos.front()->name());
        } else if (auto replyTo = source->replyTo()) {
            to_->Add(replyTo->email(), replyTo->name());
        } else if (auto sender = source->sender()) {
            to_->Add(sender->email(), sender->name());
        } else {
            to_->Add(std::string(), std::string());
        }
        // Adds the source's other recipients, each in the list it came from. If the user is A, and
        // the source has To: A, B and Cc: C, then B goes to To and C to Cc. The own-address test
        // does not cover the target chosen above, so answering one's own mail can still address
        // oneself.
        if (type == KVMailReferTypeReplyAll) {
            // The user's own address stays out only as spelled by the
            // account; byte comparison on purpose.
            const std::string own = user_ ? user_->email() : std::string();
            for (const auto& attendee : source->toRecipients()) {
                if (attendee && attendee->email() != own) to_->Add(attendee->email(), attendee->name());
            }
            for (const auto& attendee : source->ccRecipients()) {
                if (attendee && attendee->email() != own) cc_->Add(attendee->email(), attendee->name());
            }
        }
    }
    // Init stored the row before the subject, references and recipients were known; this call
    // follows once they are filled in.
    AutoSave();
    FinishSetup();
}

// Like SetupReply, but leaves the recipients empty. Resources are copied in any case, since the
// quoted text may use them; attachments just on request.
void MailDraft::SetupForward(const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody,
                             int32_t type, bool withAttachments) {
    Init();
    composeType_ = type;
    LoadSignature();
    SetupBasedQuoteMail(source, sourceBody, type);
    if (source && mail_) {
        mail_->setSubject(LocalizedFormat(kForwardFormat, source->subject()));
        resources_->CopyFromAttachments(source->itemID(), source->resourceList(), true, false, std::string());
        if (withAttachments) {
            attachments_->CopyFromAttachments(source->itemID(), source->attachList(), false, false, std::string());
        }
    }
    AutoSave();
    FinishSetup();
}

void MailDraft::SetupCopy(const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody,
                          int32_t type) {
    Init();
    // No signature is loaded for a copy, so its part is marked here for both kinds of copy.
    body_->MarkLoaded(Body::kSignaturePart);
    // Someone else's mail must not hand its ids to the draft, so it leaves before
    // SetupBasedQuoteMail. A null source stays on this path, where the steps below skip it and an
    // empty draft results.
    if (source && !IsOwnDraft(source)) {
        SetupCopyOfReceived(source, sourceBody);
        return;
    }
    SetupBasedQuoteMail(source, sourceBody, type);
    if (source && mail_) {
        mail_->setSubject(source->subject());
        // Together with the item id set by SetupBasedQuoteMail, this replaces the identity Init
        // gave; the row is still the one Init inserted.
        mail_->setLocalID(source->localID());
        LoadContentsFromMail(source);
        LogInfo(kMailDraftLifecycle, "Update", "", "(itemid = %s, localid = %s, rid = %lld) from copy a draft",
                mail_->itemID().c_str(), mail_->localID().c_str(), static_cast<long long>(mail_->rid()));
    }
    AutoSave();
    FinishSetup();
}

// Judged by the folder the mail lies in, not by its sender. With no database the answer is false,
// which sends the mail down the path that cleans its text.
bool MailDraft::IsOwnDraft(const std::shared_ptr<Mail>& mail) const {
    auto db = user_ ? SDKContext::sharedInstance()->GetContext(user_->email()) : nullptr;
    if (!db || !mail) return false;
    int32_t folderType = -1;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        if (auto folder = mail->folder(c)) folderType = folder->type();
    });
    return folderType == kLocalFolderDrafts || folderType == kLocalFolderInComposing ||
           folderType == kLocalFolderOutbox;
}

void MailDraft::SetupCopyOfReceived(const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody) {
    // A new mail of the user's: its own row (no server id, no reference to
    // the source), with the source's text cleaned as a forward's quote is,
    // since it is someone else's markup placed in the editor.
    if (mail_) {
        mail_->setReferType(KVMailReferTypeNew);
        // The subject is taken without a "Re:" or "Fwd:" prefix, and LoadContentsFromMail brings
        // along the recipients, so the copy starts out addressed to the same people.
        mail_->setSubject(source->subject());
        LoadContentsFromMail(source);
    }
    if (sourceBody) {
        std::weak_ptr<MailDraft> weak = weak_from_this();
        std::weak_ptr<Body> weakSourceBody = sourceBody;
        // Unlike a forward, the text becomes the editable body itself, with no quote and no quote
        // header.
        sourceBody->AddEventListener(
            kBodyLoadedEvent,
            std::make_shared<ErrorFunctionCallback>([weak, weakSourceBody](int64_t code, const std::string& message,
                                                                           const std::string& extra) {
                auto self = weak.lock();
                auto body = weakSourceBody.lock();
                if (!self) return;
                // As in OnSourceBodyLoaded, a failed load is passed to the draft's listeners and
                // leaves the content part unmarked.
                if (code != 0) {
                    self->Post(kBodyLoadedEvent, code, message, extra);
                    return;
                }
                if (!body) return;
                self->body_->set_body(SanitizeMailHtml(body->body()));
                self->body_->set_is_full_body(body->is_full_body());
                self->body_->MarkLoaded(Body::kContentPart);
            }));
    }
    AutoSave();
    FinishSetup();
}

// Adds to what the pieces already hold and clears nothing, so it is meant for a freshly made
// draft, once. `mail` must not be null; the callers check it.
void MailDraft::LoadContentsFromMail(const std::shared_ptr<Mail>& mail) {
    for (const auto& attendee : mail->toRecipients()) {
        if (attendee) to_->Add(attendee->email(), attendee->name());
    }
    for (const auto& attendee : mail->ccRecipients()) {
        if (attendee) cc_->Add(attendee->email(), attendee->name());
    }
    for (const auto& attendee : mail->bccRecipients()) {
        if (attendee) bcc_->Add(attendee->email(), attendee->name());
    }
    attachments_->CopyFromAttachments(mail->itemID(), mail->attachList(), false, false, std::string());
    resources_->CopyFromAttachments(mail->itemID(), mail->resourceList(), true, false, std::string());
}

// Reopens a stored mail. Init is not called: a second row would be inserted for a mail that
// already has one.
void MailDraft::SetupUnsaved(const std::shared_ptr<Mail>& stored) {
    composeType_ = KVMailReferTypeReEdit;
    // The body reports nothing to a reopened draft: only subject, sender,
    // recipient and attachment edits make it dirty.
    RegisterWithPieces(false);
    if (!stored) {
        FinishSetup();
        return;
    }
    // Later edits go to this copy, not to the mail the caller passed in.
    mail_ = stored->mutableCopy();
    body_->SetQuoted(SanitizeMailHtml(stored->referHtmlMailBody()));
    body_->SetQuotedHeader(SanitizeMailHtml(stored->referHtmlHeader()));
    if (auto module = MailModule::GetInstance()) {
        std::weak_ptr<MailDraft> weak = weak_from_this();
        // The callback can outlive the draft, hence the weak pointer. A null row leaves the body
        // unmarked and posts nothing.
        module->loadLocalBody(stored, account(), [weak](const std::shared_ptr<MailBody>& row) {
            auto self = weak.lock();
            if (!self || !row) return;
            self->body_->set_body(row->body());
            self->body_->set_is_full_body(row->isFullBody());
            // Marks the whole body in one go, because this set-up loads no signature that would
            // mark its own part.
            self->body_->MarkLoaded(Body::kComplete);
            self->Post(kBodyLoadedEvent);
        });
    }
    mail_->setSubject(stored->subject());
    LoadContentsFromMail(stored);
    // Set outright, so a reopened draft counts as changed from the start, whatever the loading
    // above reported.
    dirty_ = true;
    FinishSetup();
}

// The event's text is already at hand, so nothing is awaited: quote and header are set first and
// the content part is marked right after. No recipients, resources or attachments are taken from
// the event.
void MailDraft::SetupForwardEvent(const std::shared_ptr<Calendar>& calendar,
                                  const std::shared_ptr<CalendarEvent>& event) {
    Init();
    composeType_ = KVMailReferTypeEventForward;
    LoadSignature();
    if (event && mail_) {
        const std::string quoted = SanitizeMailHtml(event->body());
        body_->SetQuoted(quoted);
        mail_->setReferHtmlMailBody(quoted);
        const std::string header = BuildEventQuoteHeader(event);
        body_->SetQuotedHeader(header);
        mail_->setReferHtmlHeader(header);
        body_->MarkLoaded(Body::kContentPart);
        // The reference is the calendar's item id, not the event's; without a calendar it is
        // empty.
        mail_->setReferItemID(calendar ? calendar->itemID() : std::string());
        mail_->setReferType(KVMailReferTypeEventForward);
        mail_->setSubject(LocalizedFormat(kForwardFormat, event->subject()));
    }
    AutoSave();
    FinishSetup();
}

// Listeners join the handler shared with the body and attachments, and also receive what the draft
// sends through Post, such as a failed load of the source's text.
void MailDraft::AddEventListener(const std::string& event,
                                 const std::shared_ptr<zorvel_gen::BaseErrorCallback>& listener) {
    eventHandler_->AddListener(event, listener, false);
}

void MailDraft::Post(const std::string& event, int64_t code, const std::string& message, const std::string& extra) {
    eventHandler_->Notify(event, code, message, extra);
}

}  // namespace wan
