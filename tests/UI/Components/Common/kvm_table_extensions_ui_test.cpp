// The load-more footer under a list view (rows, its cell, requests per
// arrival at the bottom, a short list asking without a scroll) and the
// delegate-driven context menu.
#include <gtest/gtest.h>

#include <QListView>
#include <QPointer>
#include <QMenu>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include "UI/Components/Common/kvm_table_extensions.h"
#include "tests/UI/ui_test_app.h"

namespace {

class Pager final : public KVMLoadMoreDelegate {
public:
    void LoadMoreForTableView(QAbstractItemView&) override { ++requests; }
    int requests = 0;
};

QStringList rows(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("Row %1").arg(i);
    return out;
}

class FooterTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(240, 300);
        model.setStringList(rows(20));
        view.setModel(&model);
        view.setUniformItemSizes(false);
        footer = KVMLoadMoreFooter::setupLoadMore(&view, &pager);
        view.show();
    }
    void settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }

    quenrak::test::UiAppFirst app;
    QListView view;
    QStringListModel model;
    Pager pager;
    KVMLoadMoreFooter* footer = nullptr;
};

TEST_F(FooterTest, FooterRowShowsWhileMoreCanLoad) {
    EXPECT_EQ(footer->rowCount(), 20);
    footer->setHasMore(true);
    settle();
    ASSERT_EQ(footer->rowCount(), 21);
    const QModelIndex last = footer->index(20, 0);
    EXPECT_TRUE(last.data(KVMLoadMoreFooter::FooterRole).toBool());
    EXPECT_EQ(view.visualRect(last).height(), 36);
    QWidget* cell = view.indexWidget(last);
    ASSERT_NE(cell, nullptr);
    QWidget* spinner = cell->findChild<QWidget*>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->size(), QSize(12, 12));
    EXPECT_EQ(spinner->geometry().center(), cell->rect().center());

    view.scrollToBottom();
    settle();
    quenrak::test::saveScreenshot(view.grab().toImage(), "load-more-footer.png");

    model.setStringList({});
    EXPECT_EQ(footer->rowCount(), 0);
}

// A reset lets the view delete the footer's widget on its next turn; the
// footer row must then hold a new, live widget, never the doomed one.
TEST_F(FooterTest, AfterAResetTheFooterRowHoldsALiveWidget) {
    footer->setHasMore(true);
    settle();
    QPointer<QWidget> before = view.indexWidget(footer->index(20, 0));
    ASSERT_TRUE(before);
    model.setStringList(rows(20));  // a reset of the source: the footer resets too
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before);
    QPointer<QWidget> after = view.indexWidget(footer->index(20, 0));
    ASSERT_TRUE(after);
    view.viewport()->repaint();
    settle();
    EXPECT_TRUE(after);
}

// A layout change of the source (rows sorted anew) passes through: the
// view's selection and current row stay on their rows wherever they go,
// and the footer row stays last with its widget.
TEST_F(FooterTest, ALayoutChangeOfTheSourceKeepsTheSelectionOnItsRows) {
    footer->setHasMore(true);
    settle();
    QPointer<QWidget> cell = view.indexWidget(footer->index(20, 0));
    ASSERT_TRUE(cell);
    view.selectionModel()->setCurrentIndex(footer->index(5, 0), QItemSelectionModel::ClearAndSelect);
    QSignalSpy resets(footer, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(footer, &QAbstractItemModel::layoutChanged);

    model.sort(0, Qt::DescendingOrder);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 1);
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().data().toString(), QStringLiteral("Row 5"));
    EXPECT_EQ(view.currentIndex().data().toString(), QStringLiteral("Row 5"));
    EXPECT_NE(view.currentIndex().row(), 5);
    ASSERT_EQ(footer->rowCount(), 21);
    EXPECT_TRUE(footer->index(20, 0).data(KVMLoadMoreFooter::FooterRole).toBool());
    EXPECT_TRUE(cell);
    EXPECT_EQ(view.indexWidget(footer->index(20, 0)), cell.data());
}

