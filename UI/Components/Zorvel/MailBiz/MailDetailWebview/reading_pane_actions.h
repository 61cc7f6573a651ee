// What the reading pane does when its action bar, its folder menu, a flag
// notice of the list actions or one of its mail cells asks: most commands
// become list actions (`WANSessionAction`), the same the session list
// performs; reply all and editing a draft open compose windows kept by the
// detached-window manager under "4:<id>", "4:<id>:1" and "ListAction:3:<id>",
// so a second request brings the open window to the front. The decisions
// are here, without a widget; the pane's widget shows the menu, the contact
// card and closes its window.
//
// GUI thread only.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_delegate.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_controller.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace kvm {

class SessionComposeWindows;
class WANSessionAction;

// What the actions need of the pane's widget.
class ReadingPaneActionsView {
public:
    virtual ~ReadingPaneActionsView() = default;
    // Pops the folder menu up under the bar's move button; `chosen` runs
    // with the folder the user picks (never when the menu is dismissed).
    virtual void popUpFolderMenu(const QList<WANFolder>& folders, std::function<void(const WANFolder&)> chosen) = 0;
    // Closes the window of a detached pane.
    virtual void closeWindow() = 0;
    // Which of the pane's two tables holds the cell: 0, 1, or -1.
    virtual int tableIndexOfCell(ConversationDetailCell& cell) = 0;
    virtual void setRowHeight(int tableIndex, uint32_t row, uint32_t height) = 0;
    // Closes the cell's card, if one is open, and shows the attendee's:
    // at `at` (the cell's coordinates) or, without it, at the sender's
    // avatar.
    virtual void showContactCard(ConversationDetailCell& cell, const WANAttendee& attendee,
                                 std::optional<QPointF> at) = 0;
};

// What the actions reach beyond the pane. Empty members take defaults
// (`defaultReadingPaneActionsEnvironment`).
struct ReadingPaneActionsEnvironment {
    std::function<void(const std::shared_ptr<WANSessionAction>& action)> perform;
    // The account's mail folders.
    std::function<QList<WANFolder>()> mailFolders;
    // The first folder the conversation lies in; null when none.
    std::function<WANFolder(const WANSession& session)> firstFolderOfSession;
    std::function<void(const WANMail& mail, bool isRead)> changeReadStatus;
    // The compose windows in use; null: nothing opens.
    std::function<SessionComposeWindows*()> compose;
    // Asks the service to recall the mail.
    std::function<void(const QString& itemId)> revokeMail;
    // Posts a notification on the shell's bus.
    std::function<void(const QString& name, const QVariantMap& info)> post;
};

ReadingPaneActionsEnvironment defaultReadingPaneActionsEnvironment();

class ReadingPaneActions final : public MailCellDelegate {
public:
    // The mail actions of the bar.
    enum Action : int64_t { Reply = 0, ReplyAll = 1, Flag = 2, Unflag = 3, Forward = 4, Move = 5, Delete = 6 };

    // `isPopover`: the pane lives in a window of its own, which its delete
    // closes.
    ReadingPaneActions(ReadingPaneController& pane, ReadingPaneView& paneView, ReadingPaneActionsView& view,
                       ReadingPaneActionsEnvironment environment = {}, bool isPopover = false);

    // The bar's action; codes outside the table do nothing.
    void performAction(int64_t action);
    // A folder of the menu popped for `target` was chosen.
    void folderChosen(const std::variant<WANSession, WANMail>& target, const WANFolder& folder);
    // "kMailNotificationMailFlagged" or "kMailNotificationSessionFlagged".
    void handleFlagStatusChanged(const QVariantMap& info);
    // Routes the flag notices; others are ignored.
    void handleNotification(const QString& name, const QVariantMap& info);

    // ---- MailCellDelegate
    void cellBodyDidLoad(ConversationDetailCell& cell, uint32_t row, double height) override;
    void cellReplyMail(ConversationDetailCell& cell, const WANMail& mail) override;
    void cellReplyAllMail(ConversationDetailCell& cell, const WANMail& mail, bool withAttachments) override;
    void cellForwardMail(ConversationDetailCell& cell, const WANMail& mail) override;
    void cellDeleteMail(ConversationDetailCell& cell, const WANMail& mail) override;
    void cellMoveMail(ConversationDetailCell& cell, const WANMail& mail) override;
    void cellSaveMail(ConversationDetailCell& cell, const WANMail& mail) override;
    void cellAttendeeSelected(ConversationDetailCell& cell, const WANAttendee& attendee) override;
    void cellAttendeeSelectedAt(ConversationDetailCell& cell, const WANAttendee& attendee,
                                const QPointF& position) override;
    void cellChangeReadStatus(ConversationDetailCell& cell, const WANMail& mail) override;
    void cellEditMail(ConversationDetailCell& cell, const WANMail& mail) override;
    void cellRevokeMail(ConversationDetailCell& cell, const WANMail& mail) override;

    // The loading notice shown while a recall is asked for.
    static QString revokingMessage();

private:
    void performOnTarget(quint64 type, const WANFolder& source);
    void performOnMail(quint64 type, const WANMail& mail, const WANFolder& source);
    const WANFolder& curFolder() const { return pane_.curFolder(); }

    ReadingPaneController& pane_;
    ReadingPaneView& paneView_;
    ReadingPaneActionsView& view_;
    ReadingPaneActionsEnvironment environment_;
    const bool isPopover_;
};

}  // namespace kvm
