/*
 * Checks the ten by ten grid for choosing a table size, without any widget. A pointer position
 * goes in through `mouseMoved`, but the selection changes only in `draw`, which works it out for
 * the given size and returns the squares with their lit state. The tests therefore draw before
 * they read the selection or the reports.
 */
#include "UI/Mail/Compose/toolbar_picker_grid.h"

#include <gtest/gtest.h>

namespace compose {
namespace {

struct Lit {
    QList<int> rows;
    QList<int> columns;
};

// Reduces the lit squares to their distinct rows and columns, sorted so that the drawing order
// does not matter. It cannot tell a full block from one with gaps, so the test counts the lit
// squares as well.
Lit litOf(const QList<TableSelectGrid::Square>& squares) {
    Lit lit;
    for (const auto& square : squares) {
        if (!square.lit) continue;
        if (!lit.rows.contains(square.row)) lit.rows.append(square.row);
        if (!lit.columns.contains(square.column)) lit.columns.append(square.column);
    }
    std::sort(lit.rows.begin(), lit.rows.end());
    std::sort(lit.columns.begin(), lit.columns.end());
    return lit;
}

TEST(TableSelectGrid, PointerAtFiftyFiftyInA220GridLightsThreeByThreeFromTheTopLeft) {
    TableSelectGrid grid;
    QList<std::pair<unsigned, unsigned>> reported;
    grid.selectionChangedBlock = [&](unsigned rows, unsigned columns) { reported.append({rows, columns}); };
    // Shared evenly, 220 gives each of the ten squares 22, so 50 lies in the third one (44 to 66)
    // both ways.
    grid.mouseMoved(QPointF(50, 50));
    const auto squares = grid.draw(QSizeF(220, 220));
    ASSERT_EQ(squares.size(), 100);
    const Lit lit = litOf(squares);
    // Rows count from the bottom: the three top rows are 8, 9 and 10.
    EXPECT_EQ(lit.rows, (QList<int>{8, 9, 10}));
    EXPECT_EQ(lit.columns, (QList<int>{1, 2, 3}));
    EXPECT_EQ(std::count_if(squares.begin(), squares.end(), [](const auto& s) { return s.lit; }), 9);
    EXPECT_EQ(grid.selectedRow(), 3u);
    EXPECT_EQ(grid.selectedColumn(), 3u);
    ASSERT_EQ(reported.size(), 1);
    // The same size again reports nothing new.
    grid.draw(QSizeF(220, 220));
    EXPECT_EQ(reported.size(), 1);
}

TEST(TableSelectGrid, SizesUnderTwoHundredDrawNothingAndKeepTheSelection) {
    struct Case {
        QSizeF size;
    };
    for (const QSizeF size : {QSizeF(199, 220), QSizeF(220, 199), QSizeF(0, 0)}) {
        // A fresh grid for each size, so no selection carries over from the case before.
        TableSelectGrid grid;
        int reports = 0;
        grid.selectionChangedBlock = [&](unsigned, unsigned) { ++reports; };
        grid.mouseMoved(QPointF(100, 100));
        EXPECT_TRUE(grid.draw(size).isEmpty()) << size.width() << "x" << size.height();
        EXPECT_EQ(grid.selectedRow(), 0u);
        EXPECT_EQ(reports, 0);
    }
}

TEST(TableSelectGrid, SizeUnderThePointerIsAtMostTenAndZeroBeforeAnyMove) {
    TableSelectGrid grid;
    EXPECT_EQ(grid.selectedRow(), 0u);
    EXPECT_EQ(grid.selectedColumn(), 0u);
    grid.draw(QSizeF(220, 220));
    EXPECT_EQ(grid.selectedRow(), 0u);
    // Far outside the 220 by 220 area: the selection stops at the last square.
    grid.mouseMoved(QPointF(500, 400));
    const auto squares = grid.draw(QSizeF(220, 220));
    EXPECT_EQ(grid.selectedRow(), 10u);
    EXPECT_EQ(grid.selectedColumn(), 10u);
    EXPECT_TRUE(std::all_of(squares.begin(), squares.end(), [](const auto& s) { return s.lit; }));
}

}  // namespace
}  // namespace compose
