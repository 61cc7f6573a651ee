#include "UI/Mail/Session/session_list_paging.h"

#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include "UI/Components/Common/kvm_ui_clock.h"

namespace kvm {

namespace {
constexpr qint64 kPagingDelayMs = 300;
}  // namespace

SessionListPaging::SessionListPaging(QListView* table, QAbstractItemModel* rows, std::function<void()> ask,
                                     QObject* parent)
    : QObject(parent), table_(table), rows_(rows), ask_(std::move(ask)) {
    footer_ = KVMLoadMoreFooter::setupLoadMore(table_, this);
    footerDelegate_ = new QStyledItemDelegate(this);
    connect(footer_, &QAbstractItemModel::rowsInserted, this, [this] { placeFooterDelegate(); });
    connect(footer_, &QAbstractItemModel::rowsRemoved, this, [this] { placeFooterDelegate(); });
    connect(footer_, &QAbstractItemModel::modelReset, this, [this] { placeFooterDelegate(); });
    connect(footer_, &QAbstractItemModel::layoutChanged, this, [this] { placeFooterDelegate(); });
    footer_->setHasMore(hasMore_);
}

void SessionListPaging::placeFooterDelegate() {
    if (!footer_) return;
    const int footerRow = footer_->rowCount() > rows_->rowCount() ? rows_->rowCount() : -1;
    if (footerRow == footerDelegateRow_) return;
    if (footerDelegateRow_ >= 0) table_->setItemDelegateForRow(footerDelegateRow_, nullptr);
    footerDelegateRow_ = footerRow;
    if (footerRow >= 0) table_->setItemDelegateForRow(footerRow, footerDelegate_);
}

void SessionListPaging::hasMoreChanged(bool hasMore) {
    hasMore_ = hasMore;
    if (hasMore) waitForUser_ = false;
    // The footer shows its row and, when the list's end is in view, asks.
    if (footer_) footer_->setHasMore(hasMore);
}

void SessionListPaging::loadMoreFinished(bool hasMore) {
    hasMore_ = hasMore;
    loading_ = false;
    if (footer_) {
        footer_->setHasMore(hasMore);
        footer_->setLoadMoreLoading(false);
    }
    // The source also loads on its own while the list is shorter than a
    // screen; such a load is measured from the last answer too.
    const bool added = rows_->rowCount() > rowsBeforeLoad_;
    rowsBeforeLoad_ = rows_->rowCount();
    // Only a load that brought rows goes on by itself: a failed page
    // answers that more exists, and asking again at once would ask for
    // ever.
    waitForUser_ = !added;
    if (!added || !hasMore) return;
    QPointer<SessionListPaging> self(this);
    uiClock().schedule(kPagingDelayMs, this, [self] {
        if (self && self->hasMore_ && !self->loading_ && !self->waitForUser_ && self->bottomVisible()) self->loadMore();
    });
}

void SessionListPaging::modelChanged() {
    if (!waitForUser_) return;
    waitForUser_ = false;
    if (bottomVisible()) loadMore();
}

void SessionListPaging::firstWindowIn() {
    if (!loading_) rowsBeforeLoad_ = rows_->rowCount();
}

void SessionListPaging::forget() {
    loading_ = false;
    waitForUser_ = false;
    rowsBeforeLoad_ = 0;
}

void SessionListPaging::stopLoading() {
    loading_ = false;
    if (footer_) footer_->setLoadMoreLoading(false);
}

bool SessionListPaging::bottomVisible() const {
    // An empty list has no end to reach: its first rows are still coming.
    if (rows_->rowCount() == 0) return false;
    const QScrollBar* bar = table_->verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void SessionListPaging::loadMore() {
    if (loading_ || !hasMore_ || !ask_ || rows_->rowCount() == 0) {
        // The footer marks itself loading before it asks.
        if (footer_) footer_->setLoadMoreLoading(loading_);
        return;
    }
    loading_ = true;
    if (footer_) footer_->setLoadMoreLoading(true);
    waitForUser_ = false;
    rowsBeforeLoad_ = rows_->rowCount();
    ask_();
}

void SessionListPaging::wheelTurnedDown() {
    if (!bottomVisible()) return;
    QPointer<SessionListPaging> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->bottomVisible()) self->loadMore();
    });
}

void SessionListPaging::LoadMoreForTableView(QAbstractItemView&) {
    // The footer asks when the end comes into view (a scroll, rows coming or
    // going, more becoming known).
    loadMore();
}

}  // namespace kvm
