/*
 * Links mail records to desktop notifications in both directions: two filters and a delivery step
 * go out through the hooks that `installInto` fills, and a click on a notification returns through
 * `onAction`. These steps pass only the item id between them, so each reads the mail afresh
 * through `read` and must cope with a null one.
 */
#include "Biz/Desktop/new_mail_notices.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "Biz/Desktop/desktop_notifier.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/sdk/notification_relay.h"

namespace biz {

namespace {

// `deliver` sends these ids with the notification and `onAction` compares the returned id with
// them, so both sides must keep using the same constants.
constexpr const char* kDefaultAction = "default";
constexpr const char* kMarkReadAction = "mark-read";

}  // namespace

NewMailNotices::NewMailNotices(DesktopNotifier* notifier, Hooks hooks, QObject* parent)
    : QObject(parent), notifier_(notifier), hooks_(std::move(hooks)) {
    // Without a notifier the two filters still answer; `deliver` then posts nothing.
    if (notifier_) connect(notifier_, &DesktopNotifier::actionInvoked, this, &NewMailNotices::onAction);
}

void NewMailNotices::installInto(UILayer::Hooks& hooks) {
    // The three lambdas capture `this`, so this object must outlive every call made through the
    // hooks.
    hooks.folderNotifies = [this](const QString& itemId) { return folderNotifies(itemId); };
    hooks.mailNotifies = [this](const QString& itemId) { return mailNotifies(itemId); };
    hooks.deliver = [this](const QString& itemId) { deliver(itemId); };
}

// An empty id, an unset account hook, a null account and an absent mail module all give a null
// mail, so callers need only test `isNull`.
WANMail NewMailNotices::read(const QString& itemId) const {
    if (itemId.isEmpty() || !hooks_.account) return WANMail();
    const WANAccount account = hooks_.account();
    auto mails = WANMailModule::GetInstance();
    if (account.isNull() || !mails) return WANMail();
    return mails->readMailWithItemID(account, itemId);
}

void NewMailNotices::unset(const char* seam) const {
    const QString name = QString::fromLatin1(seam);
    // The set is mutable so that the const filters can record a name in it; each seam is logged
    // once per object, however many mails arrive.
    if (reportedUnset_.contains(name)) return;
    reportedUnset_.insert(name);
    qCritical("new-mail notices: the seam %s is unset; no mail is notified", seam);
}

std::optional<bool> NewMailNotices::folderNotifies(const QString& itemId) const {
    const WANMail mail = read(itemId);
    // A folder RID of 0 counts as having no folder, which is reported as "unknown" (nullopt) and
    // not as "does not notify" (false).
    if (mail.isNull() || mail.folderRID() == 0) return std::nullopt;
    auto folders = WANFolderModule::GetInstance();
    const WANFolder folder =
        folders ? folders->folderWithFolderRid(hooks_.account(), static_cast<qint64>(mail.folderRID())) : WANFolder();
    if (folder.isNull()) return std::nullopt;
    if (!hooks_.folderShouldNotify || !hooks_.notificationMode) {
        // With both hooks unset only `folderShouldNotify` is named.
        unset(!hooks_.folderShouldNotify ? "folderShouldNotify" : "notificationMode");
        return false;
    }
    return hooks_.folderShouldNotify(folder, hooks_.notificationMode());
}

bool NewMailNotices::mailNotifies(const QString& itemId) const {
    const WANMail mail = read(itemId);
    if (mail.isNull()) return false;
    if (!hooks_.mailShouldNotify) {
        unset("mailShouldNotify");
        return false;
    }
    return hooks_.mailShouldNotify(mail);
}

QString NewMailNotices::readerKey(const QString& itemId) { return QStringLiteral("1000:%1:1").arg(itemId); }

void NewMailNotices::deliver(const QString& itemId) {
    const WANMail mail = read(itemId);
    if (mail.isNull() || !notifier_) return;
    const QString sender = mail.sender().value<WANAttendee>().name();
    QString body = mail.subject();
    // The line break goes in only between two non-empty parts: "Hi" and "See you" give "Hi\nSee
    // you", while an empty subject leaves just "See you".
    if (!mail.brief().isEmpty()) body += (body.isEmpty() ? QString() : QStringLiteral("\n")) + mail.brief();
    notifier_->notify(sender, body,
                      {{QString::fromLatin1(kDefaultAction), kvm::localized(QStringLiteral("mail.notification.open"))},
                       {QString::fromLatin1(kMarkReadAction), kvm::localized(QStringLiteral("mail.session.menu.markAsRead"))}},
                      itemId);
    // Reached only after the null check above, so a mail that has gone makes no sound either.
    if (hooks_.playSound) hooks_.playSound();
}

void NewMailNotices::onAction(const QString& itemId, const QString& action) {
    // The mail may have gone since its notification was shown.
    const WANMail mail = read(itemId);
    if (mail.isNull()) return;
    if (action == QLatin1String(kMarkReadAction)) {
        if (auto mails = WANMailModule::GetInstance()) {
            mails->changeReadStatus({mail}, true, hooks_.account(), this, [] {}, [](const WANError&) {});
        }
    } else if (action == QLatin1String(kDefaultAction)) {
        // The reader receives the mail as read just now, not as it was when the notification was
        // shown. Action ids other than the two constants are ignored.
        if (hooks_.openReader) hooks_.openReader(readerKey(itemId), mail);
    }
}

void NewMailNotices::relayPushedNotices(QObject* context, std::function<void(const QByteArray&)> handle) {
    // `context` is the connection's context object: Qt runs the lambda on its thread and drops the
    // connection when it is destroyed.
    QObject::connect(bridge::NotificationRelay::instance(), &bridge::NotificationRelay::notified, context,
                     [handle = std::move(handle)](const QString& name, const QVariantMap& payload) {
                         // The relay signals notifications by name, so others must be filtered out
                         // before the payload is turned into JSON.
                         if (name != WANNotificationConstants::PushMailReceiverd) return;
                         handle(QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact));
                     });
}

}  // namespace biz
