#include "UI/Components/Common/kvm_table_extensions.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "Infrastructure/Category/kvm_localized.h"

// A small spinning indicator: twelve fading strokes, turning while it runs.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(KVMLoadMoreFooter::kSpinnerSide, KVMLoadMoreFooter::kSpinnerSide);
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 12;
            update();
        });
    }
    void setRunning(bool on) {
        if (on) timer_.start();
        else timer_.stop();
        update();
    }
    bool running() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            QColor c(120, 120, 120);
            c.setAlphaF(0.2 + 0.8 * ((i + 12 - step_) % 12) / 11.0);
            painter.setPen(QPen(c, 1.2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -2.5), QPointF(0, -5.5));
            painter.rotate(30);
        }
    }

private:
    QTimer timer_;
    int step_ = 0;
};

// Context menu.

KVMTableContextMenu* KVMTableContextMenu::install(QAbstractItemView* view, KVMContextMenuDelegate* delegate) {
    auto* helper = new KVMTableContextMenu(view, delegate);
    view->viewport()->installEventFilter(helper);
    return helper;
}

KVMTableContextMenu::KVMTableContextMenu(QAbstractItemView* view, KVMContextMenuDelegate* delegate)
    : QObject(view), view_(view), delegate_(delegate) {}

QList<int> KVMTableContextMenu::selectedRows() const {
    QList<int> rows;
    if (!view_->selectionModel()) return rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row())) rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool KVMTableContextMenu::rightClickAllowed(int row) {
    if (!delegate_) return true;
    return delegate_->shouldShowMenuForRow(*view_, row).value_or(true);
}

QMenu* KVMTableContextMenu::menuForRow(int row) {
    if (!delegate_) return nullptr;
    if (row < 0) return delegate_->blankContextMenuForTableView(*view_).value_or(nullptr);
    QList<int> rows = selectedRows();
    if (!rows.contains(row)) {
        const QModelIndex index = view_->model()->index(row, 0);
        view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        rows = {row};
    }
    if (delegate_->shouldShowMenuForRows(*view_, rows).value_or(false)) {
        return delegate_->menuForRows(*view_, rows).value_or(nullptr);
    }
    return nullptr;
}

bool KVMTableContextMenu::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton) return false;
        // A refused row takes no click at all: no menu, no selection.
        return !rightClickAllowed(view_->indexAt(mouse->position().toPoint()).row());
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        const int row = menuEvent->reason() == QContextMenuEvent::Mouse
                            ? view_->indexAt(menuEvent->pos()).row()
                            : view_->currentIndex().row();
        if (!rightClickAllowed(row)) return true;
        if (QMenu* menu = menuForRow(row)) {
            menu->popup(menuEvent->globalPos());
            return true;
        }
    }
    return false;
}

// Load-more footer.

KVMLoadMoreFooter* KVMLoadMoreFooter::setupLoadMore(QAbstractItemView* view, KVMLoadMoreDelegate* delegate) {
    auto* footer = new KVMLoadMoreFooter(view, delegate);
    footer->setSourceModel(view->model());
    view->setModel(footer);
    QScrollBar* bar = view->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, footer, &KVMLoadMoreFooter::tableViewDidScroll);
    connect(bar, &QScrollBar::rangeChanged, footer, &KVMLoadMoreFooter::checkBottomLater);
    return footer;
}

KVMLoadMoreFooter::KVMLoadMoreFooter(QAbstractItemView* view, KVMLoadMoreDelegate* delegate)
    : QAbstractProxyModel(view), view_(view), delegate_(delegate) {}

