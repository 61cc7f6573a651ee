// `MailDetailViewModel`: what the reader shows of one mail, or of one
// calendar event carried by a mail or standing alone: the body and its
// inline image sources for the body view, the header values, the other
// attachments, the sent copy, the recall state and the folder state for the
// mail cell.
//
// Threads: made and asked on the GUI thread. Database reads run on the
// global thread pool at the lowest priority; their answers come back on the
// GUI thread through the bridge's delivery, and only to a receiver that
// still exists (a null receiver: the answer reaches no one). A body whose
// row is not stored yet is fetched from the service; once the fetch has
// stored it, the body is read again and answered, so the asking view always
// gets its body or, when the fetch fails, an answer without one.
//
// Lifetime: held by `std::shared_ptr`, and released on the GUI thread. A
// database read of the body keeps the view model alive until it has
// answered; a fetch from the service, the inline image and the attachment
// reads do not, and their answers are dropped once it is gone.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_mail_body.h"

namespace kvm {

// Where a body finds one inline image: `cid` is "cid:" and the content id;
// `src` the local file's address when `download` is true, else the
// service's address of the file.
struct MailInlineImageSource {
    QString cid;
    QString src;
    bool download = false;

    bool operator==(const MailInlineImageSource&) const = default;
};

// What the view model reads beyond its own records. Every member may be
// called on a pool thread except `loadMailDetail`, `revokeStatus`,
// `revokeFailCount`, `folderRid`, `includesUserEmail` and `readMailWithItemID`,
// which run on the GUI thread. An empty member takes the default, which
// reads the bridge (the mail and file modules, the rich-body resolver, the
// SDK context's user and recall controller).
struct MailDetailSources {
    std::function<std::optional<WANAccount>()> firstAccount;
    // The stored body row of the mail; a null row when none is stored.
    std::function<WANMailBody(const WANAccount&, const WANMail&)> readMailBody;
    // Fetches the mail's detail from the service and stores it; `done` with
    // the delivered mail or `fail`, once, on the GUI thread.
    std::function<void(const WANMail&, const WANAccount&, std::function<void(const WANMail&)> done,
                       std::function<void()> fail)>
        loadMailDetail;
    // The stored attachments of a parent (type 0 a mail, 1 an event) of one
    // kind (0 inline, 1 the others).
    std::function<QList<WANAttachment>(const WANAccount&, qint64 parentId, qint32 parentType, qint32 kind)>
        queryAttachments;
    std::function<QList<MailInlineImageSource>(const WANAccount&, const QString& hostItemId,
                                               const QString& ownerEmail, const QList<WANAttachment>&)>
        inlineImageSources;
    // The item id of the event's calendar; empty when the event carries none.
    std::function<QString(const WANCalendarEvent&)> calendarItemIdOfEvent;
    // The row id of the account's folder of the type; -1 when there is none.
    std::function<qint64(qint32 folderType)> folderRid;
    // Whether the active user's profile counts the address as its own.
    std::function<bool(const QString& email)> includesUserEmail;
    std::function<WANMail(const WANAccount&, const QString& itemId)> readMailWithItemID;
    std::function<qint64(const QString& itemId)> revokeStatus;
    std::function<qint32(const QString& itemId)> revokeFailCount;
    // Runs work off the GUI thread.
    std::function<void(std::function<void()> work)> runInBackground;
};
const MailDetailSources& mailDetailSources();
// Installs sources (empty members: the defaults).
void setMailDetailSources(MailDetailSources sources);

class MailDetailViewModel : public std::enable_shared_from_this<MailDetailViewModel> {
public:
    using BodyBlock = std::function<void(const QString& itemId, const std::optional<QString>& body)>;
    using InlineBlock = std::function<void(const QList<MailInlineImageSource>& sources)>;
    using AttachmentsBlock = std::function<void(const WANMail& mail, const QList<WANAttachment>& attachments)>;

    static std::shared_ptr<MailDetailViewModel> viewModelWithMail(const WANMail& mail);
    static std::shared_ptr<MailDetailViewModel> viewModelWithCalendarEvent(const WANCalendarEvent& event);
    static std::shared_ptr<MailDetailViewModel> viewModelWithCalendarEvent(const WANCalendarEvent& event,
                                                                           const QString& calendarItemID);
    static std::shared_ptr<MailDetailViewModel> viewModelWithMail(const WANMail& mail,
                                                                  const WANCalendarEvent& event,
                                                                  const QString& calendarItemID);
    ~MailDetailViewModel();

    // The body to show, with the item id it belongs to; no body when the
    // fetch from the service failed. Answered at once (on this thread) for
    // events, for a body already read and without a mail; else later, on
    // the GUI thread.
    void loadMailBody(QObject* receiver, BodyBlock done);
    // The inline image sources of the body; always later, on the GUI thread.
    void loadInlineAttachment(QObject* receiver, InlineBlock done);
    // The mail's other attachments: at once and empty when the mail's own
    // `hasAttachment` is not set; else later, and only when some are stored
    // and the view model still shows the mail asked for.
    void loadNoninlineAttachments(QObject* receiver, AttachmentsBlock done);

    const WANMail& mail() const { return mail_; }
    void setMail(const WANMail& mail) { mail_ = mail; }
    const std::optional<WANAccount>& account() const { return account_; }
    void setAccount(const std::optional<WANAccount>& account) { account_ = account; }
    const WANMailBody& mailBody() const { return mailBody_; }
    void setMailBody(const WANMailBody& body) { mailBody_ = body; }
    const WANCalendarEvent& calendarEvent() const { return calendarEvent_; }
    void setCalendarEvent(const WANCalendarEvent& event) { calendarEvent_ = event; }
    const QString& calendarItemID() const { return calendarItemID_; }
    void setCalendarItemID(const QString& id) { calendarItemID_ = id; }
    bool hasReferMail() const { return hasReferMail_; }
    void setHasReferMail(bool has) { hasReferMail_ = has; }
    const QList<WANAttachment>& inlineAttachments() const { return inlineAttachments_; }

    bool isRead() const;
    bool hasAttachment() const;
    QDateTime mailSendDate() const;
    QString sendDate() const;
    QVariantList toRecipients() const;
    QVariantList ccRecipients() const;
    WANAttendee sender() const;
    WANAttendee from() const;
    QString mailfrom() const;
    QString senderName() const;
    bool isSendByMe() const;
    QString sentMailID() const;
    WANMail sentMail() const;
    qint32 contentType() const;
    bool shouldShowSentStatus() const;
    bool shouldShowRevokeInfo() const;
    bool isDraft() const;
    bool isOutbox() const;
    qint64 revokeStatus() const;
    QString revokeInfoDisplayString() const;
    bool shouldPopulateForward() const;

private:
    MailDetailViewModel();
    void answerBodyRead(const WANMail& asked, const WANMailBody& row, QPointer<QObject> receiver, BodyBlock done);

    WANMail mail_;
    std::optional<WANAccount> account_;
    WANMailBody mailBody_;
    WANCalendarEvent calendarEvent_;
    QString calendarItemID_;
    bool hasReferMail_ = false;
    QList<WANAttachment> inlineAttachments_;
    // The GUI-thread object the pool's answers are delivered to; it goes with
    // the view model, and with it every answer still on its way.
    std::unique_ptr<QObject> anchor_;
};

// The texts of the recall states (fixed, not translated).
QString revokeStateText(qint64 state, qint32 failedCount);

}  // namespace kvm
