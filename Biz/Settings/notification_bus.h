// One in-process bus for the shell's named notifications (settings changes
// and the like), delivered on the GUI thread to whoever listens by name.
#pragma once

#include <QObject>
#include <QString>

namespace biz {

class NotificationBus : public QObject {
    Q_OBJECT

public:
    static NotificationBus& shared();
    void post(const QString& name) { emit posted(name); }

signals:
    void posted(const QString& name);
};

}  // namespace biz
