/*
 * Turns named posts on the shared notification bus into calls on the toast view, using the content
 * widget and offset fixed at construction. A name other than the four compared here does nothing.
 */
#include "Biz/App/toast_dispatcher.h"

#include <QWidget>

#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Components/Common/kvm_main_notify_view.h"

namespace biz {

ToastDispatcher::ToastDispatcher(QWidget* context, QPointF offset)
    : QObject(context), context_(context), offset_(offset) {
    connect(&NotificationBus::shared(), &NotificationBus::postedWithInfo, this, &ToastDispatcher::handle);
}

void ToastDispatcher::handle(const QString& name, const QVariantMap& userInfo) {
    // The guarded pointer clears before the destroyed widget deletes its children, so this child
    // can briefly outlive its content.
    if (!context_) return;
    const QString msg = userInfo.value(QStringLiteral("msg")).toString();
    if (name == QLatin1String("kMailNotificationShowLoading")) {
        KVMMainNotifyView::showLoadingWithMsg(msg, context_, offset_);
    } else if (name == QLatin1String("kMailNotificationHideLoading")) {
        KVMMainNotifyView::hideLoading(context_);
    } else if (name == QLatin1String("kMailNotificationShowSuccess")) {
        KVMMainNotifyView::showSucessNotifyWithMsg(msg, context_, offset_);
    } else if (name == QLatin1String("kMailNotificationShowFailed")) {
        KVMMainNotifyView::showFailNotifyWithMsg(msg, context_, offset_);
    }
}

}  // namespace biz
