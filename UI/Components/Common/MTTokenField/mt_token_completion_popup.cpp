#include "UI/Components/Common/MTTokenField/mt_token_completion_popup.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "UI/Components/Common/kvm_drop_shadow.h"
#include "UI/Components/Common/kvm_table_row_view.h"

namespace {

const QColor kBackground = QColor::fromRgbF(0.98f, 0.98f, 0.98f);
// Every row's view: an opaque grey 238 selection over the whole row, no
// separator.
const KVMTableRowView& rowView() {
    static const KVMTableRowView view(QColor(238, 238, 238), 0.0, 0.0, 0);
    return view;
}
constexpr int kRadius = 8;

class CompletionRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(0, static_cast<int>(MTTokenCompletionWindowController::kRowHeight +
                                         MTTokenCompletionWindowController::kRowSpacing));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect row = option.rect.adjusted(0, 0, 0, -static_cast<int>(MTTokenCompletionWindowController::kRowSpacing));
        rowView().drawBackground(*painter, row, row);
        if (option.state & QStyle::State_Selected) rowView().drawSelection(*painter, row, false);
        // A row the source draws itself shows its own view over the fill.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (view && view->indexWidget(index)) return;
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(row.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, row.width() - 20));
    }
};

}  // namespace

// The controller's rows as a list model; reset at every reload.
class MTTokenCompletionRows final : public QAbstractListModel {
public:
    explicit MTTokenCompletionRows(MTTokenCompletionWindowController& controller, QObject* parent)
        : QAbstractListModel(parent), controller_(&controller) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !controller_ ? 0 : controller_->numberOfRows();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !controller_) return {};
        return controller_->titleForRow(index.row());
    }
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    QPointer<MTTokenCompletionWindowController> controller_;
};

MTTokenCompletionListPopup::MTTokenCompletionListPopup(MTTokenCompletionWindowController& controller)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      controller_(&controller),
      rows_(new MTTokenCompletionRows(controller, this)),
      list_(new QListView(this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The window casts its own shadow, in the margin around the list (the
    // window manager is asked for none, which would square it).
    plate_ = KVMShadowPlate::under(this, kvmWindowShadowStyle(), kRadius, kBackground);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    list_->setModel(rows_);
    list_->setItemDelegate(new CompletionRowDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (controller_) controller_->tableViewSelectionDidChange();
    });
    connect(list_, &QListView::clicked, this, [this] {
        if (controller_) controller_->tableViewClicked();
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeShownCells(); });
}

MTTokenCompletionListPopup::~MTTokenCompletionListPopup() { setEventMonitor(false); }

void MTTokenCompletionListPopup::installAsSharedPopup() {
    MTTokenCompletionWindowController::setSharedFactories(
        [](MTTokenCompletionWindowController& c) { return std::make_shared<MTTokenCompletionListPopup>(c); }, {});
}

void MTTokenCompletionListPopup::reloadData() {
    // The reset drops the previous rows' views.
    rows_->reload();
    ownCells_ = true;
    makeShownCells();
}

void MTTokenCompletionListPopup::makeShownCells() {
    if (!controller_ || !ownCells_) return;
    // Only the rows in view get their views (a source's cell may load an
    // avatar); the others get theirs as the list scrolls to them.
    const int count = rows_->rowCount({});
    const QModelIndex top = list_->indexAt(QPoint(1, 1));
    const int first = top.isValid() ? top.row() : 0;
    const int last = std::min(count, first + MTTokenCompletionWindowController::kVisibleRows + 1);
    for (int row = first; row < last; ++row) {
        const QModelIndex index = rows_->index(row, 0);
        if (list_->indexWidget(index)) continue;
        QWidget* cell = controller_->cellViewForRow(row, list_->viewport());
        if (!cell) {
            // A source without views of its own: the list draws the titles.
            ownCells_ = false;
            return;
        }
        // Clicks and the pointer belong to the list, which selects and chooses.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        cell->setFocusPolicy(Qt::NoFocus);
        list_->setIndexWidget(index, cell);
    }
}

// The controller places the list; the window's margins hold its shadow.
void MTTokenCompletionListPopup::setGeometry(const QRectF& geometry) {
    QWidget::setGeometry(geometry.toRect().marginsAdded(contentsMargins()));
}

QRectF MTTokenCompletionListPopup::geometry() const {
    return QRectF(QWidget::geometry().marginsRemoved(contentsMargins()));
}

void MTTokenCompletionListPopup::show() { QWidget::show(); }

void MTTokenCompletionListPopup::hide() { QWidget::hide(); }

bool MTTokenCompletionListPopup::isVisible() const { return QWidget::isVisible(); }

int MTTokenCompletionListPopup::selectedRow() const {
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void MTTokenCompletionListPopup::selectRow(int row) {
    const QModelIndex index = rows_->index(row, 0);
    if (!index.isValid()) {
        list_->selectionModel()->clear();
        return;
    }
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void MTTokenCompletionListPopup::scrollRowToVisible(int row) {
    // Scrolls only when the row is not wholly in view.
    list_->scrollTo(rows_->index(row, 0), QAbstractItemView::EnsureVisible);
}

bool MTTokenCompletionListPopup::firstRowReady() const {
    return rows_->rowCount({}) > 0 && list_->visualRect(rows_->index(0, 0)).isValid();
}

void MTTokenCompletionListPopup::setEventMonitor(bool on) {
    if (on == monitoring_ || !qApp) return;
    monitoring_ = on;
    if (on) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
}

bool MTTokenCompletionListPopup::eventFilter(QObject* watched, QEvent* event) {
    if (!controller_ || !monitoring_) return false;
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // While the list shows, its own keys are the list's: a window's
            // shortcut on Escape (the compose window closes on it) would
            // otherwise take the key before it reaches the field, and the
            // window would close under the open list.
            if (watched != QApplication::focusWidget()) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
            switch (key->key()) {
                case Qt::Key_Escape:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Up:
                case Qt::Key_Down:
                    event->accept();
                    return true;
                default: return false;
            }
        }
        case QEvent::KeyPress: {
            // A key reaches the filter once per receiver up the chain; the
            // delivery to the focus widget (or, without one, to a window)
            // is the one that counts.
            if (!watched->isWidgetType()) return false;
            QWidget* focus = QApplication::focusWidget();
            if (focus ? watched != focus : !static_cast<QWidget*>(watched)->isWindow()) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            return controller_->handleKeyDown({key->key(), key->modifiers(), key->text()});
        }
        case QEvent::MouseButtonPress: {
            if (!watched->isWidgetType()) return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return false;
            // A click goes on up to the parents; after the first the list
            // is closed, so the later deliveries change nothing.
            controller_->handleMouseDown(static_cast<QWidget*>(watched)->window() == this);
            return false;
        }
        default:
            return false;
    }
}

