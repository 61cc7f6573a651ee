/*
 * Lays out the search window and wires its widgets to a QuickSearchController, which holds the
 * keyword, the rows and the selection. Typed text goes to setKeyword; the controller's signals
 * come back to reset the model, resize the window, show the selected result and place the
 * no-results label. Keys in the field and clicks in the list both go through the controller, so
 * the preview changes in one place, showSelection. Opening a result is only announced with
 * resultOpened; toggle creates the window, acts on that signal and ends the window's life.
 */
#include "Biz/Windows/quick_search_window.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QIcon>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/quick_search_rows.h"
#include "UI/Mail/Session/session_windows.h"
#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_mail.h"

namespace biz {

namespace {

// A mail's or an event's image, by the name its row uses.
QIcon resultImage(int type) {
    // The icons are built at the first call and shared by all rows afterwards. Contacts don't come
    // here, as data gives them an avatar instead.
    static const QIcon mail(QStringLiteral(":/images/search_mail_24.svg"));
    static const QIcon event(QStringLiteral(":/images/search_calendar_24.svg"));
    return type == QuickSearchRow::Event ? event : mail;
}

}  // namespace

// The callback doesn't say whose picture came, so the decoration of the whole list is refreshed.
// The row count is tested because a picture may arrive when the list is empty, where index(-1)
// would be invalid.
QuickSearchModel::QuickSearchModel(const QuickSearchController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), photos_(kImageSide, [this] {
          // A contact's picture came: its rows paint it.
          if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
      }) {}

int QuickSearchModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(controller_.rows().size());
}

QVariant QuickSearchModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= controller_.rows().size()) return {};
    const QuickSearchRow& row = controller_.rows()[index.row()];
    switch (role) {
        case Qt::DisplayRole: return row.title;
        // A screen reader speaks the line under the title too.
        case Qt::AccessibleTextRole:
            return row.detail.isEmpty() ? row.title : row.title + QStringLiteral(", ") + row.detail;
        // Only a mail's detail is a second line: an event's or a contact's
        // row is a one-line, 32-high result, its detail spoken only.
        case DetailRole: return row.type == QuickSearchRow::Mail ? row.detail : QString();
        case Qt::ToolTipRole: return row.isGroup ? QVariant() : QVariant(row.title);
        case Qt::DecorationRole: {
            if (row.isGroup) return {};
            if (row.type != QuickSearchRow::Contact) return resultImage(row.type);
            const WANContact contact = row.object.value<WANContact>();
            return photos_.avatar(contact.email(), contact.name());
        }
        case IsGroupRole: return row.isGroup;
        case TypeRole: return row.type;
        default: return {};
    }
}

Qt::ItemFlags QuickSearchModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Headers can be neither selected nor made current.
    if (controller_.rows()[index.row()].isGroup) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// The model keeps no rows of its own: it reads the controller's list, which is already replaced
// when this runs. The reset makes the view forget its old indexes and selection and read the rows
// again.
void QuickSearchModel::reset() {
    beginResetModel();
    endResetModel();
}