// The list reloaded while a page loads: the footer row placed anew shows a
// stopped spinner until the next scroll update above the bottom, or a new
// loading state, sets it in step.
TEST_F(FooterTest, AFooterRowPlacedAnewStopsItsSpinnerUntilTheNextScrollUpdate) {
    footer->setHasMore(true);
    settle();
    view.scrollToBottom();
    settle();
    ASSERT_TRUE(footer->loadMoreLoading());
    ASSERT_TRUE(footer->spinnerRunning());
    model.setStringList(rows(20));
    EXPECT_FALSE(footer->spinnerRunning());
    EXPECT_TRUE(footer->loadMoreLoading());
    view.scrollToTop();
    settle();
    EXPECT_TRUE(footer->spinnerRunning());

    model.setStringList(rows(20));
    ASSERT_FALSE(footer->spinnerRunning());
    footer->setLoadMoreLoading(false);
    footer->setLoadMoreLoading(true);
    EXPECT_TRUE(footer->spinnerRunning());
}

TEST_F(FooterTest, OneRequestPerIdleArrivalAtTheBottom) {
    footer->setHasMore(true);
    settle();
    EXPECT_EQ(pager.requests, 0);  // the top of a long list
    view.scrollToBottom();
    settle();
    EXPECT_EQ(pager.requests, 1);
    EXPECT_TRUE(footer->loadMoreLoading());
    EXPECT_TRUE(footer->spinnerRunning());
    view.scrollToTop();
    view.scrollToBottom();
    settle();
    EXPECT_EQ(pager.requests, 1);  // none while loading

    // The page arrives: rows grow, the screen marks the load done.
    model.setStringList(rows(40));
    footer->setLoadMoreLoading(false);
    settle();
    EXPECT_EQ(pager.requests, 1);
    view.scrollToBottom();
    settle();
    EXPECT_EQ(pager.requests, 2);

    footer->setLoadMoreLoading(false);
    footer->setHasMore(false);
    view.scrollToTop();
    view.scrollToBottom();
    settle();
    EXPECT_EQ(pager.requests, 2);
}

TEST_F(FooterTest, ShortListAsksWithoutScrolling) {
    model.setStringList(rows(3));
    settle();
    footer->setHasMore(true);
    settle();
    EXPECT_EQ(pager.requests, 1);
    // Its page came back short again: arriving rows test the bottom anew.
    model.setStringList(rows(5));
    footer->setLoadMoreLoading(false);
    settle();
    EXPECT_EQ(pager.requests, 2);
}

