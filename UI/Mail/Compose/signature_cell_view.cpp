/*
 * Shows one signature title with a delete button that appears on hover. The enter and leave events
 * switch between showHover() and hideHover(), which change the flag, the button and the background
 * together. A click runs whatever callback the owner has set.
 */
#include "UI/Mail/Compose/signature_cell_view.h"

#include <QHBoxLayout>
#include <QPixmap>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Common/qxcity_icon_font.h"

namespace compose {

KVMSignatureCellView::KVMSignatureCellView(QWidget* parent)
    : QWidget(parent), name_(new QLabel(this)), delete_(new QToolButton(this)) {
    setObjectName(QStringLiteral("KVMSignatureCellView"));
    name_->setFont(KVMUIConfiguration::shared().r12Font());
    QPalette palette = name_->palette();
    // Built from a QRgb, a QColor ignores the alpha byte, so 0x444444 is opaque.
    palette.setColor(QPalette::WindowText, QColor(kNameColour));
    name_->setPalette(palette);
    delete_->setAutoRaise(true);
    delete_->setIcon(QPixmap::fromImage(
        kvm::icon::iconWithInfo(QXCityIconInfo(QStringLiteral("delete_h"), 14, QColor(kDeleteColour)))));
    delete_->setToolTip(kvm::localized(QStringLiteral("common.delete")));
    delete_->hide();
    // The callback is looked up at the click, so the owner may set or replace it after
    // construction.
    connect(delete_, &QToolButton::clicked, this, [this] { onDelete(); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 4, 0);
    // Stretch 1 gives the title all the width the button leaves.
    layout->addWidget(name_, 1);
    layout->addWidget(delete_);
    hideHover();
}

void KVMSignatureCellView::showHover() {
    hovered_ = true;
    delete_->show();
    kvm::view::setBackgroundColor(this, QColor(kHoverColour));
}

void KVMSignatureCellView::hideHover() {
    hovered_ = false;
    delete_->hide();
    // Unfilled, so that the list's own row look (the chosen row's grey)
    // shows through; a fill, even a clear one, covers it.
    setAutoFillBackground(false);
}

void KVMSignatureCellView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    showHover();
}

void KVMSignatureCellView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hideHover();
}

void KVMSignatureCellView::onDelete() {
    // Calling an empty std::function throws, hence the test.
    if (deletedBlock) deletedBlock();
}

}  // namespace compose
