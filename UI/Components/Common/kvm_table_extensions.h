// Item-view extensions: a delegate-driven context menu, and a load-more
// footer for paged lists.
//
// The context menu asks the view's menu delegate, for a right click (or the
// context-menu key) on a row, whether and which menu to show for the rows
// it covers: an unselected row is selected alone first, a row inside the
// selection keeps it. Below the last row the delegate's blank-area menu
// shows. Control-click keeps its Linux meaning (it toggles the selection).
//
// The footer puts a proxy between the view and its model that adds one last
// row (36 pixels, a centred 12 x 12 spinner) while more can be loaded and
// the list has rows (rows of the list that come and go are passed on as
// insertions and removals); when the view shows its bottom (after a scroll, after
// `setHasMore`, after rows arrive) and no page is loading, it asks the
// screen for the next page, once per arrival. GUI thread.
#pragma once

#include <QAbstractProxyModel>
#include <QAbstractItemView>
#include <QList>
#include <QPointer>
#include <optional>

class QMenu;

// What a screen answers for its view's menus; every operation is optional
// (an empty answer means it does not answer).
class KVMContextMenuDelegate {
public:
    virtual ~KVMContextMenuDelegate() = default;
    virtual std::optional<bool> shouldShowMenuForRow(QAbstractItemView&, int) { return std::nullopt; }
    virtual std::optional<bool> shouldShowMenuForRows(QAbstractItemView&, const QList<int>&) { return std::nullopt; }
    virtual std::optional<QMenu*> menuForRows(QAbstractItemView&, const QList<int>&) { return std::nullopt; }
    virtual std::optional<QMenu*> blankContextMenuForTableView(QAbstractItemView&) { return std::nullopt; }
};

class KVMTableContextMenu : public QObject {
    Q_OBJECT

public:
    // Gives the view the menu behaviour; the view owns the helper.
    static KVMTableContextMenu* install(QAbstractItemView* view, KVMContextMenuDelegate* delegate);

    // The menu for a right click at a row (-1: below the rows), selecting
    // as a right click does; null when there is none.
    QMenu* menuForRow(int row);
    // Whether a right click on the row may go on.
    bool rightClickAllowed(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KVMTableContextMenu(QAbstractItemView* view, KVMContextMenuDelegate* delegate);
    QList<int> selectedRows() const;

    QAbstractItemView* view_;
    KVMContextMenuDelegate* delegate_;  // not owned
};

class KVMLoadMoreDelegate {
public:
    virtual ~KVMLoadMoreDelegate() = default;
    virtual void LoadMoreForTableView(QAbstractItemView& view) = 0;
};

class KVMLoadMoreFooter : public QAbstractProxyModel {
    Q_OBJECT

public:
    static constexpr int kFooterHeight = 36;
    static constexpr int kSpinnerSide = 12;
    static constexpr int FooterRole = Qt::UserRole + 0x4C4D;  // true on the footer row

    // Puts the footer between the view and its current model (the view
    // owns it); `delegate` may be null.
    static KVMLoadMoreFooter* setupLoadMore(QAbstractItemView* view, KVMLoadMoreDelegate* delegate);

    void setHasMore(bool hasMore);
    bool hasMore() const { return hasMore_; }
    void setLoadMoreLoading(bool loading);
    bool loadMoreLoading() const { return loading_; }
    // The footer row's cell, its spinner running or not.
    QWidget* updateLoadMoreCell(bool loading);
    bool spinnerRunning() const;
    void tableViewDidScroll();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;
    void setSourceModel(QAbstractItemModel* source) override;
    // The footer cell, made before the view ever showed it, has no parent
    // to delete it.
    ~KVMLoadMoreFooter() override;

private:
    KVMLoadMoreFooter(QAbstractItemView* view, KVMLoadMoreDelegate* delegate);
    int sourceRows() const { return sourceRows_; }
    // Reads the source's counts again; after every change the source
    // announces, so that the view's questions per row stay in the proxy.
    void readSourceCounts();
    bool footerShown() const { return hasMore_ && sourceRows() > 0; }
    void reset();
    void sourceLayoutToChange();
    void sourceLayoutChanged();
    // Shows or hides the footer row as `footerShown` now asks.
    void syncFooterRow();
    void placeFooterCell();
    void forgetFooterCell();
    // Runs the bottom test once the view has laid out the change.
    void checkBottomLater();

    QPointer<QAbstractItemView> view_;
    KVMLoadMoreDelegate* delegate_;  // not owned
    // The source and its top-level counts as last announced: a layout asks
    // each row's index and data, and the base class's `sourceModel()` is a
    // bindable property read, several per row.
    QAbstractItemModel* source_ = nullptr;
    int sourceRows_ = 0;
    int sourceColumns_ = 0;
    bool hasMore_ = false;
    bool loading_ = false;
    // Whether the footer row is announced to the view.
    bool footerRow_ = false;
    // During a layout change of the source: the indexes kept of this model
    // and the source rows they showed (none for the footer row).
    QModelIndexList laidOut_;
    QList<std::optional<QPersistentModelIndex>> laidOutSource_;
    QPointer<QWidget> cell_;
    class Spinner* spinner_ = nullptr;
    bool checkQueued_ = false;
};
