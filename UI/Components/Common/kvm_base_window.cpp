/*
 * Keeps a window's own title label fitted to its width, turns double clicks in the top strip into
 * zooming, and gives the frameless window its body and dragging. The title is stored whole and cut
 * anew by `layoutTitle` whenever it is set or the window is resized. Dragging is left to the
 * platform first; if it declines, the press records an offset that later moves use.
 */
#include "UI/Components/Common/kvm_base_window.h"

#include "UI/Components/Common/kvm_drop_shadow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "UI/Components/Common/kvm_ui_configuration.h"

KVMBaseWindow::KVMBaseWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

// Hides QWidget's method of the same name, which is not virtual: a call through a QWidget pointer
// sets the system title but not the label.
void KVMBaseWindow::setWindowTitle(const QString& title) {
    if (title.isNull()) return;
    if (!titleLabel_) {
        titleLabel_ = new QLabel(this);
        titleLabel_->setAlignment(Qt::AlignCenter);
        titleLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
        titleLabel_->setWordWrap(false);
        titleLabel_->setFont(KVMUIConfiguration::shared().r14Font());
        QPalette p = titleLabel_->palette();
        p.setColor(QPalette::WindowText, KVMUIConfiguration::shared().t3Color());
        titleLabel_->setPalette(p);
        // A child added to a window already on screen stays hidden until shown.
        titleLabel_->show();
    }
    fullTitle_ = title;
    titleLabel_->setToolTip(title);
    QWidget::setWindowTitle(title);
    layoutTitle();
}

void KVMBaseWindow::layoutTitle() {
    if (!titleLabel_) return;
    // A window 800 wide gives the title 640 pixels from x = 80; one 300 wide gets the minimum of
    // 160, from x = 70.
    const int room = std::max(width() - 2 * kTitleSideRoom, 160);
    const QFontMetrics metrics(titleLabel_->font());
    titleLabel_->setText(metrics.elidedText(fullTitle_, Qt::ElideRight, room));
    titleLabel_->setGeometry((width() - room) / 2, kTitleTop, room, metrics.height());
}

QRect KVMBaseWindow::doubleClickTrackRect() const {
    // At a width of 800 this spans x = 100 to 699; at 200 or less it is empty and no double click
    // zooms.
    return QRect(kStripEndRoom, 0, std::max(width() - 2 * kStripEndRoom, 0), kStripHeight);
}

void KVMBaseWindow::toggleMaximum() {
    if (!(windowFlags() & Qt::WindowMaximizeButtonHint)) return;
    if (isMaximized()) showNormal();
    else showMaximized();
}

void KVMBaseWindow::toggleFullScreen(Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::AltModifier) {
        toggleMaximum();
        return;
    }
    if (isFullScreen()) showNormal();
    else showFullScreen();
}

void KVMBaseWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (doubleClickTitlebarToZoom_ && event->button() == Qt::LeftButton &&
        doubleClickTrackRect().contains(event->position().toPoint())) {
        toggleMaximum();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void KVMBaseWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTitle();
}

KVMBorderlessKeyWindow::KVMBorderlessKeyWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    body_ = KVMShadowPlate::under(this, kvmWindowShadowStyle(), kCornerRadius, palette().color(QPalette::Window));
    setFocusPolicy(Qt::StrongFocus);
}

void KVMBorderlessKeyWindow::changeEvent(QEvent* event) {
    // The body was given its colour when made, so a palette change has to be passed on.
    if (event->type() == QEvent::PaletteChange) body_->setFill(palette().color(QPalette::Window));
    QWidget::changeEvent(event);
}

void KVMBorderlessKeyWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The platform moves the window where it can; elsewhere it follows
        // the pointer.
        if (windowHandle() && windowHandle()->startSystemMove()) return;
        // Where in the window it was grabbed: pressed at (510, 320) with the frame at (500, 300)
        // gives (10, 20), and a pointer at (600, 400) then moves the window to (590, 380).
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void KVMBorderlessKeyWindow::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset_);
    QWidget::mouseMoveEvent(event);
}
