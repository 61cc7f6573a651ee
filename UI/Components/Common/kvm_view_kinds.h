// Small views other screens derive from or place: a view that drags its
// window (not from the title strip unless asked), a view that reports the
// pointer entering, leaving and moving, a split view with a light divider,
// a view with a background colour and corner radius, one painted in the
// window colour, a three-point separator line, and a rounded-rectangle
// path. GUI thread.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QSplitter>
#include <QWidget>
#include <functional>

class KVMMoveableView : public QWidget {
public:
    static constexpr int kTitleStrip = 22;
    using QWidget::QWidget;
    bool handleWindowTitleArea = false;
    bool shouldProcessDarg() const { return shouldProcessDrag_; }
    // The window's new top-left for a drag by `delta`, kept from rising
    // above the top of `screen`.
    static QPoint draggedOrigin(const QRect& window, QPoint delta, const QRect& screen);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool shouldProcessDrag_ = false;
    QPoint lastGlobal_;
};

// Qt's y already grows downwards; kept so screens can name the kind.
class KVMFlippedView : public QWidget {
public:
    using QWidget::QWidget;
};

class KVMMouseTrackView : public QWidget {
public:
    using QWidget::QWidget;
    bool trackMovement() const { return trackMovement_; }
    // Movement is reported (and the pointer tracked) only while on.
    void setTrackMovement(bool on);
    bool isMouseTracked() const { return isMouseTracked_; }
    std::function<void(bool entered)> mouseEnterBlock;
    std::function<void(QPoint inWindow)> mouseMoveBlock;
    int trackingInstalls() const { return installs_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reinstallTrackArea();
    bool trackMovement_ = false;
    bool isMouseTracked_ = false;
    int installs_ = 0;
};

class KVMSplitView : public QSplitter {
public:
    static QColor dividerColor() { return QColor::fromRgbF(0.9333, 0.9333, 0.9333, 1.0); }
    explicit KVMSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};

class KVMView : public QWidget {
public:
    using QWidget::QWidget;
    QColor kvmBackgroudColor() const { return background_; }
    void setKvmBackgroudColor(const QColor& color);
    double cornerRadius() const { return radius_; }
    void setCornerRadius(double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    double radius_ = 0;
};

class KVMBorderlessView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class KVMBrokenLineSeperator : public QWidget {
public:
    using QWidget::QWidget;
    unsigned style() const { return style_; }
    void setStyle(unsigned style);
    QColor seperatorColor;  // invalid: the system's secondary selected-control colour
    // The three points of a style in a rectangle (styles above 5 draw
    // nothing).
    static QList<QPointF> linePoints(unsigned style, const QRectF& r);
    int repaintRequests() const { return repaints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    unsigned style_ = 0;
    int repaints_ = 0;
};

namespace KVMUIUtil {
// Adds a closed rounded rectangle (a plain one when either oval side is 0).
void addRoundedRectToPath(QPainterPath& path, const QRectF& rect, float ovalWidth, float ovalHeight);
}
