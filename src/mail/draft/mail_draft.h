// `wan::MailDraft`: the core object behind a mail being written (a new mail,
// a reply, a reply to all, a forward, a copy of a draft, a stored draft
// opened again, a calendar event forwarded as a mail). It owns one writable
// mail row and the editable pieces around it: the To, Cc and Bcc lists, the
// sender, the attachments, the inline resources and the body. Every piece
// tells the draft of its edits; the draft then marks itself dirty and saves
// itself locally (auto-save). `Send` and `Save` check the draft, move it to
// the sender's account when the sender belongs to another signed-in account,
// write the pieces into the row and hand it to the mail module.
//
// A draft is born in the database: every set-up but `SetupUnsaved` inserts
// its row into the account's composing folder (local type 9, made when the
// account has none yet) before it returns. The row outlives the object.
//
// Someone else's markup never reaches the draft unfiltered: a quoted body
// and a stored quote pass `SanitizeMailHtml`, and the quote headers escape
// every text they insert.
//
// Construct with `std::make_shared`, then call exactly one set-up.
//
// Threads: no lock, no thread switch. The draft is used on the caller's
// thread (the user interface's main thread, "main"); the callbacks of the
// signature list, of the quoted source body and of the stored body arrive
// there too and hold the draft weakly. `Init`, `Delete` and the body write
// of a save block their thread until the database's write queue ran them,
// so none of them may be called on that queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mail.h"
#include "src/mail/item/body.h"
#include "src/mail/zorvel_gen/mail_items.h"
#include "src/mail_common/attachment/attachments.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/root/recipients.h"

