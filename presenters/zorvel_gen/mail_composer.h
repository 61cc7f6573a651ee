// The generated interfaces of the compose window: the composer the screen
// drives (one per composition, from creation to sending, saving or
// discarding), the screen's callback object, the body parts handed to the
// editor and one address the user may send from. Slot order is the order
// below; the bridge calls them by that order.
//
// The composer never changes threads: its callbacks arrive on the thread on
// which the mail module, the signature list or the attachment list reports,
// and the user interface moves them to its main queue itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/callbacks.h"

namespace wan {
class Account;
class CalendarEvent;
class CalendarInstance;
class Folder;
class Mail;
class RecurrenceRule;
}  // namespace wan

namespace zorvel_gen {

class AttachmentsUI;
class AttendeeToken;
class Signature;
class User;

// The pieces of a composition that the editor shows. Only the composer
// writes them; the screen reads them after `onLoadBody`.
class MailBodyContent {
public:
    virtual ~MailBodyContent() = default;
    virtual std::string body() = 0;
    virtual std::string quotedBody() = 0;
    virtual std::string quotedBodyHeader() = 0;
    virtual std::string signature() = 0;
    virtual bool isDraft() = 0;
    virtual bool isFullBody() = 0;
    virtual bool isQuotedBodyLoading() = 0;
};

// One address offered as sender: type 0 the user's main address or an
// alias, 1 an SMTP account of the user's profile.
class MailProposeSender {
public:
    virtual ~MailProposeSender() = default;
    virtual std::string email() = 0;
    virtual std::shared_ptr<User> belongTo() = 0;
    virtual int32_t type() = 0;
};

// The compose screen. Token kinds: 0 To, 1 Cc, 2 Bcc.
class MailComposerInterface {
public:
    virtual ~MailComposerInterface() = default;
    virtual void onAutoSaveBegin() = 0;
    virtual void onAutoSaveSuccess() = 0;
    virtual void onSaveDraftBegin() = 0;
    virtual void onSaveDraftFinish(bool success) = 0;
    virtual void onLoadBody(const std::shared_ptr<MailBodyContent>& content) = 0;
    virtual void onLoadSubject(const std::string& subject) = 0;
    virtual void onLoadAttendeeTokens(const std::vector<std::shared_ptr<AttendeeToken>>& tokens, int32_t kind) = 0;
    virtual void onLoadProposedSender(const std::vector<std::shared_ptr<MailProposeSender>>& senders) = 0;
    virtual void onSendSeparatelyChanged(bool separately) = 0;
    virtual void onSendableChanged(bool sendable) = 0;
    virtual void onComposeComplete() = 0;
    virtual void onComposeFailure(int32_t code, const std::string& message) = 0;
};

class MailComposer {
public:
    using Done = std::function<void()>;
    using Failure = std::function<void(const std::shared_ptr<Error>&)>;

    virtual ~MailComposer() = default;

