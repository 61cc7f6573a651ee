#include "UI/Calendar/Invitation/kvm_calendar_mail_status_popup_button.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Invitation/calendar_response_status.h"

namespace kvm::calendar {

namespace {

QIcon statusIcon(const QString& name) {
    const QString path = QStringLiteral(":/calendar/%1.png").arg(name);
    return name.isEmpty() ? QIcon() : QIcon(path);
}

}  // namespace

KVMCalendarMailStatusPopupButton::KVMCalendarMailStatusPopupButton(QWidget* parent)
    : QToolButton(parent), menu_(new QMenu(this)), chevron_(QStringLiteral(":/images/folder_expand_down_8.png")) {
    setAutoRaise(true);  // borderless
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMenu(menu_);
    setResponseStatus(kResponseNone);
}

void KVMCalendarMailStatusPopupButton::setResponseStatus(int status) {
    menu_->clear();
    status_ = status;
    const ResponseMenu menu = responseMenuFor(status);
    for (const ResponseMenuItem& item : menu.items) {
        QAction* action = menu_->addAction(statusIcon(item.iconName), localized(item.textKey));
        action->setData(item.status);
        action->setEnabled(item.enabled);
        if (item.isChoice) {
            const int chosenStatus = item.status;
            connect(action, &QAction::triggered, this, [this, chosenStatus] { chosen(chosenStatus); });
        }
    }
    setEnabled(menu.buttonEnabled);
    // The button shows the first item: the current answer, or the offer to
    // accept when there is none.
    const ResponseMenuItem& first = menu.items.first();
    setText(localized(first.textKey));
    setIcon(statusIcon(first.iconName));
    setAccessibleName(text());
    update();
}

void KVMCalendarMailStatusPopupButton::chosen(int status) {
    const std::function<void()>* block = nullptr;
    if (status == kResponseAccepted) block = &accept_;
    if (status == kResponseDeclined) block = &decline_;
    if (status == kResponseTentative) block = &suspend_;
    if (block && *block) (*block)();
}

QRect KVMCalendarMailStatusPopupButton::chevronRect(QSize size) {
    // 8 x 8 at the right edge, its lower edge (h - 8) / 2 + 2 above the
    // button's: 2 px higher than centred.
    return QRect(size.width() - 8, (size.height() - 8) / 2 - 2, 8, 8);
}

void KVMCalendarMailStatusPopupButton::paintEvent(QPaintEvent*) {
    // The button's own drawing without the style's menu arrow: the chevron
    // is the one mark of the menu.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features &= ~QStyleOptionToolButton::HasMenu;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    painter.drawPixmap(chevronRect(size()), chevron_);
}

}  // namespace kvm::calendar
