// The calendar module on a real user database: range and all-day queries
// (a 23-hour day of the spring change is a whole day), the subject search
// (LIKE's wildcards taken literally, limits, cancelling), month expansion
// with its record of cached months, writing whole items in each mode,
// deleting items, and the parents a calendar push names.
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "account.h"
#include "account_config.h"
#include "attachment.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "calendar/module/calendar_module.h"
#include "folder.h"
#include "platform/linux/main_loop.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "tests/calendar/calendar_core_test_support.h"

namespace {

using calendarcore::CoreDatabase;
using RW = std::shared_ptr<gem::ReadWriteConnection>;

// Seconds since 1970 for a wall-clock hour in the named zone. Because the zone is applied per
// date, two neighbouring Berlin midnights need not be 86400 seconds apart: from 30 to 31 March
// 2025 the difference is 82800.
int64_t ModuleAt(int y, int mo, int d, int h, const std::string& zone) {
    return zorvel::DateTime(y, mo, d, h, 0, 0, zone).secSince1970();
}

// Answers that arrive through the main loop are only seen while it runs, so tests wait here
// instead of sleeping. The ten-second limit turns a missing answer into a failed assertion rather
// than a hang.
bool RunMainUntil(const std::function<bool()>& done) {
    return zorvel::platform::MainLoop::instance()->runUntil(done, std::chrono::seconds(10));
}

// The DELETE statements `work` runs on the connection, in order.
std::vector<std::string> TraceDeletes(const RW& c, const std::function<void()>& work) {
    std::vector<std::string> statements;
    // SQLite calls the hook as a statement starts to run, which gives the order of execution.
    // sqlite3_sql returns the text as prepared, so a bound value would show as a placeholder and
    // only ids written into the SQL can be compared.
    sqlite3_trace_v2(
        c->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* stmt, void*) {
            std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
            // rfind with position 0 can match only at the very start, which makes it a prefix
            // test. It is case-sensitive, so a statement in lower case would not be collected.
            if (sql.rfind("DELETE", 0) == 0) static_cast<std::vector<std::string>*>(out)->push_back(sql);
            return 0;
        },
        &statements);
    work();
    // The hook holds a pointer to the local vector, so it has to be taken off the connection
    // before this function returns.
    sqlite3_trace_v2(c->handle(), 0, nullptr, nullptr);
    return statements;
}

// Each test gets a new fixture. Members are built in the order written: the zone is pinned before
// anything computes a local day, and the context exists before the module that takes it.
struct ModuleTest : ::testing::Test {
    calendarcore::ScopedSystemZone pinned{"Europe/Berlin"};
    CoreDatabase db;
    std::shared_ptr<wan::SDKContext> sdk = std::make_shared<wan::SDKContext>();
    std::shared_ptr<wan::CalendarModule> module = std::make_shared<wan::CalendarModule>(sdk);
    std::shared_ptr<wan::MutableAccount> account = std::make_shared<wan::MutableAccount>();

    ModuleTest() {
        // The same address is the account's email and the key under which the database is
        // registered. An account with another email finds no database, which the stranger in a
        // later test relies on.
        account->setEmail("me@example.com");
        sdk->SetDataContext("me@example.com", db.context);
    }

    // Puts an occurrence straight into the table without going through expansion. The default
    // event id 1 need not belong to a stored event, which is enough for tests that look only at
    // times. A failed assertion leaves just this helper, not the calling test.
    void instance(const RW& c, int64_t start, int64_t end, uint64_t eventRID = 1, uint64_t calendarRID = 0) {
        auto row = std::make_shared<wan::MutableCalendarInstance>(c->getContext());
        row->setCalendarRID(calendarRID);
        row->setStartTime(start);
        row->setEndTime(end);
        row->setEventRID(eventRID);
        ASSERT_TRUE(row->insertObject(c));
    }