    virtual std::shared_ptr<wan::Account> account() = 0;
    virtual std::shared_ptr<wan::Mail> mail() = 0;
    virtual std::shared_ptr<AttachmentsUI> attachmentsUi() = 0;
    virtual void AddInterface(const std::shared_ptr<MailComposerInterface>& ui) = 0;
    virtual void AssignComposingMail(const std::shared_ptr<wan::Mail>& mail) = 0;
    virtual void SetSubject(const std::string& subject) = 0;
    virtual void SetMailBody(const std::string& body, bool isFullBody, bool isHtml) = 0;
    virtual void SetMailDraft(const std::string& body, bool isFullBody) = 0;
    virtual void SetSendSeparately(bool separately) = 0;
    virtual void SetNeedReceipt(bool receipt) = 0;
    virtual void SetIsUrgent(bool urgent) = 0;
    virtual void SetTimingSend(const std::string& timing) = 0;
    virtual bool GetNeedReceipt() = 0;
    virtual bool GetIsUrgent() = 0;
    virtual std::string GetTimingSend() = 0;
    virtual void SelectSender(const std::shared_ptr<MailProposeSender>& sender) = 0;
    virtual void SetUseLocalSignature(bool useLocal) = 0;
    virtual void AddAttendeeTokensAsRecipients(const std::vector<std::shared_ptr<AttendeeToken>>& tokens,
                                               int32_t kind) = 0;
    virtual void RemoveAttendeeTokensFromRecipients(const std::vector<std::shared_ptr<AttendeeToken>>& tokens,
                                                    int32_t kind) = 0;
    virtual void ResetAttendeeTokens(const std::vector<std::shared_ptr<AttendeeToken>>& tokens, int32_t kind) = 0;
    virtual void SetAtRecipients(const std::vector<std::shared_ptr<AttendeeToken>>& tokens) = 0;
    virtual std::vector<int32_t> AllPossibleMailSizeIfCompressEnabled() = 0;
    virtual bool HasChanged() = 0;
    // `unused` is carried by the bridge and means nothing.
    virtual void Send(float unused) = 0;
    virtual bool isSendable() = 0;
    virtual bool canSaveDraftToServer() = 0;
    // Exactly one of the ends is called unless the composer is gone first:
    // `localDone` then `serverDone`, or `failure` (also when the save is
    // refused or stopped by a check).
    virtual void Save(bool closeAfterSave, Done localDone, Done serverDone, Failure failure,
                      const std::shared_ptr<ProgressCallback>& progress) = 0;
    virtual void Discard() = 0;
    virtual int64_t GetComposeId() = 0;
    virtual std::shared_ptr<Signature> CurrentSignature() = 0;
    virtual void SetAsCalendar(bool asCalendar) = 0;
    virtual bool GetAsCalendar() = 0;
    virtual void SetIsAllDay(bool allDay) = 0;
    virtual void SetLocation(const std::string& location) = 0;
    virtual void SetEventTime(int64_t start, int64_t end) = 0;
    virtual void SetAlarm(int64_t alarm) = 0;
    virtual std::shared_ptr<wan::RecurrenceRule> GetEditableRecurrenceRule() = 0;
    virtual std::vector<std::shared_ptr<wan::Folder>> CandidateCalendarFolders() = 0;
    virtual void SetCalendarFolder(const std::shared_ptr<wan::Folder>& folder) = 0;
    virtual void FixSendError() = 0;
    // As `Save`, except that a service that cannot be reached fails the
    // upload at once (the mail stays stored here) instead of keeping it for
    // the network's return: for a caller that cannot wait, such as signing
    // out, which deletes whatever is kept for later. Declared after the
    // operations above so that their slots stay where the bridge calls them.
    virtual void SaveOrFailOffline(bool closeAfterSave, Done serverDone, Failure failure) {
        Save(closeAfterSave, [] {}, std::move(serverDone), std::move(failure), nullptr);
    }

    // One factory per compose mode; each runs its set-up before it returns.
    // Null without an account, or without the mail (event) it starts from.
    static std::shared_ptr<MailComposer> CreateInstance(const std::shared_ptr<wan::Account>& account);
    static std::shared_ptr<MailComposer> CreateInstanceForReplyMail(const std::shared_ptr<wan::Mail>& mail, bool all,
                                                                    bool withAttachment,
                                                                    const std::shared_ptr<wan::Account>& account);
    static std::shared_ptr<MailComposer> CreateInstanceForForwardMail(const std::shared_ptr<wan::Mail>& mail,
                                                                      const std::shared_ptr<wan::Account>& account);
    static std::shared_ptr<MailComposer> CreateInstanceForForwardCalendar(
        const std::shared_ptr<wan::CalendarEvent>& event, const std::shared_ptr<wan::CalendarInstance>& instance,
        const std::shared_ptr<wan::Account>& account);
    static std::shared_ptr<MailComposer> CreateInstanceForUpdateDraft(const std::shared_ptr<wan::Mail>& mail,
                                                                      const std::shared_ptr<wan::Account>& account);
    static std::shared_ptr<MailComposer> CreateInstanceForSendAgain(const std::shared_ptr<wan::Mail>& mail,
                                                                    const std::shared_ptr<wan::Account>& account);
    static std::shared_ptr<MailComposer> CreateInstanceForComposingMail(const std::shared_ptr<wan::Mail>& mail,
                                                                        const std::shared_ptr<wan::Account>& account);
    static std::shared_ptr<MailComposer> CreateInstanceForForwardAsAttachment(
        const std::shared_ptr<wan::Mail>& mail, const std::shared_ptr<wan::Account>& account);
};

}  // namespace zorvel_gen
