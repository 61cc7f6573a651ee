// The calendar service over the local test service: the kit's tables and
// triggers, the first-sync wait, folder syncs applied to the calendar
// tables (creates, changes, removals, full resyncs that keep a change on
// its way up), the sync range's item filter, an account without a
// calendar folder, and a folder the service no longer knows.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <functional>

#include <gtest/gtest.h>

#include "calendar/module/calendar_module.h"
#include "calendar/service/calendar_persistent_service.h"
#include "calendar/sync/calendar_pending_changes.h"
#include "calendar_instance.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/support/capture_logger.h"

namespace {

using namespace calservicetest;

constexpr int64_t kMarch2025 = 1741000000;  // 2025-03-03 11:06:40Z

TEST(CalendarServicePersistence, TriggersFollowFolderTypesAndAResetEmptiesTheCalendarTables) {
    CalendarWorld w;
    // Folder types 200 to 299 take their calendars, events and occurrences
    // with them; others leave them.
    struct Case {
        int32_t type;
        bool removes;
    };
    for (const Case c : {Case{199, false}, Case{200, true}, Case{204, true}, Case{299, true}, Case{300, false}}) {
        const std::string rid = std::to_string(5000 + c.type);
        w.exec("INSERT INTO Folder (rid, folderID, type, name, syncKey, oldestItemID) VALUES (" + rid + ", 'f" + rid +
               "', " + std::to_string(c.type) + ", 'n', '', '')");
        w.exec("INSERT INTO Calendar (rid, folderRID, itemID) VALUES (" + rid + ", " + rid + ", 'i')");
        w.exec("INSERT INTO CalendarEvent (rid, calendarRID, folderRID) VALUES (" + rid + ", " + rid + ", " + rid + ")");
        w.exec("INSERT INTO CalendarInstance (rid, calendarRID, eventRID, startTime, endTime) VALUES (" + rid + ", " +
               rid + ", " + rid + ", 0, 1)");
        w.exec("DELETE FROM Folder WHERE rid = " + rid);
        const int64_t left = c.removes ? 0 : 1;
        EXPECT_EQ(w.count("SELECT count(*) FROM Calendar WHERE rid = " + rid), left) << c.type;
        EXPECT_EQ(w.count("SELECT count(*) FROM CalendarEvent WHERE rid = " + rid), left) << c.type;
        EXPECT_EQ(w.count("SELECT count(*) FROM CalendarInstance WHERE rid = " + rid), left) << c.type;
    }

    // Setting up twice keeps one copy of each trigger.
    wan::CalendarPersistentService persistence;
    w.database->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { persistence.SetupTables(w.database, c); });
    EXPECT_EQ(w.count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'calendar%'"), 2);

    // A reset empties occurrences, events (also orphans) and calendars.
    w.exec("INSERT INTO CalendarEvent (rid, calendarRID, folderRID) VALUES (9001, 777, 1)");
    w.exec("INSERT INTO LocalTime (rid) VALUES (9002)");
    w.database->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { persistence.ClearTables(c); });
    EXPECT_EQ(w.count("SELECT count(*) FROM Calendar") + w.count("SELECT count(*) FROM CalendarEvent") +
                  w.count("SELECT count(*) FROM CalendarInstance"),
              0);
    EXPECT_EQ(w.count("SELECT count(*) FROM LocalTime WHERE rid = 9002"), 1);
}

