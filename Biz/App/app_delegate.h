// The application's delegate: the launch sequence from the first log line
// to the core's start, and what follows once the core is ready. What each
// step does belongs to `Steps` (in the program its windows, layers and
// core; in a test, fakes), so that the order is the delegate's alone.
// The screens reach the shell's layers through the one delegate of the
// process, `AppDelegate::shared()`.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

namespace biz {

class UILayer;
class BizLayer;
class SDKContext;
class AppContextData;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    class Steps {
    public:
        virtual ~Steps() = default;
        // The user's preferred language, for the log.
        virtual void logLocale() = 0;
        // Hands this process's mail links and files to a running first
        // process; true when one took them.
        virtual bool handOverToFirstInstance() = 0;
        // A process that stays makes its application object and reads what
        // its options name; false ends the launch.
        virtual bool openApplication() = 0;
        // Repeated recent crashes.
        virtual bool shouldTriggerRecoveryMode() = 0;
        // The user's choice in the recovery offer: true to sign in again.
        virtual bool askRecovery() = 0;
        // Empties the local data and starts the program again; whether the
        // new process started.
        virtual bool recover() = 0;
        // The UI layer with its settings loaded; false ends the launch.
        virtual bool createUILayer() = 0;
        // The business layer; it calls `ready`, on any thread, once the core
        // is ready.
        virtual void createBizLayer(std::function<void()> ready) = 0;
        // The SDK context and the application context data.
        virtual void createContexts() = 0;
        // The application-wide settings, and the handler of mail links and
        // files handed over later.
        virtual void initAppSettings() = 0;
        virtual void runPatch() = 0;
        // Starts the core; answers at once.
        virtual void startBizLayer() = 0;
        // After readiness: the window the start shows.
        virtual void startUILayer() = 0;
        virtual void setSDKContextReady() = 0;
        virtual bool isUpdating() const = 0;
        // Asks for the application version, for the active user if any.
        virtual void checkUpdate() = 0;
        // The UI layer's handling of a reopen: true when handled.
        virtual bool handleReopen() = 0;
        // Mail links and .eml paths a later process handed over.
        virtual void handleDocuments(const QStringList& documents) = 0;
        // The layers the launch made, null until then (and in a launch that
        // makes none).
        virtual UILayer* uiLayer() const { return nullptr; }
        virtual BizLayer* bizLayer() const { return nullptr; }
        virtual SDKContext* sdkContext() const { return nullptr; }
        virtual AppContextData* appContextData() const { return nullptr; }
    };

    enum class Launch {
        Started,     // the core is starting; readiness comes through onSDKReady
        HandedOver,  // a first process took this one's documents
        Recovering,  // the local data is gone and the program starting again
        Failed,
    };

    // The first delegate made becomes the process's own until it goes.
    explicit AppDelegate(Steps& steps, QObject* parent = nullptr);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The delegate of the process; null before it is made and after it goes.
    // GUI thread only.
    static AppDelegate* shared();

    // Runs the launch on this (the GUI) thread.
    Launch applicationDidFinishLaunching();
    // The core is ready; may be called on any thread.
    void onSDKReady();
    // Does nothing before the core is ready or while a check runs.
    void checkUpdate();
    bool isSDKReady() const { return sdkReady_; }
    // The program opened again while it runs: the update check first, then
    // what the UI layer answers.
    bool applicationShouldHandleReopen();
    // What a later process handed over; nothing at all is a reopen.
    void handleHandOver(const QStringList& documents);

    UILayer* uiLayer() const { return steps_.uiLayer(); }
    BizLayer* bizLayer() const { return steps_.bizLayer(); }
    SDKContext* sdkContext() const { return steps_.sdkContext(); }
    AppContextData* appContextData() const { return steps_.appContextData(); }

private:
    bool runRecoveryIfNeeded();

    Steps& steps_;
    bool sdkReady_ = false;
};

}  // namespace biz
