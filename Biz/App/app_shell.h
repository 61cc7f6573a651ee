// The program's start-up until the main window: the start-up settings, the
// kits, the SDK, the stored accounts' data, the sign-in (the address given,
// or the stored signed-in account), then the main window over the account's
// folders and inbox, which it syncs. The application delegate runs its
// steps in the launch's order; `finished` carries the exit code.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "Biz/App/preferences_window.h"
#include "Infrastructure/Shell/app_context_data.h"
#include "Biz/Context/sdk_context.h"
#include "Biz/Layer/biz_layer.h"
#include "Biz/Layer/sign_out_question.h"
#include "Biz/Layer/ui_layer.h"
#include "Biz/Layer/update_check.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Biz/Time/significant_time_change_notifier.h"

#include "Biz/App/main_window.h"
#include "bridge/records/wan_account.h"

class WANSDKEntrance;
namespace kvm {
class KVMMailComplexCellView;
class EventEditorWindows;
}
namespace wan {
struct StartupSettings;
}
class QJsonArray;
class QLabel;
class QProcess;
class KVMLoginWindowController;
namespace compose {
class ComposeWindow;
}  // namespace compose

namespace calendarui {
class KVMCalendarNotificationAdapter;
class KVMUserNotificationCenter;
struct CalendarPageSeams;
}

namespace biz {
namespace upload {
class SignedInCrashUploads;
struct SenderConfiguration;
}
class PreferencesWindow;
class NavigatorWindow;
class FeedbackWindow;
class LogFileUploader;
class GlobalHotkeys;
class XcbHotkeyGrabber;
class DesktopNotifier;
class NewMailNotices;
class StatusItem;
class TrayIcon;
}
namespace biz {
class UISettingCenter;
class WANLoggerImp;
class RealCore;
}  // namespace biz
class WANAccountModule;

namespace biz {


class AppShell : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString settingsFile;
        QString address;
        QString password;
        // The user's preferred language, read at launch and logged once the
        // log is open.
        QString locale;
        // The settings file of the interface (made when null).
        std::shared_ptr<QSettings> store;
        // Started again after a sign-out the service forced: the login
        // window says so.
        bool sessionEnded = false;
    };
    explicit AppShell(Options options, QObject* parent = nullptr);
    ~AppShell() override;
    AppShell(const AppShell&) = delete;

    // The launch's steps, in the order the application delegate runs them.
    // Reads the start-up settings, opens the log and loads the interface's
    // settings; false (with a message on standard error) when the start-up
    // settings cannot be read.
    bool createUILayer();
    // The business layer over the core; `ready` once the core is.
    void createBizLayer(std::function<void()> ready);
    void createContexts();
    void runPatch();
    // Starts the core; answers at once.
    void startBizLayer();
    // After readiness: the sign-in, then the window it leads to.
    void startUILayer();
    void setSDKContextReady();
    bool isUpdating() const;
    // For the signed-in account; none, nothing asked.
    void checkUpdate();
    // Closes the window and gives the core back its resources.
    void shutdown();
    // Quit (the menu, SIGTERM, SIGINT): every open compose window saves
    // what is typed locally first, then `finished(0)`. A save that does not
    // answer within `kDraftFlushMs` is not waited for.
    void quit();
    static constexpr int kDraftFlushMs = 3000;
    // The skeleton form of the main window, or the navigator form (the
    // settings centre's "mainWindowForm" chooses at its creation); the one
    // shown is `shownWindow`.
    MainWindow* mainWindow() const { return window_; }
    NavigatorWindow* navigatorWindow() const;
    QMainWindow* shownWindow() const;
    // Shows, raises and focuses it, if there is one.
    void raiseShownWindow();
    FeedbackWindow* feedbackWindow() const;
    // The status item (null before the interface's layer is made).
    TrayIcon* trayIcon() const { return tray_.get(); }
    // Mail links and .eml paths given to this process or handed over by a
    // later one.
    void handleDocuments(const QStringList& documents);
    // The program opened again: the UI layer's answer.
    bool handleReopen();
    // The launch's layers, null until made.
    UILayer* uiLayer() const { return ui_.get(); }
    BizLayer* bizLayer() const { return biz_.get(); }
    SDKContext* sdkContext() const { return sdkContext_.get(); }
    AppContextData* appContextData() const { return appContextData_.get(); }
    // A sign-out's end of the context: it forgets the account, its user and
    // its recall controller, and the recall relay lets go of the controller
    // too, so that the controller goes and no recall of the session is
    // polled after it (nor its end told to the next session).
    static void endSessionContext(SDKContext& context);
    // What the compose and import seams were asked, until those screens
    // exist.
    const QList<MailLink>& composed() const { return composed_; }
    const QStringList& openedFiles() const { return openedFiles_; }

signals:
    void finished(int code);

