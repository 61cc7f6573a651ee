// Desktop notifications over org.freedesktop.Notifications: a mail's
// notification (summary the sender, body the subject and brief, escaped for
// servers that read markup) with the actions offered, and the unread badge
// sent as com.canonical.Unity.LauncherEntry's Update. The server's
// ActionInvoked and NotificationClosed signals are taken only from the
// server that gave out the ids (known by its unique name from its answers)
// and only for ids this notifier was given; anything else on the bus is
// ignored. Nothing here waits for the bus.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace biz {

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kLauncherPath = "/com/quenrak/Launcher";
    static constexpr int kTimeoutMs = 5000;

    explicit DesktopNotifier(QDBusConnection bus, QObject* parent = nullptr);

    // Shows a notification; `actions` are (key, label) pairs, `context` is
    // handed back with an invoked action. Answers at once: the server is
    // asked without waiting (once first for whether it reads markup), and
    // `done` hears its id later (0 when no server answered).
    void notify(const QString& summary, const QString& body, const QList<QPair<QString, QString>>& actions,
                const QString& context, std::function<void(uint id)> done = {});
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
    struct Request {
        QString summary;
        QString body;
        QStringList actions;
        QString context;
        std::function<void(uint)> done;
    };
    bool fromServer(const QDBusMessage& message) const;
    void askCapabilities();
    void send(Request request);

    QDBusConnection bus_;
    QHash<uint, QString> contexts_;
    // The unique name of the server that answered our last notification.
    QString owner_;
    // Notifications waiting for the server's capabilities.
    QList<Request> waiting_;
    bool asking_ = false;
    int markup_ = -1;  // unknown, 0, 1
};

}  // namespace biz