    // A daily series from 1 January 2025 in a recurrent calendar: its row id.
    uint64_t dailySeries() {
        uint64_t series = 0;
        db.write([&](const RW& c) {
            auto calendar = std::make_shared<wan::MutableCalendar>(c->getContext());
            // The flag is set by hand because these rows are inserted directly. Items written
            // through localModifyCalendars get it from that call, as the test of the write modes
            // checks.
            calendar->setIsRecurrent(true);
            ASSERT_TRUE(calendar->insertObject(c));
            // Frequency 0 is the daily rule here: one occurrence at 09:00 Berlin time each day,
            // hence 31 in March and 30 in April.
            auto e = event(c, "Daily", ModuleAt(2025, 1, 1, 9, "Europe/Berlin"), 0);
            e->setCalendarRID(calendar->rid());
            ASSERT_TRUE(e->insertObject(c));
            series = e->rid();
        });
        return series;
    }

    // Builds a one-hour event without storing it or tying it to a calendar; the caller does both
    // where needed. The default -4 means no recurrence rule, since 0 (daily) and 1 (weekly) are
    // real frequencies.
    std::shared_ptr<wan::MutableCalendarEvent> event(const RW& c, const std::string& subject, int64_t start,
                                                     int32_t freq = -4) {
        auto e = std::make_shared<wan::MutableCalendarEvent>(c->getContext());
        e->setSubject(subject);
        e->setStartTZID("Europe/Berlin");
        e->setStartTime(start);
        e->setEndTime(start + 3600);
        if (freq != -4) {
            auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
            rule->setFreq(freq);
            rule->setDurationInSecond(3600);
            e->setRecurrenceRule(rule);
        }
        return e;
    }

