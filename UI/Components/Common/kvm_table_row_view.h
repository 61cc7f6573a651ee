// The painter of list rows: a selection drawn as a rounded rectangle in a
// given colour, inset from the row's edges (uniformly when `inset` is not
// 0, else per edge), an optional background fill, and 0.5-pixel separator
// lines at the top, middle or bottom. Item delegates call it for each row.
//
// KVMTableViewWithVerticalSeparator is a table that draws exactly as the
// plain table view.
//
// KVMTableView asks its approver before a widget in a row takes the focus
// by a click: a widget that accepts click focus may always; the approver
// may let others too. GUI thread.
#pragma once

#include <QColor>
#include <QMarginsF>
#include <QRectF>
#include <QTableView>
#include <functional>

class QPainter;

class KVMTableRowView {
public:
    enum Separator { Top = 1, Middle = 2, Bottom = 4 };

    KVMTableRowView() = default;
    // The separator inset defaults to 28 on the left.
    KVMTableRowView(const QColor& selectionColor, double inset, double radius, int separatorType);
    KVMTableRowView(const QColor& selectionColor, const QMarginsF& edgeInset, double radius, int separatorType);

    QColor selectionColor;  // invalid: the standard selection
    double inset = 0;
    QMarginsF edgeInset;  // left, top, right, bottom
    double radius = 0;
    int separatorType = 0;
    QMarginsF sepratorInset;  // only left and right are used
    QColor separatorColor1{221, 221, 221};
    QColor normalColor;  // invalid: no background fill

    QRectF separateTopLineRect(const QRectF& bounds) const;
    QRectF separateMiddleLineRect(const QRectF& bounds) const;
    QRectF separateBottomLineRect(const QRectF& bounds) const;
    QRectF selectionRect(const QRectF& bounds) const;

    // Background fill and separators, over the standard drawing.
    void drawBackground(QPainter& painter, const QRectF& bounds, const QRectF& dirty) const;
    // The selection shape; false when the caller should draw the standard
    // selection (no colour). A table without selection highlight passes
    // `highlightNone` and gets nothing drawn.
    bool drawSelection(QPainter& painter, const QRectF& bounds, bool highlightNone) const;
    void drawDraggingDestinationFeedback(QPainter& painter, const QRectF& bounds) const;
};

class KVMTableView : public QTableView {
    Q_OBJECT

public:
    explicit KVMTableView(QWidget* parent = nullptr);

    // Answers whether a widget in a row may take the focus for the event.
    std::function<bool(QWidget* proposed, QEvent* event)> approver;
    bool validateProposedFirstResponder(QWidget* proposed, QEvent* event) const;
    // Both scroll bars as needed, or none.
    void enableScroll(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class KVMTableViewWithVerticalSeparator : public QTableView {
    Q_OBJECT

public:
    using QTableView::QTableView;
};
