/*
 * Computes where the squares lie, which are lit, and the table size for the stored pointer.
 * Selection is updated only inside draw(), so a move shows in selectedRow() and selectedColumn()
 * after the next draw.
 */
#include "UI/Mail/Compose/toolbar_picker_grid.h"

#include <algorithm>
#include <cmath>

namespace compose {

QList<TableSelectGrid::Square> TableSelectGrid::draw(QSizeF size) {
    const double width = size.width();
    const double height = size.height();
    if (width < kMinimumSide || height < kMinimumSide) return {};
    // Ten squares have eleven gaps: a width of 220 leaves 20 points, about 1.82 each.
    const double gapX = (width - kMinimumSide) / (kSquares + 1);
    const double gapY = (height - kMinimumSide) / (kSquares + 1);
    QList<Square> squares;
    squares.reserve(kSquares * kSquares);
    for (int row = 1; row <= kSquares; ++row) {
        for (int column = 1; column <= kSquares; ++column) {
            const double x = kSquare * (column - 1) + gapX * column;
            // Rows count from the bottom; the square's top edge in
            // top-down coordinates.
            const double yFromBottom = kSquare * (row - 1) + gapY * row;
            const double top = height - yFromBottom - kSquare;
            const bool lit = mouseLocation_.x() > x && mouseLocation_.y() > top;
            squares.append({row, column, QRectF(x, top, kSquare, kSquare), lit});
        }
    }
    // Rows are counted from the top here, unlike Square::row. At 220 points, y = 50 gives 50 /
    // 21.82 = 2.29, so 3 rows; the clamp holds a pointer outside the view to 0 or 10.
    const auto rows = static_cast<unsigned>(
        std::clamp(std::ceil(mouseLocation_.y() / (gapY + kSquare)), 0.0, static_cast<double>(kSquares)));
    const auto columns = static_cast<unsigned>(
        std::clamp(std::ceil(mouseLocation_.x() / (gapX + kSquare)), 0.0, static_cast<double>(kSquares)));
    if (rows != selectedRow_ || columns != selectedColumn_) {
        selectedRow_ = rows;
        selectedColumn_ = columns;
        if (selectionChangedBlock) selectionChangedBlock(rows, columns);
    }
    return squares;
}

}  // namespace compose
