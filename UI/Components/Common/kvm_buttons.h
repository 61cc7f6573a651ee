// The flat buttons of the screens beside KVMButton1, each painting itself:
//   KVMButton             a rounded background and border, pressed and
//                         hover colours, a coloured title inside a padding;
//                         hovered only when it has a hover colour;
//   KVMNonHighlightButton a push button that never shows pressed;
//   KVMTrackingMouseButton tells its delegate of the pointer entering and
//                         leaving, once per entry;
//   KVMCircleCheckBox     a round check box drawn from two images tinted
//                         with its colour (the plain check box without).
// GUI thread.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPushButton>

class QPainter;

// The background every self-painting button draws for its state: disabled,
// pressed (with a pressed colour), hovered, normal.
struct KVMButtonColors {
    QColor background, highlightColor, highlightBorderColor, borderColor, hoverBorderColor, hoverBackgroundColor;
    double borderWidth = 1;
    // Normal state: a border first, then the fill (false: fill, then border).
    bool borderBeforeFill = true;
};
void kvmDrawButtonBezel(QPainter& painter, const QRectF& frame, double radius, const KVMButtonColors& colors,
                        bool enabled, bool pressed, bool hovered, const QColor& disabledColor);
// The system's colour of a selection without the focus, which fills a
// switched-off button and strokes a separator with no colour of its own: a
// light grey. Qt has no such role: the palette's inactive highlight is the
// blue of a pressed button in many styles.
QColor kvmSecondarySelectedControlColor();
// The font a title is drawn in: the button's, with subpixel smoothing only
// where the button asks for it.
QFont kvmButtonTitleFont(const QFont& font, bool subpixelAntialiasing);

class KVMButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit KVMButton(QWidget* parent = nullptr);
    // Pressed colour and pressed text colour both the given colour.
    explicit KVMButton(const QColor& highlight, QWidget* parent = nullptr);

    double cornerRadius = 4;
    KVMButtonColors colors;
    QColor textColor, highlightTextColor, hoverTextColor;
    QMarginsF padding;  // left, top, right, bottom
    bool bordered = true;
    bool subpixelAntialiasing = true;

    bool hovered() const { return hovered_; }
    QSize sizeHint() const override;
    QFont titleFont() const { return kvmButtonTitleFont(font(), subpixelAntialiasing); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

class KVMNonHighlightButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class KVMTrackingMouseButton;
class KVMTrackingMouseButtonDelegate {
public:
    virtual ~KVMTrackingMouseButtonDelegate() = default;
    virtual void mouseDidEntered(KVMTrackingMouseButton* button) = 0;
    virtual void mouseDidExited(KVMTrackingMouseButton* button) = 0;
};

class KVMTrackingMouseButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;
    KVMTrackingMouseButtonDelegate* delegate = nullptr;  // not owned
    bool isEntered() const { return entered_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool entered_ = false;
};

class KVMCircleCheckBox : public QCheckBox {
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;
    // Invalid: the plain check box.
    QColor color;
    // The image with its opaque pixels in the colour; the image itself for
    // an invalid colour.
    static QImage imageTintedWithColor(const QImage& image, const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
