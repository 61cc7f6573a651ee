// Work held back until a list's first rows are painted, offscreen: it runs
// once, after the paints that showed rows over the whole list (not after an
// earlier paint of an empty list, nor after a paint of part of it), or after
// the wait when no rows are painted; never twice, and never once the list
// is gone.
#include <gtest/gtest.h>

#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>

#include "Biz/App/first_rows_paint.h"
#include "tests/UI/ui_test_app.h"

namespace first_rows_paint_test {

// Counts the rows it paints, so a test can ask what was on the screen when
// the held-back work ran.
class CountingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++painted;
        QStyledItemDelegate::paint(painter, option, index);
    }
    mutable int painted = 0;
};

struct List {
    List() {
        view->setModel(&model);
        view->setItemDelegate(delegate);
        view->resize(200, 200);
    }
    ~List() { delete view; }
    bool hasRows() const { return model.rowCount() > 0; }
    void show() {
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    QStringListModel model;
    QPointer<QListView> view = new QListView;
    CountingDelegate* delegate = new CountingDelegate(view);
};

TEST(FirstRowsPaint, RunsOnceRightAfterThePaintThatShowedRows) {
    quenrak::test::uiApp();
    List list;
    int runs = 0, rowsPaintedAtRun = -1;
    biz::afterFirstRowsPainted(list.view->viewport(), [&] { return list.hasRows(); }, 60'000, [&] {
        ++runs;
        rowsPaintedAtRun = list.delegate->painted;
    });
    // An empty list paints first (the rows are still being read).
    list.show();
    QTest::qWait(50);
    EXPECT_EQ(runs, 0) << "ran after a paint of the empty list";
    list.model.setStringList({QStringLiteral("Quarterly plan"), QStringLiteral("Photos from the site visit")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 2000));
    EXPECT_EQ(runs, 1);
    EXPECT_GE(rowsPaintedAtRun, 2) << "ran before the rows were painted";
    // Later paints with rows run nothing more.
    list.model.setStringList({QStringLiteral("Budget")});
    list.view->viewport()->repaint();
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

TEST(FirstRowsPaint, WaitsUntilPaintsWithRowsCoveredTheWholeList) {
    quenrak::test::uiApp();
    // A list whose first paint with rows covers its upper half (the rows
    // laid out first), the lower half being painted on a later turn.
    QWidget viewport;
    viewport.resize(200, 200);
    viewport.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
    QTest::qWait(20);
    bool rows = false;
    int runs = 0;
    biz::afterFirstRowsPainted(&viewport, [&] { return rows; }, 60'000, [&] { ++runs; });
    viewport.repaint(0, 100, 200, 100);  // the lower half, before the rows came
    rows = true;
    viewport.repaint(0, 0, 200, 100);
    QTest::qWait(50);
    EXPECT_EQ(runs, 0) << "ran when half the list was painted with rows";
    viewport.repaint(0, 100, 200, 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 2000));
    EXPECT_EQ(runs, 1);
}

TEST(FirstRowsPaint, WithoutRowsPaintedItRunsOnceAfterTheWait) {
    quenrak::test::uiApp();
    struct Case {
        const char* name;
        bool shown;  // an empty folder's list is painted; a hidden window's is not
    };
    for (const Case& c : {Case{"empty list shown", true}, Case{"list never shown", false}}) {
        SCOPED_TRACE(c.name);
        List list;
        int runs = 0;
        biz::afterFirstRowsPainted(list.view->viewport(), [&] { return list.hasRows(); }, 150, [&] { ++runs; });
        if (c.shown) list.show();
        QTest::qWait(60);
        EXPECT_EQ(runs, 0) << "ran before the wait was over";
        EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 2000));
        // Rows painted after the wait do not run it a second time.
        list.model.setStringList({QStringLiteral("Late row")});
        list.show();
        list.view->viewport()->repaint();
        QTest::qWait(200);
        EXPECT_EQ(runs, 1);
    }
}

TEST(FirstRowsPaint, NothingRunsOnceTheListIsGone) {
    quenrak::test::uiApp();
    int runs = 0;
    {
        List list;
        biz::afterFirstRowsPainted(list.view->viewport(), [&] { return list.hasRows(); }, 50, [&] { ++runs; });
    }
    QTest::qWait(150);
    EXPECT_EQ(runs, 0);
    // With no list to wait for, it runs on the next turn, not within the call.
    biz::afterFirstRowsPainted(nullptr, {}, 60'000, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 1000));
}

}  // namespace first_rows_paint_test
