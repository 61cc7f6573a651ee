/*
 * Turns toolbar choices and cell events of the reading pane into session actions, compose windows
 * and status requests. Toolbar choices act on the pane's current session or, without one, its
 * current mail, while the cell handlers that act on a mail use the one passed in. The services
 * behind them are reached through the functions of the environment, which the constructor
 * completes with defaults. Flag notices run the other way: they are matched against what the pane
 * shows and then replace the toolbar's actions.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_actions.h"

#include "Infrastructure/Category/kvm_localized.h"
#include <QCoreApplication>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_windows.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail/wan_mail_revoke_controller.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

namespace {

// Unpacks a notice's list into typed rows. Entries of another type and null rows are skipped, and
// a missing value gives an empty list, so callers can use each row without a check.
template <typename T>
QList<T> rowsOf(const QVariant& value) {
    QList<T> out;
    for (const QVariant& item : value.toList()) {
        if (item.canConvert<T>()) {
            T row = item.value<T>();
            if (!row.isNull()) out << row;
        }
    }
    return out;
}

}  // namespace

// The functions that need a module or the first account look them up at each call, not when the
// environment is built, so one made before an account exists still works once there is one. Until
// then they return an empty result or do nothing.
ReadingPaneActionsEnvironment defaultReadingPaneActionsEnvironment() {
    ReadingPaneActionsEnvironment e;
    e.perform = [](const std::shared_ptr<WANSessionAction>& action) { action->perform(); };
    e.mailFolders = []() -> QList<WANFolder> {
        auto module = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!module || !account) return {};
        return module->mailFolders(*account);
    };
    e.firstFolderOfSession = [](const WANSession& session) -> WANFolder {
        auto mails = WANMailModule::GetInstance();
        auto folders = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!mails || !folders || !account) return WANFolder();
        // Only the first folder id counts, and then the first folder found for it: a session with
        // ids 7 and 9, in that order, is answered with folder 7. A null folder means that none was
        // found.
        const QStringList ids = mails->folderIdsOfSessions(*account, {session});
        if (ids.isEmpty()) return WANFolder();
        const QList<WANFolder> found = folders->foldersWithFolderIds(*account, {ids.first()});
        return found.isEmpty() ? WANFolder() : found.first();
    };
    e.changeReadStatus = [](const WANMail& mail, bool isRead) {
        auto module = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!module || !account) return;
        module->changeReadStatus({mail}, isRead, *account, QCoreApplication::instance(), [] {},
                                 [](const WANError&) {});
    };
    e.compose = [] { return sessionActionEnvironment().compose.get(); };
    e.revokeMail = [](const QString& itemId) {
        if (auto controller = sdkContext().revokeController()) controller->revokeMail(itemId);
    };
    e.post = [](const QString& name, const QVariantMap& info) { biz::NotificationBus::shared().post(name, info); };
    return e;
}

ReadingPaneActions::ReadingPaneActions(ReadingPaneController& pane, ReadingPaneView& paneView,
                                       ReadingPaneActionsView& view, ReadingPaneActionsEnvironment environment,
                                       bool isPopover)
    : pane_(pane), paneView_(paneView), view_(view), environment_(std::move(environment)), isPopover_(isPopover) {
    // Gaps are filled one by one, so a caller may replace a single function and keep the defaults
    // for the rest. The methods below call these functions without testing them, so one added to
    // the environment needs its line here too. The parameter has been moved from by now; only
    // environment_ may be read.
    ReadingPaneActionsEnvironment defaults = defaultReadingPaneActionsEnvironment();
    if (!environment_.perform) environment_.perform = std::move(defaults.perform);
    if (!environment_.mailFolders) environment_.mailFolders = std::move(defaults.mailFolders);
    if (!environment_.firstFolderOfSession) {
        environment_.firstFolderOfSession = std::move(defaults.firstFolderOfSession);
    }
    if (!environment_.changeReadStatus) environment_.changeReadStatus = std::move(defaults.changeReadStatus);
    if (!environment_.compose) environment_.compose = std::move(defaults.compose);
    if (!environment_.revokeMail) environment_.revokeMail = std::move(defaults.revokeMail);
    if (!environment_.post) environment_.post = std::move(defaults.post);
}

// Looked up, not a fixed Chinese text: every text of the screens comes from
// the strings table, and Chinese under the English interface would be a
// plainly wrong text.
QString ReadingPaneActions::revokingMessage() { return localized(QStringLiteral("mail.revoke.progress")); }

// The session wins when the pane has both a session and a mail, so the action then covers the
// whole conversation. With neither, nothing is performed.
void ReadingPaneActions::performOnTarget(quint64 type, const WANFolder& source) {
    if (const auto& session = pane_.curSession()) {
        environment_.perform(WANSessionAction::actionWithType(type, QList<WANSession>{*session}, source));
    } else if (const auto& mail = pane_.curMail()) {
        environment_.perform(WANSessionAction::actionWithType(type, QList<WANMail>{*mail}, source));
    }
}

void ReadingPaneActions::performOnMail(quint64 type, const WANMail& mail, const WANFolder& source) {
    if (mail.isNull()) return;
    environment_.perform(WANSessionAction::actionWithType(type, QList<WANMail>{mail}, source));
}

// Reply, forward and flag actions pass a null source folder, while deleting passes the pane's
// current one. Values without a case are ignored.
void ReadingPaneActions::performAction(int64_t action) {
    switch (action) {
        case Reply: performOnTarget(WANSessionActionTypeReply, WANFolder()); break;
        case ReplyAll: performOnTarget(WANSessionActionTypeReplyAll, WANFolder()); break;
        case Flag: performOnTarget(WANSessionActionTypeFlag, WANFolder()); break;
        case Unflag: performOnTarget(WANSessionActionTypeUnflag, WANFolder()); break;
        case Forward: performOnTarget(WANSessionActionTypeForward, WANFolder()); break;
        case Move: {
            // The target is copied before the menu opens, because the pane may show something else
            // by the time a folder is chosen. The callback also holds this object's bare pointer,
            // so the view must not run it after this object is gone.
            std::variant<WANSession, WANMail> target;
            if (pane_.curSession()) target = *pane_.curSession();
            else if (pane_.curMail()) target = *pane_.curMail();
            else return;
            view_.popUpFolderMenu(environment_.mailFolders(),
                                  [this, target](const WANFolder& folder) { folderChosen(target, folder); });
            break;
        }
        case Delete:
            // The delete is handed over before the window is asked to close, since both the target
            // and the source folder are read from the pane.
            performOnTarget(WANSessionActionTypeDelete, curFolder());
            if (isPopover_) view_.closeWindow();
            break;
        default: break;
    }
}

void ReadingPaneActions::folderChosen(const std::variant<WANSession, WANMail>& target, const WANFolder& folder) {
    if (const auto* session = std::get_if<WANSession>(&target)) {
        if (session->isNull()) return;
        WANFolder source = curFolder();
        // A session can be shown without a current folder, so its own first folder then serves as
        // the source. That lookup may come back null as well, and the null folder is passed on.
        if (source.isNull()) source = environment_.firstFolderOfSession(*session);
        environment_.perform(
            WANSessionAction::actionWithType(WANSessionActionTypeMove, QList<WANSession>{*session}, source, folder));
    } else if (const auto* mail = std::get_if<WANMail>(&target)) {
        if (mail->isNull()) return;
        environment_.perform(
            WANSessionAction::actionWithType(WANSessionActionTypeMove, QList<WANMail>{*mail}, curFolder(), folder));
    }
}

void ReadingPaneActions::handleNotification(const QString& name, const QVariantMap& info) {
    // Both names share one handler, which tells mails from sessions by the lists in the notice.
    if (name == QLatin1String(kMailNotificationMailFlagged) || name == QLatin1String(kMailNotificationSessionFlagged)) {
        handleFlagStatusChanged(info);
    }
}

void ReadingPaneActions::handleFlagStatusChanged(const QVariantMap& info) {
    const QList<WANMail> mails = rowsOf<WANMail>(info.value(QStringLiteral("mails")));
    const QList<WANSession> sessions = rowsOf<WANSession>(info.value(QStringLiteral("sessions")));
    bool concerns = false;
    // Mails are compared if the notice and the pane both have one, and sessions are looked at only
    // otherwise. With mails A and B in the notice and B in the pane, the toolbar is updated; with
    // C in the pane it is left as it was.
    if (!mails.isEmpty() && pane_.curMail()) {
        for (const WANMail& mail : mails) concerns = concerns || mail.itemID() == pane_.curMail()->itemID();
    } else if (!sessions.isEmpty() && pane_.curSession()) {
        for (const WANSession& session : sessions) {
            concerns = concerns || session.sessionID() == pane_.curSession()->sessionID();
        }
    }
    if (!concerns) return;
    // A pane without a current folder gets -1, since a null folder has no type to ask for. For the
    // two folder types tested next the toolbar keeps its actions, which the standard set would
    // replace.
    const qint32 type = curFolder().isNull() ? -1 : curFolder().type();
    if (type == ReadingPaneController::kDraftsType || type == ReadingPaneController::kOutboxType) return;
    // A notice without "hasFlag" reads as false here.
    paneView_.setActions(ReadingPaneController::standardActions(info.value(QStringLiteral("hasFlag")).toBool()), {});
}

// ---- the cells

void ReadingPaneActions::cellBodyDidLoad(ConversationDetailCell& cell, uint32_t row, double height) {
    // A cell of the hidden table (or of one being replaced) neither sizes
    // the shown rows nor marks its mail read.
    const int index = view_.tableIndexOfCell(cell);
    if (index < 0 || index != pane_.currentTable()) return;
    // The fraction is cut off, so 120.8 becomes 120. Zero, negative and NaN heights all fail the
    // test and give 0, which also keeps a negative double from an undefined conversion to
    // unsigned.
    view_.setRowHeight(index, row, height > 0 ? static_cast<uint32_t>(height) : 0);
    pane_.bodyDidLoad(index, row);
}

void ReadingPaneActions::cellReplyMail(ConversationDetailCell&, const WANMail& mail) {
    performOnMail(WANSessionActionTypeReply, mail, WANFolder());
}

void ReadingPaneActions::cellForwardMail(ConversationDetailCell&, const WANMail& mail) {
    performOnMail(WANSessionActionTypeForward, mail, WANFolder());
}

void ReadingPaneActions::cellDeleteMail(ConversationDetailCell&, const WANMail& mail) {
    performOnMail(WANSessionActionTypeDelete, mail, curFolder());
}

void ReadingPaneActions::cellSaveMail(ConversationDetailCell&, const WANMail& mail) {
    performOnMail(WANSessionActionTypeSave, mail, curFolder());
}

void ReadingPaneActions::cellMoveMail(ConversationDetailCell&, const WANMail&) {}

void ReadingPaneActions::cellReplyAllMail(ConversationDetailCell&, const WANMail& mail, bool withAttachments) {
    if (mail.isNull()) return;
    SessionComposeWindows* windows = environment_.compose();
    if (!windows) return;
    QString key = composeWindowKey(WANSessionActionTypeReplyAll, mail.itemID());
    // The suffix gives the variant with attachments a key of its own, so it is not taken for the
    // plain reply to all of the same mail.
    if (withAttachments) key += QStringLiteral(":1");
    const auto kind = withAttachments ? SessionComposeWindows::Kind::ReplyAllWithAttachments
                                      : SessionComposeWindows::Kind::ReplyAll;
    // The lambda refers to locals of this call, so it has to run before openDetachedWindow returns
    // and must not be stored.
    openDetachedWindow(*windows, key, [&] { return windows->controllerFor(kind, mail); });
}

void ReadingPaneActions::cellEditMail(ConversationDetailCell&, const WANMail& mail) {
    if (mail.isNull()) return;
    SessionComposeWindows* windows = environment_.compose();
    if (!windows) return;
    openDetachedWindow(*windows, listActionWindowKey(ReadingPaneController::kDraftsType, mail.itemID()),
                       [&] { return windows->controllerFor(SessionComposeWindows::Kind::EditDraft, mail); });
}

void ReadingPaneActions::cellChangeReadStatus(ConversationDetailCell&, const WANMail& mail) {
    if (mail.isNull()) return;
    // Asks for the opposite of the state in the row passed in: a read mail is to become unread.
    // The row itself is not changed here.
    environment_.changeReadStatus(mail, !mail.isRead());
}

void ReadingPaneActions::cellAttendeeSelected(ConversationDetailCell& cell, const WANAttendee& attendee) {
    // No position is given, so the view has to place the card from the cell alone; the next
    // handler passes on the point it received.
    view_.showContactCard(cell, attendee, std::nullopt);
}

void ReadingPaneActions::cellAttendeeSelectedAt(ConversationDetailCell& cell, const WANAttendee& attendee,
                                                const QPointF& position) {
    view_.showContactCard(cell, attendee, position);
}

void ReadingPaneActions::cellRevokeMail(ConversationDetailCell&, const WANMail& mail) {
    if (mail.isNull()) return;
    environment_.revokeMail(mail.itemID());
    // Posted right after the request is handed over, without waiting for its result.
    environment_.post(QLatin1String(kMailNotificationShowLoading), {{QStringLiteral("msg"), revokingMessage()}});
}

}  // namespace kvm
