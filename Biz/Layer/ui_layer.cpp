#include "Biz/Layer/ui_layer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "bridge/sdk/notification_relay.h"

namespace biz {

UILayer::UILayer(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {
    refresher_.setInterval(kRefreshSeconds * 1000);
    connect(&refresher_, &QTimer::timeout, this, &UILayer::refreshFoldersTick);
    // An expired session and a refused token refresh end the session.
    bridge::NotificationRelay::relayBusEvent(QStringLiteral("RefreshTokenFail"));
    connect(bridge::NotificationRelay::instance(), &bridge::NotificationRelay::notified, this,
            [this](const QString& name, const QVariantMap&) { handleCoreNotice(name); });
}

void UILayer::handleCoreNotice(const QString& name) {
    if (name == QLatin1String("WANUserSessionExpired") || name == QLatin1String("RefreshTokenFail")) {
        // Nothing to end before a sign-in.
        if (!isLogin_ || loggingOut_) return;
        endedByService_ = true;
        logout(true);
    }
}

std::unique_ptr<PageRouter> UILayer::createPageRouter() const {
    PageRouter::Editors editors;
    editors.compose = [compose = hooks_.compose] {
        if (compose) compose(MailLink{});
    };
    editors.newEvent = hooks_.newCalendarEvent;
    editors.editContact = hooks_.editContact;
    return std::make_unique<PageRouter>(std::move(editors));
}

void UILayer::start() {
    initialized_ = true;
    if (hooks_.hasAccount && hooks_.hasAccount()) {
        loginSucceed();
    } else if (hooks_.showLoginWindow) {
        hooks_.showLoginWindow();
    }
    // Each start after a sign-in opens what waited; one without a sign-in
    // keeps it for the next.
    QTimer::singleShot(1000, this, [this] {
        if (!isLogin_) return;
        const QStringList paths = std::exchange(urlsToOpen_, {});
        for (const QString& path : paths) doOpenFile(path);
    });
}

void UILayer::loginSucceed() {
    isLogin_ = true;
    loggingOut_ = false;
    // The window does not wait for the mail root's set-up: offline, or with
    // a slow service, the stored mail is shown at once.
    if (hooks_.showMainWindow) hooks_.showMainWindow();
    refresher_.start();
    if (hooks_.refreshTags) hooks_.refreshTags();
    syncSignatures();
    if (hooks_.setupMailRoot) {
        // A set-up the service refuses with code 7 (the account may no
        // longer use this client) ends the session as an expired one does.
        const QPointer<UILayer> self(this);
        hooks_.setupMailRoot([self](qint64 code) {
            if (!self || code != kSetupForcedLogoutCode || !self->isLogin_ || self->loggingOut_) return;
            self->endedByService_ = true;
            self->logout(true);
        });
    }
    if (hooks_.refreshPushSetting) hooks_.refreshPushSetting();
}

void UILayer::syncSignatures() {
    if (hooks_.editingPreferences && hooks_.editingPreferences()) {
        qInfo("isEditing Preferences skip signature sync");
        return;
    }
    qInfo("try to sync signatures");
    if (hooks_.syncSignatures) hooks_.syncSignatures();
}

void UILayer::handleOpenFile(const QString& path) {
    // Before a sign-in the file waits for it, so that a mail the user opened
    // at the login window is not lost.
    if (!initialized_ || !isLogin_) {
        urlsToOpen_.push_back(path);
        return;
    }
    doOpenFile(path);
}

void UILayer::doOpenFile(const QString& path) {
    if (isLogin_ && hooks_.openFile) hooks_.openFile(path);
}

bool UILayer::handleMailLink(const QString& link) {
    MailLink parsed;
    if (!MailLink::parse(link, parsed)) return false;
    if (hooks_.compose) hooks_.compose(parsed);
    return true;
}

void UILayer::handleDocuments(const QStringList& documents) {
    for (const QString& document : documents) {
        if (document.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
            handleMailLink(document);
        } else if (document.endsWith(QLatin1String(".eml"))) {
            handleOpenFile(document);
        }
    }
    handleReopen();
}

bool UILayer::handleReopen() {
    if (!initialized_) return false;
    NotificationBus::shared().post(QStringLiteral("kApplicationReopenedNotification"));
    if (!hooks_.hasAccount || !hooks_.hasAccount()) {
        if (hooks_.showLoginWindow) hooks_.showLoginWindow();
        return true;
    }
    // A mail being written beside the shown main window keeps the front;
    // either way the user looks again, so the folders and tags refresh.
    const bool composeAndMain = hooks_.composeVisible && hooks_.composeVisible() && hooks_.mainWindowVisible &&
                                hooks_.mainWindowVisible();
    if (!composeAndMain && hooks_.raiseMainWindow) hooks_.raiseMainWindow();
    if (hooks_.refreshFolders) hooks_.refreshFolders({});
    if (hooks_.refreshTags) hooks_.refreshTags();
    return true;
}

void UILayer::logout(bool forceClean) {
    if (loggingOut_ || !hooks_.logout) return;
    loggingOut_ = true;
    hooks_.logout(forceClean, [this, forceClean](bool ok) {
        if (ok || forceClean) {
            refresher_.stop();
            isLogin_ = false;
            if (hooks_.clearData) hooks_.clearData();
            // Logging out until the next sign-in (or the process's end).
            if (hooks_.relaunch) hooks_.relaunch();
            if (std::exchange(endedByService_, false) && hooks_.sessionEnded) hooks_.sessionEnded();
            return;
        }
        // A text the user sees comes from the strings table, whose Chinese
        // entry is "暂时无法登出".
        if (hooks_.alert) hooks_.alert(kvm::localized(QStringLiteral("logout.refused")));
        loggingOut_ = false;
    });
}

void UILayer::refreshFoldersTick() {
    if (!hooks_.online || !hooks_.online()) return;
    if (!hooks_.hasAccount || !hooks_.hasAccount()) return;
    // Each refreshed folder list may carry folders the push setting names.
    if (hooks_.refreshFolders) hooks_.refreshFolders([refreshPush = hooks_.refreshPushSetting] {
        if (refreshPush) refreshPush();
    });
    if (hooks_.refreshTags) hooks_.refreshTags();
    syncSignatures();
}

void UILayer::handlePushMailReceived(const QByteArray& json) {
    if (hooks_.notificationMode && hooks_.notificationMode() == 2) return;
    if (!hooks_.folderNotifies || !hooks_.deliver) return;
    const QJsonArray items = QJsonDocument::fromJson(json).object().value(QStringLiteral("items")).toArray();
    for (const auto& item : items) {
        const QString itemId = item.toString();
        const std::optional<bool> folder = hooks_.folderNotifies(itemId);
        if (!folder || !*folder) return;
        if (!hooks_.mailNotifies || hooks_.mailNotifies(itemId)) hooks_.deliver(itemId);
    }
}

}  // namespace biz