QuickSearchWindow::QuickSearchWindow(QuickSearchController::Search search, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), controller_(std::move(search)), model_(controller_) {
    setObjectName(QStringLiteral("QuickSearchWindow"));
    setWindowTitle(kvm::localized(QStringLiteral("quicksearch.title")));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);  // room for the hairline
    layout->setSpacing(0);

    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(kvm::localized(QStringLiteral("quicksearch.placeholder")));
    const KVMUIConfiguration& style = KVMUIConfiguration::shared();
    field_->setFont(style.r22Font());
    // The layout's margins take one pixel above and one below, so the field gets 58 - 2 = 56 and
    // fills the collapsed window exactly.
    field_->setFixedHeight(kCollapsedHeight - 2);
    field_->setTextMargins(16, 0, 16, 0);
    QPalette fieldPalette = field_->palette();
    fieldPalette.setColor(QPalette::Text, style.t3Color());
    field_->setPalette(fieldPalette);
    field_->installEventFilter(this);
    // Said at the field's right end, so the window keeps its collapsed form.
    noResults_ = new QLabel(kvm::localized(QStringLiteral("quicksearch.noresults")), field_);
    noResults_->setObjectName(QStringLiteral("QuickSearchNoResults"));
    QPalette quiet = noResults_->palette();
    quiet.setColor(QPalette::WindowText, QColor(153, 153, 153));
    noResults_->setPalette(quiet);
    QFont quietFont = noResults_->font();
    quietFont.setPixelSize(14);
    noResults_->setFont(quietFont);
    noResults_->adjustSize();
    noResults_->hide();
    // Replaces the margins set above, now that adjustSize has given the label its width. The label
    // stands 16 from the right edge, so text ends 8 before it: for a label 80 wide the margin is
    // 104, and the label begins 96 from the edge.
    field_->setTextMargins(16, 0, 24 + noResults_->width(), 0);
    layout->addWidget(field_);

    body_ = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    auto* line = new QFrame(body_);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #e5e5e5; border: none;"));
    bodyLayout->addWidget(line);
    auto* panes = new QHBoxLayout;
    panes_ = panes;
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    list_ = new QListView(body_);
    list_->setModel(&model_);
    list_->setItemDelegate(
        new kvm::KVMSpotlightRowDelegate(QuickSearchModel::IsGroupRole, QuickSearchModel::DetailRole, list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFixedWidth(280);
    // The keyboard focus stays in the field after a click in the list, so the arrows, Return and
    // Escape keep passing through eventFilter.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panes->addWidget(list_);
    auto* divider = new QFrame(body_);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: #e5e5e5; border: none;"));
    panes->addWidget(divider);
    preview_ = new QLabel(body_);
    preview_->setWordWrap(true);
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Subjects and briefs are shown literally; with the label's automatic format, text that looks
    // like markup would be rendered as rich text.
    preview_->setTextFormat(Qt::PlainText);
    preview_->setMargin(18);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panes->addWidget(preview_, 1);
    panes_ = panes;
    bodyLayout->addLayout(panes, 1);
    layout->addWidget(body_, 1);

    connect(field_, &QLineEdit::textChanged, &controller_, &QuickSearchController::setKeyword);
    // The controller has already set its selection to -1 here, so the preview of the earlier
    // result must go as well. This runs before the window expands, so the body never opens on old
    // content.
    connect(&controller_, &QuickSearchController::rowsChanged, this, [this] {
        model_.reset();
        preview_->clear();
        dropPreview();
    });
    connect(&controller_, &QuickSearchController::expandedChanged, this, &QuickSearchWindow::setExpanded);
    connect(&controller_, &QuickSearchController::selectionChanged, this, &QuickSearchWindow::showSelection);
    // The position is worked out each time, because the field gets its final width from the layout
    // only after the constructor has placed the label.
    connect(&controller_, &QuickSearchController::noResultsChanged, noResults_, [this](bool none) {
        noResults_->move(field_->width() - noResults_->width() - 16, (field_->height() - noResults_->height()) / 2);
        noResults_->setVisible(none);
    });
    connect(&controller_, &QuickSearchController::keywordCleared, this, [this] {
        // The controller's keyword is already empty at this point. Without the blocker, clearing
        // the field would send textChanged and run setKeyword a second time.
        const QSignalBlocker quiet(field_);
        field_->clear();
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { controller_.select(index.row()); });
    // The first click of the pair has already selected the row through clicked. A header can't be
    // selected, so its row never equals selected() and a double-click on it opens nothing.
    connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid() || index.row() != controller_.selected()) return;
        open(index.row());
    });

    // Always starts collapsed.
    body_->hide();
    setFixedSize(kWidth, kCollapsedHeight);
    field_->setFocus();
}

void QuickSearchWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Frameless: a hairline keeps the window apart from what lies below.
    QPainter painter(this);
    painter.setPen(QColor(208, 208, 208));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size. With
    // a width of 720 the adjusted rectangle is 719 wide, and its right edge falls on column 719,
    // the last visible one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Collapsing drops the preview but leaves the rows in the controller and the list. That does no
// harm on the next expansion, since rowsChanged has refreshed both by then.
void QuickSearchWindow::setExpanded(bool expanded) {
    if (!expanded) {
        preview_->clear();
        dropPreview();
    }
    body_->setVisible(expanded);
    // The top edge stays where it is; the window grows downwards. The size
    // is fixed, so that the layout never holds the collapsed form open.
    setFixedSize(kWidth, expanded ? kExpandedHeight : kCollapsedHeight);
}

namespace {

// One table serves all windows of the program, keyed by row type. Being a local static, it is
// created at first use, so setResultPreview may be called before a window exists.
std::map<int, QuickSearchWindow::ResultPreview>& resultPreviews() {
    static std::map<int, QuickSearchWindow::ResultPreview> previews;
    return previews;
}

}  // namespace

void QuickSearchWindow::setResultPreview(QuickSearchRow::Type type, ResultPreview preview) {
    // A later call for the same type replaces the earlier maker, and an empty function brings back
    // the preview text. A view already on show stays until the preview next changes.
    resultPreviews()[type] = std::move(preview);
}

// The view is deleted later, not at once, because the change may come while one of its own events
// is being handled. The QPointer is null if the view has already gone, and the text label takes
// the space again.
void QuickSearchWindow::dropPreview() {
    if (shownPreview_) shownPreview_->deleteLater();
    shownPreview_ = nullptr;
    preview_->show();
}

