// The application's delegate: the launch sequence from the first log line
// to the core's start, and what follows once the core is ready. What each
// step does belongs to `Steps` (in the program its windows, layers and
// core; in a test, fakes), so that the order is the delegate's alone.
#pragma once

#include <QObject>
#include <functional>

namespace biz {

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
    };

    enum class Launch {
        Started,     // the core is starting; readiness comes through onSDKReady
        HandedOver,  // a first process took this one's documents
        Recovering,  // the local data is gone and the program starting again
        Failed,
    };

    explicit AppDelegate(Steps& steps, QObject* parent = nullptr);

    // Runs the launch on this (the GUI) thread.
    Launch applicationDidFinishLaunching();
    // The core is ready; may be called on any thread.
    void onSDKReady();
    // Does nothing before the core is ready or while a check runs.
    void checkUpdate();
    bool isSDKReady() const { return sdkReady_; }

private:
    bool runRecoveryIfNeeded();

    Steps& steps_;
    bool sdkReady_ = false;
};

}  // namespace biz
