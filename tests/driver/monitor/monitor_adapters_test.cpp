/*
 * Covers the thin layer between the driver and the services a platform injects: its logger, app
 * monitor and alarm robot. Each test puts a recording object in the platform's place, calls the
 * adapter and compares the arguments that arrive. PlatformImpHolder is shared by the whole
 * process, so the tests that change it save the old field and put it back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/monitor/db_monitor_impl.h"
#include "driver/monitor/logger_imp.h"
#include "driver/platform/platform_imp_holder.h"
#include "tests/support/capture_logger.h"

namespace {

// Puts the method's name before the message, so one list shows both which method was chosen and
// what it was given.
struct RecordingLogger : zorvel_gen::Logger {
    void debug(const std::string& m) override { lines.push_back("debug:" + m); }
    void info(const std::string& m) override { lines.push_back("info:" + m); }
    void warning(const std::string& m) override { lines.push_back("warning:" + m); }
    void error(const std::string& m) override { lines.push_back("error:" + m); }
    std::string getLogArchive() override { return "/tmp/logs.zip"; }
    std::vector<std::string> lines;
};

TEST(LoggerImpTest, SevenLevelsMapOntoFourMethods) {
    auto platform = std::make_shared<RecordingLogger>();
    wan::LoggerImp logger(platform);
    const struct {
        int32_t level;
        const char* method;
    } rows[] = {{0, "info"}, {1, "warning"}, {2, "debug"}, {3, "error"}, {4, "error"}, {5, "info"}, {6, "info"}};
    for (const auto& row : rows) {
        platform->lines.clear();
        logger.log("m", row.level);
        EXPECT_EQ(platform->lines, (std::vector<std::string>{std::string(row.method) + ":m"})) << row.level;
    }
    platform->lines.clear();
    // 7 and -1 lie just outside the range 0 to 6. Such messages are dropped and not passed on
    // under some default level.
    logger.log("m", 7);
    logger.log("m", -1);
    EXPECT_TRUE(platform->lines.empty());
    EXPECT_EQ(logger.get_log_archive(), "/tmp/logs.zip");

    // Without a platform logger, logging does nothing and the archive path is empty, so callers
    // need no check of their own.
    wan::LoggerImp empty(nullptr);
    empty.log("m", 0);
    EXPECT_EQ(empty.get_log_archive(), "");
}

// Derives from the dummy monitor and overrides only the calls of interest. std::to_string prints
// six decimals, which is why 2.0 appears as "2.000000".
struct RecordingMonitor : wan::DummyAppMonitor {
    void commitCost(const std::string& m, const std::string& p, double c) override {
        calls.push_back("cost " + m + " " + p + " " + std::to_string(c));
    }
    void alarmFail(const std::string& m, const std::string& p, const std::string& code,
                   const std::string& msg) override {
        calls.push_back("alarm " + m + " " + p + " " + code + " " + msg);
    }
    void count(const std::string& m, const std::string& p, double v) override {
        calls.push_back("count " + m + " " + p + " " + std::to_string(v));
    }
    std::vector<std::string> calls;
};

TEST(DBMonitorImplTest, ReportsReachTheMonitorInjectedAtTheTimeOfTheCall) {
    auto holder = wan::PlatformImpHolder::sharedInstance();
    auto saved = holder->app_monitor;
    // Created before any monitor is injected and kept for the whole test, so the later calls
    // succeed only if the adapter looks up the holder each time and does not keep what it found at
    // construction.
    wan::DBMonitorImpl db;
    holder->app_monitor = nullptr;
    db.commitCost("DB", "DBRead", 1.5);  // no monitor yet: nothing happens

    auto monitor = std::make_shared<RecordingMonitor>();
    holder->app_monitor = monitor;
    db.commitCost("DB", "DBWrite", 2.0);
    // Slow statements arrive as alarms with the time given to four decimals, so 0.12345 reads
    // 0.1235; user and SQL text are both part of the message.
    db.alarmSlowRead("ann", "SELECT 1", 0.12345);
    db.alarmSlowWrite("ann", "UPDATE t", 2.0);
    db.count("DB", "LRUHitRate", 1.0);
    EXPECT_EQ(monitor->calls, (std::vector<std::string>{
                                  "cost DB DBWrite 2.000000",
                                  "alarm DB DBRead sql (ann sql:SELECT 1) cost 0.1235 sec",
                                  "alarm DB DBWrite sql (ann sql:UPDATE t) cost 2.0000 sec",
                                  "count DB LRUHitRate 1.000000",
                              }));
    // The EXPECT checks do not end the test when they fail, so this line is reached then too and
    // later tests get the former monitor back.
    holder->app_monitor = saved;
}

TEST(ReportAlarmTest, TheRobotGetsTheArgumentTextAndTheLogGetsTheLine) {
    struct RecordingRobot : zorvel_gen::Robot {
        void alarm(const std::string& module, const std::string& point, int32_t code, const std::string& msg,
                   const std::string& arg) override {
            calls.push_back(module + "|" + point + "|" + std::to_string(code) + "|" + msg + "|" + arg);
        }
        std::vector<std::string> calls;
    };
    quenrak::test::ScopedCaptureLogger logs;
    auto holder = wan::PlatformImpHolder::sharedInstance();
    auto saved = holder->robot;

    // With no robot the alarm must still leave its line in the log, where the last argument
    // appears as "fp".
    holder->robot = nullptr;
    wan::ReportAlarm("a@b.c", "APP", "SendMail", 203, "mail body not exist", "task-1");
    EXPECT_TRUE(logs->contains("[moduleName:APP][pointName:SendMail][msg:mail body not exist][fp:task-1]"));

    auto robot = std::make_shared<RecordingRobot>();
    holder->robot = robot;
    // The comma and the quote in the last argument show that it is put into the robot's text as it
    // stands, with no quoting or escaping.
    wan::ReportAlarm("a@b.c", "APP", "SendMail", 203, "mail body not exist", "x,y\"z");
    EXPECT_EQ(robot->calls, (std::vector<std::string>{"APP|SendMail|203|mail body not exist|{account:a@b.c,fp:x,y\"z}"}));
    holder->robot = saved;
}

TEST(PlatformImpHolderTest, EveryFieldIsEmptyUntilInjected) {
    // A holder of its own and not the shared one, whose fields may already have been filled by
    // other code in the process.
    wan::PlatformImpHolder fresh;
    // One injected field is enough to make the whole expression true, so a field that gains a
    // default value fails here.
    EXPECT_FALSE(fresh.rpc_client || fresh.push_client || fresh.security_util || fresh.app_monitor ||
                 fresh.network_reachability || fresh.notification_observer || fresh.address_book ||
                 fresh.key_chain || fresh.robot);
    EXPECT_EQ(wan::PlatformImpHolder::sharedInstance(), wan::PlatformImpHolder::sharedInstance());
}

}  // namespace