TEST_F(FooterTest, RowsThatComeAndGoPassAsInsertionsAndRemovals) {
    footer->setHasMore(true);
    settle();
    view.selectionModel()->setCurrentIndex(footer->index(5, 0), QItemSelectionModel::ClearAndSelect);
    QWidget* cell = view.indexWidget(footer->index(20, 0));
    ASSERT_NE(cell, nullptr);
    QSignalSpy resets(footer, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(footer, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(footer, &QAbstractItemModel::rowsRemoved);

    ASSERT_TRUE(model.insertRows(0, 2));
    settle();
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(footer->rowCount(), 23);
    // The selected row moved with its item; the footer row is still last,
    // with its cell.
    EXPECT_EQ(view.selectionModel()->selectedRows(), QModelIndexList{footer->index(7, 0)});
    EXPECT_TRUE(footer->index(22, 0).data(KVMLoadMoreFooter::FooterRole).toBool());
    EXPECT_EQ(view.indexWidget(footer->index(22, 0)), cell);

    ASSERT_TRUE(model.removeRows(0, 3));
    settle();
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(footer->rowCount(), 20);

    // Only the footer row comes and goes with the flag, and with the last row.
    footer->setHasMore(false);
    EXPECT_EQ(footer->rowCount(), 19);
    footer->setHasMore(true);
    EXPECT_EQ(footer->rowCount(), 20);
    ASSERT_TRUE(model.removeRows(0, 19));
    settle();
    EXPECT_EQ(footer->rowCount(), 0);
    EXPECT_EQ(resets.count(), 0);
}

// A source that counts how often it is asked its size (its own index()
// checks its list directly, so only the questions of others count).
class CountingRows final : public QStringListModel {
public:
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (parent.isValid() || column != 0 || row < 0 || row >= stringList().size()) return {};
        return createIndex(row, column);
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        ++asked;
        return QStringListModel::rowCount(parent);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        ++asked;
        return parent.isValid() ? 0 : 1;
    }
    mutable int asked = 0;
};

// The view asks the footer each row's index several times per layout; those
// answers come from the footer, not from a question to the source per row,
// and stay right as rows come and go.
TEST(FooterCountsTest, ALayoutAsksTheSourceItsSizeOnlyWhenItChanged) {
    quenrak::test::UiAppFirst app;
    QListView view;
    view.resize(240, 300);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    CountingRows model;
    model.setStringList(rows(300));
    view.setModel(&model);
    Pager pager;
    KVMLoadMoreFooter* footer = KVMLoadMoreFooter::setupLoadMore(&view, &pager);
    footer->setHasMore(true);
    view.show();
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();

    const auto layOut = [&] {
        model.asked = 0;
        view.doItemsLayout();
        view.viewport()->repaint();
        return model.asked;
    };
    const auto checkRows = [&](int expected) {
        ASSERT_EQ(footer->rowCount(), expected + 1);
        EXPECT_EQ(footer->columnCount(), 1);
        for (int row = 0; row < expected; ++row) {
            ASSERT_EQ(footer->index(row, 0).data().toString(), model.index(row, 0).data().toString()) << row;
        }
        const QModelIndex last = footer->index(expected, 0);
        EXPECT_TRUE(last.data(KVMLoadMoreFooter::FooterRole).toBool());
        EXPECT_EQ(view.visualRect(last).height(), KVMLoadMoreFooter::kFooterHeight);
        EXPECT_FALSE(footer->index(expected + 1, 0).isValid());
        EXPECT_FALSE(footer->index(0, 1).isValid());
    };

    EXPECT_LE(layOut(), 4);
    checkRows(300);
    ASSERT_TRUE(model.insertRows(0, 5));
    EXPECT_LE(layOut(), 4);
    checkRows(305);
    EXPECT_EQ(footer->index(0, 0).data().toString(), QString());
    EXPECT_EQ(footer->index(5, 0).data().toString(), QStringLiteral("Row 0"));
    ASSERT_TRUE(model.removeRows(0, 8));
    EXPECT_LE(layOut(), 4);
    checkRows(297);
    EXPECT_EQ(footer->index(0, 0).data().toString(), QStringLiteral("Row 3"));
    model.setStringList(rows(12));
    EXPECT_LE(layOut(), 4);
    checkRows(12);
}

class MenuDelegate final : public KVMContextMenuDelegate {
public:
    std::optional<bool> shouldShowMenuForRow(QAbstractItemView&, int row) override { return row != refusedRow; }
    std::optional<bool> shouldShowMenuForRows(QAbstractItemView&, const QList<int>& rows) override {
        return !rows.contains(plainMenuRow);
    }
    std::optional<QMenu*> menuForRows(QAbstractItemView&, const QList<int>& rows) override {
        covered = rows;
        return &rowsMenu;
    }
    std::optional<QMenu*> blankContextMenuForTableView(QAbstractItemView&) override { return &blankMenu; }
    int refusedRow = 7;
    int plainMenuRow = 8;
    QList<int> covered;
    QMenu rowsMenu, blankMenu;
};

TEST(ContextMenuTest, MenusCoverTheClickedOrSelectedRows) {
    quenrak::test::uiApp();
    QListView view;
    QStringListModel model(rows(10));
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    MenuDelegate delegate;
    KVMTableContextMenu* menus = KVMTableContextMenu::install(&view, &delegate);

    EXPECT_EQ(menus->menuForRow(3), &delegate.rowsMenu);
    EXPECT_EQ(delegate.covered, QList<int>{3});
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);

    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);
    EXPECT_EQ(menus->menuForRow(1), &delegate.rowsMenu);
    EXPECT_EQ(delegate.covered, (QList<int>{1, 3}));

    EXPECT_EQ(menus->menuForRow(8), nullptr);  // the view's own menu
    EXPECT_EQ(menus->menuForRow(-1), &delegate.blankMenu);
    EXPECT_FALSE(menus->rightClickAllowed(7));

    // A refused row's right click changes no selection.
    view.resize(200, 400);
    view.show();
    view.selectionModel()->clearSelection();
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, view.visualRect(model.index(7, 0)).center());
    EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
}

}  // namespace
