// `WANMailItem`: the Qt face of the core's view object over one stored mail
// (subject, flags, recipients, body, actions). A value over the core object;
// copies share it, default-made it is null, and every operation of a null
// item answers its empty value. Rows of the mail-item lists reach the
// screens as `WANMailItem` (class name "MailItem", registered by the mail
// service proxy's first use).
//
// The item is "main"'s, the GUI thread: its operations are called there.
// An asynchronous operation takes its receiver; its answer reaches the
// receiver on the GUI thread, once, and nothing reaches a receiver that is
// gone.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "bridge/foundation/guard.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_body.h"
#include "bridge/mail_common/wan_folder_item.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/mail/wan_mail_draft.h"
#include "bridge/mail/wan_mail_values.h"
#include "bridge/user/wan_user.h"
#include "src/mail/zorvel_gen/mail_items.h"

class WANCalendarEventItem;

// The event names of `AddEventListener` (of mail items and drafts). A holder
// of constants: an instance carries nothing but its description. Class
// members are the C++ form of prefixed global names.
class WANMailItemEvent {
public:
    static inline const QString BodyLoaded = QStringLiteral("BodyLoaded");
    static inline const QString StartSend = QStringLiteral("StartSend");
    static inline const QString RecipientNotEnough = QStringLiteral("recipientNotEnough");
    static inline const QString RecipientInvalid = QStringLiteral("RecipientInvalid");
    static inline const QString DraftSaveBegin = QStringLiteral("DraftSaveBegin");
    static inline const QString DraftSaveEnd = QStringLiteral("DraftSaveEnd");
    static inline const QString BodySizeExceed = QStringLiteral("BodySizeExceed");

    static WANMailItemEvent MailItemEvent() { return {}; }
    // "<WANMailItemEvent 0x…>".
    QString description() const;
};

class WANMailItem {
public:
    // The core's callbacks (error, body, scan; the mail service's mail-item
    // and mail-items answers) cross as closures: a class that only holds and
    // calls one closure adds nothing in C++. code 0 with empty texts: success.
    using BaseErrorBlock = std::function<void(qint64 code, const QString& message, const QString& domain)>;
    using BodyBlock = std::function<void(const WANBody& body)>;
    using ScanBlock = std::function<void(const WANScanResult& result)>;

    WANMailItem() = default;
    explicit WANMailItem(std::shared_ptr<zorvel_gen::MailItem> core) : core_(std::move(core)) {}
    static WANMailItem fromCoreOpt(const std::shared_ptr<zorvel_gen::MailItem>& core) { return WANMailItem(core); }
    static QList<WANMailItem> fromCore(const std::vector<std::shared_ptr<zorvel_gen::MailItem>>& items);
    const std::shared_ptr<zorvel_gen::MailItem>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANMailItem& other) const { return core_ == other.core_; }

    // The operations of the interface, in its order.
    static const QStringList& operationNames();
    // Makes list rows named "MailItem" cross as `WANMailItem`.
    static void registerListClass();

    WANUser user() const;
    QString entryId() const;
    QString itemId() const;
    QString subject() const;
    QString brief() const;
    qint64 sendDate() const;
    bool isReplied() const;
    bool isForwarded() const;
    bool isImportant() const;
    void setImportant(bool important);
    qint64 flag() const;
    void setFlag(qint64 flag);
    bool unread() const;
    void setUnread(bool unread);
    WANRecipients toRecipients() const;
    WANRecipients ccRecipients() const;
    WANRecipients bccRecipients() const;
    WANAddressEntry sender() const;
    WANAddressEntry from() const;
    WANAddressEntry mailFrom() const;
    WANFolderItem folder() const;
    bool isSendBySelf() const;
    bool readStatusValid() const;
    WANAttachments attachments() const;
    WANAttachments resources() const;
    std::optional<WANMailSendStatus> sendStatus() const;
    WANMailRecipientReadStatus recipientReadStatus() const;
    WANTags tags() const;
    qint32 customTagCount() const;
    // Null for a mail that carries no invitation.
    WANCalendarEventItem calendarEvent() const;
    void Loadbody(QObject* receiver, BodyBlock callback, BaseErrorBlock failback);
    void ScanSafety(QObject* receiver, ScanBlock callback, BaseErrorBlock failback);
    void Delete(QObject* receiver, BaseErrorBlock callback);
    WANMailDraft Copy();
    WANMailDraft Forward(bool withAttachments);
    WANMailDraft Reply();
    WANMailDraft ReplyAll();
    void MoveTo(const WANFolderItem& folder, QObject* receiver, BaseErrorBlock callback);
    void ReportAsSpam();
    WANMailDraft ForwardAsEml();
    WANMailDraft ReEdit();
    void Resend();
    bool revokable() const;
    WANRevokeExecutor revokeExecutor() const;
    // A null recipient refreshes every recipient of the mail.
    void RefreshRecipientStatuses(const WANRecipient& recipient, QObject* receiver, BaseErrorBlock callback);
    // A one-shot listener of the event; a null block is not registered.
    void AddEventListener(const QString& name, QObject* receiver, BaseErrorBlock listener);

private:
    std::shared_ptr<zorvel_gen::MailItem> core_;
};

Q_DECLARE_METATYPE(WANMailItem)

namespace bridge::mail {

// The core's error callback over a block of the Qt side: the first
// `answers` calls reach the receiver on the GUI thread, later ones are
// dropped; a failure (a code other than 0) is always the last one
// delivered. A null block gives a null callback.
std::shared_ptr<zorvel_gen::BaseErrorCallback> baseErrorAnswer(QObject* receiver,
                                                               WANMailItem::BaseErrorBlock block, int answers = 1);
// Answers `answer` (when there is one) with the error as a failure.
void answerFailure(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& answer, const WANError& error);

// Runs an operation answered through `answer` (null when nobody listens):
// refused, it answers (300, "invalid argument") without calling the core; a
// throw, or a missing core object, answers its error.
template <class Call>
void runAnswered(const char* operation, QObject* /*receiver*/,
                 const std::shared_ptr<zorvel_gen::BaseErrorCallback>& answer, bool valid, Call&& call) {
    if (!valid) {
        if (answer) answer->call(300, "invalid argument", "");
        return;
    }
    bridge::guardedAsync(operation, [&] { call(answer); }, [&](const WANError& error) { answerFailure(answer, error); });
}

}  // namespace bridge::mail
