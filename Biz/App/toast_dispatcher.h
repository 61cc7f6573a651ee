// The toasts the screens ask for through the notification bus, shown over a
// window's content: "kMailNotificationShowLoading" (a spinner until
// "kMailNotificationHideLoading"), "kMailNotificationShowSuccess" and
// "kMailNotificationShowFailed", each with its text under "msg" (an empty
// toast without one). Made by each form of the main window over its
// content; once the content is gone the requests are dropped.
#pragma once

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QVariantMap>

class QWidget;

namespace biz {

class ToastDispatcher : public QObject {
    Q_OBJECT

public:
    // Where the toasts stand in the content: the skeleton's offset, and the
    // navigator form's, whose navigator column is wider.
    static constexpr QPointF kOffset{48, 24};
    static constexpr QPointF kNavigatorOffset{94, 24};
    // Listens as long as `context` lives (its child).
    explicit ToastDispatcher(QWidget* context, QPointF offset = kOffset);

    void handle(const QString& name, const QVariantMap& userInfo);

private:
    QPointer<QWidget> context_;
    const QPointF offset_;
};

}  // namespace biz
