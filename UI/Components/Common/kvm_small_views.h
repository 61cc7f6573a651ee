// Small views the screens share: a separator line, a label whose single
// line of text is centred vertically, a text view with a placeholder that
// shows while it is empty and unfocused, a view with a dashed rounded
// border, and a push button whose title wraps in a narrow pane. GUI thread.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QRectF>
#include <QTextEdit>
#include <QWidget>

#include "Infrastructure/Category/nsattributedstring_wanex.h"

// A thin line in the separators' colour; its frame gives its extent.
class KVMSeperatorLineView : public QWidget {
public:
    explicit KVMSeperatorLineView(QWidget* parent = nullptr);
};

// A label that draws its text in `titleRectForBounds`: centred vertically.
class KVMTextFieldCell : public QLabel {
public:
    using QLabel::QLabel;
    // The base title rectangle moved down by half the room the text leaves,
    // and made shorter by as much.
    static QRectF titleRectForBounds(const QRectF& base, double textHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The placeholder is drawn at the view's corner with its own formats; a
// part without a font or colour takes the view's.
class KVTextView : public QTextEdit {
public:
    using QTextEdit::QTextEdit;
    kvm::KVMAttributedString placeHolderString;
    bool showsPlaceholder() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class KVMDashBorderView : public QWidget {
public:
    explicit KVMDashBorderView(QWidget* parent = nullptr) : QWidget(parent) {}
    double dashWidth = 8;   // each dash and each gap
    double dashHeight = 2;  // line width and inset
    QColor dashColor = QColor::fromRgbF(0.5922f, 0.5922f, 0.5922f);
    double dashCornerRaduis = 3;
    // The rounded rectangle the border strokes, for the view's bounds.
    QRectF dashRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A push button whose title breaks between words onto more lines where the
// button is too narrow for it on one, so that a narrow pane still shows the
// whole title. It may narrow to its longest word; its height follows its
// width.
class KVMWrappingButton : public QPushButton {
public:
    explicit KVMWrappingButton(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Where the title is drawn, for the button's present size.
    QRect titleRect() const;
    static constexpr int kTitleFlags = Qt::AlignCenter | Qt::TextWordWrap;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the style adds around a title of `text` size.
    QSize chrome(QSize text) const;
};