    // Keeps the order of the rows, so comparing the result with a list checks the sorting as well
    // as the content.
    static std::vector<std::pair<int64_t, int64_t>> spans(const wan::InstanceRows& rows) {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto& row : rows) out.emplace_back(row->startTime(), row->endTime());
        return out;
    }

    // The default condition "1" is true for every row and so counts the whole table. The answer is
    // text, which is why the expected counts are written as strings.
    std::string count(const std::string& table, const std::string& where = "1") {
        return db.value("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    }
};

// The rows are inserted out of time order and differ in length and starting hour, so that each one
// tests a single edge of the two range rules.
TEST_F(ModuleTest, RangesHoldOverlapsAndTheStartAndAllDayRangesKeepLocalMidnightToMidnight) {
    const int64_t spring = ModuleAt(2025, 3, 30, 0, "Europe/Berlin");
    const int64_t plain = ModuleAt(2025, 3, 28, 0, "Europe/Berlin");
    db.write([&](const RW& c) {
        instance(c, 500, 1500);
        instance(c, 1000, 1000);
        instance(c, 2000, 3000);
        instance(c, 0, 1000);
        instance(c, spring, ModuleAt(2025, 3, 31, 0, "Europe/Berlin"));          // 23 hours
        instance(c, plain, plain + 86400);                                 // 24 hours
        // 6 + 25 = 31 hours after midnight. It is longer than a day but starts at 06:00, so it
        // must not be listed as all-day.
        instance(c, plain + 6 * 3600, plain + 31 * 3600);                  // 25 hours from 06:00
        instance(c, ModuleAt(2025, 10, 26, 0, "Europe/Berlin"), ModuleAt(2025, 10, 27, 0, "Europe/Berlin"));  // 25 hours
        instance(c, ModuleAt(2025, 6, 2, 0, "Europe/Berlin"), ModuleAt(2025, 6, 3, 10, "Europe/Berlin"));  // to 10:00
        // Also 23 hours from midnight, like the spring row, but on an ordinary day it stops an
        // hour short of the next midnight and is left out. Length alone therefore cannot decide.
        instance(c, ModuleAt(2025, 6, 9, 0, "Europe/Berlin"), ModuleAt(2025, 6, 9, 23, "Europe/Berlin"));  // 23 hours
    });
    for (bool filtered : {false, true}) {
        // For 1000 to 2000, the row 500-1500 overlaps and the empty row at 1000 counts because it
        // lies on the start. The row 0-1000 ends where the range begins and 2000-3000 starts where
        // it ends, so neither is returned.
        EXPECT_EQ(spans(module->calendarInstancesInRange(1000, 2000, filtered, account)),
                  (std::vector<std::pair<int64_t, int64_t>>{{500, 1500}, {1000, 1000}}));
    }
    // The range begins a day before the first candidate and ends after the last, so all the dated
    // rows lie inside it and only their shape decides.
    const auto days = spans(module->allDayCalendarInstancesInRange(plain - 86400, ModuleAt(2025, 11, 1, 0, "UTC"), false, account));
    // What remains starts at a local midnight and lasts at least to the next one. The June row
    // running on to 10:00 qualifies, and it comes before the October row although it was inserted
    // later.
    EXPECT_EQ(days, (std::vector<std::pair<int64_t, int64_t>>{{plain, plain + 86400},
                                                               {spring, ModuleAt(2025, 3, 31, 0, "Europe/Berlin")},
                                                               {ModuleAt(2025, 6, 2, 0, "Europe/Berlin"),
                                                                ModuleAt(2025, 6, 3, 10, "Europe/Berlin")},
                                                               {ModuleAt(2025, 10, 26, 0, "Europe/Berlin"),
                                                                ModuleAt(2025, 10, 27, 0, "Europe/Berlin")}}));
}

TEST_F(ModuleTest, TheOccurrenceListFollowsTheTableByStartAndARefreshWithoutDatabaseAnswersOnce) {
    db.write([&](const RW& c) {
        instance(c, 3000, 3100);
        instance(c, 1000, 1100);
    });
    auto model = module->allCalendarInstanceModel(account);
    ASSERT_TRUE(model);
    // The model fills while the main loop runs, so its size is awaited rather than read at once.
    ASSERT_TRUE(RunMainUntil([&] { return model->numberOfObjects() == 2; }));
    // Written while the model is alive and with a start between the other two: the list has to
    // pick up the change by itself and place the row in the middle, not at the end.
    db.write([&](const RW& c) { instance(c, 2000, 2100); });
    ASSERT_TRUE(RunMainUntil([&] { return model->numberOfObjects() == 3; }));
    std::vector<int64_t> starts;
    for (uint32_t i = 0; i < 3; ++i) {
        starts.push_back(model->objectAtACDIP(makeACDIP(0, i)).objectValue()->valueForKey("startTime").longLongValue());
    }
    EXPECT_EQ(starts, (std::vector<int64_t>{1000, 2000, 3000}));

    // No data context was registered for this email, so there is no database to reach.
    auto stranger = std::make_shared<wan::MutableAccount>();
    stranger->setEmail("nobody@example.com");
    EXPECT_FALSE(module->allCalendarModel(stranger));
    int failures = 0;
    module->refreshCalendarsWithFolder(nullptr, stranger, nullptr, [&](const wan::ErrorPtr&) { ++failures; });
    ASSERT_TRUE(RunMainUntil([&] { return failures > 0; }));
    // Waiting stops at the first callback. Draining the loop afterwards gives a second one the
    // chance to arrive and be counted.
    zorvel::platform::MainLoop::instance()->runUntilIdle();
    EXPECT_EQ(failures, 1);
}

TEST_F(ModuleTest, EventLookupsGiveEachEventOnceAndNothingForUnknownIds) {
    std::shared_ptr<wan::MutableCalendarEvent> e;
    db.write([&](const RW& c) {
        auto calendar = std::make_shared<wan::MutableCalendar>(c->getContext());
        calendar->setItemID("item-1");
        ASSERT_TRUE(calendar->insertObject(c));
        e = event(c, "Standup", ModuleAt(2025, 5, 5, 9, "Europe/Berlin"));
        e->setCalendarRID(calendar->rid());
        ASSERT_TRUE(e->insertObject(c));
        // Three one-minute occurrences on successive days, all pointing to the same event.
        for (int i = 0; i < 3; ++i) instance(c, e->startTime() + i * 86400, e->startTime() + i * 86400 + 60, e->rid());
    });
    const auto instances = module->calendarInstancesInRange(0, e->startTime() + 10 * 86400, false, account);
    ASSERT_EQ(instances.size(), 3u);
    // Three instances share one event id, so the cache holds one entry, not three.
    const auto cache = module->eventCacheForInstances(instances, account);
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.begin()->second->subject(), "Standup");
    EXPECT_TRUE(module->eventCacheForInstances({}, account).empty());
    ASSERT_TRUE(module->getInstanceFromEvent(e, account));
    EXPECT_EQ(module->getInstanceFromEvent(e, account)->eventRID(), e->rid());
    EXPECT_EQ(module->eventsForCalendarItemID("item-1", account).size(), 1u);
    EXPECT_TRUE(module->eventsForCalendarItemID("nothing", account).empty());
    EXPECT_FALSE(module->calendarForItemID("nothing", account));
}