namespace wan {

class Calendar;
class CalendarEvent;
class User;

// The kind of a composed mail, as stored in the row's `referType`.
enum KVMailReferType : int32_t {
    KVMailReferTypeNew = 0,
    KVMailReferTypeReply = 1,
    KVMailReferTypeReplyAll = 2,
    KVMailReferTypeForward = 3,
    KVMailReferTypeReEdit = 4,
    KVMailReferTypeEventForward = 5,
};

class MailDraft final : public zorvel_gen::MailDraft,
                        public IChangeListener,
                        public AttachmentsDelegate,
                        public std::enable_shared_from_this<MailDraft> {
public:
    // A body text of this many bytes or more is too large to save or send.
    static constexpr size_t kBodySizeLimit = 0x280000;
    // The code of a failed check, and of an attachment over the size limit.
    static constexpr int32_t kCheckFailedCode = 300;
    static constexpr int32_t kAttachmentTooLargeCode = 256;
    static constexpr int32_t kComposingFolderType = 9;
    static constexpr int32_t kOutboxFolderType = 7;

    // The maker the mail service hands out drafts through: a new mail
    // without `from`, else the stored draft opened again.
    static std::shared_ptr<zorvel_gen::MailDraft> Make(const std::shared_ptr<User>& user,
                                                       const std::shared_ptr<Mail>& from);
    // The maker a mail item's reply, forward, copy and re-edit go through:
    // reply (1), reply to all (2), forward (3), copy (4) quote the item's
    // body; 0 opens the stored mail again. Null for any other kind.
    static std::shared_ptr<zorvel_gen::MailDraft> MakeFromItem(const std::shared_ptr<User>& user, int32_t referType,
                                                               const std::shared_ptr<Mail>& mail,
                                                               const std::shared_ptr<Body>& body,
                                                               bool withAttachments);
    // Makes the mail kit hand out this draft (the mail service's new and
    // stored drafts, the mail items' replies and forwards).
    static void Install();

    explicit MailDraft(std::shared_ptr<User> user);
    ~MailDraft() override;

    // ---- set-ups (exactly one, right after construction)
    void SetupNew();
    // `type`: reply (1) or reply to all (2).
    void SetupReply(const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody, int32_t type);
    void SetupForward(const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody, int32_t type,
                      bool withAttachments);
    // A new row made from a mail. From the user's own draft (drafts,
    // composing or outbox folder) the row keeps the source's ids; from any
    // other mail it is a new mail of the user's (no server id, no reference)
    // whose body is the source's, sanitised as a forward's quote: with a
    // received mail's server id the copy would be a second row for that
    // mail, found for it by every lookup by id and saved as it.
    void SetupCopy(const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody, int32_t type);
    // The stored row is edited in place; nothing is inserted.
    void SetupUnsaved(const std::shared_ptr<Mail>& stored);
    void SetupForwardEvent(const std::shared_ptr<Calendar>& calendar, const std::shared_ptr<CalendarEvent>& event);

    // ---- zorvel_gen::MailDraft
    std::shared_ptr<zorvel_gen::User> user() override;
    std::string item_id() override;
    std::shared_ptr<zorvel_gen::Body> body() override { return body_; }
    std::string subject() override;
    void set_subject(const std::string& subject) override;
    std::shared_ptr<zorvel_gen::Recipients> to_recipients() override { return to_; }
    std::shared_ptr<zorvel_gen::Recipients> cc_recipients() override { return cc_; }
    std::shared_ptr<zorvel_gen::Recipients> bcc_recipients() override { return bcc_; }
    std::shared_ptr<zorvel_gen::AddressEntry> sender() override { return sender_; }
    // Takes effect at the next save or send.
    void set_sender(const std::shared_ptr<zorvel_gen::AddressEntry>& sender) override;
    bool is_dirty() override { return dirty_; }
    std::shared_ptr<zorvel_gen::Attachments> attachments() override { return attachments_; }
    std::shared_ptr<zorvel_gen::Attachments> resources() override { return resources_; }
    std::shared_ptr<zorvel_gen::Tags> tags() override { return nullptr; }
    bool can_save_draft() override { return composeType_ != KVMailReferTypeEventForward; }
    // Checks and hands the mail to the mail module's send. The callback
    // hears (0, "", "") on success, the error's values on failure, and
    // (300, the check's message, "") when a check failed (after the
    // check's event, which carries the same values): a caller waiting on
    // its callback is answered even when only the event listeners would
    // otherwise hear why nothing was sent.
    void Send(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    // Checks and saves the mail as a server draft; the callback hears the
    // local and the server save, or one failure as `Send` does.
    void Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    // Deletes the local row unless it lies in the outbox (being sent).
    void Delete() override;
    // A persistent listener for every event of that name.
    void AddEventListener(const std::string& event,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>& listener) override;

    // ---- told by the pieces
    // 1: the body text changed, 2: recipients, 4: attachments.
    void OnChanged(int32_t what) override;
    int32_t WillAddAttachment(int64_t size, bool checkLimit) override;
    void DidRemoveAttachment(int64_t size) override;

    // ---- quoting (also for tests)
    // The header above a quoted mail; every inserted text is escaped.
    static std::string BuildQuoteHeader(const std::shared_ptr<Mail>& mail);
    static std::string BuildEventQuoteHeader(const std::shared_ptr<CalendarEvent>& event);

    const std::shared_ptr<MutableMail>& mail() const { return mail_; }
    const std::shared_ptr<User>& owner() const { return user_; }
    int32_t composeType() const { return composeType_; }
    int64_t attachmentBytes() const { return attachmentBytes_; }

private:
    void Init();
    void RegisterWithPieces(bool withBody);
    void LoadSignature();
    bool IsOwnDraft(const std::shared_ptr<Mail>& mail) const;
    void SetupCopyOfReceived(const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody);
    void SetupBasedQuoteMail(const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody,
                             int32_t type);
    void OnSourceBodyLoaded(int64_t code, const std::string& message, const std::string& extra,
                            const std::shared_ptr<Mail>& source, const std::shared_ptr<Body>& sourceBody,
                            int32_t type);
    void LoadContentsFromMail(const std::shared_ptr<Mail>& mail);
    void FinishSetup();
    void AutoSave();
    // Empty when the draft may be handed over; else the message of the
    // check that failed (its event has been posted).
    std::string Validate(bool forSave);
    void SwitchSenderAccount();
    // The common road of `Send` (forSave false) and `Save`.
    void HandOver(bool forSave, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    void SyncToMail();
    void Post(const std::string& event, int64_t code = 0, const std::string& message = std::string(),
              const std::string& extra = std::string());
    std::shared_ptr<Account> account() const;
    bool BodyTooLarge() const { return body_->body().size() >= kBodySizeLimit; }

    std::shared_ptr<MutableMail> mail_;
    std::shared_ptr<User> user_;
    std::shared_ptr<Attachments> attachments_;
    std::shared_ptr<Attachments> resources_;
    std::shared_ptr<Recipients> to_;
    std::shared_ptr<Recipients> cc_;
    std::shared_ptr<Recipients> bcc_;
    std::shared_ptr<zorvel_gen::AddressEntry> sender_;
    std::shared_ptr<Body> body_;
    std::shared_ptr<EventHandler> eventHandler_;
    int32_t composeType_ = KVMailReferTypeNew;
    int64_t attachmentBytes_ = 0;
    bool dirty_ = false;
    bool autoSaveSuppressed_ = true;
    bool initializing_ = true;
    bool finished_ = false;
};

}  // namespace wan
