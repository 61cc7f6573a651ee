// New mail as desktop notifications: the UI layer's new-mail hooks over the
// mail module, the notification of each mail that passes them (summary the
// sender's name, body the subject and the brief, actions "default" and
// "mark-read"), and what the server's action asks for: "mark-read" marks the
// mail read through the mail module, "default" opens its reader under the
// business key "1000:<item id>:1". The core's pushed new-mail notices
// reach the UI layer through `relayPushedNotices`.
//
// GUI thread only; the mail module answers there too.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "Biz/Layer/ui_layer.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"

namespace biz {

class DesktopNotifier;

class NewMailNotices : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // The first account (null: nobody signed in, nothing notified).
        std::function<WANAccount()> account;
        // The reader of a mail, by business key.
        std::function<void(const QString& key, const WANMail& mail)> openReader;
        // The new-mail sound, with each notification that goes out.
        std::function<void()> playSound;
        // The mail list's notification rules, which this layer cannot reach:
        // whether a folder notifies under the settings' desktop notification
        // mode, and whether a mail itself does (not in the trash, spam,
        // drafts or sent folder, and recent). Left unset, each logs once and
        // nothing is notified.
        std::function<qint64()> notificationMode;
        std::function<bool(const WANFolder& folder, qint64 mode)> folderShouldNotify;
        std::function<bool(const WANMail& mail)> mailShouldNotify;
    };

    NewMailNotices(DesktopNotifier* notifier, Hooks hooks, QObject* parent = nullptr);

    // Sets the UI layer's folderNotifies, mailNotifies and deliver.
    void installInto(UILayer::Hooks& hooks);

    // Whether the mail's folder notifies; nullopt for no such mail or a
    // mail without a folder.
    std::optional<bool> folderNotifies(const QString& itemId) const;
    // Whether the mail's own rule lets it notify.
    bool mailNotifies(const QString& itemId) const;
    // Posts the mail's notification; nothing for a mail no longer there.
    void deliver(const QString& itemId);

    static QString readerKey(const QString& itemId);

    // Hands each of the core's "PushMailReceiverd" notices, as JSON text, to
    // `handle` on the GUI thread while `context` lives.
    static void relayPushedNotices(QObject* context, std::function<void(const QByteArray&)> handle);

private:
    void onAction(const QString& itemId, const QString& action);
    WANMail read(const QString& itemId) const;
    // Logs once that the named seam was left unset.
    void unset(const char* seam) const;

    DesktopNotifier* notifier_;
    Hooks hooks_;
    mutable QSet<QString> reportedUnset_;
};

}  // namespace biz
