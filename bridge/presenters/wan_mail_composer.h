// `WANMailComposer`: the Qt face of the presenter of one mail being written,
// from its creation (one factory per compose mode) to its send, save or
// discard; with `WANMailBodyContent` (the parts handed to the editor) and
// `WANMailProposeSender` (one address the mail may go from). Each holds one
// core object.
//
// Calls run on the caller's thread and never change threads: the screen's
// callback object (`zorvel_gen::MailComposerInterface`, implemented by the
// compose window alone, so no Qt protocol stands between) and the save's
// closures are called on the core thread that completes the work, and the
// screen moves to its own thread itself. A throw in the core is logged and
// gives the empty value; a throw in `Save` is answered once through its
// failure closure. Texts cross as UTF-8, a null text as "".
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

#include "bridge/foundation/wan_error.h"
#include "presenters/zorvel_gen/mail_composer.h"

class WANAccount;
class WANAttachmentsUI;
class WANCalendarEvent;
class WANCalendarInstance;
class WANFolder;
class WANMail;
class WANRecurrenceRule;
class WANSignature;
class WANUser;

class WANMailBodyContent {
public:
    explicit WANMailBodyContent(std::shared_ptr<zorvel_gen::MailBodyContent> core) : core_(std::move(core)) {}
    // Null for a null core object.
    static std::shared_ptr<WANMailBodyContent> fromCore(std::shared_ptr<zorvel_gen::MailBodyContent> core);
    const std::shared_ptr<zorvel_gen::MailBodyContent>& toCore() const { return core_; }

    QString body();
    QString quotedBody();
    QString quotedBodyHeader();
    QString signature();
    bool isDraft();
    bool isFullBody();
    bool isQuotedBodyLoading();

private:
    const std::shared_ptr<zorvel_gen::MailBodyContent> core_;
};

class WANMailProposeSender {
public:
    explicit WANMailProposeSender(std::shared_ptr<zorvel_gen::MailProposeSender> core) : core_(std::move(core)) {}
    // Null for a null core object.
    static std::shared_ptr<WANMailProposeSender> fromCore(std::shared_ptr<zorvel_gen::MailProposeSender> core);
    // The senders in order; a null entry is left out.
    static QList<std::shared_ptr<WANMailProposeSender>> fromCore(
        const std::vector<std::shared_ptr<zorvel_gen::MailProposeSender>>& senders);
    const std::shared_ptr<zorvel_gen::MailProposeSender>& toCore() const { return core_; }

    QString email();
    // The user the address belongs to (null without one).
    WANUser belongTo();
    // 0 the user's own address or an alias, 1 an SMTP account.
    qint32 type();

private:
    const std::shared_ptr<zorvel_gen::MailProposeSender> core_;
};

class WANMailComposer {
public:
    using Tokens = std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>;
    using Done = std::function<void()>;
    using Failure = std::function<void(const WANError&)>;

    explicit WANMailComposer(std::shared_ptr<zorvel_gen::MailComposer> core) : core_(std::move(core)) {}

    // One factory per compose mode; each answers null when the core makes
    // no presenter (no account, no mail or event to start from). A null
    // record reaches the core as a null row.
    static std::shared_ptr<WANMailComposer> CreateInstance(const WANAccount& account);
    static std::shared_ptr<WANMailComposer> CreateInstanceForReplyMail(const WANMail& mail, bool all,
                                                                       bool withAttachment, const WANAccount& account);
    static std::shared_ptr<WANMailComposer> CreateInstanceForForwardMail(const WANMail& mail,
                                                                         const WANAccount& account);
    static std::shared_ptr<WANMailComposer> CreateInstanceForForwardCalendar(const WANCalendarEvent& event,
                                                                             const WANCalendarInstance& instance,
                                                                             const WANAccount& account);
    static std::shared_ptr<WANMailComposer> CreateInstanceForUpdateDraft(const WANMail& mail,
                                                                         const WANAccount& account);
    static std::shared_ptr<WANMailComposer> CreateInstanceForSendAgain(const WANMail& mail,
                                                                       const WANAccount& account);
    static std::shared_ptr<WANMailComposer> CreateInstanceForComposingMail(const WANMail& mail,
                                                                           const WANAccount& account);
    static std::shared_ptr<WANMailComposer> CreateInstanceForForwardAsAttachment(const WANMail& mail,
                                                                                 const WANAccount& account);
    // Null for a null core presenter.
    static std::shared_ptr<WANMailComposer> fromCore(std::shared_ptr<zorvel_gen::MailComposer> core);