// A step of the set-up that fails (an older database whose table cannot be
// migrated) is logged by name, and the steps after it still run.
TEST(CalendarServicePersistence, ASetUpStepThatFailsIsReportedAndTheOthersStillRun) {
    CalendarWorld w;
    w.exec("DROP TABLE CalendarEvent");
    w.exec("CREATE VIEW CalendarEvent AS SELECT 1 AS rid");
    w.exec("DROP TABLE CalendarAttendee");
    w.exec("DROP TABLE LocalTime");
    w.exec("DROP INDEX CalendarInstance_calendarRID");
    w.exec("DROP TRIGGER calendar_trigger");
    quenrak::test::ScopedCaptureLogger log;
    wan::CalendarPersistentService persistence;
    w.database->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { persistence.SetupTables(w.database, c); });
    for (const char* name : {"CalendarAttendee", "LocalTime"}) {
        EXPECT_EQ(w.count(std::string("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '") + name +
                          "'"),
                  1)
            << name;
    }
    EXPECT_EQ(w.count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = "
                      "'CalendarInstance_calendarRID'"),
              1);
    EXPECT_EQ(w.count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'calendar_trigger'"), 1);
    w.exec("INSERT INTO LocalTime (rid, year) VALUES (9100, 2025)");
    EXPECT_EQ(w.count("SELECT year FROM LocalTime WHERE rid = 9100"), 2025);

    quenrak::test::CaptureLogger::flush();
    std::vector<std::string> errors;
    for (const auto& line : log->lines()) {
        if (line.level == zorvel::kLogError && line.message.find("could not be set up") != std::string::npos) {
            errors.push_back(line.message);
        }
    }
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("CalendarEvent"), std::string::npos) << errors[0];
    for (const auto& error : errors) EXPECT_EQ(error.find("LocalTime"), std::string::npos) << error;
}

TEST(CalendarServicePersistence, TheCalendarTriggerFindsAnItemsEventsAndOccurrencesByIndex) {
    CalendarWorld w;
    // What the trigger deletes for each removed item: with no index each
    // delete reads the whole table once per item.
    for (const char* table : {"CalendarEvent", "CalendarInstance"}) {
        std::string plan;
        w.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(
                c, std::string("EXPLAIN QUERY PLAN SELECT rid FROM ") + table + " WHERE calendarRID = 7", false);
            while (q && q->next()) plan += q->stringValueAtIndex(3);
        });
        EXPECT_NE(plan.find("INDEX"), std::string::npos) << table << ": " << plan;
        EXPECT_NE(plan.find("(calendarRID=?)"), std::string::npos) << table << ": " << plan;
    }
}

TEST(CalendarServicePersistence, AUserDatabaseHoldsTheTablesOwnIndexesAndTheKitsTwoOnly) {
    CalendarWorld w;
    // As a database set up by an earlier version left it.
    w.exec("CREATE INDEX Calendar_folderRID_itemID ON Calendar (folderRID, itemID)");
    wan::CalendarPersistentService persistence;
    w.database->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { persistence.SetupTables(w.database, c); });
    std::set<std::string> names;
    w.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c,
                                        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name IN "
                                        "('Calendar', 'CalendarEvent', 'CalendarInstance') AND sql IS NOT NULL",
                                        false);
        while (q && q->next()) names.insert(q->stringValueAtIndex(0));
    });
    EXPECT_EQ(names, (std::set<std::string>{"Calendar_itemID_idx", "CalendarEvent_startTime_idx",
                                            "CalendarEvent_calendarRID", "CalendarInstance_eventRID_startTime_idx",
                                            "CalendarInstance_notificationId_idx", "CalendarInstance_calendarRID"}));
}

