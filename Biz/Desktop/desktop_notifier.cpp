#include "Biz/Desktop/desktop_notifier.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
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

bool DesktopNotifier::serverReadsMarkup() {
    if (markup_ < 0) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                           QString::fromLatin1(kService),
                                                           QStringLiteral("GetCapabilities"));
        const QDBusReply<QStringList> reply = bus_.call(call, QDBus::Block, 5000);
        if (!reply.isValid()) return true;  // unknown server: escaping is the safe reading
        markup_ = reply.value().contains(QStringLiteral("body-markup")) ? 1 : 0;
    }
    return markup_ == 1;
}

uint DesktopNotifier::notify(const QString& summary, const QString& body,
                             const QList<QPair<QString, QString>>& actions, const QString& context) {
    QStringList actionList;
    for (const auto& [key, label] : actions) actionList << key << label;
    const QString text = serverReadsMarkup() ? body.toHtmlEscaped() : body;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    call << QStringLiteral("Quenrak") << uint(0) << QStringLiteral("quenrak") << summary << text << actionList
         << QVariantMap() << int(-1);
    const QDBusReply<uint> reply = bus_.call(call, QDBus::Block, 5000);
    if (!reply.isValid() || reply.value() == 0) return 0;
    contexts_.insert(reply.value(), context);
    return reply.value();
}

bool DesktopNotifier::fromServer(const QDBusMessage& message) const {
    // A signal carries the sender's unique name; only the current owner of
    // the server's name speaks for it.
    QDBusConnectionInterface* names = bus_.interface();
    if (!names) return false;
    const QDBusReply<QString> owner = names->serviceOwner(QString::fromLatin1(kService));
    return owner.isValid() && !owner.value().isEmpty() && owner.value() == message.service();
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
