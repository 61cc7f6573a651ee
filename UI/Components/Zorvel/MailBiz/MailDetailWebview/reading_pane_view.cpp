/*
 * Builds the reading pane's widget from a header, an action bar and a stack of two conversation
 * columns, and carries out what the controller and the actions decide. Notices from the shell's
 * bus and the core's relay go in to those two; they call back through the view interfaces the
 * widget implements, to swap columns, set the title and bar, pop up the folder menu or show a
 * contact card. Bar presses and cell requests reach the same actions object through delegates. The
 * cells hold a plain pointer to it, so construction hands it out and destruction takes it back.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_view.h"

#include "UI/Components/Common/contact_card_seam.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_session_detail_views.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/folders_menu.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/sdk/notification_relay.h"

namespace kvm {

// One column of the stack as the controller's table: showing it makes it
// the stack's page.
class KVMMailTableViewController::ColumnTable final : public ReadingPaneTable {
public:
    ColumnTable(ConversationDetailStack& stack, int index) : stack_(stack), index_(index) {}

    ConversationDetailTable& table() const { return *stack_.column(index_)->table(); }

    void updateWithSession(const WANSession& session) override { table().updateWithSession(session); }
    void updateWithMail(const WANMail& mail) override { table().updateWithMail(mail); }
    void setSearch(const QString& term, const WANMail& target) override {
        table().searchTerm = term;
        table().searchTarget = target;
    }
    // A hide is ignored while this column is the stack's page. The controller's swap therefore
    // shows the new table before it hides the old one: going from 0 to 1, `showColumn(1)` runs
    // first, and column 0, no longer the current page, can then be hidden.
    void setHidden(bool hidden) override {
        if (!hidden) stack_.showColumn(index_);
        else if (stack_.currentIndex() != index_) table().setHidden(true);
    }
    void showBeneath() override { stack_.showColumnBeneath(index_); }
    void showEmptyView() override { table().showEmptyView(); }
    void setShouldShowSession(bool shows) override { table().shouldShowSession = shows; }
    void setShouldFilter(bool filters) override { table().shouldFilter = filters; }
    void setCurFolder(const WANFolder& folder) override {
        // A null folder is stored as no rid at all, so it cannot be mistaken for a folder with
        // some rid.
        table().curFolderRid = folder.isNull() ? std::nullopt : std::optional<qint64>(folder.rid());
    }
    void resetDetailCellStates() override { table().resetDetailCellStates(); }
    WANMail mailAtRow(uint32_t row) const override { return table().mailAtRow(row); }

private:
    ConversationDetailStack& stack_;
    const int index_;
};

// The action bar's presses, to the pane's actions.
class KVMMailTableViewController::BarDelegate final : public KVMActionButtonsDelegate {
public:
    explicit BarDelegate(ReadingPaneActions& actions) : actions_(actions) {}
    // The code is one the controller passed to `setActions`. Its `Action` enum and that of
    // `ReadingPaneActions` must keep the same numbers: a Delete shown as 6 comes back here as 6.
    void actionButtonsPerformAction(KVMActionButtons&, int64_t action) override { actions_.performAction(action); }

private:
    ReadingPaneActions& actions_;
};

namespace {

// A stored conversation or mail of the first account by its id; none for
// an empty id, without the mail module or an account, or when none is
// stored.
template <typename Row>
std::optional<Row> readPaneStoredRow(const QString& id, Row (WANMailModule::*read)(const WANAccount&, const QString&)) {
    auto module = WANMailModule::GetInstance();
    const auto account = sdkContext().firstAccount();
    if (!module || !account || id.isEmpty()) return std::nullopt;
    // `Row` is deduced from the member pointer, so one function serves both the conversation and
    // the mail reader.
    Row row = ((*module).*read)(*account, id);
    if (row.isNull()) return std::nullopt;
    return row;
}

}  // namespace

// `mailShowMode` and `followFrom` stay empty: the controller then takes the mode to be
// conversations and follows the list from the start.
ReadingPaneEnvironment KVMMailTableViewController::defaultReadingPaneEnvironment() {
    ReadingPaneEnvironment e;
    // The timer has no context object, so it can fire after the pane is gone. The controller's
    // swap holds a weak token for that case and returns once it has expired.
    e.after = [](int ms, std::function<void()> work) { QTimer::singleShot(ms, std::move(work)); };
    e.readSession = [](const QString& sessionId) {
        return readPaneStoredRow(sessionId, &WANMailModule::readSession);
    };
    e.readMail = [](const QString& itemId) { return readPaneStoredRow(itemId, &WANMailModule::readMailWithItemID); };
    e.folderShowsSessions = [](const WANFolder& folder) {
        // Until a folder is selected the answer is false, so a selected mail shows alone, not as
        // its conversation.
        return !folder.isNull() && mailsession::shouldShowSession(folder);
    };
    e.mailHasRedFlag = [](const WANMail& mail) { return mailHasRedFlag(mail); };
    e.changeReadStatus = [](const WANMail& mail, bool isRead) {
        auto module = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!module || !account) return;
        // Errors are dropped. The controller notes the mail as marked either way, so it does not
        // ask again until the next content change clears its notes.
        module->changeReadStatus({mail}, isRead, *account, QCoreApplication::instance(), [] {},
                                 [](const WANError&) {});
    };
    return e;
}

// The order matters: the controller reaches the tables through `table()`, so they are made before
// it, and the actions keep references to the controller and to this widget.
KVMMailTableViewController::KVMMailTableViewController(QWidget* parent, ConversationDetailEnvironment tables,
                                                       ReadingPaneEnvironment pane,
                                                       ReadingPaneActionsEnvironment actions, bool detached,
                                                       int64_t viewMode)
    : QWidget(parent),
      header_(new KVMSessionDetailHeaderView(this)),
      actions_(new KVMMailActionButtons(this)),
      stack_(new ConversationDetailStack(tables, viewMode, this, ConversationDetailColumn::mailCellFactory())) {
    setObjectName(QStringLiteral("readingPane"));
    view::setBackgroundColor(this, Qt::white);
    for (int index : {0, 1}) tables_[index] = std::make_unique<ColumnTable>(*stack_, index);
    controller_ = std::make_unique<ReadingPaneController>(*this, std::move(pane), detached, viewMode);
    paneActions_ = std::make_unique<ReadingPaneActions>(*controller_, *this, *this, std::move(actions), detached);
    barDelegate_ = std::make_shared<BarDelegate>(*paneActions_);
    actions_->delegate = barDelegate_;
    for (int index : {0, 1}) stack_->column(index)->setCellDelegate(paneActions_.get());

    auto* top = new QHBoxLayout;
    // Kept because `setShownInOwnWindow` changes this row's margins later.
    top_ = top;
    top->setContentsMargins(0, 0, 16, 0);
    top->addWidget(header_, 1);
    top->addWidget(actions_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(stack_, 1);

    for (int index : {0, 1}) {
        // The index goes along because the controller counts only loads of its current table:
        // while table 1 is current, a body finishing in column 0 marks nothing read.
        stack_->column(index)->bodyDidLoad = [this, index](ConversationDetailColumn*, uint32_t row) {
            controller_->bodyDidLoad(index, row);
        };
    }
    connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, this,
            [this](const QString& name, const QVariantMap& info) {
                controller_->handleNotification(name, info);
                paneActions_->handleNotification(name, info);
            });
    // The core's own notices: mail pushed into the conversation shown.
    if (auto* relay = bridge::NotificationRelay::instance()) {
        connect(relay, &bridge::NotificationRelay::notified, this,
                [this](const QString& name, const QVariantMap& payload) {
                    controller_->handleNotification(name, payload);
                });
    }
    // Comes last because it calls back into this widget. No conversation or mail is set yet, so it
    // only gives the tables their flags and folder; content arrives with a later notice or from
    // the caller.
    controller_->viewDidLoad();
}

KVMMailTableViewController::~KVMMailTableViewController() {
    // The cells go with the stack, after the actions: they must not call in.
    for (int index : {0, 1}) stack_->column(index)->setCellDelegate(nullptr);
}

// Returns null for a null mail. Being detached, the reader ignores the list's selections, and view
// mode 1 keeps `viewDidLoad` from setting bar actions.
KVMMailTableViewController* KVMMailTableViewController::searchResultReader(const WANMail& mail, QWidget* parent) {
    if (mail.isNull()) return nullptr;
    auto* reader = new KVMMailTableViewController(parent, defaultConversationDetailEnvironment(),
                                                  defaultReadingPaneEnvironment(), {}, /*detached=*/true,
                                                  /*viewMode=*/1);
    ReadingPaneController& controller = reader->controller();
    // `updateWithMail` does not change the controller's current mail, so it is set separately.
    controller.setCurMail(mail);
    controller.updateWithMail(mail);
    return reader;
}

