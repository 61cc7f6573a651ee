// Desktop notifications over org.freedesktop.Notifications: a mail's
// notification (summary the sender, body the subject and brief, escaped for
// servers that read markup) with the actions offered, and the unread badge
// sent as com.canonical.Unity.LauncherEntry's Update. The server's
// ActionInvoked and NotificationClosed signals are taken only from the
// current owner of the server's name and only for ids this notifier gave
// out; anything else on the bus is ignored.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace biz {

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kLauncherPath = "/com/quenrak/Launcher";

    explicit DesktopNotifier(QDBusConnection bus, QObject* parent = nullptr);

    // Shows a notification; `actions` are (key, label) pairs, `context` is
    // handed back with an invoked action. 0 when no server answered.
    uint notify(const QString& summary, const QString& body, const QList<QPair<QString, QString>>& actions,
                const QString& context);
    int pending() const { return int(contexts_.size()); }

    // The badge's text for an unread count: none for 0, "999+" past 999.
    static QString badgeText(qint64 count);
    // Sends the launcher's count (hidden for 0).
    void updateLauncherCount(qint64 count);

signals:
    void actionInvoked(const QString& context, const QString& action);

private slots:
    void onActionInvoked(uint id, const QString& action, const QDBusMessage& message);
    void onClosed(uint id, uint reason, const QDBusMessage& message);

private:
    bool fromServer(const QDBusMessage& message) const;
    bool serverReadsMarkup();

    QDBusConnection bus_;
    QHash<uint, QString> contexts_;
    int markup_ = -1;  // unknown, 0, 1
};

}  // namespace biz