void QuickSearchWindow::open(int row) {
    if (row < 0 || row >= controller_.rows().size()) return;
    const QuickSearchRow& chosen = controller_.rows()[row];
    if (chosen.isGroup) return;
    // Contacts have no window to open: Return or a double-click on one sends no signal.
    if (chosen.type == QuickSearchRow::Mail || chosen.type == QuickSearchRow::Event) emit resultOpened(chosen);
}

// Runs after the controller has accepted the row, so row is a result inside the list. Both the
// highlight and the preview are set here, whether the keyboard or the mouse made the choice.
void QuickSearchWindow::showSelection(int row) {
    const QModelIndex index = model_.index(row);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(index);
    dropPreview();
    const QuickSearchRow& shown = controller_.rows()[row];
    const auto maker = resultPreviews().find(shown.type);
    // A type without a maker, an empty maker and a maker that returns null all end in the plain
    // preview text.
    QWidget* view = maker != resultPreviews().end() && maker->second ? maker->second(shown.object, body_) : nullptr;
    if (view) {
        // The record's own view stands in the detail area until the next
        // result is shown.
        view->setParent(body_);
        // setParent leaves a widget hidden, hence the explicit show() below. With body_ as its
        // parent, the view is also destroyed with the window if dropPreview hasn't removed it.
        panes_->addWidget(view, 1);
        preview_->hide();
        preview_->clear();
        view->show();
        shownPreview_ = view;
    } else {
        preview_->setText(shown.preview);
    }
}

// Returning true consumes the key, so the line edit never sees it; other keys fall through and are
// typed as usual.
bool QuickSearchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            // The arrows move the selection, never the caret.
            case Qt::Key_Up: controller_.moveUp(); return true;
            case Qt::Key_Down: controller_.moveDown(); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // The test matters because the controller keeps its earlier rows while collapsed:
                // after a keyword that found nothing, Return would otherwise open a result of an
                // older search.
                if (controller_.expanded()) open(controller_.rowToOpen());
                return true;
            case Qt::Key_Escape:
                // The first Escape on a typed keyword only clears it and returns false; the next
                // finds it empty, returns true and closes the window.
                if (controller_.escape()) close();
                return true;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickSearchWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Activation changes also arrive when the window gains the focus or is hidden; only a visible
    // window that has lost it goes on.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        // A question of its own (the event preview's series question) is
        // part of it: closed under it, it would take the question and the
        // Save it asks about along. (The window the keyboard goes to is not
        // known yet when this one loses it.)
        const QList<QWidget*> own = findChildren<QWidget*>();
        if (std::any_of(own.begin(), own.end(), [](const QWidget* w) { return w->isWindow() && w->isVisible(); }))
            return;
        // The notification is posted before the signal, since toggle connects the signal to
        // close() and the window is then on its way out.
        NotificationBus::shared().post(QStringLiteral("kKVMSpotlightDidResignKeyNotification"));
        emit resignedKey();
    }
}

void QuickSearchWindow::toggle(QPointer<QuickSearchWindow>& shown, QWidget* host,
                               const std::function<QuickSearchController::Search(QObject*)>& source,
                               std::function<void(const QuickSearchRow&)> opened) {
    // The delete also empties shown, which is a QPointer, so the next toggle opens a fresh window.
    if (shown && shown->isVisible()) {
        delete shown.data();
        return;
    }
    // Reached with null, where delete does nothing, or with a window that is hidden but not yet
    // destroyed, which must go before shown is given a new one.
    delete shown.data();
    // The window is created without a search because source needs it as the receiver. If source is
    // empty, the controller has no search and typing never expands the window.
    auto* search = new QuickSearchWindow(nullptr, host);
    search->setAttribute(Qt::WA_DeleteOnClose);
    if (source) search->setSearch(source(search));
    connect(search, &QuickSearchWindow::resignedKey, search, &QWidget::close);
    // With host as the context, the connection ends when either the host or the search window is
    // destroyed. The opened row reaches the caller for mails and events alike.
    connect(search, &QuickSearchWindow::resultOpened, host, [opened = std::move(opened)](const QuickSearchRow& row) {
        if (row.type == QuickSearchRow::Mail && row.object.canConvert<WANMail>()) {
            kvm::openMailReadingWindow(row.object.value<WANMail>(), false);
        }
        if (opened) opened(row);
    });
    const QRect frame = host->geometry();
    // For a host whose top is at 100 and whose height is 900, the window's top lands at 100 + 180
    // = 280. It is placed by its collapsed size and later grows downwards from there.
    search->move(frame.center().x() - search->width() / 2, frame.top() + frame.height() / 5);
    shown = search;
    search->show();
    search->raise();
    // The window must become active for the field to receive typing, and only a window that was
    // active can later report losing the focus and so be closed.
    search->activateWindow();
}

}  // namespace biz
