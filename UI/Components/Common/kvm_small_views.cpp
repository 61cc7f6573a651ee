#include "UI/Components/Common/kvm_small_views.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <algorithm>

KVMSeperatorLineView::KVMSeperatorLineView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(227, 232, 235));
    setPalette(p);
}

QRectF KVMTextFieldCell::titleRectForBounds(const QRectF& base, double textHeight) {
    const double room = (base.height() - textHeight) / 2;
    return QRectF(base.x(), base.y() + room, base.width(), base.height() - room);
}

void KVMTextFieldCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF title = titleRectForBounds(QRectF(contentsRect()), fontMetrics().height());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(title, (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine, text());
}

// Hidden while the view is its window's focus widget, also while that
// window is inactive (the view still holds its window's keyboard then).
bool KVTextView::showsPlaceholder() const { return toPlainText().isEmpty() && window()->focusWidget() != this; }

void KVTextView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    if (!showsPlaceholder() || placeHolderString.text.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    QTextLayout layout(placeHolderString.text, font(), viewport());
    layout.setFormats(placeHolderString.formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(viewport()->width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

void KVTextView::focusInEvent(QFocusEvent* event) {
    viewport()->update();
    QTextEdit::focusInEvent(event);
}

void KVTextView::focusOutEvent(QFocusEvent* event) {
    viewport()->update();
    QTextEdit::focusOutEvent(event);
}

QRectF KVMDashBorderView::dashRect() const {
    return QRectF(rect()).adjusted(dashHeight, dashHeight, -dashHeight, -dashHeight);
}

void KVMDashBorderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(dashColor, dashHeight);
    pen.setCapStyle(Qt::FlatCap);
    // Qt counts a dash pattern in line widths.
    pen.setDashPattern({dashWidth / dashHeight, dashWidth / dashHeight});
    pen.setDashOffset(0);
    painter.setPen(pen);
    QPainterPath path;
    path.addRoundedRect(dashRect(), dashCornerRaduis, dashCornerRaduis);
    painter.drawPath(path);
}

KVMWrappingButton::KVMWrappingButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize KVMWrappingButton::chrome(QSize text) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    // A title wide enough that no style's least button width applies.
    const QSize wide(text.width() + 1000, text.height());
    const QSize full = style()->sizeFromContents(QStyle::CT_PushButton, &option, wide, this);
    return QSize(full.width() - wide.width(), full.height() - wide.height());
}

QSize KVMWrappingButton::minimumSizeHint() const {
    // Laid out one pixel wide, the title breaks wherever it may: its widest
    // line is the longest piece that cannot break (a word, or one Chinese
    // character).
    const QFontMetrics metrics = fontMetrics();
    const int widest = metrics.boundingRect(QRect(0, 0, 1, 100000), kTitleFlags, text()).width();
    const int width = widest + chrome(QSize(widest, metrics.height())).width();
    return QSize(width, heightForWidth(width));
}

int KVMWrappingButton::heightForWidth(int width) const {
    const QFontMetrics metrics = fontMetrics();
    const int room = std::max(1, width - chrome(QSize(width, metrics.height())).width());
    const QRect title = metrics.boundingRect(QRect(0, 0, room, 100000), kTitleFlags, text());
    return std::max(QPushButton::sizeHint().height(), title.height() + chrome(title.size()).height());
}

QRect KVMWrappingButton::titleRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

void KVMWrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the button without its title, which is drawn wrapped.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.drawItemText(titleRect(), kTitleFlags, palette(), isEnabled(), text(), QPalette::ButtonText);
}
