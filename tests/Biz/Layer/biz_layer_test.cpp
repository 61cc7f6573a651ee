// The business layer over a recording core: the order of the start's steps
// and what each is given (production identity, the policies, the subjects);
// a core ready at 0.9 s shows no splash, even when the shell's thread is
// busy past the second and takes the answer late, one ready at 1.5 s shows
// it from 1.0 s until 0.3 s after readiness; the first login turns the
// crawl on folder sync off.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include "Biz/Layer/biz_layer.h"
#include "tests/Biz/biz_test_app.h"

namespace biz_layer_test {

using biz::BizLayer;
using quenrak::test::runBizUntil;

class FakeCore final : public BizLayer::Core {
public:
    void installKits() override { steps << "installKits"; }
    void createEntrance() override { steps << "createEntrance"; }
    void injectLoggerAndRobot() override { steps << "injectLoggerAndRobot"; }
    void switchEnvironment(int environment) override { steps << QStringLiteral("switchEnvironment %1").arg(environment); }
    void initialize(const QString& name, const QString& key, const QString& version) override {
        steps << QStringLiteral("initialize %1 %2 %3").arg(name, key, version);
    }
    void setAuthInfo(const QString& name, const QString& secret) override {
        steps << QStringLiteral("setAuthInfo %1 %2").arg(name, secret);
    }
    void loadClassMap() override { steps << "loadClassMap"; }
    void setSyncConfig(const BizLayer::SyncConfig& c) override {
        steps << QStringLiteral("setSyncConfig %1%2%3%4%5%6")
                     .arg(c.syncCancelOnUnreachable)
                     .arg(c.syncRetry)
                     .arg(c.loadDetailCancelOnUnreachable)
                     .arg(c.loadDetailRetry)
                     .arg(c.sendCancelOnUnreachable)
                     .arg(c.sendRetry);
    }
    void configure(const QString& feedback, const QString& crash, bool calendar) override {
        steps << QStringLiteral("configure %1 | %2 | %3").arg(feedback, crash).arg(calendar);
    }
    void setCrawlPolicy(const BizLayer::CrawlPolicy& p) override {
        steps << QStringLiteral("setCrawlPolicy %1 %2 %3 %4 %5 %6 %7")
                     .arg(p.limitCount)
                     .arg(p.mailTimeLimit)
                     .arg(p.itemTimeMax)
                     .arg(p.itemTimeMin)
                     .arg(p.itemCountMax)
                     .arg(p.itemCountMin)
                     .arg(p.sleepInterval);
    }
    void setupUserData(std::function<void()> done) override {
        steps << "setupUserData";
        QTimer::singleShot(readyAfterMs, Qt::PreciseTimer, [done] { done(); });
    }
    void crawlOnFolderSync(bool on) override { steps << QStringLiteral("crawlOnFolderSync %1").arg(on); }
    void checkForNewCrashes() override { steps << "checkForNewCrashes"; }

    QStringList steps;
    int readyAfterMs = 0;
};

const BizLayer::Identity kIdentity{"quenrak_app", "KEY", "client", "SECRET", "1.2.3"};

TEST(BizLayer, TheStartRunsItsStepsInOrder) {
    quenrak::test::bizApp();
    FakeCore core;
    BizLayer layer(core, kIdentity, {});
    bool ready = false;
    QObject::connect(&layer, &BizLayer::ready, [&] { ready = true; });
    layer.start([] { return true; });
    EXPECT_FALSE(ready);  // answers at once
    ASSERT_TRUE(runBizUntil([&] { return ready; }));
    EXPECT_EQ(core.steps, (QStringList{
                              "installKits",
                              "createEntrance",
                              "injectLoggerAndRobot",
                              "switchEnvironment 0",
                              "initialize quenrak_app KEY 1.2.3",
                              "setAuthInfo client SECRET",
                              "loadClassMap",
                              "setSyncConfig 011101",
                              "configure [Quenrak] Linux Feedback - [1.2.3] | [Quenrak] Linux Crash Report - [1.2.3] | 1",
                              "setCrawlPolicy 10000 63072000 5184000 5184000 200 200 10",
                              "crawlOnFolderSync 1",
                              "setupUserData",
                          }));
    core.steps.clear();
    layer.loginSucceed();
    EXPECT_EQ(core.steps, (QStringList{"checkForNewCrashes", "crawlOnFolderSync 0"}));
}

TEST(BizLayer, TheSplashShowsOnlyForASlowCoreAndGoesAfterReadiness) {
    quenrak::test::bizApp();
    struct Case {
        int readyAfterMs;
        // When the shell's thread blocks for 0.3 s, or -1: the core's answer
        // and the splash delay then fall due in the same turn of the loop.
        int busyAtMs;
        bool splash;
    };
    for (const Case& k : {Case{900, -1, false}, Case{900, 880, false}, Case{1500, -1, true}}) {
        SCOPED_TRACE(testing::Message() << k.readyAfterMs << " busy at " << k.busyAtMs);
        FakeCore core;
        core.readyAfterMs = k.readyAfterMs;
        if (k.busyAtMs >= 0) QTimer::singleShot(k.busyAtMs, Qt::PreciseTimer, [] { QThread::msleep(300); });
        QElapsedTimer clock;
        qint64 shownAt = -1, hiddenAt = -1, readyAt = -1;
        BizLayer layer(core, kIdentity, {[&] { shownAt = clock.elapsed(); }, [&] { hiddenAt = clock.elapsed(); }});
        QObject::connect(&layer, &BizLayer::ready, [&] { readyAt = clock.elapsed(); });
        clock.start();
        layer.start({});
        ASSERT_TRUE(runBizUntil([&] { return readyAt >= 0 && (!k.splash || hiddenAt >= 0); }));
        // Give a splash that should not come the time to come anyway.
        runBizUntil([&] { return clock.elapsed() > 1200; });
        if (!k.splash) {
            EXPECT_EQ(shownAt, -1);
            EXPECT_EQ(hiddenAt, -1);
            continue;
        }
        EXPECT_GE(shownAt, 995);
        EXPECT_LT(shownAt, readyAt);
        // Timers never fire early, so the lower bounds hold on any machine;
        // the upper one is taken from readiness, as a loaded machine delays
        // the core's answer as much as the hiding.
        EXPECT_GE(hiddenAt - readyAt, 295);
        EXPECT_LT(hiddenAt - readyAt, BizLayer::kSplashHideDelayMs + 500);
    }
}

}  // namespace biz_layer_test
