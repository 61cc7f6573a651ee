/*
 * Turns one record, a conversation or a mail, into the finished answers a list row is drawn from.
 * A constructor only unwraps the record into `session_` or `mail_`; `fill` then runs `compute`,
 * which branches on the one that is not null and has helpers work out the name, subject and tags.
 * Folder names, tags, a conversation's latest sent mail and the clock come from the shared mail
 * rules environment. Progress reports are passed on by what the last `fill` found, so they are
 * dropped until it has run.
 */
#include "UI/Mail/Session/session_row_view_model.h"

#include "Infrastructure/Category/kvm_localized.h"

namespace kvm {

namespace {

QString noSubject() { return localized(QStringLiteral("mail.common.notitle")); }

// The service's own words for a mail sent on another's behalf.
QString securityWarningText(const QString& mailFrom) { return QStringLiteral("由%1代发").arg(mailFrom); }

}  // namespace

// The stored type must match exactly, which is why the mutable kinds are listed on their own. A
// record of another type leaves both members null, and `compute` then gives its placeholder
// answers.
WANSessionViewModel::WANSessionViewModel(const QVariant& record, bool isSearching) : isSearching_(isSearching) {
    const QMetaType type = record.metaType();
    if (type == QMetaType::fromType<WANSession>()) {
        session_ = record.value<WANSession>();
    } else if (type == QMetaType::fromType<WANMutableSession>()) {
        session_ = record.value<WANMutableSession>();
    } else if (type == QMetaType::fromType<WANMail>()) {
        mail_ = record.value<WANMail>();
    } else if (type == QMetaType::fromType<WANMutableMail>()) {
        mail_ = record.value<WANMutableMail>();
    }
}

WANSessionViewModel::WANSessionViewModel(const WANSession& session, bool isSearching)
    : session_(session), isSearching_(isSearching) {}

WANSessionViewModel::WANSessionViewModel(const WANMail& mail, bool isSearching)
    : mail_(mail), isSearching_(isSearching) {}

void WANSessionViewModel::fill() { answers_ = compute(); }

SessionRowAnswers WANSessionViewModel::compute() const {
    SessionRowAnswers a;
    const MailRulesEnvironment& environment = mailRulesEnvironment();
    if (!session_.isNull()) {
        const WANSession& s = session_;
        a.hasRedFlag = s.hasRedFlag();
        a.isRead = s.isRead();
        a.hasAttachment = s.hasAttach() || s.hasBigAttachment();
        a.hasReply = s.hasReply();
        a.hasForward = s.hasForward();
        // Without the lower bound a count of -1 would turn into 18446744073709551615 in the
        // unsigned field; it becomes 0 instead.
        a.mailCount = static_cast<quint64>(std::max<qint64>(s.mailCount(), 0));
        a.sendDate = QDateTime::fromSecsSinceEpoch(s.sendDate());
        a.brief = s.brief();
        a.senders = attendeesOf(s.senders());
        a.sender = a.senders.isEmpty() ? attendeeOf(s.sender()) : a.senders.first();
        // An id of 0 means there is no sent mail: the lookup is skipped and the null mail left
        // here silences progress reports.
        if (s.lastestSentMailRID() != 0) a.latestSentMail = environment.latestSentMail(s);
        a.mailFrom = s.mailfrom();
        a.fromEmail = attendeeOf(s.from()).email();
    } else if (!mail_.isNull()) {
        const WANMail& m = mail_;
        a.hasRedFlag = mailHasRedFlag(m);
        a.isRead = m.isRead();
        a.hasAttachment = m.hasAttachment() || m.hasBigAttachment();
        a.hasReply = m.isReplied();
        a.hasForward = m.isForwarded();
        a.mailCount = 1;
        a.shouldShowSendError = mailShouldShowSendError(m);
        if (a.shouldShowSendError) a.sendErrorDesc = mailSendErrorDesc(m);
        a.sendDate = QDateTime::fromSecsSinceEpoch(m.sendDate());
        a.brief = m.brief();
        a.isSentFolder = mailIsSent(m);
        a.isDraftFolder = mailIsDraft(m);
        const WANAttendee ownSender = attendeeOf(m.sender());
        // For a sent mail from A to B and C, `senders` stays {A} while `sender` becomes B. With no
        // recipients `sender` stays A.
        if (!ownSender.isNull()) a.senders = {ownSender};
        // A sent mail or a draft shows whom it goes to.
        a.sender = ownSender;
        if (a.isSentFolder || a.isDraftFolder) {
            const QList<WANAttendee> to = attendeesOf(m.toRecipients());
            if (!to.isEmpty()) a.sender = to.first();
        }
        // A sent mail is its own latest sent mail, so its row takes read progress as a
        // conversation's does.
        if (a.isSentFolder) a.latestSentMail = m;
        a.mailFrom = m.mailfrom();
        a.fromEmail = attendeeOf(m.from()).email();
    } else {
        a.mailCount = 1;
        // The clock counts in seconds with a fraction: 12.345 becomes 12345 milliseconds.
        a.sendDate = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(environment.now() * 1000.0));
        a.subject = noSubject();
        a.securityWarning = securityWarningText(QString());
        // Returns early because the helpers below take a null conversation to mean that `mail_` is
        // set.
        return a;
    }
    a.senderName = computeSenderName(a.sender);
    a.subject = computeSubject();
    a.tags = computeTags();
    a.senderEmail = a.sender.isNull() ? QString() : a.sender.email();
    // The warning text is always made; this flag tells whether it applies. An empty `mailFrom`
    // raises none, and otherwise the two addresses are compared letter for letter.
    a.showSecurityWarning = !a.mailFrom.isEmpty() && a.mailFrom != a.fromEmail;
    a.securityWarning = securityWarningText(a.mailFrom);
    return a;
}

