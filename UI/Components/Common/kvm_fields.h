// Small field and scrolling pieces:
//   KVMTextField        a line edit that tells its delegate when it gains
//                       and loses the focus, no taller than its text;
//   KVMScroller         a scroll bar that paints only its handle;
//   setVerticalScrollDisable  vertical wheel turns over a scroll area go
//                       to its parent instead (horizontal ones still
//                       scroll);
//   KVMDotView          a disc in a tint (red without), ringed in a border
//                       colour when it has one; a click runs its block;
//   KVMLinerProgressView a bar filling the progress fraction of the width
//                       from the left (not clamped: above 1 fills it all,
//                       0 or below draws none);
//   KVMProgressChartView the eye glyph (16 wide, #666666) over its bounds;
//                       its progress is kept, not drawn;
//   KVMSearchField      a line edit for a search term: the search glyph
//                       ahead of the text and a clear button.
// GUI thread.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QRectF>
#include <QScrollBar>
#include <QWidget>
#include <functional>

#include "UI/Components/Common/kvm_view_kinds.h"

class QAbstractScrollArea;
class KVMTextField;

class KVMTextFieldDelegate {
public:
    virtual ~KVMTextFieldDelegate() = default;
    virtual void textFieldHasFocus(KVMTextField* field, bool focus) = 0;
};

class KVMTextField : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
    KVMTextFieldDelegate* focusDelegate = nullptr;  // not owned
    QSize sizeHint() const override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class KVMScroller : public QScrollBar {
    Q_OBJECT

public:
    using QScrollBar::QScrollBar;
    QRect handleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

void setVerticalScrollDisable(QAbstractScrollArea* area, bool disable);
bool verticalScrollDisable(const QAbstractScrollArea* area);

class KVMDotView : public QWidget {
    Q_OBJECT

public:
    explicit KVMDotView(const QColor& tint = QColor(), QWidget* parent = nullptr);
    QColor tintColor;
    QColor borderColor;
    std::function<void()> clickedBlock;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The bar of a progress fraction in the bounds; empty for 0 or below.
QRectF kvmLinerProgressBarRect(const QRectF& bounds, double progress);

class KVMLinerProgressView : public QWidget {
    Q_OBJECT

public:
    KVMLinerProgressView(const QColor& tint, const QColor& background, QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return progress_; }
    QColor tintColor;
    QColor backgroundColor;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
};

class KVMProgressChartView : public KVMMouseTrackView {
    Q_OBJECT

public:
    using KVMMouseTrackView::KVMMouseTrackView;
    void setProgress(double progress) { progress_ = progress; }
    double progress() const { return progress_; }
    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
};

class KVMSearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit KVMSearchField(QWidget* parent = nullptr);
};