void KVMLoadMoreFooter::setSourceModel(QAbstractItemModel* source) {
    if (source_) disconnect(source_, nullptr, this, nullptr);
    beginResetModel();
    QAbstractProxyModel::setSourceModel(source);
    source_ = source;
    readSourceCounts();
    footerRow_ = footerShown();
    endResetModel();
    forgetFooterCell();
    if (!source) return;
    connect(source, &QObject::destroyed, this, [this] {
        source_ = nullptr;
        readSourceCounts();
    });
    // Rows that come and go, and layout changes, are passed on as they are,
    // so that a live list keeps its selection, its scroll position and its
    // rows' widgets; the footer row follows once they are in. Moves rebuild
    // the proxy's rows.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid()) beginInsertRows({}, first, last);
            });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (parent.isValid()) return;
        readSourceCounts();
        endInsertRows();
        syncFooterRow();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid()) beginRemoveRows({}, first, last);
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (parent.isValid()) return;
        readSourceCounts();
        endRemoveRows();
        syncFooterRow();
    });
    // Columns are not passed on (the lists have one); their count follows.
    connect(source, &QAbstractItemModel::columnsInserted, this, &KVMLoadMoreFooter::readSourceCounts);
    connect(source, &QAbstractItemModel::columnsRemoved, this, &KVMLoadMoreFooter::readSourceCounts);
    connect(source, &QAbstractItemModel::rowsMoved, this, &KVMLoadMoreFooter::reset);
    connect(source, &QAbstractItemModel::modelReset, this, &KVMLoadMoreFooter::reset);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &KVMLoadMoreFooter::sourceLayoutToChange);
    connect(source, &QAbstractItemModel::layoutChanged, this, &KVMLoadMoreFooter::sourceLayoutChanged);
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                emit dataChanged(mapFromSource(from), mapFromSource(to), roles);
            });
}

void KVMLoadMoreFooter::readSourceCounts() {
    sourceRows_ = source_ ? source_->rowCount() : 0;
    sourceColumns_ = source_ ? source_->columnCount() : 0;
}

void KVMLoadMoreFooter::syncFooterRow() {
    const int rows = sourceRows();
    if (footerShown() != footerRow_) {
        if (footerShown()) {
            beginInsertRows({}, rows, rows);
            footerRow_ = true;
            endInsertRows();
        } else {
            beginRemoveRows({}, rows, rows);
            footerRow_ = false;
            endRemoveRows();
            forgetFooterCell();
        }
    }
    placeFooterCell();
    checkBottomLater();
}

void KVMLoadMoreFooter::reset() {
    QList<int> selected;
    if (view_ && view_->selectionModel()) {
        for (const QModelIndex& index : view_->selectionModel()->selectedRows()) selected.append(index.row());
    }
    beginResetModel();
    readSourceCounts();
    footerRow_ = footerShown();
    endResetModel();
    forgetFooterCell();
    if (view_ && view_->selectionModel()) {
        for (int row : selected) {
            if (row < rowCount()) {
                view_->selectionModel()->select(index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }
    placeFooterCell();
    checkBottomLater();
}

// The proxy's rows are the source's, one for one: each index a view keeps
// goes where the source's row goes, and the footer row stays last.
void KVMLoadMoreFooter::sourceLayoutToChange() {
    emit layoutAboutToBeChanged();
    laidOut_ = persistentIndexList();
    laidOutSource_.clear();
    for (const QModelIndex& kept : laidOut_) {
        laidOutSource_.push_back(kept.row() < sourceRows() ? std::optional(QPersistentModelIndex(mapToSource(kept)))
                                                           : std::nullopt);
    }
}

void KVMLoadMoreFooter::sourceLayoutChanged() {
    readSourceCounts();
    QModelIndexList now;
    for (qsizetype i = 0; i < laidOut_.size(); ++i) {
        const QModelIndex& kept = laidOut_[i];
        const std::optional<QPersistentModelIndex>& source = laidOutSource_[i];
        if (!source) now.push_back(footerRow_ ? createIndex(sourceRows(), kept.column()) : QModelIndex());
        else if (source->isValid()) now.push_back(createIndex(source->row(), kept.column()));
        else now.push_back(QModelIndex());  // its row went
    }
    changePersistentIndexList(laidOut_, now);
    laidOut_.clear();
    laidOutSource_.clear();
    emit layoutChanged();
    syncFooterRow();
}

int KVMLoadMoreFooter::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return sourceRows() + (footerRow_ ? 1 : 0);
}

int KVMLoadMoreFooter::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return sourceColumns_;
}

QModelIndex KVMLoadMoreFooter::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= sourceColumns_) return {};
    return createIndex(row, column);
}

QModelIndex KVMLoadMoreFooter::mapToSource(const QModelIndex& proxy) const {
    if (!proxy.isValid() || !source_ || proxy.row() >= sourceRows_) return {};
    return source_->index(proxy.row(), proxy.column());
}