// Senders without a name are skipped: Ann, a nameless one and Bob give "Ann、Bob". `shown` serves
// only a conversation in which no sender has a name; a mail reads its own recipients or sender
// instead.
QString WANSessionViewModel::computeSenderName(const WANAttendee& shown) const {
    if (!session_.isNull()) {
        QStringList names;
        for (const WANAttendee& attendee : attendeesOf(session_.senders())) {
            const QString name = attendeeDisplayName(attendee);
            if (!name.isEmpty()) names.push_back(name);
        }
        if (!names.isEmpty()) return names.join(QStringLiteral("、"));
        return shown.isNull() ? QString() : attendeeDisplayName(shown);
    }
    if (mailIsSent(mail_) || mailIsDraft(mail_)) {
        const QList<WANAttendee> to = attendeesOf(mail_.toRecipients());
        if (!to.isEmpty()) return attendeeDisplayName(to.first());
    }
    return mailSenderName(mail_);
}

QString WANSessionViewModel::computeSubject() const {
    QString subject;
    if (!session_.isNull()) {
        subject = session_.subject();
    } else if (isSearching_) {
        const std::optional<QString> folder = mailRulesEnvironment().folderDisplayName(mail_.folderRID());
        // An empty subject is replaced inside the brackets, because "[Inbox]" alone would pass the
        // emptiness test at the end. Both values go into one `arg` call, so a "%1" within a folder
        // name is not filled in again.
        subject = folder ? QStringLiteral("[%1]%2").arg(*folder, mail_.subject().isEmpty() ? noSubject() : mail_.subject())
                         : mail_.subject();
    } else {
        subject = mail_.subject();
    }
    return subject.isEmpty() ? noSubject() : subject;
}

QList<RowTag> WANSessionViewModel::computeTags() const {
    const QStringList values = !mail_.isNull() ? mail_.tags() : session_.tags();
    QList<RowTag> out;
    const MailRulesEnvironment& environment = mailRulesEnvironment();
    for (const QString& value : values) {
        const std::optional<RowTag> tag = environment.tagWithValue(value);
        // Values the environment does not know and tags of another type are left out; the rest
        // keep the record's order.
        if (tag && tag->type == 0) out.push_back(*tag);
    }
    return out;
}

void WANSessionViewModel::mailIDProgressUpdated(const QString&, double progress) {
    if (answers_.latestSentMail.isNull()) return;
    if (progressCallback_) progressCallback_(progress);
}

}  // namespace kvm