TEST_F(ModuleTest, SearchMatchesTheKeywordLiterallyLatestFirstWithinTheLimitAndCancelGives213Once) {
    db.write([&](const RW& c) {
        int day = 1;
        // Each subject gets the next day of January, which makes the expected order known:
        // "myteam" on the 2nd comes before "Team meeting" on the 1st.
        for (const char* subject : {"Team meeting", "myteam", "Other", "50% review", "500 review", "a_b", "axb"}) {
            ASSERT_TRUE(event(c, subject, ModuleAt(2025, 1, day++, 9, "UTC"))->insertObject(c));
        }
    });
    // Counters rather than flags, so that an answer given twice, or both a success and a failure,
    // can be told from a single one.
    struct Answer {
        std::vector<std::string> subjects;
        int failures = 0;
        int32_t code = 0;
        int successes = 0;
    };
    auto run = [&](const std::string& keyword, int32_t limit, bool cancel = false) {
        // The callbacks hold the answer by shared pointer, so it stays valid even if one of them
        // runs after this lambda has given up waiting.
        auto answer = std::make_shared<Answer>();
        auto handle = module->search(
            keyword, account, limit,
            [answer](const std::string&, const wan::EventRows& rows) {
                ++answer->successes;
                for (const auto& row : rows) answer->subjects.push_back(row->subject());
            },
            [answer](const wan::ErrorPtr& error) {
                ++answer->failures;
                answer->code = static_cast<int32_t>(error->error_code());
            });
        // Cancelled right after the start, before the main loop has had a turn, so no result can
        // have been taken from the loop yet.
        if (cancel) handle->cancel();
        EXPECT_TRUE(RunMainUntil([&] { return answer->successes + answer->failures > 0; }));
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        return answer;
    };
    // The match ignores case and may lie anywhere in the subject.
    EXPECT_EQ(run("Team", 10)->subjects, (std::vector<std::string>{"myteam", "Team meeting"}));
    // As a wildcard, the percent sign would also let "500 review" match; in the same way the
    // underscore in the next search would let "axb" match.
    EXPECT_EQ(run("50%", 10)->subjects, (std::vector<std::string>{"50% review"}));
    EXPECT_EQ(run("a_b", 10)->subjects, (std::vector<std::string>{"a_b"}));
    // Of the two reviews the later one, from 5 January, is kept, so the limit applies after
    // sorting. A limit of 0 gives no rows and -1 gives them all.
    EXPECT_EQ(run("review", 1)->subjects, (std::vector<std::string>{"500 review"}));
    EXPECT_TRUE(run("review", 0)->subjects.empty());
    EXPECT_EQ(run("review", -1)->subjects.size(), 2u);
    auto cancelled = run("Team", 10, true);
    EXPECT_EQ(cancelled->failures, 1);
    EXPECT_EQ(cancelled->code, 213);
    EXPECT_EQ(cancelled->successes, 0);
}

