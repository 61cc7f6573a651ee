// Loading more of one list of rows (the conversations, or a search's
// results): the load-more footer below the rows asks when the end of the
// list comes into view; a load that added rows goes on by itself 0.3 s
// later while the end is still in view and more exists; a load that added
// nothing (a failed page answers "more exists" all the same) waits for the
// next scroll to the end or the next refresh, so a failing source is not
// asked again and again.
//
// Each table has its own paging: what one source answers about having more
// never reaches the other's footer. GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "UI/Components/Common/kvm_table_extensions.h"

class QAbstractItemModel;
class QListView;
class QStyledItemDelegate;

namespace kvm {

class SessionListPaging final : public QObject, public KVMLoadMoreDelegate {
public:
    // Puts the footer between `table` and its model `rows`; `ask` asks the
    // source for its next page, and the source answers through
    // `loadMoreFinished`.
    SessionListPaging(QListView* table, QAbstractItemModel* rows, std::function<void()> ask, QObject* parent);

    KVMLoadMoreFooter* footer() const { return footer_.data(); }
    bool hasMore() const { return hasMore_; }
    bool loading() const { return loading_; }

    // The source's answers.
    void hasMoreChanged(bool hasMore);
    void loadMoreFinished(bool hasMore);
    // A refresh: a load that waited for the user asks again while the end
    // of the list is in view.
    void modelChanged();
    // The list's first window is in: later loads are measured from it.
    void firstWindowIn();
    // Another list is shown in the table: nothing is loading or waiting.
    void forget();
    void stopLoading();

    void loadMore();
    bool bottomVisible() const;
    // A wheel turned down at the end is a scroll to the end, also for a
    // list too short to move, which the footer never sees scroll.
    void wheelTurnedDown();

    void LoadMoreForTableView(QAbstractItemView& view) override;

private:
    void placeFooterDelegate();

    QListView* table_;
    QAbstractItemModel* rows_;
    std::function<void()> ask_;
    QPointer<KVMLoadMoreFooter> footer_;  // owned by the view
    // The footer's row is drawn apart from the mail rows.
    QStyledItemDelegate* footerDelegate_ = nullptr;
    int footerDelegateRow_ = -1;
    bool hasMore_ = false;
    bool loading_ = false;
    int rowsBeforeLoad_ = 0;
    // The last load added nothing: wait for a scroll to the end or a refresh.
    bool waitForUser_ = false;
};

}  // namespace kvm
