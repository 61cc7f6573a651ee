// A tab-like row of equal-width segments, each an optional icon and a
// text; the selected segment's text takes the highlight colour and a
// 2-pixel bar in that colour slides under it (0.25 s). A click on a
// segment selects it and emits `activated`; a click in a gap, outside, or
// on the selected segment does nothing. The geometry is fixed at the
// first paint; later resizes do not move the segments. With no segments
// nothing is drawn. GUI thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QPropertyAnimation;

struct KVMSegment {
    QString text;
    QImage icon;
};

// Segment k of n spans [starts[k], starts[k] + width] in a row `total`
// wide, inset by `indent` at both ends, `spacing` apart.
struct KVMSegmentGeometry {
    double width = 0;
    QList<double> starts;
    // The segment whose span holds x (both ends; the later wins where two
    // touch); -1 for none.
    int segmentAt(double x) const;
};
KVMSegmentGeometry kvmSegmentGeometry(double total, double indent, double spacing, int count);

class KVMSegmentControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double barX READ barX WRITE setBarX)

public:
    explicit KVMSegmentControl(QWidget* parent = nullptr);

    void addSegment(const KVMSegment& segment);
    int segmentCount() const { return static_cast<int>(segments_.size()); }

    double segmentItemSpacing = 0;
    double indent = 0;
    QColor color;           // invalid: black
    QColor highlightColor;  // invalid: red
    QFont textFont;
    // Setting it directly changes no drawing.
    int selectedIndex = 0;

    // Moves the bar under the segment and highlights its text; neither
    // changes `selectedIndex` nor recolours the others.
    void selectSegmentAtIndex(int index);
    const KVMSegmentGeometry& geometryUsed() const { return geometry_; }
    QColor textColorAt(int index) const { return textColors_.value(index); }
    double barX() const { return barX_; }
    void setBarX(double x);

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildIfNeeded();
    QColor normal() const { return color.isValid() ? color : QColor(Qt::black); }
    QColor highlight() const { return highlightColor.isValid() ? highlightColor : QColor(Qt::red); }

    QList<KVMSegment> segments_;
    QList<QColor> textColors_;
    KVMSegmentGeometry geometry_;
    bool initilized_ = false;
    double barX_ = 0;
    QPropertyAnimation* barAnimation_;
};
