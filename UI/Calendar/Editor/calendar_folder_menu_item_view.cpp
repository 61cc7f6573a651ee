#include "UI/Calendar/Editor/calendar_folder_menu_item_view.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include "UI/Mail/Session/folder_display_rules.h"

namespace kvm {

namespace {

QPixmap swatchOf(const QColor& color, qreal ratio) {
    const int side = KVMChooseCalendarFolderMenuItemView::kSwatchSize;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(0, 0, side, side), side / 2.0, side / 2.0);
    return pixmap;
}

}  // namespace

KVMChooseCalendarFolderMenuItemView::KVMChooseCalendarFolderMenuItemView(QWidget* parent)
    : QWidget(parent), colorImageView_(new QLabel(this)), folderNameText_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    colorImageView_->setFixedSize(kSwatchSize, kSwatchSize);
    folderNameText_->setTextFormat(Qt::PlainText);
    row->addWidget(colorImageView_);
    row->addWidget(folderNameText_, 1);
}

void KVMChooseCalendarFolderMenuItemView::setFolder(const WANFolder& folder) {
    if (folder.isNull()) return;
    folder_ = folder;
    const QColor color = mailsession::FolderColorCache::shared().bkColorForFolderRID(folder.rid());
    colorImageView_->setPixmap(swatchOf(color, devicePixelRatioF()));
    folderNameText_->setText(mailsession::calendarFolderName(folder));
}

void KVMChooseCalendarFolderMenuItemView::setCanHover(bool on) {
    canHover_ = on;
    setAttribute(Qt::WA_Hover, on);
    if (!on) setHovering(false);
}

void KVMChooseCalendarFolderMenuItemView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (canHover_) setHovering(true);
}

void KVMChooseCalendarFolderMenuItemView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void KVMChooseCalendarFolderMenuItemView::setHovering(bool on) {
    if (isHovering_ == on) return;
    isHovering_ = on;
    update();
}

void KVMChooseCalendarFolderMenuItemView::paintEvent(QPaintEvent* event) {
    if (!isHovering_) return;
    QPainter painter(this);
    painter.fillRect(event->rect(), hoverColor());
}

}  // namespace kvm
