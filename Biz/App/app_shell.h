// The program's start-up until the main window: the start-up settings, the
// kits, the SDK, the stored accounts' data, the sign-in (the address given,
// or the stored signed-in account), then the main window over the account's
// folders and inbox, which it syncs. The application delegate runs its
// steps in the launch's order. With a tour folder it then saves a
// picture of each step there (NN-name.png) and finishes; `finished` carries
// the exit code.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "Biz/Context/app_context_data.h"
#include "Biz/Context/sdk_context.h"
#include "Biz/Layer/biz_layer.h"
#include "Biz/Layer/ui_layer.h"
#include "Biz/Layer/update_check.h"
#include "Biz/Settings/ui_setting_center.h"
#include "Biz/Time/significant_time_change_notifier.h"

#include "Biz/App/main_window.h"
#include "bridge/records/wan_account.h"

class WANSDKEntrance;
namespace kvm {
class KVMMailComplexCellView;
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

namespace biz {
namespace upload {
class CrashUploadQueue;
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
        QString tourFolder;
        // The user's preferred language, read at launch and logged once the
        // log is open.
        QString locale;
        // The settings file of the interface (made when null).
        std::shared_ptr<QSettings> store;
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
    void openCompose(const MailLink& link);
    // The login window; in a tour it types the address and the password
    // given and saves a picture of each step.
    void showLogin();
    void tourLogin();
    // Calls `then` once `ready` holds (polled); past the step's time limit
    // the step fails.
    void waitFor(const QString& step, std::function<bool()> ready, std::function<void()> then);
    void savePicture(QWidget* widget, const QString& name, int number);
    // Brings the preferences window forward, made anew when it was hidden.
    void showPreferences();
    void tourQuickSearch();
    void tourPreferences();
    // The feedback window, one at a time; its text goes to the log uploader.
    void showFeedback();
    void tourFeedback();
    // With a session bus, records the bus's Notify calls into the tour's
    // folder (notify-monitor.txt) from before the feedback mail, which comes
    // back to this account as new mail; `then` once the recording runs (or
    // at once, without a bus or a monitor).
    void startNotifyMonitor(std::function<void()> then);
    // Syncs the inbox until the new mail's notification went out and was
    // recorded, then stops the recording.
    void tourNotify();
    void sendTourFeedback();
    // The global keys, on X11 only.
    void startHotkeys();
    void showMain(const WANAccount& account);
    // The tray icon and the badges, following the settings and the core's
    // unread counts.
    void createStatusItem();
    // Sends the crash reports not yet sent, when the settings name the
    // collection service; otherwise they stay for a later run.
    void startCrashUploads();
    void createMainWindow();
    void createNavigatorWindow();
    // The developer menu's form switch: stored, then the program starts
    // again with it.
    void switchForm(bool navigator);
    // The tour's last step: the navigator form over the same mailbox.
    void tourNavigator();
    // The compose steps: a reply to the middle mail of the demo
    // conversation, a file added, a big file refused, the mail sent to bob
    // and the Sent folder.
    void tourComposeReply();
    void tourComposeAttachments(QPointer<compose::ComposeWindow> window);
    void tourComposeBigRefused(QPointer<compose::ComposeWindow> window);
    void tourSentStatus(QPointer<compose::ComposeWindow> window);
    // On the service, the sent mail in bob's inbox with its file; then its
    // recall from the Sent folder's reader, and bob's inbox without it.
    void tourSentDelivered(const QString& subject);
    void tourSentRecall(const QString& subject);
    void tourSentRecalledGone(const QString& subject);
    // Asks the service for bob's inbox until `ready` holds; past the step's
    // time limit the step fails.
    void waitForPeerInbox(const QString& step, std::function<bool(const QJsonArray&)> ready,
                          std::function<void()> then);
    // A new mail typed and autosaved, then the process killed; the next
    // start (`tourRestarted`, when the tour folder holds the note the kill
    // left) finds its window reopened with its text.
    void tourComposeRestored();
    void tourRestarted(const QString& subject);
    // The subject the note names; empty without a note.
    QString tourRestartSubject() const;
    void syncMailbox();
    void tourStep(const QString& name, int number);
    // Opens the demo's "Quarterly plan" conversation and takes its picture
    // once every mail's body has loaded.
    void tourReader();
    // Allows the held-back remote images of the conversation's mail that
    // has some, and takes the picture.
    void tourRemoteImages();
    void tourContacts();
    void tourRecovery();
    // The demo's mail to itself: its attached EML opens in a reading
    // window of its own.
    void tourEml();
    // The demo's mail to itself: its attachment tiles, then its recall to
    // the end and the mail gone from the inbox.
    void tourAttachmentTiles();
    void tourRecall(QPointer<kvm::KVMMailComplexCellView> cell);
    void tourRecalledGone(const QString& itemId);
    void fail(const QString& step, const QString& reason);
    // The compose steps chose the demo conversation again (once).
    bool composeReselected_ = false;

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
    std::unique_ptr<AppContextData> appContextData_;
    std::unique_ptr<DesktopNotifier> notifier_;
    std::unique_ptr<NewMailNotices> notices_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<UILayer> ui_;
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
    std::unique_ptr<upload::CrashUploadQueue> crashUploads_;
    QPointer<QProcess> notifyMonitor_;
    QString notifyMonitorFile_;
    qint64 noticesDelivered_ = 0;
    QList<MailLink> composed_;
    QStringList openedFiles_;
    bool mailSynced_ = false;
    bool loaded_ = false;
};

}  // namespace biz