TEST_F(ModuleTest, MonthExpansionExpandsOnlyNewMonthsAndRecordsThem) {
    const uint64_t series = dailySeries();
    const int64_t march = ModuleAt(2025, 3, 1, 0, "Europe/Berlin");
    // A value inside the month stands for its month.
    module->expandInstancesForMonths({march + 5 * 86400}, account);
    // An empty write takes its turn behind the expansion, so the counts that follow see its
    // finished work.
    db.write([](const RW&) {});
    EXPECT_EQ(count("CalendarInstance", "eventRID = " + std::to_string(series)), "31");
    // In SQL, || joins text: push is on (1), the other two settings are off (0 and 0). These are
    // the values of the config row that the expansion created.
    EXPECT_EQ(db.value("SELECT enablePush || enablePushDnd || showBadge FROM AccountConfig"), "100");
    std::shared_ptr<wan::AccountConfig> config;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) { config = wan::CalendarInstanceBuilder::loadAccountConfig(c); });
    ASSERT_TRUE(config);
    // The value passed in was 6 March, but the record holds the month's first local midnight, so
    // any moment in March leads to the same entry.
    EXPECT_EQ(config->cachedMonths(), (std::set<int64_t>{march}));
    // March is already recorded and only April's 30 days are added: 31 + 30 = 61. Expanding March
    // again would have given 92.
    module->expandInstancesForMonths({march, ModuleAt(2025, 4, 1, 0, "Europe/Berlin")}, account);
    db.write([](const RW&) {});
    EXPECT_EQ(count("CalendarInstance", "eventRID = " + std::to_string(series)), "61");
    EXPECT_EQ(count("AccountConfig"), "1");
    // Months all expanded before: nothing new, and the record is stored again.
    db.exec("CREATE TABLE ConfigWrites (n INTEGER)");
    // The trigger fires for updates only, so the single count shows that the existing config row
    // was changed in place.
    db.exec("CREATE TRIGGER config_written AFTER UPDATE ON AccountConfig BEGIN INSERT INTO ConfigWrites VALUES (1); END");
    module->expandInstancesForMonths({march}, account);
    db.write([](const RW&) {});
    EXPECT_EQ(count("CalendarInstance", "eventRID = " + std::to_string(series)), "61");
    EXPECT_EQ(count("ConfigWrites"), "1");
}

// A month whose occurrences could not be written is not recorded as
// expanded: the next view of it expands it again instead of leaving the
// series out of that month for good.
TEST_F(ModuleTest, AMonthWhoseExpansionFailsIsNotRecordedAndIsExpandedNextTime) {
    const uint64_t series = dailySeries();
    const int64_t march = ModuleAt(2025, 3, 1, 0, "Europe/Berlin");
    // Refuses starts after 21 March 00:00. The occurrences of 1 to 20 March would be accepted and
    // the one on the 21st fails, so a count of 0 shows that the accepted ones are taken back too.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON CalendarInstance WHEN NEW.startTime > " +
            std::to_string(march + 20 * 86400) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    module->expandInstancesForMonths({march}, account);
    db.write([](const RW&) {});
    EXPECT_EQ(count("CalendarInstance", "eventRID = " + std::to_string(series)), "0") << "nothing half-expanded";
    // The config row is first created when a month is recorded, so its absence shows that March
    // was not marked as done.
    EXPECT_EQ(count("AccountConfig"), "0");
    db.exec("DROP TRIGGER refuse");
    module->expandInstancesForMonths({march}, account);
    db.write([](const RW&) {});
    EXPECT_EQ(count("CalendarInstance", "eventRID = " + std::to_string(series)), "31");
}

