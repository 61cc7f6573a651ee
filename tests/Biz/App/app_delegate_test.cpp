// The application delegate over recording steps and a real business layer
// on a fake core: the launch's order for a normal start, a recovery taken or
// declined and a second instance; the steps after readiness, on the GUI
// thread whichever thread the core answers on; the update check's guard;
// the splash of a core ready at 0.9 s (none) and at 1.5 s (1.0 to 1.8 s);
// the shared delegate; and reopening, which checks for an update first.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <memory>
#include <thread>

#include "Biz/App/app_delegate.h"
#include "Biz/Layer/biz_layer.h"
#include "tests/Biz/biz_test_app.h"

namespace app_delegate_test {

using biz::AppDelegate;
using biz::BizLayer;
using quenrak::test::runBizUntil;

// Answers the user-data set-up from a thread of its own after `readyAfterMs`.
class FakeCore final : public BizLayer::Core {
public:
    explicit FakeCore(QStringList& log) : log_(log) {}
    ~FakeCore() override {
        if (answer_.joinable()) answer_.join();
    }
    void installKits() override { log_ << "core installKits"; }
    void createEntrance() override { log_ << "core createEntrance"; }
    void injectLoggerAndRobot() override { log_ << "core injectLoggerAndRobot"; }
    void switchEnvironment(int environment) override { log_ << QStringLiteral("core switchEnvironment %1").arg(environment); }
    void initialize(const QString& name, const QString& key, const QString&) override {
        log_ << QStringLiteral("core initialize %1 %2").arg(name, key);
    }
    void setAuthInfo(const QString& name, const QString&) override { log_ << "core setAuthInfo " + name; }
    void loadClassMap() override { log_ << "core loadClassMap"; }
    void setSyncConfig(const BizLayer::SyncConfig&) override { log_ << "core setSyncConfig"; }
    void configure(const QString&, const QString&, bool) override { log_ << "core configure"; }
    void setCrawlPolicy(const BizLayer::CrawlPolicy&) override { log_ << "core setCrawlPolicy"; }
    void setupUserData(std::function<void()> done) override {
        log_ << "core setupUserData";
        answer_ = std::thread([done = std::move(done), ms = readyAfterMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            done();
        });
    }
    void crawlOnFolderSync(bool on) override { log_ << QStringLiteral("core crawlOnFolderSync %1").arg(on); }
    void checkForNewCrashes() override { log_ << "core checkForNewCrashes"; }

    int readyAfterMs = 0;

private:
    QStringList& log_;
    std::thread answer_;
};

class FakeSteps final : public AppDelegate::Steps {
public:
    void logLocale() override { log << "logLocale"; }
    bool handOverToFirstInstance() override {
        log << "handOverToFirstInstance";
        return firstInstanceRunning;
    }
    bool openApplication() override {
        log << "openApplication";
        return true;
    }
    bool shouldTriggerRecoveryMode() override {
        log << "shouldTriggerRecoveryMode";
        return recoveryDue;
    }
    bool askRecovery() override {
        log << "askRecovery";
        return userRecovers;
    }
    bool recover() override {
        log << "recover";
        return relaunchStarts;
    }
    bool createUILayer() override {
        log << "createUILayer loadAllSetting";
        return uiLayerMade;
    }
    void createBizLayer(std::function<void()> ready) override {
        log << "createBizLayer";
        core = std::make_unique<FakeCore>(log);
        core->readyAfterMs = readyAfterMs;
        biz = std::make_unique<BizLayer>(*core, BizLayer::Identity{"app", "KEY", "client", "SECRET", "1.0"},
                                         BizLayer::Splash{[this] {
                                                              log << "splash shown";
                                                              shownAt = clock.elapsed();
                                                          },
                                                          [this] {
                                                              log << "splash hidden";
                                                              hiddenAt = clock.elapsed();
                                                          }});
        QObject::connect(biz.get(), &BizLayer::ready, std::move(ready));
    }
    void createContexts() override { log << "createContexts"; }
    void initAppSettings() override { log << "initAppSettings"; }
    void runPatch() override { log << "runPatch"; }
    void startBizLayer() override {
        log << "startBizLayer";
        biz->start({});
    }
    void startUILayer() override {
        log << "startUILayer";
        readyAt = clock.elapsed();
        threads.push_back(QThread::currentThread());
        sdkReadySeen.push_back(delegate && delegate->isSDKReady());
    }
    void setSDKContextReady() override {
        log << "setSDKContextReady";
        threads.push_back(QThread::currentThread());
        sdkReadySeen.push_back(delegate && delegate->isSDKReady());
    }
    bool isUpdating() const override { return updating; }
    void checkUpdate() override {
        log << "checkUpdate";
        threads.push_back(QThread::currentThread());
    }
    bool handleReopen() override {
        log << "handleReopen";
        return reopenHandled;
    }
    void handleDocuments(const QStringList& documents) override { log << "handleDocuments " + documents.join(' '); }
    BizLayer* bizLayer() const override { return biz.get(); }