    const std::shared_ptr<zorvel_gen::MailComposer>& toCore() const { return core_; }

    // A new wrapper over the presenter's row on every call (null without one).
    WANAccount account();
    WANMail mail();
    // The compose screen's attachment list, the same proxy while it is held
    // (null without one).
    std::shared_ptr<WANAttachmentsUI> attachmentsUi();
    // Null detaches the screen: no further callbacks.
    void AddInterface(std::shared_ptr<zorvel_gen::MailComposerInterface> ui);
    void AssignComposingMail(const WANMail& mail);
    void SetSubject(const QString& subject);
    void SetMailBody(const QString& body, bool isFullBody, bool isHtml);
    void SetMailDraft(const QString& body, bool isFullBody);
    void SetSendSeparately(bool separately);
    void SetNeedReceipt(bool receipt);
    void SetIsUrgent(bool urgent);
    void SetTimingSend(const QString& timing);
    bool GetNeedReceipt();
    bool GetIsUrgent();
    QString GetTimingSend();
    // A null sender reaches the core as null.
    void SelectSender(const std::shared_ptr<WANMailProposeSender>& sender);
    void SetUseLocalSignature(bool useLocal);
    // Recipient kinds: 0 To, 1 Cc, 2 Bcc, narrowed to 32 bits. Tokens keep
    // their order.
    void AddAttendeeTokensAsRecipients(const Tokens& tokens, qint64 kind);
    void RemoveAttendeeTokensFromRecipients(const Tokens& tokens, qint64 kind);
    void ResetAttendeeTokens(const Tokens& tokens, qint64 kind);
    void SetAtRecipients(const Tokens& tokens);
    // In the core's order.
    QList<float> AllPossibleMailSizeIfCompressEnabled();
    bool HasChanged();
    void Send(float unused);
    bool isSendable();
    bool canSaveDraftToServer();
    // Empty closures and a null progress are accepted (nothing is then
    // called). The closures run on the core thread that completes each
    // step: `localDone` when the mail is stored here, then one end, once:
    // `serverDone`, or `failure` with the core's error (invalid for a null
    // one) or a throw of the core.
    void Save(bool closeAfterSave, Done localDone, Done serverDone, Failure failure,
              std::shared_ptr<zorvel_gen::ProgressCallback> progress = nullptr);
    // As `Save`, except that a service that cannot be reached fails the
    // upload at once instead of keeping it for later (the core's
    // `SaveOrFailOffline`).
    void SaveOrFailOffline(bool closeAfterSave, Done serverDone, Failure failure);
    void Discard();
    qint64 GetComposeId();
    WANSignature CurrentSignature();
    void SetAsCalendar(bool asCalendar);
    bool GetAsCalendar();
    void SetIsAllDay(bool allDay);
    void SetLocation(const QString& location);
    void SetEventTime(qint64 start, qint64 end);
    void SetAlarm(qint64 alarm);
    WANRecurrenceRule GetEditableRecurrenceRule();
    // A new wrapper per row; null rows are left out.
    QList<WANFolder> CandidateCalendarFolders();
    void SetCalendarFolder(const WANFolder& folder);
    void FixSendError();

private:
    const std::shared_ptr<zorvel_gen::MailComposer> core_;
};
