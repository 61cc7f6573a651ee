// The display rules of the mail and conversation records that every mail
// screen shares: the folder tests (drafts, outbox, sent), the red flag, the
// desktop-notification test, the send-error and security texts, the sender
// name, and a conversation subject without reply and forward prefixes.
// A mail lies in a system folder when its `folderRID` equals the
// row id of the account's folder of that type; the lookup of that row id is
// a seam, so that the process's folder-type map can take its place once it
// exists, and tests can answer it from their own folders. Main thread.
#pragma once

#include <QColor>
#include <QStringList>
#include <functional>
#include <optional>

#include "bridge/assistant/wan_display_name.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace kvm {

// Folder types the rules name.
enum SessionFolderType : qint32 {
    kFolderTypeInbox = 0,
    kFolderTypeDrafts = 3,
    kFolderTypeSent = 4,
    kFolderTypeTrash = 5,
    kFolderTypeSpam = 6,
    kFolderTypeOutbox = 7,
};

// The row id of the current account's folder of `type`, -1 when it has
// none. The default asks the folder module each time for the first account.
using FolderRidLookup = std::function<qint64(qint32 type)>;
qint64 ridWithFolderType(qint32 type);
// Installs a lookup (empty: the default again).
void setFolderRidLookup(FolderRidLookup lookup);

// 1 when the values hold "1" (the red flag), else 0.
quint64 flagTypeFromTags(const QStringList& tags);

bool mailIsDraft(const WANMail& mail);
bool mailIsOutbox(const WANMail& mail);
bool mailIsSent(const WANMail& mail);
// The mail's tags are not empty and name the red flag.
bool mailHasRedFlag(const WANMail& mail);

// A tag of the current account as the rows show it.
struct RowTag {
    QString value;
    QString name;
    qint32 type = 0;  // 0: a user tag
    QString color;    // hexadecimal colour text
};

// What the rules read beyond the record itself. An empty member takes the
// default: the display-name module's memory cache, the mail module's tags,
// the folder module's folders, the record's own context and the interface's
// clock. Tests install their own answers.
struct MailRulesEnvironment {
    // The attendee's display name.
    std::function<QString(const WANAttendee&)> displayName;
    // The tag of the current account with this value; empty when unknown.
    std::function<std::optional<RowTag>(const QString& value)> tagWithValue;
    // The display name of the current account's folder with this row id;
    // empty when there is no such folder.
    std::function<std::optional<QString>(quint64 folderRid)> folderDisplayName;
    // The conversation's latest sent mail (its `lastestSentMailRID` is not 0).
    std::function<WANMail(const WANSession&)> latestSentMail;
    // Now, in seconds since 1970.
    std::function<double()> now;
};
const MailRulesEnvironment& mailRulesEnvironment();
void setMailRulesEnvironment(MailRulesEnvironment environment);

// The attendee (a `WANAttendee` inside the record's variant), null when the
// variant holds none.
WANAttendee attendeeOf(const QVariant& value);
QList<WANAttendee> attendeesOf(const QVariantList& values);

// The trimmed name, else the part of the address before "@", resolved
// through the display-name module's memory cache.
QString placeholderDisplayName(const WANAttendee& attendee);
// The name a row shows for the attendee until a display-name source knows
// one. For one of the signed-in account's own addresses (compared without
// letter case) it is the account's name as sign-in gave it, when there is
// one: the service answers that name for the address, so the row shows it
// from its first paint instead of changing to it a moment later. Any other
// attendee gets `placeholderDisplayName`.
QString rowPlaceholderName(const WANAttendee& attendee, const QStringList& ownAddresses, const QString& ownName);
QString attendeeDisplayName(const WANAttendee& attendee);
// Asks the display-name module, for the first account, for the names of
// `people` in every domain (match domain 255), each given with the name it
// shows now; `answered` runs once the module's memory cache holds them
// (from which `attendeeDisplayName` then reads), while `receiver` lives.
// Nothing is asked without people, a module or an account.
void matchDisplayNames(const QList<WANAttendee>& people, QObject* receiver, std::function<void()> answered);
// The same for addresses already paired with the names shown now.
void matchDisplayNames(const WANDisplayNameMaps& addresses, QObject* receiver, std::function<void()> answered);

// Not in the trash, spam, drafts or sent folder, and sent at most 600
// seconds ago (a send date in the future counts).
bool mailShouldShowNotification(const WANMail& mail);
// In the outbox with a send error code.
bool mailShouldShowSendError(const WANMail& mail);
// The server's message, else the text for the error code.
QString mailSendErrorDesc(const WANMail& mail);
bool mailShouldShowSecurityTip(const WANMail& mail);
QString mailSecurityTip(const WANMail& mail);
QString mailSecurityComment(const WANMail& mail);
// Empty without a sender, else the sender's display name.
QString mailSenderName(const WANMail& mail);

// The subject without leading "回复：", "Fwd:", "Re:", "答复：", "Fw:"
// (repeatedly, trimming after each); a subject without one is kept as is.
QString subjectWithoutPrefixes(const QString& subject);
QString sessionDisplaySubject(const WANSession& session);

}  // namespace kvm