TEST_F(ModuleTest, LocalModifyWritesEventsByModeAndRebuildsTheItemsOccurrences) {
    std::shared_ptr<wan::MutableCalendar> calendar;
    std::shared_ptr<wan::MutableCalendarEvent> series, single;
    db.write([&](const RW& c) {
        auto config = std::make_shared<wan::MutableAccountConfig>(c->getContext());
        // June is the only month on record as expanded, so it is the one for which the weekly
        // series gets its occurrences.
        config->setCachedMonths({ModuleAt(2025, 6, 1, 0, "Europe/Berlin")});
        ASSERT_TRUE(config->insertObject(c));
        calendar = std::make_shared<wan::MutableCalendar>(c->getContext());
        ASSERT_TRUE(calendar->insertObject(c));
        series = event(c, "Weekly", ModuleAt(2025, 6, 2, 9, "Europe/Berlin"), 1);
        // August lies outside the recorded months, yet a single event gets its one occurrence all
        // the same.
        single = event(c, "Once", ModuleAt(2025, 8, 2, 9, "Europe/Berlin"));
        for (const auto& e : {series, single}) e->setCalendarRID(calendar->rid());
        // Had this row survived the rebuild, the series would count 6 occurrences instead of 5.
        instance(c, 1, 2, series->rid(), calendar->rid());  // a stale row of the item
        auto attachment = std::make_shared<wan::MutableAttachment>(c->getContext());
        // The event's row id is already usable here, before the event itself is written by the
        // call below.
        attachment->setParentRID(static_cast<int64_t>(single->rid()));
        attachment->setParentType(1);
        wan::CalendarModule::localModifyCalendars({calendar}, {series, single}, {attachment}, 0, c);
    });
    const std::string ofSeries = "eventRID = " + std::to_string(series->rid());
    EXPECT_EQ(count("CalendarInstance", ofSeries), "5");  // the Mondays of June 2025
    EXPECT_EQ(count("CalendarInstance", "eventRID = " + std::to_string(single->rid())), "1");
    // The test never set this flag; the write derived it from the series among the events.
    EXPECT_EQ(db.value("SELECT isRecurrent FROM Calendar"), "1");
    EXPECT_EQ(count("Attachment"), "1");

    // Append (1, and any value but 0 and 2): another attachment is added.
    for (int32_t mode : {1, 7}) {
        db.write([&](const RW& c) {
            auto extra = event(c, "Extra", ModuleAt(2025, 6, 20, 9, "Europe/Berlin"));
            extra->setCalendarRID(calendar->rid());
            auto attachment = std::make_shared<wan::MutableAttachment>(c->getContext());
            attachment->setParentRID(static_cast<int64_t>(single->rid()));
            attachment->setParentType(1);
            wan::CalendarModule::localModifyCalendars({calendar}, {extra}, {attachment}, mode, c);
        });
    }
    // Each pass adds one event, one attachment and one occurrence: 2 + 2 events, 1 + 2 attachments
    // and 5 + 1 + 2 occurrences. The series and the single event were not passed in, and they keep
    // their rows.
    EXPECT_EQ(count("CalendarEvent"), "4");
    EXPECT_EQ(count("Attachment"), "3");
    EXPECT_EQ(count("CalendarInstance"), "8");
    // Editing only the single event keeps the stored series expanding.
    EXPECT_EQ(db.value("SELECT isRecurrent FROM Calendar"), "1");

    // Update (2): the event changes in place, its attachments are replaced.
    db.write([&](const RW& c) {
        // The copy keeps the row id, which is how the update finds the stored event instead of
        // adding a fifth.
        auto moved = single->mutableCopy();
        moved->setStartTime(ModuleAt(2025, 6, 10, 9, "Europe/Berlin"));
        moved->setEndTime(moved->startTime() + 60);
        // An empty attachment list in this mode means none are left: all three belonged to this
        // event and are gone afterwards.
        wan::CalendarModule::localModifyCalendars({calendar}, {moved}, {}, 2, c);
    });
    EXPECT_EQ(count("Attachment"), "0");
    EXPECT_EQ(db.value("SELECT startTime FROM CalendarInstance WHERE eventRID = " + std::to_string(single->rid())),
              std::to_string(ModuleAt(2025, 6, 10, 9, "Europe/Berlin")));
    // The total stays at 8 because the single event's August occurrence was replaced by the one in
    // June, and the other events of the item were rebuilt unchanged.
    EXPECT_EQ(count("CalendarInstance"), "8");
}

