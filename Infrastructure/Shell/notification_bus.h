// One in-process bus for the shell's named notifications (settings changes,
// the mail screens' selections and the like), delivered on the GUI thread
// to whoever listens by name; a notification may carry a map of values.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace biz {

class NotificationBus : public QObject {
    Q_OBJECT

public:
    static NotificationBus& shared();
    void post(const QString& name) { post(name, {}); }
    // Every post reaches both signals; `userInfo` is empty for a plain one.
    void post(const QString& name, const QVariantMap& userInfo) {
        emit posted(name);
        emit postedWithInfo(name, userInfo);
    }

signals:
    void posted(const QString& name);
    void postedWithInfo(const QString& name, const QVariantMap& userInfo);
};

}  // namespace biz
