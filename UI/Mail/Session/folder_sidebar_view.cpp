/*
 * Builds a column with a compose button over one list whose rows come from the controller's model,
 * and passes what the user does there back to that controller. Left presses reach the event filter
 * first: a press on a row's button or on a header is consumed there, and what remains gets the
 * list's normal selection and click handling. Presses, clicks and context menus all find their row
 * from a point in viewport coordinates. The controller is held by reference, is given this widget
 * as its view at the end of construction, and must outlive it.
 */
#include "UI/Mail/Session/folder_sidebar_view.h"
#include "UI/Mail/Session/focus_ring.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/kvm_view_kinds.h"
#include "UI/Mail/Session/folder_sidebar_delegate.h"

namespace mailsession {

namespace {

// The sidebar always has its folder or tag chosen: a Ctrl+click (or
// Ctrl+Space) on the chosen row, which deselects it in the item view, keeps it.
class FolderList final : public QListView {
public:
    using QListView::QListView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override {
        const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
        // A plain click yields ClearAndSelect, which carries no Deselect bit and passes through
        // unchanged. NoUpdate leaves the selection as it was, so no selectionChanged follows.
        return (command & QItemSelectionModel::Deselect) ? QItemSelectionModel::NoUpdate : command;
    }
};

}  // namespace

FolderSidebarWidget::FolderSidebarWidget(FolderSidebarController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, KVMUIConfiguration::shared().folderViewBackgroundColor());
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);

    compose_ = new KVMButton1(this);
    KVMUIConfiguration::shared().formatButton(compose_, 0);
    compose_->setText(kvm::localized(QStringLiteral("mail.compose")));
    compose_->setFixedHeight(32);
    installFocusRing(compose_);
    connect(compose_, &QAbstractButton::clicked, this, [this] { controller_.onCreateNew(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(12, 0, 12, 0);
    buttonRow->addWidget(compose_);
    layout->addLayout(buttonRow);

    list_ = new FolderList(this);
    // setItemDelegate does not take ownership, so it is the list, as parent, that deletes the
    // delegate.
    delegate_ = new FolderSidebarDelegate(list_);
    delegate_->setSpinnerView(list_->viewport());
    // The mode is read through the controller each time the delegate asks, so no copy kept here
    // can go stale.
    delegate_->setBadgeCountMode([this] { return controller_.core().badgeCountMode(); });
    list_->setItemDelegate(delegate_);
    list_->setModel(controller_.rows());
    list_->setFrameShape(QFrame::NoFrame);
    installFocusRing(list_);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no vertical bar the viewport keeps its width however many rows there are, so tableWidth
    // does not change when the list grows past its height. The wheel still scrolls.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    list_->setAttribute(Qt::WA_Hover);
    // Neither the viewport nor the list paints a background, which lets the palette colour set on
    // this widget show behind the rows.
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The filter sits on the viewport because a scroll area's mouse events are delivered there and
    // not to the list itself.
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);

    // This must follow setModel, which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { controller_.tableViewSelectionDidChange(); });
    // Clicking the row that is already selected changes no selection, so this is the signal that
    // tells the controller of it. When the row does change, selectionChanged comes first, on the
    // press, and clicked follows on the release.
    connect(list_, &QAbstractItemView::clicked, this, [this] { controller_.tableViewDidClickRow(); });
    list_->setDragEnabled(true);
    list_->setAcceptDrops(true);
    list_->setDropIndicatorShown(true);
    list_->setDragDropMode(QAbstractItemView::DragDrop);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested point is already in viewport coordinates, which is what
    // menuAt expects and why the viewport does the mapping to the screen. exec blocks until the
    // menu closes, and the menu is destroyed after that.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        if (auto menu = menuAt(point)) menu->exec(list_->viewport()->mapToGlobal(point));
    });

    // Registration comes last, so the list, its model and its connections exist before viewDidLoad
    // can lead the controller to call back into this view.
    controller_.setView(this);
    controller_.viewDidLoad();
}

