// The reading pane's widget: the title header with the action bar over the
// two conversation columns of mail cells, one shown. It draws what
// `ReadingPaneController` decides and hands it the shell's notifications
// and the cells' loaded bodies. Bodies load asynchronously in their cells,
// so the window stays responsive while they come. GUI thread.
#pragma once

#include <QWidget>
#include <memory>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_controller.h"

class KVMMailActionButtons;
class KVMSessionDetailHeaderView;

namespace kvm {

class KVMMailTableViewController : public QWidget, public ReadingPaneView {
    Q_OBJECT

public:
    // The mail module's conversations, the settings' show mode and the mail
    // module's read mark for the first account; the swap on a single-shot
    // timer; every folder but drafts and the outbox shows conversations.
    static ReadingPaneEnvironment defaultReadingPaneEnvironment();

    // The program's pane of the mail page: it follows the session list.
    explicit KVMMailTableViewController(QWidget* parent = nullptr,
                                        ConversationDetailEnvironment tables = defaultConversationDetailEnvironment(),
                                        ReadingPaneEnvironment pane = defaultReadingPaneEnvironment());
    ~KVMMailTableViewController() override;

    ReadingPaneController& controller() { return *controller_; }
    ConversationDetailStack* stack() const { return stack_; }
    KVMSessionDetailHeaderView* headerView() const { return header_; }
    KVMMailActionButtons* actionButtons() const { return actions_; }

    // ---- ReadingPaneView
    ReadingPaneTable& table(int index) override;
    void setSessionTitle(const QString& title) override;
    void setActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) override;

private:
    class ColumnTable;

    KVMSessionDetailHeaderView* header_;
    KVMMailActionButtons* actions_;
    ConversationDetailStack* stack_;
    std::unique_ptr<ColumnTable> tables_[2];
    std::unique_ptr<ReadingPaneController> controller_;
};

}  // namespace kvm