TEST_F(ModuleTest, LocalDeleteRemovesEventsItemsAndOccurrencesInThatOrderAndKeepsAttachments) {
    std::vector<std::string> deletes;
    std::shared_ptr<wan::MutableCalendar> calendar;
    db.write([&](const RW& c) {
        calendar = std::make_shared<wan::MutableCalendar>(c->getContext());
        ASSERT_TRUE(calendar->insertObject(c));
        auto e = event(c, "Gone", ModuleAt(2025, 6, 2, 9, "Europe/Berlin"));
        e->setCalendarRID(calendar->rid());
        auto attachment = std::make_shared<wan::MutableAttachment>(c->getContext());
        attachment->setParentRID(static_cast<int64_t>(e->rid()));
        attachment->setParentType(1);
        wan::CalendarModule::localModifyCalendars({calendar}, {e}, {attachment}, 1, c);
        // Traced inside the write, on the same connection the deletion uses, since the hook sees
        // only statements of its own connection.
        deletes = TraceDeletes(c, [&] { wan::CalendarModule::localDeleteCalendars({calendar}, c); });
        // An empty list is accepted as well. The trace has ended by then, so nothing this call
        // runs would show up in the list.
        wan::CalendarModule::localDeleteCalendars({}, c);
    });
    const std::string rid = "(" + std::to_string(calendar->rid()) + ")";
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_GE(deletes.size(), 3u);
    EXPECT_EQ(deletes[0], "DELETE FROM CalendarEvent WHERE calendarRID IN " + rid);
    EXPECT_EQ(deletes[1], "DELETE FROM Calendar WHERE rid IN " + rid);
    // The occurrences go last. Looking at the back instead of index 2 leaves room for other
    // deletes between the item and its occurrences.
    EXPECT_EQ(deletes.back(), "DELETE FROM CalendarInstance WHERE calendarRID IN " + rid);
    EXPECT_EQ(count("CalendarEvent"), "0");
    EXPECT_EQ(count("CalendarInstance"), "0");
    // The attachment row outlives its event; deleting an item does not touch that table.
    EXPECT_EQ(count("Attachment"), "1");
}

TEST_F(ModuleTest, APushNamesTheFirstCalendarFolderOfItsTypeWithTheDataTypeAsStatus) {
    db.write([&](const RW& c) {
        auto folder = std::make_shared<wan::MutableFolder>(c->getContext());
        folder->setFolderID("cal-1");
        // The folder is stored under the local type, while a push carries the server's number.
        // Converting 8 here is what lets a push of type "8" find this folder.
        folder->setType(wan::LocalFolderTypeFromServerType(8));
        ASSERT_TRUE(folder->insertObject(c));
    });
    using json11::Json;
    // The data type may come as a number or as text, and both must give the status 2.
    for (const Json& dataType : {Json(2), Json("2")}) {
        // Folder id "0" matches no stored folder id, so the folder is chosen by its type and the
        // parent is "cal-1".
        const auto parents = module->GetSyncParentsOnReceivedChanges(
            {Json::object{{"folderId", "0"}, {"folderType", "8"}, {"dataType", dataType}}}, "me@example.com");
        ASSERT_EQ(parents.size(), 1u);
        auto entity = std::dynamic_pointer_cast<wan::FolderSyncEntity>(parents[0]);
        ASSERT_TRUE(entity && entity->folder());
        EXPECT_EQ(entity->folder()->modificationStatus(), 2);
        EXPECT_EQ(entity->FolderId(), "cal-1");
    }
    // Neither entry gives a parent: the first has a type other than the calendar's, and the second
    // names a folder that is not stored, for which "cal-1" is not used instead.
    EXPECT_TRUE(module->GetSyncParentsOnReceivedChanges(
                          {Json::object{{"folderId", "0"}, {"folderType", "5"}, {"dataType", 2}},
                           Json::object{{"folderId", "nobody"}, {"folderType", "8"}}},
                          "me@example.com")
                    .empty());
    EXPECT_EQ(module->GetPushTypes(), (std::vector<int32_t>{800}));
    EXPECT_EQ(module->GetObjectID(), 12);
}

}  // namespace
