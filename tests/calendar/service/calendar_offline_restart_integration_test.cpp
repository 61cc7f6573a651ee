// Calendar changes made while the service is unreachable outlive a SIGKILL:
// a first process changes one stored item's subject, deletes another and
// sends a new one, all three kept for upload once their retries are spent,
// and is killed. A second process over the same files, with the service
// back, replays them; each reaches the service once, and the next sync
// keeps the edits.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "calendar/module/calendar_module.h"
#include "driver/rpc/rpc_client_factory.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/service/fault_script.h"
#include "tests/src/skeleton/child_sdk_start.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace calservicetest;
namespace ts = quenrak::testservice;

const char* const kCalOfflineStored = "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'";
constexpr int64_t kCalOfflineStart = 1741000000;

std::string CalOfflineQuery(const std::shared_ptr<gem::Context>& db, const std::string& sql) {
    std::string out = "<no row>";
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, sql, false);
        if (q && q->next()) out = q->stringValueAtIndex(0);
    });
    return out;
}

// Mode "save": sign in, sync, make three changes with uploads failing, wait
// to be killed. Mode "reload": load the account, wait for the uploads, sync.
TEST(CalendarOfflineChild, DISABLED_Run) {
    CalendarChild child;
    ASSERT_NO_FATAL_FAILURE(child.start("save"));
    const std::string& mode = child.mode;
    const auto& db = child.db;
    const auto& account = child.account;
    auto user = child.sdk->root()->userCache()->GetUser(kEmail, false);
    auto service = wan::CalendarService::GetInstance(user);
    auto module = wan::CalendarModule::GetInstance();
    ASSERT_TRUE(service && module);
    if (mode == "save") {
        child.addFolderRow("cal");
    }
    std::shared_ptr<wan::Folder> folder;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Folder::queryWithCondition("folderID = ?", c);
        q->bind(std::string("cal"));
        if (q->next()) folder = wan::Folder::objectFromQuery(q, 0, false);
    });
    ASSERT_TRUE(folder);
    const auto sync = [&] {
        auto heard = std::make_shared<Heard>();
        service->DoSync({folder}, heard);
        EXPECT_TRUE(runMainUntil([&] { return heard->calls > 0; }, std::chrono::seconds(60)));
        EXPECT_EQ(heard->code, 0);
        flushWrites(db);
    };
    if (mode == "save") {
        sync();
        auto kept = module->calendarForItemID("kept", account);
        auto gone = module->calendarForItemID("gone", account);
        ASSERT_TRUE(kept && gone);
        auto events = module->eventsForCalendarItemID("kept", account);
        ASSERT_EQ(events.size(), 1u);
        auto edited = events[0]->mutableCopy();
        edited->setSubject("Kept, edited offline");
        int answers = 0;
        const auto answered = [&] { ++answers; };
        const auto failed = [&](const wan::ErrorPtr&) { ++answers; };
        module->updateCalendar(kept->mutableCopy(), edited, {}, folder, account, false,
                               wan::CalendarUpdateModeUpdateEvent, answered, failed);
        module->deleteCalendar(gone, folder, account, false, answered, failed);
        auto calendar = std::make_shared<wan::MutableCalendar>();
        calendar->setType(1);
        auto event = std::make_shared<wan::MutableCalendarEvent>();
        event->setSubject("New offline");
        event->setStartTime(kCalOfflineStart);
        event->setEndTime(kCalOfflineStart + 3600);
        module->sendCalendar(calendar, event, {}, folder, account, false, answered, failed);
        ASSERT_TRUE(runMainUntil([&] { return CalOfflineQuery(db, kCalOfflineStored) == "3"; },
                                 std::chrono::seconds(60)));
        // Killed once every change has spent its retries and waits: a request
        // still on its way when the process dies could reach the service
        // after the parent has let the requests through again, and be applied
        // besides its replay.
        ASSERT_TRUE(runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 3; },
                                 std::chrono::seconds(60)));
        // What a sign-out now would delete.
        ASSERT_EQ(module->unsentChangeCount(account), 3);
        flushWrites(db);
        raise(SIGKILL);
    }
    ASSERT_TRUE(runMainUntil([&] { return CalOfflineQuery(db, kCalOfflineStored) == "0"; }, std::chrono::seconds(60)));
    EXPECT_EQ(module->unsentChangeCount(account), 0);
    sync();
    EXPECT_EQ(CalOfflineQuery(db, "SELECT group_concat(subject, ',') FROM (SELECT e.subject FROM CalendarEvent e JOIN "
                                  "Calendar c ON c.rid = e.calendarRID ORDER BY e.subject)"),
              "Kept, edited offline,New offline");
}

TEST(CalendarOfflineRestart, ChangesMadeOfflineReachTheServiceOnceAfterAKill) {
    CalendarWorld world;
    world.items([](testservice::ItemStore& s) {
        s.addFolder(kEmail, "cal");
        return 0;
    });
    for (const auto& item : {CalendarItem("kept", "Kept", kCalOfflineStart), CalendarItem("gone", "Gone", kCalOfflineStart)}) {
        world.putItem("cal", item);
        world.world.service.state().with([&](testservice::StateData& d) {
            d.calendars.put(kEmail, item);
            return 0;
        });
    }
    quenrak::test::TempDir shared;
    auto spawn = [&](const std::string& mode) {
        return quenrak::test::spawnSelf(
            "CalendarOfflineChild.DISABLED_Run",
            {"QUENRAK_CHILD_DIR=" + shared.path(), "QUENRAK_CHILD_PORT=" + std::to_string(world.world.service.port()),
             "QUENRAK_CHILD_CLIENT_ID=" + world.world.service.clientId(),
             "QUENRAK_CHILD_CLIENT_SECRET=" + world.world.service.clientSecret(), "QUENRAK_CHILD_MODE=" + mode});
    };
    ts::FaultScript unreachable = ts::faults::drop();
    unreachable.sticky = true;
    world.world.service.script("api", "v1/items/update", unreachable);
    pid_t pid = spawn("save");
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    world.world.service.clearAllScripts();
    world.world.service.clearRequests();
    pid = spawn("reload");
    ASSERT_GT(pid, 0);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    EXPECT_EQ(world.world.service.requestsTo("api", "v1/items/update").size(), 3u) << "each change once";
    world.world.service.state().with([&](testservice::StateData& d) {
        EXPECT_EQ(d.calendars.event(kEmail, "kept")->value("subject", ""), "Kept, edited offline");
        EXPECT_TRUE(d.calendars.item(kEmail, "gone")->value("deleted", false));
        EXPECT_EQ(d.calendarChanges.sends(kEmail), 1);
        return 0;
    });
}

}  // namespace
