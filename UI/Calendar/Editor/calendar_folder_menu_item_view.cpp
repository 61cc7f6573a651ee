/*
 * Lays out a swatch and a name in one row and fills the view with grey while it is hovered.
 * Entering counts only when hovering is allowed, and each change of the highlight goes through
 * setHovering, which repaints only when the state really changes.
 */
#include "UI/Calendar/Editor/calendar_folder_menu_item_view.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>

#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/folder_display_rules.h"

namespace kvm {

KVMChooseCalendarFolderMenuItemView::KVMChooseCalendarFolderMenuItemView(QWidget* parent)
    : QWidget(parent), colorImageView_(new QLabel(this)), folderNameText_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    constexpr int kSwatchLeft = 6;
    row->setContentsMargins(kSwatchLeft, 0, kNameRight, 0);
    // The gap that brings the name to kNameLeft: 22 - 6 - 12 = 4.
    row->setSpacing(kNameLeft - kSwatchLeft - kSwatchSize);
    colorImageView_->setFixedSize(kSwatchSize, kSwatchSize);
    // Left to detect the format itself, the label would render a name that holds tags as rich
    // text.
    folderNameText_->setTextFormat(Qt::PlainText);
    folderNameText_->setFont(KVMUIConfiguration::shared().r12Font());
    row->addWidget(colorImageView_);
    row->addWidget(folderNameText_, 1);
}

void KVMChooseCalendarFolderMenuItemView::setFolder(const WANFolder& folder) {
    if (folder.isNull()) return;
    folder_ = folder;
    const QColor color = mailsession::FolderColorCache::shared().bkColorForFolderRID(folder.rid());
    // A fill of its own, not a picture: it keeps the folder's colour while
    // the pop-up is off, as the calendar's events keep theirs.
    colorImageView_->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                                       .arg(color.name())
                                       .arg(kSwatchSize / 2));
    folderNameText_->setText(mailsession::calendarFolderName(folder));
}

void KVMChooseCalendarFolderMenuItemView::setCanHover(bool on) {
    canHover_ = on;
    setAttribute(Qt::WA_Hover, on);
    // Without this, a highlight already showing would stay until the pointer leaves.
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
    // Child widgets paint after their parent, so the grey lies behind the swatch and the name.
    painter.fillRect(event->rect(), hoverColor());
}

}  // namespace kvm
