// The interface's long-lived decisions, without widgets: which window the
// start shows, files and mail links handed to the program, reopening, the
// logout that clears and relaunches, and the 300-second refresher of the
// folders, tags and signatures.
// The windows, the compose window, the importer and the core's calls are
// seams (`Hooks`), so that the decisions are tested headless.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "Biz/Launch/mail_link.h"
#include "Infrastructure/Shell/page_router.h"

namespace biz {

class UILayer : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<bool()> hasAccount;
        std::function<void()> showLoginWindow;
        std::function<void()> showMainWindow;
        std::function<void()> raiseMainWindow;
        std::function<bool()> mainWindowVisible;
        std::function<bool()> composeVisible;
        std::function<void(const MailLink&)> compose;
        // The event editor with no preset time, shown; its controller (or
        // null). The contact editor for a new contact under a title.
        std::function<QObject*()> newCalendarEvent;
        std::function<void(const QString& title)> editContact;
        std::function<void(const QString& path)> openFile;
        // Refreshes the account's folders; its tags; its signatures (not
        // while the preferences are being edited, where the user changes
        // them).
        // `succeeded` (may be empty) once the folders are refreshed.
        std::function<void(std::function<void()> succeeded)> refreshFolders;
        std::function<void()> refreshTags;
        std::function<void()> syncSignatures;
        std::function<bool()> editingPreferences;
        // After a sign-in: sets the account's mail root up, `done` with the
        // core's code (0 when it is set up); and asks the service for the
        // account's push setting again.
        std::function<void(std::function<void(qint64 code)> done)> setupMailRoot;
        std::function<void()> refreshPushSetting;
        std::function<bool()> online;
        // Logs out (forceClean); `done(ok)` once.
        std::function<void(bool forceClean, std::function<void(bool ok)> done)> logout;
        std::function<void()> clearData;
        std::function<void()> relaunch;
        std::function<void(const QString&)> alert;
        // The service ended the session (an expired session, a refused
        // token refresh): told once the login window is back, to say why.
        std::function<void()> sessionEnded;
        // New-mail notices: the desktop notification mode (2: none), whether
        // the mail of an item id lies in a folder that notifies (nullopt: no
        // such mail or no folder), whether the mail itself should, and the
        // notice.
        std::function<qint64()> notificationMode;
        std::function<std::optional<bool>(const QString& itemId)> folderNotifies;
        std::function<bool(const QString& itemId)> mailNotifies;
        std::function<void(const QString& itemId)> deliver;
    };
    // Listens to the core's notices (see `handleCoreNotice`).
    explicit UILayer(Hooks hooks, QObject* parent = nullptr);

    // The core is ready, or an account signed in: the main window when an
    // account is signed in, else the login window; files handed over before
    // are opened a second later once signed in (until then they wait).
    void start();
    // The main window, the refresher, and the account's tags and signatures
    // synced.
    void loginSucceed();
    // A ".eml" path; before `start` or a sign-in it waits, after both it
    // opens at once.
    void handleOpenFile(const QString& path);
    // A mail link; false (and nothing done) for another scheme or no address.
    bool handleMailLink(const QString& link);
    // What a later process handed over: mail links and .eml paths.
    void handleDocuments(const QStringList& documents);
    // Opened again: the login window without an account; with one, the main
    // window raised (unless a mail is being written beside it) and the
    // folders and tags refreshed.
    bool handleReopen();
    // Logs out; the logout that goes through (and a forced one always)
    // clears the account's data and `relaunch`es, which may show the login
    // window in this process: its next sign-in can log out again.
    void logout(bool forceClean);
    // The core's notices that end the session: "WANUserSessionExpired"
    // and "RefreshTokenFail" force a logout, after which `sessionEnded`
    // says why; other names do nothing.
    void handleCoreNotice(const QString& name);
    // A pushed new-mail notice: JSON text with the item ids under "items".
    // Notices go out in order until a mail whose folder does not notify.
    void handlePushMailReceived(const QByteArray& json);
    // The refresher's one firing: folders, tags and signatures, when online
    // and signed in.
    void refreshFoldersTick();
    bool isLogin() const { return isLogin_; }
    // The main window's page router, over the compose, event and contact
    // seams; the caller (the window) owns it.
    std::unique_ptr<PageRouter> createPageRouter() const;
    static constexpr int kRefreshSeconds = 300;
    // The mail root's set-up answer that ends the session.
    static constexpr qint64 kSetupForcedLogoutCode = 7;

private:
    void doOpenFile(const QString& path);
    void syncSignatures();

    Hooks hooks_;
    QStringList urlsToOpen_;
    QTimer refresher_;
    bool initialized_ = false;
    bool isLogin_ = false;
    bool loggingOut_ = false;
    // The logout under way was the service's doing.
    bool endedByService_ = false;
};

}  // namespace biz