// Detaches before the base class deletes the child widgets, so the controller keeps no pointer to
// a view whose list is gone.
FolderSidebarWidget::~FolderSidebarWidget() { controller_.setView(nullptr); }

int FolderSidebarWidget::selectedRow() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    // Single selection leaves at most one row here; -1 stands for no selection.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void FolderSidebarWidget::selectRow(int row) {
    const QModelIndex index = controller_.rows()->index(row);
    // A row outside the model gives an invalid index, and a row the controller refuses is skipped
    // as well; in both cases the present selection stays.
    if (!index.isValid() || !controller_.shouldSelectRow(row)) return;
    // Moves the current index together with the selection, so keyboard navigation continues from
    // this row. The controller hears of the change through selectionChanged, as it would after a
    // click.
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// Lays the items out again and repaints without resetting the model, so the selection survives.
// The layout is needed as well as the repaint because row sizes may have changed.
void FolderSidebarWidget::reloadRows() {
    list_->doItemsLayout();
    list_->viewport()->update();
}

int FolderSidebarWidget::tableWidth() const { return list_->viewport()->width(); }

void FolderSidebarWidget::askName(const QString& messageKey, const QString& startText,
                                  std::function<void(const QString&)> accepted) {
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("folderNameSheet"));
    // Closing only schedules the deletion, so the line edit can still be read when accepted is
    // emitted.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    auto* message = new QLabel(kvm::localized(messageKey), sheet);
    message->setTextFormat(Qt::PlainText);
    layout->addWidget(message);
    auto* field = new QLineEdit(startText, sheet);
    field->setFixedSize(300, 24);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(sheet);
    buttons->addButton(kvm::localized(QStringLiteral("folder.common.ok")), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(kvm::localized(QStringLiteral("folder.common.cancel")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    // The name goes to the core as typed: empty or padded names included.
    connect(sheet, &QDialog::accepted, this, [field, accepted = std::move(accepted)] { accepted(field->text()); });
    field->setFocus();
    // open returns at once, so askName ends before the user has answered; the result arrives only
    // through the callback.
    sheet->open();
}

void FolderSidebarWidget::showError(const QString& text) {
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok, this);
    alert->setObjectName(QStringLiteral("folderErrorAlert"));
    // Shows the text literally, so characters such as < in a folder name or a server message are
    // not taken for markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

std::unique_ptr<QMenu> FolderSidebarWidget::buildMenu(SidebarMenu menu) {
    const QList<SidebarCommand> commands = commandsOf(menu);
    // A menu without commands becomes null, which callers must test before they open it.
    if (commands.isEmpty()) return nullptr;
    auto built = std::make_unique<QMenu>(this);
    for (SidebarCommand command : commands) {
        const char* key = "";
        switch (command) {
            case SidebarCommand::CreateSubFolder:
                // The same command has two captions: on the blank area it reads as creating a
                // folder, on any other menu as creating a subfolder.
                key = menu == SidebarMenu::Blank ? "folder.common.create_folder" : "folder.menu.new_subfolder";
                break;
            case SidebarCommand::CreateTag: key = "folder.common.create_tag"; break;
            case SidebarCommand::RenameFolder: key = "folder.common.rename_folder"; break;
            case SidebarCommand::DeleteFolder: key = "folder.menu.delete_folder"; break;
            case SidebarCommand::DeleteTag: key = "common.delete"; break;
            case SidebarCommand::MarkAllRead: key = "folder.menu.mark_all_read"; break;
            case SidebarCommand::ClearFolder: key = "folder.menu.clear_folder"; break;
        }
        QAction* action = built->addAction(kvm::localized(QString::fromLatin1(key)));
        action->setData(static_cast<int>(command));
        if (command == SidebarCommand::DeleteTag) action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
        // Only the command is handed over, not a row, so the menus object has to know by itself
        // what the command applies to.
        connect(action, &QAction::triggered, this, [this, command] { controller_.menus().perform(command); });
    }
    return built;
}

std::unique_ptr<QMenu> FolderSidebarWidget::menuAt(const QPoint& point) {
    const QModelIndex index = list_->indexAt(point);
    if (!index.isValid()) return buildMenu(controller_.menus().blankContextMenu());
    const int row = index.row();
    QList<int> rows;
    // The menu is always asked for exactly one row. With row 2 selected, a right click on a
    // selectable row 5 selects 5 and asks for {5}; if row 5 cannot be selected, 2 stays selected
    // and the menu is still asked for {5}.
    if (controller_.shouldSelectRow(row)) {
        if (selectedRow() != row) selectRow(row);
        rows.push_back(selectedRow());
    } else {
        rows.push_back(row);
    }
    if (!controller_.menus().shouldShowMenuForRows(rows)) return nullptr;
    return buildMenu(controller_.menus().menuForRows(rows));
}

bool FolderSidebarWidget::pressButton(const QPoint& point) {
    const QModelIndex index = list_->indexAt(point);
    if (!index.isValid()) return false;
    // The row's rectangle and the point share the viewport's coordinates, so the delegate can
    // compare them directly.
    const auto hit = delegate_->hitTest(list_->visualRect(index), index, point, true);
    switch (hit) {
        case FolderSidebarDelegate::Hit::Arrow:
            controller_.expandOrCollapse(index.row());
            return true;
        case FolderSidebarDelegate::Hit::Star:
            controller_.updateFavorite(index.row());
            return true;
        case FolderSidebarDelegate::Hit::Create:
            controller_.menus().createSubItem(index.row());
            return true;
        // The press is consumed without a call to the controller, so pressing here neither selects
        // the row nor counts as a click on it.
        case FolderSidebarDelegate::Hit::Refresh:
            return true;
        case FolderSidebarDelegate::Hit::None:
            return false;
    }
    return false;
}

// Takes the same order as real input: a button wins, then the selection moves if the row may be
// chosen and is not chosen yet, then the click is reported.
void FolderSidebarWidget::pressAt(const QPoint& point) {
    if (pressButton(point)) return;
    const QModelIndex index = list_->indexAt(point);
    if (index.isValid() && controller_.shouldSelectRow(index.row()) && selectedRow() != index.row()) {
        selectRow(index.row());
    }
    controller_.tableViewDidClickRow();
}

bool FolderSidebarWidget::isHeaderAt(const QPoint& point) const {
    const QModelIndex index = list_->indexAt(point);
    const auto* entry = index.isValid() ? controller_.rows()->entry(index.row()) : nullptr;
    return entry && entry->header;
}

bool FolderSidebarWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport()) {
        // A double click delivers its second press as MouseButtonDblClick. Handling both types
        // makes two quick presses on an arrow toggle it twice, and keeps the second press from
        // reaching the list.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && pressButton(mouse->position().toPoint())) {
                // The button's row is not selected by the press.
                eatRelease_ = true;
                return true;
            }
            // A header is the window's to drag, as its title strip is,
            // and takes no click of the list.
            if (mouse->button() == Qt::LeftButton && isHeaderAt(mouse->position().toPoint())) {
                headerDrag_ = mouse->globalPosition().toPoint();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && headerDrag_) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() & Qt::LeftButton) {
                // Screen coordinates are used because the window moves under the pointer, which
                // would distort a distance measured in the widget's own coordinates.
                const QPoint global = mouse->globalPosition().toPoint();
                QWidget* win = window();
                const QScreen* screen = win->screen();
                const QRect screenRect =
                    screen ? screen->geometry() : QRect(QPoint(-100000, -100000), QSize(200000, 200000));
                // Each step moves by the distance since the last event: from (500, 300) to (510,
                // 296) the offset is (10, -4). Storing the new point afterwards keeps that
                // distance from being applied again.
                win->move(KVMMoveableView::draggedOrigin(win->frameGeometry(), global - *headerDrag_, screenRect));
                headerDrag_ = global;
            }
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease && (eatRelease_ || headerDrag_)) {
            eatRelease_ = false;
            headerDrag_.reset();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace mailsession
