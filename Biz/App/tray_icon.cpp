/*
 * Owns the tray item and its menu, and paints the icon itself. The badge text is kept apart from
 * the tray item, so a count set while no icon exists is drawn once one is made. Count notices go
 * through a timer that lets the first one pass and gathers those that follow, and both clicks and
 * the menu entry end in the same delayed raise.
 */
#include "Biz/App/tray_icon.h"

#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

#include "Infrastructure/Category/kvm_localized.h"

namespace biz {

TrayIcon::TrayIcon(std::function<void()> showWindow, std::function<bool()> available, QObject* parent)
    : QObject(parent),
      showWindow_(std::move(showWindow)),
      available_(available ? std::move(available) : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      menu_(std::make_unique<QMenu>()) {
    menu_->addAction(kvm::localized(QStringLiteral("shell.tray.show")), this, [this] { raiseLater(); });
    recountTimer_.setSingleShot(true);
    recountTimer_.setInterval(kRecountMs);
    connect(&recountTimer_, &QTimer::timeout, this, [this] {
        // With no change during the wait the timer is not started again, so the next notice is
        // counted at once.
        if (!recountPending_) return;
        // Cleared before the recount: a change reported while counting sets it again and must not
        // be lost.
        recountPending_ = false;
        recountNow();
    });
}

// Defined here, where QMenu is a complete type, because the header only forward-declares it and
// the unique_ptr has to delete it.
TrayIcon::~TrayIcon() = default;

QString TrayIcon::toolTip() const {
    return badge_.isEmpty() ? kvm::localized(QStringLiteral("shell.tray.title"))
                            : kvm::localized(QStringLiteral("shell.tray.unread")).arg(badge_);
}

void TrayIcon::setShown(bool shown) {
    wanted_ = shown;
    if (!shown) {
        tray_.reset();
        return;
    }
    // An icon already there is kept; otherwise the desktop is asked again on each call.
    if (tray_ || !available_()) return;
    tray_ = std::make_unique<QSystemTrayIcon>(iconWith(badge_));
    // The tray item does not take ownership of the menu. `menu_` is declared before `tray_`, so it
    // outlives the item on destruction.
    tray_->setContextMenu(menu_.get());
    tray_->setToolTip(toolTip());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, &TrayIcon::activate);
    tray_->show();
}

bool TrayIcon::shown() const { return tray_ && tray_->isVisible(); }

void TrayIcon::setBadge(const QString& text) {
    if (text == badge_) return;
    badge_ = text;
    if (!tray_) return;
    tray_->setIcon(iconWith(badge_));
    tray_->setToolTip(toolTip());
}

// For changes at 0, 50 and 120 ms, the first is counted at 0 and the other two together at 250 ms,
// which starts a new wait until 500 ms.
void TrayIcon::unreadCountsChanged() {
    if (recountTimer_.isActive()) {
        recountPending_ = true;
        return;
    }
    recountNow();
}

// Recounts now and holds the next recount back for the quarter second.
void TrayIcon::recountNow() {
    // Started before the callback, so a change the callback itself causes is put off instead of
    // recursing.
    recountTimer_.start();
    if (recount_) recount_();
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick) raiseLater();
}

void TrayIcon::raiseLater() {
    // With `this` as context, a raise still pending is dropped when the object is destroyed.
    QTimer::singleShot(kRaiseDelayMs, this, [this] {
        if (showWindow_) showWindow_();
    });
}

QIcon TrayIcon::iconWith(const QString& badge) {
    constexpr int kSize = 64;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // An envelope.
    const QRectF body(4, 14, 56, 40);
    painter.setPen(QPen(QColor(0x49, 0x4F, 0x50), 4));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(body, 4, 4);
    QPainterPath flap;
    flap.moveTo(body.topLeft() + QPointF(2, 2));
    flap.lineTo(body.center().x(), body.top() + 22);
    flap.lineTo(body.topRight() + QPointF(-2, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(flap);
    if (!badge.isEmpty()) {
        QFont font = painter.font();
        font.setBold(true);
        // One or two characters such as "42" get 26 px, longer text such as "99+" gets 20 px.
        font.setPixelSize(badge.size() > 2 ? 20 : 26);
        painter.setFont(font);
        // The pill grows leftwards from the right edge: text 30 px wide gives a width of 44, from
        // x = 20 to 64. Wider text stops at the icon's full width.
        const int width = std::min(kSize, painter.fontMetrics().horizontalAdvance(badge) + 14);
        const QRectF pill(kSize - width, 0, width, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE5, 0x3E, 0x3E));
        painter.drawRoundedRect(pill, 15, 15);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, badge);
    }
    painter.end();
    return QIcon(pixmap);
}

}  // namespace biz
