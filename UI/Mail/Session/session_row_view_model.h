// What a row of the mail list shows for one conversation or one mail: the
// sender, date, subject, summary, status icons, tags, count badge, send
// error and the latest sent mail whose read progress the row shows.
//
// The answers are computed once, when the model is made (`fill`), and kept:
// a row's painting never reaches the database or the display-name module,
// and the list makes a new model for a row on its `dataChanged` and on a tag
// or folder change, and fills it again on a display-name answer, so a row
// still shows its record's current state. Main thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "UI/Mail/Session/session_mail_rules.h"

namespace kvm {

// A screen told about a sent mail's read progress (0 to 1).
class SendMailReadProgressUpdateCallback {
public:
    virtual ~SendMailReadProgressUpdateCallback() = default;
    virtual void mailIDProgressUpdated(const QString& mailId, double progress) = 0;
};

struct SessionRowAnswers {
    bool hasRedFlag = false;
    bool isRead = false;
    bool hasAttachment = false;
    bool hasReply = false;
    bool hasForward = false;
    quint64 mailCount = 1;
    bool shouldShowSendError = false;
    QString sendErrorDesc;
    QString senderName;
    QDateTime sendDate;
    QString subject;
    QString brief;
    WANAttendee sender;  // null: none
    QList<WANAttendee> senders;
    QList<RowTag> tags;
    WANMail latestSentMail;  // null: none
    QString mailFrom;
    QString senderEmail;
    QString fromEmail;
    bool showSecurityWarning = false;
    QString securityWarning;
    bool isSentFolder = false;
    bool isDraftFolder = false;
};

class WANSessionViewModel final : public SendMailReadProgressUpdateCallback {
public:
    // A `WANSession` or `WANMail` inside the variant; anything else wraps
    // neither. Answers are computed by `fill`.
    explicit WANSessionViewModel(const QVariant& record, bool isSearching = false);
    WANSessionViewModel(const WANSession& session, bool isSearching = false);
    WANSessionViewModel(const WANMail& mail, bool isSearching = false);

    const WANSession& session() const { return session_; }
    const WANMail& mail() const { return mail_; }
    bool isSearching() const { return isSearching_; }
    void setIsSearching(bool searching) { isSearching_ = searching; }

    // Computes every answer from the record as it is now.
    void fill();
    const SessionRowAnswers& answers() const { return answers_; }
    // Every answer computed afresh (what `fill` keeps).
    SessionRowAnswers compute() const;

    // Called with a progress when the latest sent mail's read progress
    // changes; the mail id is not compared.
    using ProgressCallback = std::function<void(double progress)>;
    void setSentProgressUpdateCallback(ProgressCallback callback) { progressCallback_ = std::move(callback); }
    const ProgressCallback& sentProgressUpdateCallback() const { return progressCallback_; }
    void mailIDProgressUpdated(const QString& mailId, double progress) override;

private:
    QString computeSenderName(const WANAttendee& shown) const;
    QString computeSubject() const;
    QList<RowTag> computeTags() const;

    WANSession session_;
    WANMail mail_;
    bool isSearching_ = false;
    SessionRowAnswers answers_;
    ProgressCallback progressCallback_;
};

}  // namespace kvm
