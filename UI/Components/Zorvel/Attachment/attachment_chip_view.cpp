#include "UI/Components/Zorvel/Attachment/attachment_chip_view.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <algorithm>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/wan_ui_util.h"

namespace kvm::attachment {

namespace {

constexpr int kChipButtonSide = 16;
constexpr int kChipButtonInset = 8;

// A text style of the interface's schema, read off a label it formats:
// the chip paints its texts rather than holding labels.
struct TextStyle {
    QFont font;
    QColor color;
};
TextStyle textStyle(const KVMUIConfiguration& ui, int style) {
    QLabel label;
    ui.formatTextField(&label, style);
    return {label.font(), label.palette().color(QPalette::WindowText)};
}

QToolButton* chipButton(QWidget* parent, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(kChipButtonSide, kChipButtonSide);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    return button;
}

}  // namespace

KVMSimpleAttachmentView::KVMSimpleAttachmentView(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_Hover);
    overlay_ = new QWidget(this);
    overlay_->setObjectName(QStringLiteral("mouseOverView"));
    overlay_->setAutoFillBackground(true);
    QPalette veil = overlay_->palette();
    veil.setColor(QPalette::Window, QColor(247, 247, 247, static_cast<int>(0.85 * 255)));
    overlay_->setPalette(veil);
    remove_ = chipButton(overlay_, QStringLiteral("remove"));
    kvm::button::setImageWithIconName(remove_, QStringLiteral("close"), QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    // Named before the tool tip is set: the name is the chip's own, which
    // the list may make more precise.
    remove_->setAccessibleName(kvm::localized(QStringLiteral("attachment.remove")));
    remove_->setToolTip(remove_->accessibleName());
    connect(remove_, &QToolButton::clicked, this, [this] { chip_.onRemoveClicked(); });
    // The retry button is the chip's own, not the overlay's: a failed
    // upload offers it whether or not the pointer is over the chip, so
    // that it can be seen, reached from the keyboard and found by
    // assistive tools.
    retry_ = chipButton(this, QStringLiteral("retry"));
    kvm::button::setImageWithIconName(retry_, QStringLiteral("refresh"),
                                      QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    retry_->setAccessibleName(kvm::localized(QStringLiteral("mail.attachment.retry")));
    retry_->setToolTip(retry_->accessibleName());
    connect(retry_, &QToolButton::clicked, this, [this] {
        chip_.onRetryClicked();
        sync();
    });
    errorMark_ = new QLabel(this);
    errorMark_->setFixedSize(kChipButtonSide, kChipButtonSide);
    kvm::button::setImageWithIconName(errorMark_, QStringLiteral("error"), AttachmentChip::failureMark());
    overlay_->hide();
    sync();
}

KVMSimpleAttachmentView::~KVMSimpleAttachmentView() = default;

void KVMSimpleAttachmentView::setEditable(bool editable) {
    chip_.editable = editable;
    sync();
}

void KVMSimpleAttachmentView::setAttchmentType(unsigned type) {
    chip_.setAttchmentType(type);
    sync();
}

void KVMSimpleAttachmentView::setFileName(const QString& name) {
    chip_.setFileName(name);
    sync();
}

void KVMSimpleAttachmentView::setFileSize(const QString& text) {
    chip_.setFileSize(text);
    update();
}

void KVMSimpleAttachmentView::setProgress(double progress) {
    chip_.setProgress(progress);
    update();
}

void KVMSimpleAttachmentView::setError(std::optional<qint64> errorCode) {
    chip_.setError(errorCode);
    sync();
}

void KVMSimpleAttachmentView::clearError() {
    chip_.clearError();
    sync();
}

void KVMSimpleAttachmentView::select() {
    chip_.select();
    update();
}

void KVMSimpleAttachmentView::deselect() {
    chip_.deselect();
    update();
}

bool KVMSimpleAttachmentView::toggleSelect() {
    const bool on = chip_.toggleSelect();
    update();
    return on;
}

void KVMSimpleAttachmentView::prepareForReuse() {
    chip_.prepareForReuse();
    sync();
}

void KVMSimpleAttachmentView::sync() {
    setToolTip(chip_.fileNameToolTip());
    // Under the pointer the remove button takes the failure mark's place;
    // retry stays until it is pressed and shows again at the next failure.
    errorMark_->setVisible(chip_.isErrorShown() && !chip_.isOverlayShown());
    errorMark_->setToolTip(chip_.errorToolTip());
    overlay_->setVisible(chip_.isOverlayShown());
    // A read-only list (a mail being read, an invitation's attendee) has
    // nothing to remove: its chips show no remove button.
    remove_->setVisible(chip_.editable);
    retry_->setVisible(retryOffered());
    retry_->raise();
    layoutOverlay();
    update();
}

bool KVMSimpleAttachmentView::retryOffered() const { return chip_.isRetryShown() && chip_.isErrorShown(); }

void KVMSimpleAttachmentView::layoutOverlay() {
    overlay_->setGeometry(rect());
    const int y = (height() - kChipButtonSide) / 2;
    remove_->move(width() - kChipButtonInset - kChipButtonSide, y);
    retry_->move(remove_->x() - kChipButtonInset - kChipButtonSide, y);
    errorMark_->move(width() - kChipButtonInset - kChipButtonSide, y);
}

void KVMSimpleAttachmentView::resizeEvent(QResizeEvent* event) {
    layoutOverlay();
    QWidget::resizeEvent(event);
}

void KVMSimpleAttachmentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 2, 2);
    painter.fillPath(background, chip_.backgroundColor());
    const QRect icon(6, 4, 32, 32);
    if (!chip_.fileIcon().isNull()) painter.drawImage(icon, chip_.fileIcon());
    const auto& ui = KVMUIConfiguration::shared();
    const int textLeft = icon.right() + 6;
    // The right slot holds the failure mark or the remove button; a failed
    // chip's retry button takes the slot before it.
    const int buttons = retryOffered() ? 2 : 1;
    const int textWidth = width() - textLeft - buttons * (kChipButtonInset + kChipButtonSide) - 4;
    // The name in text style 11, the size in text style 12.
    // The schema's values never change: read once.
    static const TextStyle name = textStyle(ui, kNameStyle);
    painter.setFont(name.font);
    painter.setPen(name.color);
    painter.drawText(QRect(textLeft, 4, textWidth, 17), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(name.font).elidedText(chip_.fileName(), Qt::ElideMiddle, textWidth));
    static const TextStyle size = textStyle(ui, kSizeStyle);
    painter.setFont(size.font);
    painter.setPen(size.color);
    // The size line may also say how long a big attachment is kept.
    painter.drawText(QRect(textLeft, 21, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(size.font).elidedText(chip_.fileSize(), Qt::ElideRight, textWidth));
    if (chip_.isProgressShown()) {
        const QRectF track(0, height() - 2, width(), 2);
        painter.fillRect(track, AttachmentChip::progressTrack());
        painter.fillRect(QRectF(0, track.y(), width() * std::clamp(chip_.progress(), 0.0, 1.0), 2),
                         AttachmentChip::progressFill());
    }
}

void KVMSimpleAttachmentView::enterEvent(QEnterEvent* event) {
    chip_.setHovered(true);
    sync();
    QWidget::enterEvent(event);
}

void KVMSimpleAttachmentView::leaveEvent(QEvent* event) {
    chip_.setHovered(false);
    sync();
    QWidget::leaveEvent(event);
}

QMenu* KVMSimpleAttachmentView::makeMenu(bool rightButton, bool controlHeld, QWidget* parent) {
    const auto items = chip_.menuForPress(rightButton, controlHeld);
    if (!items) return nullptr;
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"), parent);
    for (const auto& item : *items) {
        using Action = ChipMenuItem::Action;
        if (item.action == Action::Separator) {
            menu->addSeparator();
            continue;
        }
        const QString title = kvm::localized(item.titleKey);
        switch (item.action) {
            case Action::Remove: menu->addAction(title, this, [this] { chip_.onRemoveClicked(); }); break;
            case Action::Open: menu->addAction(title, this, [this] { chip_.onOpenClicked(); }); break;
            case Action::OpenWith: {
                QMenu* with = menu->addMenu(title);
                with->setTitle(title);
                for (const QString& application : item.openWithItems) {
                    with->addAction(application, this, [this, application] { chip_.onOpenWith(application); });
                }
                break;
            }
            case Action::Save: menu->addAction(title, this, [this] { chip_.onSaveClicked(); }); break;
            case Action::SaveToDownload: menu->addAction(title, this, [this] { chip_.onSaveDownloadClicked(); }); break;
            case Action::Copy: menu->addAction(title, this, [this] { chip_.onCopyClicked(); }); break;
            case Action::Separator: break;
        }
    }
    update();
    return menu;
}

// Ctrl with a left press is this desktop's add-to-selection click (the
// strip's), so only the right button and the menu key open the menu.
void KVMSimpleAttachmentView::contextMenuEvent(QContextMenuEvent* event) {
    if (QMenu* menu = makeMenu(true, false, this)) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
}

}  // namespace kvm::attachment