QModelIndex KVMLoadMoreFooter::mapFromSource(const QModelIndex& source) const {
    if (!source.isValid()) return {};
    return index(source.row(), source.column());
}

QVariant KVMLoadMoreFooter::data(const QModelIndex& proxy, int role) const {
    if (!proxy.isValid()) return {};
    if (proxy.row() >= sourceRows()) {
        if (role == FooterRole) return true;
        if (role == Qt::SizeHintRole) return QSize(0, kFooterHeight);
        // What a screen reader reads for the footer's row.
        if (role == Qt::AccessibleTextRole) return kvm::localized(QStringLiteral("mail.session.loadmore"));
        return {};
    }
    return source_ ? source_->data(mapToSource(proxy), role) : QVariant();
}

Qt::ItemFlags KVMLoadMoreFooter::flags(const QModelIndex& proxy) const {
    if (proxy.isValid() && proxy.row() >= sourceRows()) return Qt::NoItemFlags;
    if (!source_) return QAbstractProxyModel::flags(proxy);
    return source_->flags(mapToSource(proxy));
}

KVMLoadMoreFooter::~KVMLoadMoreFooter() {
    if (cell_ && !cell_->parent()) delete cell_.data();
}

QWidget* KVMLoadMoreFooter::updateLoadMoreCell(bool loading) {
    if (!cell_ && view_) {
        cell_ = new QWidget;
        cell_->setAutoFillBackground(true);
        QPalette p = cell_->palette();
        p.setColor(QPalette::Window, Qt::white);
        cell_->setPalette(p);
        spinner_ = new Spinner(cell_);
    }
    if (spinner_) {
        spinner_->move((cell_->width() - kSpinnerSide) / 2, (cell_->height() - kSpinnerSide) / 2);
        spinner_->setRunning(loading);
    }
    return cell_;
}

// A reset, or the footer row's removal, makes the view let go of the row's
// widget: it deletes it on its next turn. The widget must not be given to
// the view again (the view would keep it after that deletion), so the next
// placement makes a new one.
void KVMLoadMoreFooter::forgetFooterCell() {
    // A widget never handed to the view is still ours.
    if (cell_ && !cell_->parent()) delete cell_.data();
    cell_ = nullptr;
    spinner_ = nullptr;
}

bool KVMLoadMoreFooter::spinnerRunning() const { return spinner_ && spinner_->running(); }

void KVMLoadMoreFooter::placeFooterCell() {
    if (!view_ || !footerShown()) return;
    const QModelIndex footer = index(sourceRows(), 0);
    QWidget* cell = updateLoadMoreCell(false);
    if (view_->indexWidget(footer) != cell) {
        view_->setIndexWidget(footer, cell);
        cell_->setMinimumHeight(kFooterHeight);
    }
    // The spinner follows the cell's size once the view has placed it. A
    // footer row placed anew starts with its spinner stopped; the next
    // scroll update above the bottom, or a change of the loading state,
    // sets it in step.
    cell->resize(view_->visualRect(footer).size());
    updateLoadMoreCell(false);
}

void KVMLoadMoreFooter::setHasMore(bool hasMore) {
    if (hasMore == hasMore_) return;
    hasMore_ = hasMore;
    // Only the footer row comes or goes.
    syncFooterRow();
}

void KVMLoadMoreFooter::setLoadMoreLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    updateLoadMoreCell(loading);
}

void KVMLoadMoreFooter::checkBottomLater() {
    if (checkQueued_) return;
    checkQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        checkQueued_ = false;
        tableViewDidScroll();
    });
}

void KVMLoadMoreFooter::tableViewDidScroll() {
    if (!view_) return;
    const QScrollBar* bar = view_->verticalScrollBar();
    // A list shorter than its view never scrolls: it is at its bottom.
    const bool atBottom = bar->value() >= bar->maximum();
    if (!atBottom) {
        updateLoadMoreCell(loading_);
        return;
    }
    if (hasMore_ && !loading_) {
        setLoadMoreLoading(true);
        if (delegate_) delegate_->LoadMoreForTableView(*view_);
    }
}
