// Flat pop-up buttons. KVMPopUpButton paints a thin rounded frame (when
// bordered), its title in its text colour and a small arrow: the 8-pixel
// down arrow when `forcePulldown` is on, else the 12-pixel arrow; its menu
// is the combo box's. KVMCustomPopUpButton keeps the standard look and adds
// the 12-pixel arrow at its right edge. GUI thread.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QRectF>

// Where the frame and the arrow go in a button of that size.
struct KVMPopUpButtonGeometry {
    QRectF frame;
    QRectF arrow;
};
KVMPopUpButtonGeometry kvmPopUpButtonGeometry(QSizeF size, bool pulldown);

class KVMPopUpButton : public QComboBox {
    Q_OBJECT

public:
    explicit KVMPopUpButton(QWidget* parent = nullptr);
    QColor textColor;  // invalid: the palette's
    bool forcePulldown = false;
    bool bordered = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The arrow and where it goes; a button with an arrow of its own
    // replaces both, and the title ends before it.
    virtual QRectF arrowRect() const;
    virtual const QImage& arrowImage() const;
};

class KVMCustomPopUpButton : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};
