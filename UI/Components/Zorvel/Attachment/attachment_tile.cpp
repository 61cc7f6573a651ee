/*
 * Draws an attachment as a widget in two forms and turns presses and menu picks into calls on a
 * delegate. A press reaches the base's mousePressEvent(), which asks the subclass's menuForEvent()
 * for a menu and pops it up. The picked action comes back to a handler in the base, which passes
 * the tile itself to the delegate; opening, saving and removing are left to it. The wide tile also
 * keeps its selection, painted from the palette's window colour, and hides its progress bar
 * shortly after completion.
 */
#include "UI/Components/Zorvel/Attachment/attachment_tile.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace kvm {
namespace {

constexpr int kIconSize = 48;
// How long a full bar stays in view before it is hidden.
constexpr qint64 kProgressHideDelayMs = 200;

QProgressBar* makeProgressBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    // Matches the 0 to 100 scale that setProgress() takes.
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

}  // namespace

// ---- the shared part

AttachmentTileBase::AttachmentTileBase(QWidget* parent) : QWidget(parent) {}

// Asks the delegate for the applications each time a menu is built, so the list is current at that
// press. Without a delegate the menu is still returned, only empty, and callers can add it without
// a null check.
QMenu* AttachmentTileBase::openWithMenu() {
    auto* menu = new QMenu(QStringLiteral("Open With Menu"), this);
    if (!delegate_) return menu;
    for (const QString& application : delegate_->applicationsCanOpenFileFromView(this)) {
        QAction* item = menu->addAction(application);
        // Captures the name by copy, since the loop's reference is gone by the time the action is
        // picked.
        connect(item, &QAction::triggered, this, [this, application] { onOpenWith(application); });
    }
    return menu;
}

// This and the handlers below do nothing without a delegate. Each hands over the tile, so that one
// delegate can serve several tiles and tell them apart.
void AttachmentTileBase::onOpenClicked() {
    if (delegate_) delegate_->onOpen(this);
}
void AttachmentTileBase::onRemoveClicked() {
    if (delegate_) delegate_->onRemove(this);
}
void AttachmentTileBase::onSaveClicked() {
    if (delegate_) delegate_->onSave(this);
}
void AttachmentTileBase::onSaveDownloadClicked() {
    if (delegate_) delegate_->onSaveToDownload(this);
}
void AttachmentTileBase::onCopyClicked() {
    if (delegate_) delegate_->onCopy(this);
}
void AttachmentTileBase::onOpenWith(const QString& application) {
    if (delegate_) delegate_->onOpenWithApplication(this, application);
}

// A null menu means the press is not a menu gesture, and it goes on to the default handling.
void AttachmentTileBase::mousePressEvent(QMouseEvent* event) {
    QMenu* menu = menuForEvent(event);
    if (!menu) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // Menus are children of the tile and would pile up until it is destroyed, so the previous one
    // is released here. deleteLater() keeps it valid until control is back in the event loop.
    if (shownMenu_) shownMenu_->deleteLater();
    shownMenu_ = menu;
    // popup() returns at once, unlike exec(), so the menu has to live on after this function; it
    // does, as the tile's child.
    menu->popup(event->globalPosition().toPoint());
}

// ---- the wide tile

RectAttachmentTile::RectAttachmentTile(QWidget* parent)
    : AttachmentTileBase(parent),
      iconView_(new QLabel(this)),
      fileNameLabel_(new QLabel(this)),
      fileSizeLabel_(new QLabel(this)),
      progressView_(makeProgressBar(this)) {
    setFixedSize(kWidth, kHeight);
    // The background is left to paintEvent(), because an automatic fill would cover the corners it
    // rounds.
    setAutoFillBackground(false);
    setBackground(Qt::transparent);
    iconView_->setFixedSize(kIconSize, kIconSize);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 4, 4, 4);
    texts->setSpacing(2);
    texts->addWidget(fileNameLabel_);
    texts->addWidget(fileSizeLabel_);
    texts->addWidget(progressView_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(iconView_);
    row->addLayout(texts, 1);
    // Set up running: the bar shows from the first progress on.
    progressView_->setVisible(true);
}

void RectAttachmentTile::setFileName(const QString& name) {
    fileNameLabel_->setText(name);
    fileNameLabel_->setToolTip(name);
    // The icon depends on isBigAttachment_ as it stands at this call, not on the name alone.
    const QImage icon = string::fileTypeImage(name, QSize(kIconSize, kIconSize), isBigAttachment_);
    iconView_->setPixmap(QPixmap::fromImage(icon));
}

void RectAttachmentTile::setFileSize(const QString& text) { fileSizeLabel_->setText(text); }

// Takes 0 to 100, unlike the list model's ProgressRole, which runs from 0 to 1. Near 0 hides the
// bar at once, near 100 fills it and hides it after the delay, and values between show it with the
// fraction cut off, 42.9 as 42.
void RectAttachmentTile::setProgress(double percent) {
    // Every call counts up, which makes any hide still waiting from an earlier call out of date.
    ++progressEpoch_;
    if (percent < 0.001) {
        progressView_->setVisible(false);
        return;
    }
    if (std::fabs(percent - 100.0) <= 0.001) {
        progressView_->setValue(100);
        const quint64 epoch = progressEpoch_;
        uiClock().schedule(kProgressHideDelayMs, this, [this, epoch] {
            // If 100 arrives as call 5 and 30 as call 6 within the delay, the timer holds 5, finds
            // 6 and leaves the running bar visible.
            if (epoch == progressEpoch_) progressView_->setVisible(false);
        });
        return;
    }
    progressView_->setVisible(true);
    progressView_->setValue(static_cast<int>(percent));
    progressView_->update();
}

