// `wan::MailItem`: the view object through which the user interface reads
// one stored mail and acts on it. It wraps one Mail row with the signed-in
// user who owns it and derives what the reader and the lists show
// (recipients, sender, flag, importance, unread state, tags, folder, send
// status, read statistics, a calendar invitation), loads the body, and
// hands every change to the mail module (slot 8): flag, read state, delete
// and move through the batch of mail changes (`BatchAction<Mail>`), the
// rest directly. The item itself writes nothing.
//
// Body: the first `Loadbody` reads the stored body; without one the detail
// is fetched from the service and the stored body read again. Every caller
// waiting meanwhile is answered once, in call order, when the body is
// complete, or its failback when the load failed; a failed load makes the
// next `Loadbody` ask the service again. A complete body never loads again.
//
// Threads: built on a list's read queue (`MailItemBuilder`) or on "main";
// used on "main" only (asserted where it acts). Continuations hold the item
// weakly and do nothing once it is gone.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "acd/model_builder_ex.h"
#include "acd/values/iacd_kv.h"
#include "driver/event/listener_registry.h"
#include "mail.h"
#include "mail_body.h"
#include "src/mail/item/row_holder.h"
#include "src/mail/zorvel_gen/mail_items.h"

namespace wan {

class Account;
class AddressEntry;
class Attachments;
class Body;
class CalendarEvent;
class CalendarEventItem;
class FolderItem;
class MailRecipientReadStatusImpl;
class MailScanResult;
class MutableCalendar;
class Recipients;
class RevokeExecutorImpl;
class Tags;
class User;

// The action a mail row's delete stores: rows in the trash are deleted,
// rows in the outbox deleted locally only (their sending ends at step 6),
// every other row moved to the trash. Answers once for all of them; without
// a trash or an outbox folder it fails and changes nothing.
void DeleteMailRows(const std::shared_ptr<User>& user, const MailRows& rows, MailSuccess success,
                    MailFailure failure);

class MailItem final : public zorvel_gen::MailItem,
                       public acd::IACDKV,
                       public RowHolder<Mail>,
                       public std::enable_shared_from_this<MailItem> {
public:
    static constexpr const char* kModule = "MailItem";
    static constexpr int32_t kDraftsFolderType = 3;
    static constexpr int32_t kTrashFolderType = 5;
    static constexpr int32_t kOutboxFolderType = 7;
    static constexpr int32_t kInvitationBizType = 1;
    static constexpr int32_t kPlainTextContentType = 1;

    class MailItemBuilder final : public acd::ModelBuilderEx {
    public:
        explicit MailItemBuilder(std::shared_ptr<User> user) : user_(std::move(user)) {}
        // The connection is not used: everything the item shows is in the row.
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;

    private:
        const std::shared_ptr<User> user_;
    };

    // The recipient lists and sender entries come from this row (an empty
    // one without), whatever row the item shows later.
    MailItem(std::shared_ptr<User> user, std::shared_ptr<Mail> mail);

    // Names the row the attachment and resource lists are filled from
    // (empty lists before) and, for a mail that failed to send and never
    // reached the service, restores its send status. Every maker calls it
    // once, right after construction, with the same row.
    void InitWithMail(const std::shared_ptr<Mail>& mail);

    // The row id, the identity of the item in the lists; not one of the
    // interface's operations.
    int64_t rid();

    // ---- getters
    std::shared_ptr<zorvel_gen::User> user() override;
    std::string entry_id() override;
    std::string item_id() override;
    std::string subject() override;
    std::string brief() override;
    int64_t send_date() override;
    bool is_replied() override;
    bool is_forwarded() override;
    bool is_important() override;
    // Importance is not changed from here.
    void set_important(bool) override {}
    zorvel_gen::FlagType flag() override;
    bool unread() override;
    std::shared_ptr<zorvel_gen::Recipients> to_recipients() override;
    std::shared_ptr<zorvel_gen::Recipients> cc_recipients() override;
    std::shared_ptr<zorvel_gen::Recipients> bcc_recipients() override;
    std::shared_ptr<zorvel_gen::AddressEntry> sender() override;
    std::shared_ptr<zorvel_gen::AddressEntry> from() override;
    std::shared_ptr<zorvel_gen::AddressEntry> mail_from() override;
    std::shared_ptr<zorvel_gen::FolderItem> folder() override;
    bool is_send_by_self() override;
    bool read_status_valid() override;
    std::shared_ptr<zorvel_gen::Attachments> attachments() override;
    std::shared_ptr<zorvel_gen::Attachments> resources() override;
    std::shared_ptr<zorvel_gen::MailSendStatus> send_status() override;
    std::shared_ptr<zorvel_gen::MailRecipientReadStatus> recipient_read_status() override;
    std::shared_ptr<zorvel_gen::Tags> tags() override;
    int32_t custom_tag_count() override;
    std::shared_ptr<zorvel_gen::CalendarEventItem> calendar_event() override;

    // ---- operations
    void set_flag(zorvel_gen::FlagType flag) override;
    void set_unread(bool unread) override;
    void Loadbody(const std::shared_ptr<zorvel_gen::BodyCallback>& callback,
                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failback) override;
    void ScanSafety(const std::shared_ptr<zorvel_gen::ScanResultCallback>& callback,
                    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failback) override;
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::shared_ptr<zorvel_gen::MailDraft> Copy() override;
    std::shared_ptr<zorvel_gen::MailDraft> Forward(bool withAttachments) override;
    std::shared_ptr<zorvel_gen::MailDraft> Reply() override;
    std::shared_ptr<zorvel_gen::MailDraft> ReplyAll() override;
    // Fails (through the callback) when the folder item has no Folder row.
    void MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void ReportAsSpam() override;
    // Not offered: always null.
    std::shared_ptr<zorvel_gen::MailDraft> ForwardAsEml() override { return nullptr; }
    std::shared_ptr<zorvel_gen::MailDraft> ReEdit() override;
    void Resend() override;
    bool revokable() override;
    std::shared_ptr<zorvel_gen::RevokeExecutor> revoke_executor() override;
    // A null recipient refreshes the whole receiver list; a mailing list
    // (type 1) its members' states; any other recipient is answered with
    // 300 at once, as a callback never called would leave its caller
    // waiting.
    void RefreshRecipientStatuses(const std::shared_ptr<zorvel_gen::Recipient>& recipient,
                                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void AddEventListener(const std::string& name,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>& listener) override;

    // ---- body loading (not bridged)
    // `fetched`: the service's detail was just stored; a body still missing
    // then ends the load with an error instead of asking the service again,
    // which could go on for ever.
    void LoadDetailFromLocal(bool fetched = false);
    void LoadDetailFromRemote();
    // Completes a load: with a body row every waiting callback, with an
    // error every waiting failback; both lists are emptied.
    void OnBodyLoaded(const std::shared_ptr<MailBody>& row, const ErrorPtr& error);
    // Reads the invitation of `bizExtension` into the calendar and events;
    // answers the user's stated response, -1 when none.
    int32_t ParseCalendarInfo(const std::shared_ptr<MutableCalendar>& calendar,
                              std::vector<std::shared_ptr<CalendarEvent>>& events);

    // The body made by the first `Loadbody` (null before), and the last scan.
    std::shared_ptr<Body> loadedBody() const { return body_; }
    std::shared_ptr<MailScanResult> scanResult() const { return scanResult_; }
    const std::shared_ptr<EventHandler>& eventHandler() const { return eventHandler_; }

    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "MailItem"; }

private:
    std::shared_ptr<Account> account() const;
    std::shared_ptr<zorvel_gen::MailDraft> composeDraft(int32_t referType, bool withBody, bool withAttachments);
    std::shared_ptr<Attachments> attachmentList(bool inlineRows);
    std::shared_ptr<Recipients> recipientList(int32_t position);

    std::list<std::shared_ptr<zorvel_gen::BodyCallback>> pendingCallbacks_;
    std::list<std::shared_ptr<zorvel_gen::BaseErrorCallback>> pendingFailbacks_;
    const std::shared_ptr<User> user_;
    const std::shared_ptr<Mail> madeFrom_;
    std::shared_ptr<Mail> filledFrom_;
    std::shared_ptr<Attachments> attachments_;
    std::shared_ptr<Attachments> resources_;
    std::shared_ptr<Recipients> to_;
    std::shared_ptr<Recipients> cc_;
    std::shared_ptr<Recipients> bcc_;
    std::shared_ptr<AddressEntry> sender_;
    std::shared_ptr<AddressEntry> from_;
    std::shared_ptr<AddressEntry> mailFrom_;
    std::shared_ptr<FolderItem> folder_;
    std::shared_ptr<MailScanResult> scanResult_;
    std::shared_ptr<EventHandler> eventHandler_;
    std::shared_ptr<Body> body_;
    std::shared_ptr<CalendarEventItem> calendarEvent_;
    std::shared_ptr<Tags> tags_;
    std::shared_ptr<RevokeExecutorImpl> revokeExecutor_;
    std::shared_ptr<MailRecipientReadStatusImpl> recipientReadStatus_;
    bool sentBySelf_ = false;
    bool sentBySelfKnown_ = false;
    bool reloadFromServer_ = false;
};

}  // namespace wan
