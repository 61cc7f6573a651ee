// The reading pane's widget: the title header with the action bar over the
// two conversation columns of mail cells, one shown. It draws what
// `ReadingPaneController` decides and hands it the shell's notifications
// and the cells' loaded bodies. Bodies load asynchronously in their cells,
// so the window stays responsive while they come. GUI thread.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "UI/Components/Common/contact_card_seam.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_actions.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_controller.h"

class KVMMailActionButtons;
class KVMSessionDetailHeaderView;

class QHBoxLayout;

namespace kvm {

class KVMMailTableViewController : public QWidget, public ReadingPaneView, public ReadingPaneActionsView {
    Q_OBJECT

public:
    // The mail module's conversations, mails and read mark for the first
    // account; the swap on a single-shot timer; the folders' own rule for
    // showing conversations; the red flag as the list reads it. The
    // settings' show mode is the shell's to give.
    static ReadingPaneEnvironment defaultReadingPaneEnvironment();

    // The program's pane of the mail page: it follows the session list. A
    // `detached` pane lives in a window of its own: it follows only the
    // folder, and its delete closes the window. `viewMode` 1 is the
    // read-only pane of the search window: no actions in its bar.
    explicit KVMMailTableViewController(QWidget* parent = nullptr,
                                        ConversationDetailEnvironment tables = defaultConversationDetailEnvironment(),
                                        ReadingPaneEnvironment pane = defaultReadingPaneEnvironment(),
                                        ReadingPaneActionsEnvironment actions = {}, bool detached = false,
                                        int64_t viewMode = 0);
    // The search window's embedded reader of one mail result: read-only,
    // following neither the list nor the folder, the mail as it stands.
    static KVMMailTableViewController* searchResultReader(const WANMail& mail, QWidget* parent);
    ~KVMMailTableViewController() override;
    // In a window of its own the header keeps 16 from the window's top.
    void setShownInOwnWindow();

    ReadingPaneController& controller() { return *controller_; }
    ReadingPaneActions& actions() { return *paneActions_; }
    // The folder menu while it is open.
    QMenu* folderMenu() const { return folderMenu_; }
    // The contact card a cell shows, or null.
    QWidget* contactCardOf(QWidget* cell) const;
    ConversationDetailStack* stack() const { return stack_; }
    KVMSessionDetailHeaderView* headerView() const { return header_; }
    KVMMailActionButtons* actionButtons() const { return actions_; }

    // ---- ReadingPaneView
    ReadingPaneTable& table(int index) override;
    void setSessionTitle(const QString& title) override;
    void setActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) override;

    // ---- ReadingPaneActionsView
    void popUpFolderMenu(const QList<WANFolder>& folders, std::function<void(const WANFolder&)> chosen) override;
    void closeWindow() override;
    int tableIndexOfCell(ConversationDetailCell& cell) override;
    void setRowHeight(int tableIndex, uint32_t row, uint32_t height) override;
    void showContactCard(ConversationDetailCell& cell, const WANAttendee& attendee,
                         std::optional<QPointF> at) override;

private:
    class ColumnTable;
    class BarDelegate;

    KVMSessionDetailHeaderView* header_;
    KVMMailActionButtons* actions_;
    QHBoxLayout* top_ = nullptr;
    ConversationDetailStack* stack_;
    std::unique_ptr<ColumnTable> tables_[2];
    std::unique_ptr<ReadingPaneController> controller_;
    std::unique_ptr<ReadingPaneActions> paneActions_;
    std::shared_ptr<BarDelegate> barDelegate_;
    QPointer<QMenu> folderMenu_;
    // Each cell's open contact card; entries of cells gone are dropped on
    // the next card.
    struct CellCard {
        QPointer<QWidget> cell;
        ShownContactCard card;
    };
    std::vector<CellCard> cards_;
};

}  // namespace kvm