TEST(CalendarServiceSync, TheFirstSyncAnswersEveryWaiterOnceAndItsItemsAreStored) {
    CalendarWorld w;
    auto folder = w.addCalendarFolder("cal");
    w.putItem("cal", CalendarItem("series", "Standup", kMarch2025, 5));
    w.putItem("cal", CalendarItem("single", "Board", kMarch2025 + 86400));

    std::vector<std::string> heard;
    wan::ErrorPtr first, second;
    w.service->SyncCalendarsIfNeeded([&](const wan::ErrorPtr& e) {
        heard.push_back("a");
        first = e;
    });
    w.service->SyncCalendarsIfNeeded([&](const wan::ErrorPtr& e) {
        heard.push_back("b");
        second = e;
    });
    ASSERT_TRUE(runMainUntil([&] { return heard.size() == 2; }, std::chrono::seconds(60)));
    drainMain();
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second) << "one error object for every waiter";
    EXPECT_EQ(first->error_code(), 0);
    EXPECT_EQ(w.world.service.requestsTo("api", "v1/items/sync").size(), 1u) << "two waiters, one sync";

    bool direct = false;
    w.service->SyncCalendarsIfNeeded([&](const wan::ErrorPtr& e) { direct = !e; });
    EXPECT_TRUE(direct) << "after the first sync the answer comes at once, with no error";

    EXPECT_EQ(w.storedCalendars(folder->rid()),
              (std::map<std::string, std::string>{{"series", "Standup"}, {"single", "Board"}}));
    EXPECT_EQ(w.count("SELECT isRecurrent FROM Calendar WHERE itemID = 'series'"), 1);

    // After a reset of the marks the next wait starts a sync again.
    w.service->ResetSyncState();
    bool again = false;
    w.service->SyncCalendarsIfNeeded([&](const wan::ErrorPtr&) { again = true; });
    ASSERT_TRUE(runMainUntil([&] { return again; }, std::chrono::seconds(60)));
    EXPECT_EQ(w.world.service.requestsTo("api", "v1/items/sync").size(), 2u);
}

TEST(CalendarServiceSync, ChangesRemovalsAndFullResyncsKeepACalendarWhoseChangeIsOnItsWayUp) {
    CalendarWorld w;
    auto folder = w.addCalendarFolder("cal");
    w.putItem("cal", CalendarItem("a", "A1", kMarch2025));
    w.putItem("cal", CalendarItem("b", "B1", kMarch2025));
    w.putItem("cal", CalendarItem("c", "C1", kMarch2025));
    EXPECT_EQ(w.sync({folder})->code, 0);

    w.putItem("cal", CalendarItem("a", "A2", kMarch2025));
    w.removeItem("cal", "b");
    EXPECT_EQ(w.sync({folder})->code, 0);
    EXPECT_EQ(w.storedCalendars(folder->rid()), (std::map<std::string, std::string>{{"a", "A2"}, {"c", "C1"}}));

    // "c" is being edited here: neither a change from the service nor a
    // full resync that no longer lists it touches it until the edit is
    // answered. A calendar made here without an id stays as well.
    const int64_t cRid = w.count("SELECT rid FROM Calendar WHERE itemID = 'c'");
    wan::CalendarPendingChanges::Instance().Hold(kEmail, cRid);
    w.exec("INSERT INTO Calendar (rid, folderRID, itemID) VALUES (8000, " + std::to_string(folder->rid()) + ", '')");
    w.putItem("cal", CalendarItem("c", "C-service", kMarch2025));
    EXPECT_EQ(w.sync({folder})->code, 0);
    EXPECT_EQ(w.storedCalendars(folder->rid())["c"], "C1");
    w.removeItem("cal", "c");
    w.items([](testservice::ItemStore& s) {
        s.reset(kEmail, "cal", true);
        return 0;
    });
    EXPECT_EQ(w.sync({folder})->code, 0);
    EXPECT_EQ(w.storedCalendars(folder->rid()),
              (std::map<std::string, std::string>{{"", ""}, {"a", "A2"}, {"c", "C1"}}));

    // Answered: the next full resync brings the service's state.
    wan::CalendarPendingChanges::Instance().Release(kEmail, cRid);
    w.items([](testservice::ItemStore& s) {
        s.reset(kEmail, "cal", true);
        return 0;
    });
    EXPECT_EQ(w.sync({folder})->code, 0);
    EXPECT_EQ(w.storedCalendars(folder->rid()), (std::map<std::string, std::string>{{"", ""}, {"a", "A2"}}));
    EXPECT_EQ(w.count("SELECT count(*) FROM CalendarInstance WHERE calendarRID = " + std::to_string(cRid)), 0);
}