// Returns the new state, not success, so select() gives true and deselect() false. toggleSelect()
// passes that on as its own result.
bool RectAttachmentTile::select() {
    setBackground(QColor(238, 238, 238));
    isSelected_ = true;
    return isSelected_;
}

bool RectAttachmentTile::deselect() {
    setBackground(Qt::transparent);
    isSelected_ = false;
    return isSelected_;
}

void RectAttachmentTile::setBackground(const QColor& color) {
    // Works on a copy of the palette and changes only the window colour, so the other colours stay
    // as they were. paintEvent() reads that colour back.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, color);
    setPalette(colours);
    update();
}

// The background with corners of radius 2: a filled widget's would be
// square.
void RectAttachmentTile::paintEvent(QPaintEvent*) {
    const QColor fill = palette().color(QPalette::Window);
    // Transparent is the unselected state, and there is nothing to paint.
    if (fill.alpha() == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
}

bool RectAttachmentTile::toggleSelect() { return isSelected_ ? deselect() : select(); }

// Builds a new menu at each call from the current flags, so a change of editable_ or
// isBigAttachment_ shows at the next press. The caller takes care of releasing it.
QMenu* RectAttachmentTile::operationMenu() {
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"), this);
    if (editable_) {
        connect(menu->addAction(localized(QStringLiteral("attachment.remove"))), &QAction::triggered, this,
                &RectAttachmentTile::onRemoveClicked);
        menu->addSeparator();
    }
    connect(menu->addAction(localized(QStringLiteral("attachment.open"))), &QAction::triggered, this,
            &RectAttachmentTile::onOpenClicked);
    if (!isBigAttachment_) {
        QMenu* openWith = openWithMenu();
        openWith->setTitle(localized(QStringLiteral("attachment.open.with")));
        menu->addMenu(openWith);
    }
    // A big attachment keeps its two save commands: they are the reader's
    // only way to keep a copy of a file that lives on the drive, and the
    // download behind them is the one that resumes after a restart. Only
    // open-with, which needs the file here already, is left out for it.
    menu->addSeparator();
    connect(menu->addAction(localized(QStringLiteral("attachment.save"))), &QAction::triggered, this,
            &RectAttachmentTile::onSaveClicked);
    connect(menu->addAction(localized(QStringLiteral("attachment.save.2download"))), &QAction::triggered, this,
            &RectAttachmentTile::onSaveDownloadClicked);
    return menu;
}

QMenu* RectAttachmentTile::menuForEvent(QMouseEvent* event) {
    const bool right = event->button() == Qt::RightButton;
    const bool controlClick = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier);
    if (!right && !controlClick) return nullptr;
    // The delegate hears of the selection before the menu is built, so it can update its own state
    // before any command is picked. A plain left press has already returned above and does not get
    // here.
    if (delegate_) delegate_->onSelect(this);
    return operationMenu();
}

// ---- the simple file view

FileInfoTile::FileInfoTile(QWidget* parent)
    : AttachmentTileBase(parent),
      fileIconView_(new QLabel(this)),
      fileNameLabel_(new QLabel(this)),
      sizeLabel_(new QLabel(this)),
      progressView_(makeProgressBar(this)) {
    // Lets the view take the keyboard focus by click as well as by Tab.
    setFocusPolicy(Qt::StrongFocus);
    fileIconView_->setFixedSize(kIconSize, kIconSize);
    KVMUIConfiguration::shared().formatTextField(fileNameLabel_, 11);
    KVMUIConfiguration::shared().formatTextField(sizeLabel_, 12);
    auto* texts = new QVBoxLayout;
    texts->addWidget(fileNameLabel_);
    texts->addWidget(sizeLabel_);
    texts->addWidget(progressView_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(fileIconView_);
    row->addLayout(texts, 1);
}

// Offers open-with for every file, and a copy command the wide tile's menu does not have. Only
// removal depends on editable_.
QMenu* FileInfoTile::operationMenu() {
    auto* menu = new QMenu(this);
    if (editable_) {
        connect(menu->addAction(QStringLiteral("remove")), &QAction::triggered, this,
                &FileInfoTile::onRemoveClicked);
        menu->addSeparator();
    }
    connect(menu->addAction(QStringLiteral("open")), &QAction::triggered, this, &FileInfoTile::onOpenClicked);
    QMenu* openWith = openWithMenu();
    openWith->setTitle(QStringLiteral("open with..."));
    menu->addMenu(openWith);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("save")), &QAction::triggered, this, &FileInfoTile::onSaveClicked);
    connect(menu->addAction(QStringLiteral("save to Download")), &QAction::triggered, this,
            &FileInfoTile::onSaveDownloadClicked);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("copy")), &QAction::triggered, this, &FileInfoTile::onCopyClicked);
    return menu;
}

// Only the right button opens the menu here; a control-click is treated as an ordinary press, and
// the delegate is not told of a selection.
QMenu* FileInfoTile::menuForEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) return nullptr;
    return operationMenu();
}

}  // namespace kvm