void KVMMailTableViewController::setShownInOwnWindow() { top_->setContentsMargins(0, 16, 16, 0); }

// Takes only 0 or 1. The controller's -1, meaning no content yet, must not get here; its methods
// test for it first.
ReadingPaneTable& KVMMailTableViewController::table(int index) { return *tables_[index]; }

void KVMMailTableViewController::setSessionTitle(const QString& title) { header_->setSessionTitle(title); }

void KVMMailTableViewController::setActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) {
    actions_->updateWithVisibleActions(visible, invisible);
}

}  // namespace kvm

namespace kvm {

void KVMMailTableViewController::popUpFolderMenu(const QList<WANFolder>& folders,
                                                 std::function<void(const WANFolder&)> chosen) {
    // Closing the old menu also emits its `aboutToHide`, which schedules its deletion.
    if (folderMenu_) folderMenu_->close();
    auto* menu = new mailsession::WANFoldersMenu(folders, {}, this);
    menu->setObjectName(QStringLiteral("readingPaneFolderMenu"));
    folderMenu_ = menu;
    connect(menu, &mailsession::WANFoldersMenu::didSelectFolder, this,
            [chosen = std::move(chosen)](mailsession::WANFoldersMenu*, const WANFolder& folder) { chosen(folder); });
    // Deletion waits for the event loop because a `QMenu` hides before it triggers the picked
    // entry; deleting it at once would lose the choice.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // Under the bar's move button, or under the bar without one.
    QWidget* anchor = actions_->buttonWithAction(ReadingPaneActions::Move);
    if (!anchor) anchor = actions_;
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void KVMMailTableViewController::closeWindow() {
    if (QWidget* top = window(); top && top != this) top->close();
    else close();
}

QWidget* KVMMailTableViewController::contactCardOf(QWidget* cell) const {
    for (const CellCard& entry : cards_) {
        if (entry.cell == cell) return entry.card.card();
    }
    return nullptr;
}

// A cell's interface need not be a widget, hence the cast. The search goes by ancestry, so the
// cell may sit at any depth in its column; the -1 for a stranger is turned away by `setRowHeight`.
int KVMMailTableViewController::tableIndexOfCell(ConversationDetailCell& cell) {
    auto* widget = dynamic_cast<QWidget*>(&cell);
    if (!widget) return -1;
    for (int index : {0, 1}) {
        if (stack_->column(index)->isAncestorOf(widget)) return index;
    }
    return -1;
}

void KVMMailTableViewController::setRowHeight(int tableIndex, uint32_t row, uint32_t height) {
    if (tableIndex < 0 || tableIndex > 1) return;
    ConversationDetailTable* table = stack_->column(tableIndex)->table();
    // A height can be reported for a row the table no longer has: row 5 of a table now holding 3
    // is ignored.
    if (table && row < table->numberOfRows()) table->rowHeightChanged(row, height);
}

void KVMMailTableViewController::showContactCard(ConversationDetailCell& cell, const WANAttendee& attendee,
                                                 std::optional<QPointF> at) {
    auto* widget = dynamic_cast<QWidget*>(&cell);
    if (!widget) return;
    // One card per cell: the next replaces it.
    std::erase_if(cards_, [widget](const CellCard& entry) { return !entry.cell || entry.cell == widget; });
    QWidget* card = attendee.isNull() ? makeContactCard(QString(), QString())
                                      : makeContactCard(attendee.name(), attendee.email());
    // The entry joins the list before its card is shown, so the popover on screen is the one
    // `contactCardOf` finds and the next request for this cell replaces.
    CellCard& entry = cards_.emplace_back(CellCard{widget, {}});
    if (at) {
        // The position becomes a rectangle of one pixel in the cell, rounded to whole pixels:
        // (12.6, 40.2) gives (13, 40).
        entry.card.show(card, widget, QRect(at->toPoint(), QSize(1, 1)), Qt::BottomEdge);
        return;
    }
    QWidget* avatar = widget->findChild<QWidget*>(QStringLiteral("senderAvatarButton"));
    entry.card.show(card, avatar ? avatar : widget, avatar ? QRect() : QRect(QPoint(16, 16), QSize(40, 40)),
                    Qt::BottomEdge);
}

}  // namespace kvm