// A change or removal of the answer that cannot be stored (its statement
// refused) fails the sync rather than keeping the new key over what was not
// written; the next sync, once the database takes writes, brings it.
TEST(CalendarServiceSync, AChangeOrRemovalThatCannotBeStoredFailsTheSyncAndTheNextOneBringsIt) {
    struct Case {
        const char* what;
        const char* refusal;
        std::function<void(CalendarWorld&)> serviceChange;
        std::map<std::string, std::string> after;
    };
    const std::vector<Case> cases = {
        {"a removal", "BEFORE DELETE ON Calendar",
         [](CalendarWorld& w) { w.removeItem("cal", "b"); }, {{"a", "A1"}}},
        {"a change", "BEFORE INSERT ON CalendarEvent",
         [](CalendarWorld& w) { w.putItem("cal", CalendarItem("a", "A2", kMarch2025)); }, {{"a", "A2"}, {"b", "B1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CalendarWorld w;
        auto folder = w.addCalendarFolder("cal");
        w.putItem("cal", CalendarItem("a", "A1", kMarch2025));
        w.putItem("cal", CalendarItem("b", "B1", kMarch2025));
        ASSERT_EQ(w.sync({folder})->code, 0);
        const auto before = w.storedCalendars(folder->rid());
        c.serviceChange(w);
        w.exec(std::string("CREATE TRIGGER refuse ") + c.refusal + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EXPECT_NE(w.sync({folder})->code, 0);
        EXPECT_EQ(w.storedCalendars(folder->rid()), before);
        w.exec("DROP TRIGGER refuse");
        EXPECT_EQ(w.sync({folder})->code, 0);
        EXPECT_EQ(w.storedCalendars(folder->rid()), c.after);
    }
}

TEST(CalendarServiceSync, TheSyncRangeChoosesTheItemFilter) {
    CalendarWorld w;
    auto folder = w.addCalendarFolder("cal");
    EXPECT_EQ(w.service->syncRange(), 4);
    struct Case {
        int32_t range;
        int32_t filter;
    };
    for (const Case c : {Case{4, 7}, Case{0, 0}, Case{1, 4}, Case{2, 5}, Case{3, 6}, Case{5, 7}, Case{-1, 7}}) {
        w.world.service.clearRequests();
        w.service->setSyncRange(c.range);
        w.sync({folder});
        const auto sent = w.world.service.requestsTo("api", "v1/items/sync");
        ASSERT_EQ(sent.size(), 1u) << c.range;
        const auto data = json::parse(sent[0].param("data").value_or("{}"));
        EXPECT_EQ(data["folders"][0].value("filterType", -1), c.filter) << c.range;
    }
}

TEST(CalendarServiceSync, WithoutACalendarFolderTheWaitEndsAtOnceWithSuccess) {
    CalendarWorld w;
    w.addCalendarFolder("local-only", 204);
    auto heard = std::make_shared<Heard>();
    w.service->SyncAllCalendarFolders(heard);
    EXPECT_EQ(heard->calls, 1);
    EXPECT_EQ(heard->code, 0);
    int waiters = 0;
    int64_t code = -1;
    w.service->SyncCalendarsIfNeeded([&](const wan::ErrorPtr& e) {
        ++waiters;
        code = e ? e->error_code() : -2;
    });
    drainMain();
    EXPECT_EQ(waiters, 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(w.world.service.requestsTo("api", "v1/items/sync").size(), 0u);
    ASSERT_EQ(w.service->folders().size(), 1u);
    EXPECT_EQ(w.service->folders()[0]->folder_type(), 204);
}

// The service answers a folder it no longer knows with an error in that
// folder's result and no code: the refresh must still fail, with a code.
TEST(CalendarServiceSync, AFolderTheServiceNoLongerKnowsFailsWithACode) {
    CalendarWorld w;
    auto folder = w.addCalendarFolder("cal");
    w.items([&](testservice::ItemStore& s) {
        s.removeFolder(kEmail, "cal");
        return 0;
    });

    auto module = wan::CalendarModule::GetInstance();
    ASSERT_TRUE(module);
    int answers = 0;
    wan::ErrorPtr failure;
    module->refreshCalendarsWithFolder(
        w.reread(folder), w.user->account(), [&] { ++answers; },
        [&](const wan::ErrorPtr& e) {
            ++answers;
            failure = e;
        });
    ASSERT_TRUE(runMainUntil([&] { return answers > 0; }, std::chrono::seconds(60)));
    drainMain();
    EXPECT_EQ(answers, 1);
    ASSERT_TRUE(failure) << "reported as success";
    EXPECT_EQ(failure->error_code(), wan::CalendarModule::kRefreshFailedCode);
    EXPECT_NE(failure->error_code(), 0);

    // The service's own sync hears the same code, never the 0 of success.
    auto heard = w.sync({folder});
    EXPECT_EQ(heard->calls, 1);
    EXPECT_EQ(heard->code, wan::CalendarModule::kRefreshFailedCode);
}

// A refresh of several folders goes out as one request and is answered
// once, after every folder's last report: a folder that fails fails the
// refresh, whichever folder it is and whatever the others bring.
TEST(CalendarServiceSync, ARefreshOfSeveralFoldersAnswersOnceAfterEveryFolderWithAnyFailure) {
    const struct {
        const char* what;
        bool firstKnown;
        bool secondKnown;
    } cases[] = {
        {"both known", true, true},
        {"the second refused", true, false},
        {"the first refused", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CalendarWorld w;
        auto first = w.addCalendarFolder("first");
        auto second = w.addCalendarFolder("second");
        // More than one window of events, so that a known folder also
        // reports a page with more to come before its last one.
        for (const auto& [name, known] : {std::pair{"first", c.firstKnown}, std::pair{"second", c.secondKnown}}) {
            const std::string folder = name;
            for (int i = 0; i < 25; ++i) {
                w.putItem(folder, CalendarItem(folder + std::to_string(i), "event", kMarch2025 + i * 3600));
            }
            if (!known) {
                w.items([&](testservice::ItemStore& s) {
                    s.removeFolder(kEmail, folder);
                    return 0;
                });
            }
        }

        auto module = wan::CalendarModule::GetInstance();
        ASSERT_TRUE(module);
        int successes = 0;
        std::vector<int64_t> failures;
        size_t requestsWhenAnswered = 0;
        auto requests = [&] { return w.world.service.requestsTo("api", "v1/items/sync").size(); };
        module->refreshCalendarsWithFolders(
            {w.reread(first), w.reread(second)}, 7, w.user->account(),
            [&] {
                ++successes;
                requestsWhenAnswered = requests();
            },
            [&](const wan::ErrorPtr& e) {
                failures.push_back(e ? e->error_code() : -1);
                requestsWhenAnswered = requests();
            });
        ASSERT_TRUE(runMainUntil([&] { return successes + failures.size() > 0; }, std::chrono::seconds(60)));
        // Every page has been asked for by then: the known folders' second
        // pages went out before the answer.
        ASSERT_TRUE(runMainUntil([&] { return w.world.service.trafficStats().requestsInFlight == 0; }));
        flushWrites(w.database);
        drainMain();
        EXPECT_EQ(requestsWhenAnswered, requests());
        EXPECT_EQ(requests(), 2u);
        if (c.firstKnown && c.secondKnown) {
            EXPECT_EQ(successes, 1);
            EXPECT_TRUE(failures.empty());
        } else {
            EXPECT_EQ(successes, 0);
            EXPECT_EQ(failures, (std::vector<int64_t>{wan::CalendarModule::kRefreshFailedCode}));
        }
        const int64_t stored = w.count("SELECT count(*) FROM CalendarEvent");
        EXPECT_EQ(stored, 25 * ((c.firstKnown ? 1 : 0) + (c.secondKnown ? 1 : 0)));
    }
}

}  // namespace
