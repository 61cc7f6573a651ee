// A calendar sync of a year survives being killed: child processes sync one
// calendar folder of the service (a year of series and single events, then
// changes and removals, answered twenty items at a time) and are killed
// with SIGKILL at random moments after their sync has started, twenty
// times, the service gaining new items, changes and removals between runs;
// a last child over the same files syncs to the end, and its stored
// calendars are exactly the service's: nothing lost, doubled or brought
// back, no occurrence stored twice.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "driver/rpc/rpc_client_factory.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/service/fault_script.h"
#include "tests/src/skeleton/child_sdk_start.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace calservicetest;

constexpr int kCalKillItems = 120;
constexpr int kCalKillRuns = 20;
constexpr int64_t kCalKillJanuary = 1735725600;  // 2025-01-01 10:00Z

const char* const kCalKillDump =
    "SELECT c.itemID || '=' || group_concat(e.subject, ',') FROM Calendar c JOIN CalendarEvent e ON "
    "e.calendarRID = c.rid GROUP BY c.rid ORDER BY c.itemID";

std::string CalKillText(const std::shared_ptr<gem::Context>& db, const std::string& sql) {
    std::string out;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, sql, false);
        while (q && q->next()) out += q->stringValueAtIndex(0) + "\n";
    });
    return out;
}

// Mode "setup": sign in and add the folder row. Mode "sync": load the
// account and sync (the parent kills it). Mode "check": sync to the end and
// write what is stored to "stored.txt" in the shared folder.
TEST(CalendarSyncKillChild, DISABLED_Run) {
    CalendarChild child;
    ASSERT_NO_FATAL_FAILURE(child.start("setup"));
    const std::string& mode = child.mode;
    const std::string& dir = child.dir;
    const auto& db = child.db;
    if (mode == "setup") {
        child.addFolderRow("cal");
        flushWrites(db);
        return;
    }
    auto user = child.sdk->root()->userCache()->GetUser(kEmail, false);
    auto service = wan::CalendarService::GetInstance(user);
    ASSERT_TRUE(service);
    std::shared_ptr<wan::Folder> folder;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Folder::queryWithCondition("folderID = ?", c);
        q->bind(std::string("cal"));
        if (q->next()) folder = wan::Folder::objectFromQuery(q, 0, false);
    });
    ASSERT_TRUE(folder);
    // The parent kills the run after the first line; the second tells it
    // the sync ended first.
    std::ofstream(dir + "/runs.txt", std::ios::app) << "start\n";
    auto heard = std::make_shared<Heard>();
    service->DoSync({folder}, heard);
    ASSERT_TRUE(runMainUntil([&] { return heard->calls > 0; }, std::chrono::seconds(120)));
    EXPECT_EQ(heard->code, 0) << heard->message;
    flushWrites(db);
    std::ofstream(dir + "/runs.txt", std::ios::app) << "done\n";
    if (mode == "check") {
        std::ofstream(dir + "/stored.txt") << CalKillText(db, kCalKillDump);
        std::ofstream(dir + "/doubled.txt")
            << CalKillText(db, "SELECT eventRID || '@' || startTime FROM CalendarInstance GROUP BY eventRID, startTime "
                               "HAVING count(*) > 1")
            << CalKillText(db, "SELECT itemID FROM Calendar GROUP BY itemID HAVING count(*) > 1");
    }
}

TEST(CalendarSyncKill, TwentyKillsMidSyncThenTheStoredCalendarsAreTheServices) {
    CalendarWorld world;
    world.items([](testservice::ItemStore& s) {
        s.addFolder(kEmail, "cal");
        return 0;
    });
    // What the service holds: item id -> subject. Each batch adds items over
    // the year (every third a daily series of ten), changes some earlier
    // ones and removes others, so that a change or removal lost, applied
    // twice or undone shows.
    std::map<std::string, std::string> expected;
    int next = 0;
    auto batch = [&](int added) {
        for (int n = 0; n < added; ++n, ++next) {
            const std::string id = "item" + std::to_string(1000 + next);
            const int64_t start = kCalKillJanuary + static_cast<int64_t>(next % 120) * 3 * 86400;
            world.putItem("cal", CalendarItem(id, "Subject " + std::to_string(next), start, next % 3 == 0 ? 10 : 0));
            expected[id] = "Subject " + std::to_string(next);
        }
        int changed = 0, removed = 0;
        for (auto it = expected.begin(); it != expected.end();) {
            const int i = std::stoi(it->first.substr(4)) - 1000;
            if (i % 5 == 0 && changed < 8 && it->second.rfind("Subject", 0) == 0) {
                it->second = "Changed " + std::to_string(i);
                world.putItem("cal", CalendarItem(it->first, it->second, kCalKillJanuary + 3600));
                ++changed;
                ++it;
            } else if (i % 7 == 1 && removed < 4) {
                world.removeItem("cal", it->first);
                it = expected.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
    };
    batch(kCalKillItems);

    quenrak::test::TempDir shared;
    const std::string runs = shared.path() + "/runs.txt";
    auto count = [&](const std::string& word) {
        int n = 0;
        std::ifstream in(runs);
        for (std::string line; std::getline(in, line);) n += line == word ? 1 : 0;
        return n;
    };
    // Runs a child; with `killAfterMs` >= 0 it is killed that long after its
    // sync has started. True when it was killed.
    auto run = [&](const std::string& mode, int killAfterMs) {
        const int started = count("start");
        const pid_t pid = quenrak::test::spawnSelf(
            "CalendarSyncKillChild.DISABLED_Run",
            {"QUENRAK_CHILD_DIR=" + shared.path(), "QUENRAK_CHILD_PORT=" + std::to_string(world.world.service.port()),
             "QUENRAK_CHILD_CLIENT_ID=" + world.world.service.clientId(),
             "QUENRAK_CHILD_CLIENT_SECRET=" + world.world.service.clientSecret(), "QUENRAK_CHILD_MODE=" + mode});
        EXPECT_GT(pid, 0);
        if (pid <= 0) return false;
        if (killAfterMs >= 0) {
            EXPECT_TRUE(quenrak::test::WaitWithoutMainLoop([&] { return count("start") > started; },
                                                           std::chrono::seconds(120)));
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            kill(pid, SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mode << ": child status " << status;
        return false;
    };
    run("setup", -1);
    // Each answer comes a little late, so that a sync of several passes is
    // under way for a while: the kills fall between answers as well as on
    // the writes of one.
    quenrak::testservice::FaultScript late = quenrak::testservice::faults::delay(std::chrono::milliseconds(60));
    late.sticky = true;
    world.world.service.script("api", "v1/items/sync", late);
    std::mt19937 random(20250327);
    std::uniform_int_distribution<int> moment(0, 300);
    int killed = 0;
    for (int n = 0; n < kCalKillRuns; ++n) {
        killed += run("sync", moment(random)) ? 1 : 0;
        batch(60);
    }
    const int midSync = count("start") - count("done");
    EXPECT_GE(midSync, kCalKillRuns * 3 / 4)
        << "most kills must land while a sync is under way: " << killed << " killed, " << midSync << " mid-sync";
    world.world.service.clearAllScripts();
    run("check", -1);

    std::string want;
    for (const auto& [id, subject] : expected) want += id + "=" + subject + "\n";
    std::stringstream stored;
    stored << std::ifstream(shared.path() + "/stored.txt").rdbuf();
    EXPECT_EQ(stored.str(), want);
    std::stringstream doubled;
    doubled << std::ifstream(shared.path() + "/doubled.txt").rdbuf();
    EXPECT_EQ(doubled.str(), "") << "occurrences or items stored twice";
}

}  // namespace
