// The core's notifications (a name and a JSON payload, sent on whatever
// thread posts them) as a Qt signal on the GUI thread, for the screens.
// One relay per process, made by the SDK entrance's bootstrap.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace zorvel_gen {
class PlatformNotificationObserver;
}

namespace bridge {

class NotificationRelay final : public QObject {
    Q_OBJECT

public:
    // The process's relay; made on first use, which must be on the GUI
    // thread.
    static NotificationRelay* instance();
    // The core-side observer that feeds the relay.
    static std::shared_ptr<zorvel_gen::PlatformNotificationObserver> observer();
    // Also relays the core's event-bus events of `name` (their text payload
    // read as JSON), once per name and process: the bus keeps its
    // listeners for good.
    static void relayBusEvent(const QString& name);

signals:
    // The payload's JSON object (empty when it is not one).
    void notified(const QString& name, const QVariantMap& payload);

private:
    NotificationRelay() = default;
};

}  // namespace bridge