    bool firstInstanceRunning = false;
    bool recoveryDue = false;
    bool userRecovers = false;
    bool relaunchStarts = true;
    bool uiLayerMade = true;
    bool updating = false;
    bool reopenHandled = true;
    int readyAfterMs = 0;

    AppDelegate* delegate = nullptr;
    QStringList log;
    QElapsedTimer clock;
    qint64 shownAt = -1, hiddenAt = -1, readyAt = -1;
    QList<QThread*> threads;
    QList<bool> sdkReadySeen;
    std::unique_ptr<FakeCore> core;
    std::unique_ptr<BizLayer> biz;
};

const QStringList kCoreStart{
    "core installKits",      "core createEntrance",   "core injectLoggerAndRobot",
    "core switchEnvironment 0", "core initialize app KEY", "core setAuthInfo client",
    "core loadClassMap",     "core setSyncConfig",    "core configure",
    "core setCrawlPolicy",   "core crawlOnFolderSync 1", "core setupUserData",
};
// The SDK context knows the core is ready before the UI layer starts: a
// window built before it would find no account.
const QStringList kAfterReady{"setSDKContextReady", "startUILayer", "checkUpdate"};

QStringList launchUntilCore(const QStringList& recovery) {
    QStringList steps{"logLocale", "handOverToFirstInstance", "openApplication"};
    steps << recovery;
    steps << QStringList{"createUILayer loadAllSetting", "createBizLayer", "createContexts", "initAppSettings",
                         "runPatch", "startBizLayer"};
    return steps << kCoreStart;
}

TEST(AppDelegate, TheLaunchRunsItsStepsInOrderAndEndsEarlyWhereItShould) {
    quenrak::test::bizApp();
    struct Case {
        const char* name;
        bool firstInstanceRunning, recoveryDue, userRecovers, relaunchStarts, uiLayerMade;
        AppDelegate::Launch launch;
        QStringList steps;  // the whole log, readiness included
    };
    const QStringList untilRecovery{"logLocale", "handOverToFirstInstance", "openApplication",
                                    "shouldTriggerRecoveryMode", "askRecovery", "recover"};
    const Case cases[] = {
        {"normal", false, false, false, true, true, AppDelegate::Launch::Started,
         launchUntilCore({"shouldTriggerRecoveryMode"}) << kAfterReady},
        {"recovery declined", false, true, false, true, true, AppDelegate::Launch::Started,
         launchUntilCore({"shouldTriggerRecoveryMode", "askRecovery"}) << kAfterReady},
        {"recovery taken", false, true, true, true, true, AppDelegate::Launch::Recovering, untilRecovery},
        {"recovery whose relaunch fails", false, true, true, false, true, AppDelegate::Launch::Failed,
         untilRecovery},
        {"second instance", true, false, false, true, true, AppDelegate::Launch::HandedOver,
         {"logLocale", "handOverToFirstInstance"}},
        {"no UI layer", false, false, false, true, false, AppDelegate::Launch::Failed,
         {"logLocale", "handOverToFirstInstance", "openApplication", "shouldTriggerRecoveryMode",
          "createUILayer loadAllSetting"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeSteps steps;
        steps.firstInstanceRunning = k.firstInstanceRunning;
        steps.recoveryDue = k.recoveryDue;
        steps.userRecovers = k.userRecovers;
        steps.relaunchStarts = k.relaunchStarts;
        steps.uiLayerMade = k.uiLayerMade;
        AppDelegate delegate(steps);
        EXPECT_EQ(delegate.applicationDidFinishLaunching(), k.launch);
        // The launch answers before the core is ready.
        EXPECT_FALSE(steps.log.contains("startUILayer"));
        if (k.launch == AppDelegate::Launch::Started) {
            ASSERT_TRUE(runBizUntil([&] { return steps.log.contains("checkUpdate"); }));
        } else {
            // Nothing was made that could still call back.
            EXPECT_EQ(steps.biz, nullptr);
            runBizUntil([] { return false; }, 100);
        }
        EXPECT_EQ(steps.log, k.steps);
        EXPECT_EQ(delegate.isSDKReady(), k.launch == AppDelegate::Launch::Started);
    }
}

TEST(AppDelegate, ReadinessFromACoreThreadRunsItsStepsOnTheGuiThreadInOrder) {
    quenrak::test::bizApp();
    FakeSteps steps;
    AppDelegate delegate(steps);
    steps.delegate = &delegate;
    std::thread core([&] { delegate.onSDKReady(); });
    core.join();
    // Nothing runs on the core's thread.
    EXPECT_TRUE(steps.log.isEmpty());
    EXPECT_FALSE(delegate.isSDKReady());
    ASSERT_TRUE(runBizUntil([&] { return steps.log.contains("checkUpdate"); }));
    EXPECT_EQ(steps.log, kAfterReady);
    EXPECT_EQ(steps.threads, (QList<QThread*>(3, QThread::currentThread())));
    // The delegate counts the core as ready, and the SDK context knows it,
    // before the UI layer starts.
    EXPECT_EQ(steps.sdkReadySeen, (QList<bool>{true, true}));
}

TEST(AppDelegate, TheUpdateCheckRunsOnlyOnceTheCoreIsReadyAndNoneRuns) {
    quenrak::test::bizApp();
    struct Case {
        const char* name;
        bool ready, updating, asked;
    };
    for (const Case& k : {Case{"before readiness", false, false, false}, Case{"while one runs", true, true, false},
                          Case{"ready and idle", true, false, true}}) {
        SCOPED_TRACE(k.name);
        FakeSteps steps;
        AppDelegate delegate(steps);
        if (k.ready) {
            delegate.onSDKReady();
            ASSERT_TRUE(runBizUntil([&] { return delegate.isSDKReady(); }));
        }
        steps.log.clear();
        steps.updating = k.updating;
        delegate.checkUpdate();
        EXPECT_EQ(steps.log.contains("checkUpdate"), k.asked);
    }
}

TEST(AppDelegate, ASlowCoreShowsTheSplashFromOneSecondUntilAfterReadiness) {
    quenrak::test::bizApp();
    struct Case {
        int readyAfterMs;
        bool splash;
    };
    for (const Case& k : {Case{900, false}, Case{1500, true}}) {
        SCOPED_TRACE(k.readyAfterMs);
        FakeSteps steps;
        steps.readyAfterMs = k.readyAfterMs;
        AppDelegate delegate(steps);
        steps.clock.start();
        ASSERT_EQ(delegate.applicationDidFinishLaunching(), AppDelegate::Launch::Started);
        ASSERT_TRUE(runBizUntil([&] { return steps.log.contains("checkUpdate") && (!k.splash || steps.hiddenAt >= 0); },
                                10000));
        // A splash that should not come is given the time to come anyway.
        runBizUntil([&] { return steps.clock.elapsed() > 1300; });
        EXPECT_GE(steps.readyAt, k.readyAfterMs);
        if (!k.splash) {
            // A loaded machine can make the core's 900 ms come after the
            // splash's second; the splash is then right to show.
            if (steps.readyAt >= BizLayer::kSplashDelayMs - 50) continue;
            EXPECT_FALSE(steps.log.contains("splash shown"));
            EXPECT_FALSE(steps.log.contains("splash hidden"));
            continue;
        }
        EXPECT_EQ(steps.log.count("splash shown"), 1);
        EXPECT_EQ(steps.log.count("splash hidden"), 1);
        // Shown after the core was asked, before readiness; hidden after it.
        EXPECT_EQ(steps.log.mid(steps.log.indexOf("core setupUserData")),
                  (QStringList{"core setupUserData", "splash shown", "setSDKContextReady", "startUILayer",
                               "checkUpdate", "splash hidden"}));
        // Timers never fire early, so the lower bounds hold on any machine;
        // the bounds taken from readiness allow for the time between the
        // hide timer's start and the UI layer's step, and the upper one for
        // a loaded machine delaying the hiding.
        EXPECT_GE(steps.shownAt, BizLayer::kSplashDelayMs);
        EXPECT_GE(steps.hiddenAt, k.readyAfterMs + BizLayer::kSplashHideDelayMs);
        EXPECT_GE(steps.hiddenAt - steps.readyAt, BizLayer::kSplashHideDelayMs - 50);
        EXPECT_LT(steps.hiddenAt - steps.readyAt, BizLayer::kSplashHideDelayMs + 500);
    }
}

TEST(AppDelegate, TheSharedDelegateIsTheFirstMadeUntilItGoesAndReachesTheLayers) {
    quenrak::test::bizApp();
    EXPECT_EQ(AppDelegate::shared(), nullptr);
    {
        FakeSteps steps;
        AppDelegate delegate(steps);
        EXPECT_EQ(AppDelegate::shared(), &delegate);
        // Before the launch made them the layers are null.
        EXPECT_EQ(AppDelegate::shared()->bizLayer(), nullptr);
        EXPECT_EQ(AppDelegate::shared()->uiLayer(), nullptr);
        ASSERT_EQ(delegate.applicationDidFinishLaunching(), AppDelegate::Launch::Started);
        EXPECT_EQ(AppDelegate::shared()->bizLayer(), steps.biz.get());
        EXPECT_NE(steps.biz, nullptr);
        {
            // Another delegate takes nothing over, and its end leaves the
            // first in place.
            FakeSteps others;
            AppDelegate second(others);
            EXPECT_EQ(AppDelegate::shared(), &delegate);
        }
        EXPECT_EQ(AppDelegate::shared(), &delegate);
        ASSERT_TRUE(runBizUntil([&] { return steps.log.contains("checkUpdate"); }));
    }
    EXPECT_EQ(AppDelegate::shared(), nullptr);
    // The next delegate of the process is shared in turn.
    FakeSteps steps;
    AppDelegate next(steps);
    EXPECT_EQ(AppDelegate::shared(), &next);
}

TEST(AppDelegate, AReopenChecksForAnUpdateBeforeTheUILayerHandlesIt) {
    quenrak::test::bizApp();
    struct Case {
        const char* name;
        bool ready, updating, reopenHandled;
        bool handOver;  // else the desktop's reopen
        QStringList documents;
        QStringList log;
        bool answer;
    };
    const Case cases[] = {
        {"reopen", true, false, true, false, {}, {"checkUpdate", "handleReopen"}, true},
        {"reopen the UI layer refuses", true, false, false, false, {}, {"checkUpdate", "handleReopen"}, false},
        // The check's own guards still hold; the reopen goes on.
        {"reopen before readiness", false, false, true, false, {}, {"handleReopen"}, true},
        {"reopen while a check runs", true, true, true, false, {}, {"handleReopen"}, true},
        {"empty hand-over", true, false, true, true, {}, {"checkUpdate", "handleReopen"}, true},
        {"hand-over of documents", true, false, true, true, {"mailto:a@b.example", "/tmp/m.eml"},
         {"handleDocuments mailto:a@b.example /tmp/m.eml"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeSteps steps;
        steps.reopenHandled = k.reopenHandled;
        AppDelegate delegate(steps);
        if (k.ready) {
            delegate.onSDKReady();
            ASSERT_TRUE(runBizUntil([&] { return delegate.isSDKReady(); }));
        }
        steps.log.clear();
        steps.updating = k.updating;
        if (k.handOver) {
            delegate.handleHandOver(k.documents);
        } else {
            EXPECT_EQ(delegate.applicationShouldHandleReopen(), k.answer);
        }
        EXPECT_EQ(steps.log, k.log);
    }
}

}  // namespace app_delegate_test
