/*
 * Carries core notifications and chosen event-bus events to one Qt signal. Both sources meet in
 * RelayObserver, which copies the name and payload, hands them to the relay's thread, and parses
 * the JSON there before emitting. The relay must first be made on the GUI thread, after the
 * application object exists.
 */
#include "bridge/sdk/notification_relay.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"

#include "driver/zorvel_gen/event_bus.h"
#include "driver/zorvel_gen/platform_notification_observer.h"

namespace bridge {

namespace {

// The console line of each notification relayed (QT_LOGGING_RULES can
// silence it).
Q_LOGGING_CATEGORY(notificationLines, "quenrak.notifications", QtInfoMsg)

class RelayObserver final : public zorvel_gen::PlatformNotificationObserver {
public:
    explicit RelayObserver(NotificationRelay* relay) : relay_(relay) {}
    void onNotification(const std::string& name, const std::string& payload) override {
        // The name only: the payload may carry the user's own content.
        qCInfo(notificationLines, "notification %s", name.c_str());
        // The two references are only good during this call, so the lambda owns copies. Parsing
        // waits until delivery, which keeps that work off the posting thread.
        deliver(relay_, [relay = relay_, name = toQString(name), payload = QByteArray::fromStdString(payload)] {
            const QJsonDocument document = QJsonDocument::fromJson(payload);
            // The cast holds because relay_ is only ever built from a NotificationRelay. A payload
            // such as [1,2] has no top-level object and gives an empty map.
            emit static_cast<NotificationRelay*>(relay.data())->notified(name, document.object().toVariantMap());
        });
    }

private:
    const Receiver relay_;
};

// Adapts the bus's listener interface to the observer, so bus events take the same path as
// notifications.
class RelayBusListener final : public zorvel_gen::EventListener {
public:
    explicit RelayBusListener(NotificationRelay* relay) : observer_(relay) {}
    void onEvent(const std::string& name, const std::string& userInfo) override {
        observer_.onNotification(name, userInfo);
    }

private:
    RelayObserver observer_;
};

}  // namespace

NotificationRelay* NotificationRelay::instance() {
    // Lives as long as the application object, its parent.
    static NotificationRelay* const relay = [] {
        auto* made = new NotificationRelay;
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return relay;
}

std::shared_ptr<zorvel_gen::PlatformNotificationObserver> NotificationRelay::observer() {
    return std::make_shared<RelayObserver>(instance());
}

void NotificationRelay::relayBusEvent(const QString& name) {
    static QSet<QString> relayed;
    if (relayed.contains(name)) return;
    auto bus = zorvel_gen::EventBus::sharedInstance();
    // Leaves before the name is noted, so that a later call can still register it once there is a
    // bus.
    if (!bus) return;
    relayed.insert(name);
    bus->addListener(name.toStdString(), std::make_shared<RelayBusListener>(instance()));
}

}  // namespace bridge
