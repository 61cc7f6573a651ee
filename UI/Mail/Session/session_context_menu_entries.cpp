/*
 * Turns the chosen rows and the folder into an ordered list of menu entries. The view model takes
 * its kind, conversations or mails, from the first row and keeps it; its queries then read each
 * row as that kind. `sessionMenuEntries` asks those queries which half of a pair to offer, such as
 * flag or unflag, and lets the folder type decide which groups appear.
 */
#include "UI/Mail/Session/session_context_menu_entries.h"

#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_mail_rules.h"

namespace kvm {

// An empty list counts as mails, so `isTop` is false and `sessions` is empty for it. Later rows
// are not checked, so callers pass rows of one kind.
WANSessionMenuViewModel::WANSessionMenuViewModel(const QVariantList& daos, const WANFolder& folder)
    : daos_(daos), folder_(folder), isSession_(!daos.isEmpty() && daos.first().canConvert<WANSession>()) {}

// One unread row is enough for false: with two read rows and one unread, the menu offers mark as
// read.
bool WANSessionMenuViewModel::isRead() const {
    for (const QVariant& row : daos_) {
        if (isSession_ ? !row.value<WANSession>().isRead() : !row.value<WANMail>().isRead()) return false;
    }
    return true;
}

bool WANSessionMenuViewModel::hasRedFlag() const {
    for (const QVariant& row : daos_) {
        if (isSession_ ? !row.value<WANSession>().hasRedFlag() : !mailHasRedFlag(row.value<WANMail>())) return false;
    }
    return true;
}

// An empty list ends at the first test, because without a first row `isSession_` is false; the
// final true thus needs at least one conversation.
bool WANSessionMenuViewModel::isTop() const {
    if (!isSession_) return false;
    for (const QVariant& row : daos_) {
        if (row.value<WANSession>().sortIndex() == 0) return false;
    }
    return true;
}

QStringList WANSessionMenuViewModel::tagValues() const {
    if (daos_.isEmpty()) return {};
    return isSession_ ? daos_.first().value<WANSession>().tags() : daos_.first().value<WANMail>().tags();
}

QList<WANSession> WANSessionMenuViewModel::sessions() const {
    QList<WANSession> rows;
    if (!isSession_) return rows;
    for (const QVariant& row : daos_) rows.push_back(row.value<WANSession>());
    return rows;
}

QList<WANMail> WANSessionMenuViewModel::mails() const {
    QList<WANMail> rows;
    if (isSession_) return rows;
    for (const QVariant& row : daos_) rows.push_back(row.value<WANMail>());
    return rows;
}

QList<SessionMenuEntry> sessionMenuEntries(const WANSessionMenuViewModel& model) {
    using Submenu = SessionMenuEntry::Submenu;
    // A null folder counts as type 0 and is not asked for its type.
    const qint32 type = model.folder().isNull() ? 0 : model.folder().type();
    const auto entry = [](const char* key, quint64 action, Submenu submenu = Submenu::None) {
        return SessionMenuEntry{QString::fromLatin1(key), action, submenu};
    };
    // One unread, unflagged, unpinned conversation in the sent list gives twelve entries: five
    // send commands, a separator, mark as read, flag, tag, a separator, move and delete.
    QList<SessionMenuEntry> entries;
    if (type != kFolderTypeDrafts && type != kFolderTypeOutbox) {
        entries << entry("mail.session.menu.reply", WANSessionActionTypeReply)
                << entry("mail.session.menu.replyall", WANSessionActionTypeReplyAll)
                << entry("mail.session.menu.forward", WANSessionActionTypeForward);
        if (type == kFolderTypeSent) entries << entry("mail.session.menu.sendAgain", WANSessionActionTypeSendAgain);
        entries << entry("mail.session.menu.sendToSame", WANSessionActionTypeSendToSameRecipients)
                << SessionMenuEntry{};
        entries << (model.isRead() ? entry("mail.session.menu.markAsUnread", WANSessionActionTypeUnread)
                                   : entry("mail.session.menu.markAsRead", WANSessionActionTypeRead));
        entries << (model.hasRedFlag() ? entry("mail.session.menu.unflag", WANSessionActionTypeUnflag)
                                       : entry("mail.session.menu.flag", WANSessionActionTypeFlag));
        // Offered for a single row only, since the chooser's commit sets the tags of the first row
        // and no other.
        if (model.canSetTag()) entries << entry("mail.session.menu.tag", WANSessionActionTypeSetTag, Submenu::Tags);
        entries << SessionMenuEntry{} << entry("mail.session.menu.move", WANSessionActionTypeMove, Submenu::Folders);
    }
    if (type == kFolderTypeOutbox) {
        entries << entry("mail.session.menu.resend", WANSessionActionTypeResend)
                << entry("mail.session.menu.edit", WANSessionActionTypeEdit);
    }
    entries << entry("mail.session.menu.delete", WANSessionActionTypeDelete);
    if (model.isTop()) entries << entry("mail.session.menu.unsetTop", WANSessionActionTypeUnsetTop);
    return entries;
}

}  // namespace kvm
