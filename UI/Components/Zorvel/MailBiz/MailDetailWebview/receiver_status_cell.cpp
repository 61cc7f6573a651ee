/*
 * Draws a name and a time in one row, either straight onto a painter or as a widget with two
 * labels. Both forms take their fonts and colours from `receiverStatusRowStyle` and share the side
 * margin and the gap, so a change to these reaches both. The painted form works out its rectangles
 * by hand, while the widget leaves that to a box layout.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/receiver_status_cell.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

#include "UI/Components/Common/kvm_ui_configuration.h"

namespace kvm {

namespace {

constexpr int kStatusRowSide = 16;
constexpr int kStatusRowGap = 12;

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

}  // namespace

ReceiverStatusRowStyle receiverStatusRowStyle() {
    const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    return {ui.m12Font(), ui.t3Color(), ui.r12Font(), ui.t2Color()};
}

void paintReceiverStatusRow(QPainter& painter, const QRect& rect, const QString& name, const QString& time) {
    const ReceiverStatusRowStyle style = receiverStatusRowStyle();
    painter.save();
    const QFontMetrics timeMetrics(style.timeFont);
    const int timeWidth = time.isEmpty() ? 0 : timeMetrics.horizontalAdvance(time);
    // Worked from the right edge, where `QRect::right()` is left + width - 1. For a rect from 0,
    // 280 wide, and a time 60 wide, the time starts at 279 - 16 - 60 = 203, the name ends at 203 -
    // 12 = 191 and is 191 - 16 = 175 wide. Without a time the gap goes too: the name ends at 263
    // and is 247 wide.
    const QRect timeRect(rect.right() - kStatusRowSide - timeWidth, rect.top(), timeWidth, rect.height());
    const int nameRight = time.isEmpty() ? rect.right() - kStatusRowSide : timeRect.left() - kStatusRowGap;
    // A row too narrow for both texts leaves the name a width of 0, not a negative one.
    const QRect nameRect(rect.left() + kStatusRowSide, rect.top(), std::max(0, nameRight - rect.left() - kStatusRowSide),
                         rect.height());
    painter.setFont(style.nameFont);
    painter.setPen(style.nameColor);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(style.nameFont).elidedText(name, Qt::ElideRight, nameRect.width()));
    if (!time.isEmpty()) {
        painter.setFont(style.timeFont);
        painter.setPen(style.timeColor);
        painter.drawText(timeRect, Qt::AlignRight | Qt::AlignVCenter, time);
    }
    painter.restore();
}

WANReceiverStatusCell::WANReceiverStatusCell(QWidget* parent)
    : QWidget(parent), name_(new QLabel(this)), time_(new QLabel(this)) {
    setObjectName(QStringLiteral("WANReceiverStatusCell"));
    name_->setObjectName(QStringLiteral("nameTextField"));
    time_->setObjectName(QStringLiteral("timeTextField"));
    name_->setTextFormat(Qt::PlainText);
    time_->setTextFormat(Qt::PlainText);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kStatusRowSide, 0, kStatusRowSide, 0);
    row->setSpacing(kStatusRowGap);
    row->addWidget(name_, 1);
    row->addWidget(time_);
    applyStyle();
}

// Runs on each paint, and setting a font or palette can ask for a new layout or paint, so values
// that already match are left alone.
void WANReceiverStatusCell::applyStyle() {
    const ReceiverStatusRowStyle style = receiverStatusRowStyle();
    if (name_->font() != style.nameFont) name_->setFont(style.nameFont);
    if (time_->font() != style.timeFont) time_->setFont(style.timeFont);
    if (name_->palette().color(QPalette::WindowText) != style.nameColor) setTextColor(name_, style.nameColor);
    if (time_->palette().color(QPalette::WindowText) != style.timeColor) setTextColor(time_, style.timeColor);
}

void WANReceiverStatusCell::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The schema wins over whatever was set on the fields since.
    applyStyle();
}

}  // namespace kvm