private:
    void signIn();
    // The compose windows of the list, the links and the navigator, and the
    // unsent mails of the last run, once signed in.
    void startCompose();
    // Once the shown window's list painted its first rows (or
    // `kFirstRowsWaitMs` passed without): the reading pane's first
    // conversation, the invitation views held back until then, and the
    // unsent mails of the last run, each in a compose window.
    void watchFirstRows();
    static constexpr int kFirstRowsWaitMs = 1000;
    void openCompose(const MailLink& link);
    // The login window.
    void showLogin();
    // Brings the preferences window forward, made anew when it was hidden.
    void showPreferences();
    // The preferences, on one pane.
    void showPreferencesPane(int pane);
    // "calendarShouldSync" refreshes the calendars, in either form.
    void hookCalendarSync();
    // Every calendar folder of the signed-in account, fetched again.
    void refreshCalendarFolders();
    // The environment's "webmail" or "help" page in the desktop's browser.
    void openServicePage(const QString& page);
    PreferencesWindow::NotificationFolders notificationFolders();
    // The feedback window, one at a time; its text goes to the log uploader.
    void showFeedback();
    // The global keys, on X11 only.
    void startHotkeys();
    void showMain(const WANAccount& account);
    // The tray icon and the badges, following the settings and the core's
    // unread counts.
    void createStatusItem();
    // Sends the crash reports not yet sent, when the settings name the
    // collection service; otherwise they stay for a later run. The reports
    // name the account signed in at each sign-in.
    void startCrashUploads();
    upload::SenderConfiguration crashConfiguration() const;
    void createMainWindow();
    // The mail page's columns as the program makes them, for either form
    // of the main window; the reader's process-wide makers are installed on
    // the way.
    mailsession::MailPageSeams mailPageSeams();
    // Made on first use, once the account is known.
    kvm::EventEditorWindows& eventEditorWindows();
    void createNavigatorWindow();
    void startCalendarPage();
    // The account signed in when it is called (null when none): for the
    // seams kept across sessions.
    std::function<WANAccount()> signedInAccount() const;
    void startCalendarReminders();
    // The developer menu's form switch: stored, then the program starts
    // again with it.
    void switchForm(bool navigator);
    // The user's profile into the signed-in user, once the folder list is
    // stored.
    void loadProfile(int triesLeft);
    void syncMailbox();
    // Signing out: the account's windows close, its send listeners and
    // data go; then the login window comes back in this process.
    void endSession();
    void returnToLogin();
    // After a sign-out, once the account's data is cleared: the program
    // starts again (0.5 s after this process ends, which it then does), or,
    // when no new process starts, the login window comes back here.
    void relaunchAfterSignOut();
    // `then` once the data `endSession` clears is gone (at most 10 s on).
    void whenDataCleared(std::function<void()> then);
    // Over the login window: the service ended the session.
    void showSessionEnded();
    // Sign Out (the menus, the Account pane) asks first, over `over` (the
    // shown main window when null), then asks the UI layer to log out;
    // the mails being written may be saved as drafts on the service first.
    void signOut(QWidget* over = nullptr);
    void fail(const QString& step, const QString& reason);

    Options options_;
    std::shared_ptr<WANLoggerImp> logger_;
    std::unique_ptr<UISettingCenter> settings_;
    std::shared_ptr<WANSDKEntrance> entrance_;
    std::shared_ptr<WANAccountModule> accounts_;
    WANAccount account_;
    QPointer<MainWindow> window_;
    QPointer<QWidget> readingPane_;
    QPointer<NavigatorWindow> navigator_;
    std::shared_ptr<SDKContext> sdkContext_;
    bool calendarSyncHooked_ = false;
    std::unique_ptr<calendarui::KVMUserNotificationCenter> reminderCentre_;
    std::unique_ptr<calendarui::KVMCalendarNotificationAdapter> calendarReminders_;
    std::unique_ptr<calendarui::CalendarPageSeams> navigatorCalendar_;
    std::unique_ptr<AppContextData> appContextData_;
    std::unique_ptr<DesktopNotifier> notifier_;
    std::unique_ptr<NewMailNotices> notices_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<UILayer> ui_;
    std::unique_ptr<SignOutQuestion> signOutQuestion_;
    // The window the sign-out question shows over.
    QPointer<QWidget> signOutOver_;
    // What the drafts' save before a sign-out shows while it lasts.
    QPointer<QWidget> signOutSaving_;
    std::unique_ptr<UpdateCheck> update_;
    std::unique_ptr<SignificantTimeChangeNotifier> dayNotifier_;
    std::unique_ptr<wan::StartupSettings> startup_;
    std::unique_ptr<RealCore> core_;
    std::unique_ptr<BizLayer> biz_;
    QPointer<QLabel> splash_;
    QPointer<KVMLoginWindowController> login_;
    QPointer<PreferencesWindow> preferences_;
    QPointer<FeedbackWindow> feedback_;
    std::unique_ptr<LogFileUploader> logUploader_;
    std::shared_ptr<XcbHotkeyGrabber> keyGrabber_;
    std::unique_ptr<GlobalHotkeys> hotkeys_;
    std::unique_ptr<upload::SignedInCrashUploads> crashUploads_;
    // The event editor windows: new events and existing occurrences.
    std::unique_ptr<kvm::EventEditorWindows> eventWindows_;
    QList<MailLink> composed_;
    QStringList openedFiles_;
    bool mailSynced_ = false;
    // Whether the list's first rows were painted since the window showed.
    bool firstRowsShown_ = false;
    // What waits for those rows: each fills a holder the page shows.
    std::vector<std::function<void()>> heldViews_;
    bool quitting_ = false;
    // A sign-out's clearing of the account's data runs; what waits for it.
    bool clearingData_ = false;
    std::vector<std::function<void()>> afterDataCleared_;
    // A relaunch waits for the clearing; the service ended the session.
    bool relaunching_ = false;
    bool relaunchSaysSessionEnded_ = false;
    bool loaded_ = false;
};

}  // namespace biz
