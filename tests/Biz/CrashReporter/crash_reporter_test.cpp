// Crash detection: two recent reports start normally, three offer the
// recovery; old reports and those before the last recovery are not counted;
// a run killed three times within the window makes the fourth launch offer
// it; a clean quit leaves no report.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "Biz/CrashReporter/crash_reporter.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/support/temp_dir.h"

namespace biz_crash_reporter_test {

using biz::CrashReporter;

class Crashes : public ::testing::Test {
protected:
    void SetUp() override {
        quenrak::test::bizApp();
        settings = std::make_shared<QSettings>(QString::fromStdString(dir.file("settings.ini")), QSettings::IniFormat);
        std::filesystem::create_directories(folder());
    }
    std::string folder() const { return dir.file("crashes"); }
    // A report whose time is `age` seconds before `now`.
    void report(const std::string& name, double now, double age) {
        const std::string path = folder() + "/" + name;
        std::ofstream(path) << "report";
        const double when = now - age;
        timeval times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
        times[0].tv_usec = times[1].tv_usec = 0;
        ::utimes(path.c_str(), times);
    }

    quenrak::test::TempDir dir;
    std::shared_ptr<QSettings> settings;
};

TEST_F(Crashes, ThreeRecentReportsOfferRecoveryAndAChosenRecoveryClearsThem) {
    CrashReporter reporter(folder(), settings);
    const double now = static_cast<double>(std::time(nullptr));
    report("Quenrak_1.crash", now, 10);
    report("Quenrak_2.crash", now, 20);
    report("Quenrak_old.crash", now, 301);
    report("Other_1.crash", now, 5);  // another program's
    EXPECT_FALSE(reporter.shouldTriggerRecoveryMode(now));
    report("Quenrak_3.crash", now, 30);
    EXPECT_TRUE(reporter.shouldTriggerRecoveryMode(now));
    reporter.recordRecovery(now);
    EXPECT_EQ(reporter.recentReports(now), 0);
    EXPECT_FALSE(CrashReporter(folder(), settings).shouldTriggerRecoveryMode(now));
}

// The date of the newest report sent survives the store, to the millisecond
// (a report is sent again only when modified later than it).
TEST_F(Crashes, TheLastSentReportsDateIsKeptToTheMillisecond) {
    EXPECT_FALSE(CrashReporter::lastCrashReportDate(*settings));
    const qint64 modified = 1767225600123;
    CrashReporter::updateLastCrashReportDate(*settings, modified);
    QSettings again(QString::fromStdString(dir.file("settings.ini")), QSettings::IniFormat);
    EXPECT_EQ(CrashReporter::lastCrashReportDate(again), modified);
}

TEST_F(Crashes, ARunKilledThreeTimesMakesTheFourthLaunchOfferRecovery) {
    for (int run = 0; run < 3; ++run) {
        const pid_t child = ::fork();
        if (child == 0) {
            CrashReporter(folder(), settings).markLaunch();
            ::raise(SIGKILL);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    CrashReporter fourth(folder(), settings);
    fourth.markLaunch();
    const double now = static_cast<double>(std::time(nullptr));
    EXPECT_EQ(fourth.recentReports(now), 3);
    EXPECT_TRUE(fourth.shouldTriggerRecoveryMode(now));

    // A clean quit adds no report at the next launch.
    fourth.markCleanQuit();
    CrashReporter fifth(folder(), settings);
    fifth.markLaunch();
    EXPECT_EQ(fifth.recentReports(now + 1), 3);
}

}  // namespace biz_crash_reporter_test
