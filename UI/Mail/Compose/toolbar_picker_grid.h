// The table picker's grid as arithmetic: ten by ten squares of 20 points
// with eleven equal gaps in each direction, lit up and left of the
// pointer, and the table size under the pointer (at most 10 by 10). No
// widget header; the grid widget paints what this answers. GUI thread.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>

namespace compose {

class TableSelectGrid {
public:
    static constexpr int kSquares = 10;
    static constexpr double kSquare = 20;
    static constexpr double kMinimumSide = 200;

    struct Square {
        int row = 0;     // 1 at the bottom
        int column = 0;  // 1 at the left
        QRectF rect;     // in top-down coordinates
        bool lit = false;
    };

    // The pointer, measured from the view's top-left corner.
    void mouseMoved(QPointF fromTopLeft) { mouseLocation_ = fromTopLeft; }
    QPointF mouseLocation() const { return mouseLocation_; }

    // The squares of a view of this size, and the size under the pointer:
    // a view under 200 points in either direction has none and keeps its
    // selection. `selectionChanged` hears a new size.
    QList<Square> draw(QSizeF size);

    unsigned selectedRow() const { return selectedRow_; }
    unsigned selectedColumn() const { return selectedColumn_; }
    std::function<void(unsigned rows, unsigned columns)> selectionChangedBlock;

private:
    QPointF mouseLocation_;
    unsigned selectedRow_ = 0;
    unsigned selectedColumn_ = 0;
};

}  // namespace compose
