#include "Biz/Desktop/desktop_notifier.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <utility>
#include <QVariantMap>

namespace biz {

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    const QString service = QString::fromLatin1(kService);
    const QString path = QString::fromLatin1(kPath);
    // The sender filter of a match rule is only a hint (a well-known name
    // matches whoever owns it then); each signal is checked again below.
    bus_.connect(service, path, service, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(service, path, service, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint, QDBusMessage)));
}

void DesktopNotifier::askCapabilities() {
    if (asking_) return;
    asking_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kService), QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        asking_ = false;
        const QDBusPendingReply<QStringList> reply = *answer;
        // An unknown server is asked again next time; meanwhile escaping is
        // the safe reading.
        if (reply.isValid()) markup_ = reply.value().contains(QStringLiteral("body-markup")) ? 1 : 0;
        const QList<Request> requests = std::exchange(waiting_, {});
        for (const Request& request : requests) send(request);
    });
}

void DesktopNotifier::notify(const QString& summary, const QString& body,
                             const QList<QPair<QString, QString>>& actions, const QString& context,
                             std::function<void(uint id)> done) {
    Request request{summary, body, {}, context, std::move(done)};
    for (const auto& [key, label] : actions) request.actions << key << label;
    if (markup_ < 0) {
        waiting_.push_back(std::move(request));
        askCapabilities();
        return;
    }
    send(std::move(request));
}

void DesktopNotifier::send(Request request) {
    const QString text = markup_ == 0 ? request.body : request.body.toHtmlEscaped();
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    call << QStringLiteral("Quenrak") << uint(0) << QStringLiteral("quenrak") << request.summary << text
         << request.actions << QVariantMap() << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, context = request.context, done = std::move(request.done)](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                const QDBusPendingReply<uint> reply = *answer;
                const uint id = reply.isValid() ? reply.value() : 0;
                if (id != 0) {
                    // Whoever answered owns the name now: its signals are the ones taken.
                    owner_ = reply.reply().service();
                    contexts_.insert(id, context);
                }
                if (done) done(id);
            });
}

bool DesktopNotifier::fromServer(const QDBusMessage& message) const {
    // A signal carries the sender's unique name; only the owner that gave
    // out our ids speaks for them. Known without asking the bus, so a
    // signal costs no round trip on this thread. Whoever takes the name
    // later has another unique name and never speaks for ids given before.
    return !owner_.isEmpty() && owner_ == message.service();
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action, const QDBusMessage& message) {
    if (!contexts_.contains(id) || !fromServer(message)) return;
    emit actionInvoked(contexts_.value(id), action);
}

void DesktopNotifier::onClosed(uint id, uint, const QDBusMessage& message) {
    if (!contexts_.contains(id) || !fromServer(message)) return;
    contexts_.remove(id);
}

QString DesktopNotifier::badgeText(qint64 count) {
    if (count <= 0) return QString();
    if (count > 999) return QStringLiteral("999+");
    return QString::number(count);
}

void DesktopNotifier::updateLauncherCount(qint64 count) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kLauncherPath),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), count);
    properties.insert(QStringLiteral("count-visible"), count > 0);
    signal << QStringLiteral("application://quenrak.desktop") << properties;
    bus_.send(signal);
}

}  // namespace biz
