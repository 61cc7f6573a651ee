// Recurring events of the stored table tools/gen_rrule_oracle.py writes
// (occurrences as python3-dateutil computes them, in four zones across their
// clock changes), saved through the builder with 2025 and 2026 cached, the
// system zone pinned to Asia/Shanghai and then to America/New_York: each
// event's rows, its exceptions' rows and the until a count leaves must be
// the table's, and a second expansion adds nothing.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "account_config.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "quenrak_test_paths.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "tests/calendar/calendar_core_test_support.h"

namespace {

using json11::Json;
using Rows = std::vector<std::pair<int64_t, int64_t>>;

// Parses one JSON case per line. A bad line is reported and still added as a null value, and the
// reading goes on. A fixture that can't be opened yields an empty list without an error here,
// which the minimum size asked for in the test then catches.
std::vector<Json> OracleCases() {
    std::ifstream in(std::string(QUENRAK_SOURCE_DIR) + "/tests/calendar/instance/fixtures/rrule_oracle.jsonl");
    std::vector<Json> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::string error;
        cases.push_back(Json::parse(line, error));
        EXPECT_TRUE(error.empty()) << error;
    }
    return cases;
}

// Turns a list of [start, end] pairs into rows in the order given, so comparing them checks order
// as well as content. A missing list reads as empty and therefore expects no rows.
Rows RowsOf(const Json& list) {
    Rows rows;
    for (const auto& row : list.array_items()) rows.emplace_back(row[0].longLong_value(), row[1].longLong_value());
    return rows;
}

// A rule part that the case leaves out becomes an empty set, so SaveCase can set every part
// without asking which ones are present.
std::set<int32_t> IntSet(const Json& list) {
    std::set<int32_t> out;
    for (const auto& v : list.array_items()) out.insert(v.int_value());
    return out;
}

// The rids a case was saved under, kept so that its rows can be found after the write. The
// exceptions stay in the order of the table.
struct SavedCase {
    uint64_t calendar = 0;
    uint64_t master = 0;
    std::vector<uint64_t> exceptions;
};

// Builds one calendar item with its recurring master event and the exceptions, and saves them
// together. The rule, the duration and the event's zone are shared by both runs, while start, end,
// until, excluded dates and exceptions come from the part of the table for the pinned system zone.
SavedCase SaveCase(const std::shared_ptr<gem::ReadWriteConnection>& c, const Json& oracle, const std::string& system) {
    const auto context = c->getContext();
    const Json& event = oracle["expect"][system]["event"];
    const Json& rule = oracle["rule"];
    auto calendar = std::make_shared<wan::MutableCalendar>(context);
    calendar->setItemID(oracle["id"].string_value());
    calendar->setIsRecurrent(true);

    auto recurrence = std::make_shared<wan::MutableCalendarRecurrence>();
    recurrence->setFreq(rule["freq"].int_value());
    recurrence->setInterval(rule["interval"].int_value());
    recurrence->setCount(rule["count"].int_value());
    recurrence->setUntil(event["until"].longLong_value());
    recurrence->setWeekStart(rule["weekStart"].int_value());
    recurrence->setDurationInSecond(oracle["duration"].longLong_value());
    std::set<int32_t> days;
    // Each entry is a pair of numbers that WeekdayCode packs into one, because the rule holds its
    // weekdays as a set of single integers.
    for (const auto& day : rule["byDay"].array_items()) days.insert(wan::WeekdayCode(day[0].int_value(), day[1].int_value()));
    recurrence->setByDayListOfWeek(days);
    recurrence->setByDayListOfMonth(IntSet(rule["byMonthDay"]));
    recurrence->setByMonthListOfYear(IntSet(rule["byMonth"]));
    recurrence->setBySetPosList(IntSet(rule["bySetPos"]));
    recurrence->setByDayListOfYear(IntSet(rule["byYearDay"]));
    recurrence->setByWeekListOfYear(IntSet(rule["byWeekNo"]));

    auto master = std::make_shared<wan::MutableCalendarEvent>(context);
    master->setCalendarRID(calendar->rid());
    master->setSubject("Series " + oracle["id"].string_value());
    master->setStartTZID(oracle["zone"].string_value());
    master->setIsAllDayEvent(oracle["allDay"].bool_value());
    master->setStartTime(event["startTime"].longLong_value());
    master->setEndTime(event["endTime"].longLong_value());
    std::vector<int64_t> exdates;
    for (const auto& d : event["exdates"].array_items()) exdates.push_back(d.longLong_value());
    master->setExceptionDateList(exdates);
    master->setRecurrenceRule(recurrence);

    // The rids are already assigned when the objects are made, so they can be noted before the
    // save.
    SavedCase saved{calendar->rid(), master->rid(), {}};
    std::vector<std::shared_ptr<wan::MutableCalendarEvent>> events{master};
    // An exception is an event of its own under the same item. Its rows are therefore stored under
    // its own rid and are not mixed with the master's.
    for (const auto& e : event["exceptions"].array_items()) {
        auto moved = std::make_shared<wan::MutableCalendarEvent>(context);
        moved->setCalendarRID(calendar->rid());
        moved->setStartTZID(oracle["zone"].string_value());
        moved->setStartTime(e["startTime"].longLong_value());
        moved->setEndTime(e["endTime"].longLong_value());
        moved->setEventStatus(e["cancelled"].bool_value() ? 2 : 0);
        // This rule doesn't repeat anything: it only carries the recurrence id, which tells the
        // occurrence of the master that the exception stands for.
        auto id = std::make_shared<wan::MutableCalendarRecurrence>();
        id->setRecurIDForException(e["recurId"].longLong_value());
        moved->setRecurrenceRule(id);
        events.push_back(moved);
        saved.exceptions.push_back(moved->rid());
    }
    // Master and exceptions go in with one call, so the builder has the exceptions at hand when it
    // expands the series.
    wan::CalendarInstanceBuilder::saveInstance(c, {calendar}, events, {});
    return saved;
}

// Reads the rows of a single event, sorted by start because the comparison with the table depends
// on order. Start and end are copied out inside the read, so nothing from the query outlives it.
Rows StoredRows(calendarcore::CoreDatabase& db, uint64_t eventRID) {
    Rows rows;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = wan::CalendarInstance::queryWithCondition("eventRID = ? ORDER BY startTime", c);
        query->bind(eventRID);
        for (const auto& row : wan::CalendarInstance::objectsFromQuery(query)) {
            rows.emplace_back(row->startTime(), row->endTime());
        }
    });
    return rows;
}

// The parameter is the name of the system zone, which is also the key to the expected values in
// each case.
class InstanceOracle : public ::testing::TestWithParam<const char*> {};

TEST_P(InstanceOracle, EveryEventsRowsAreTheStoredTablesAndASecondExpansionAddsNothing) {
    const std::string system = GetParam();
    // Must come before the months are computed and the events saved, so that the expansion runs in
    // the zone the expected values were written for.
    calendarcore::ScopedSystemZone pinned(system);
    const auto cases = OracleCases();
    ASSERT_GE(cases.size(), 30u);
    calendarcore::CoreDatabase db;
    std::vector<SavedCase> saved;
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto config = std::make_shared<wan::MutableAccountConfig>(c->getContext());
        std::set<int64_t> months;
        // Covers 24 month starts at midnight in the system zone: i = 0 is January 2025, i = 11
        // December 2025, i = 12 January 2026 and i = 23 December 2026.
        for (int i = 0; i < 24; ++i) months.insert(zorvel::DateTime(2025 + i / 12, i % 12 + 1, 1, 0, 0, 0, system).secSince1970());
        config->setCachedMonths(months);
        ASSERT_TRUE(config->insertObject(c));
        // One entry is added per case in the same order, which lets the checks below use one index
        // for both lists.
        for (const auto& oracle : cases) saved.push_back(SaveCase(c, oracle, system));
    });
    // Taken before the second expansion, as the figure that expansion has to leave unchanged.
    const std::string total = db.value("SELECT COUNT(*) FROM CalendarInstance");

    for (size_t i = 0; i < cases.size(); ++i) {
        const Json& expect = cases[i]["expect"][system];
        SCOPED_TRACE(cases[i]["id"].string_value() + " in " + system);
        EXPECT_EQ(StoredRows(db, saved[i].master), RowsOf(expect["rows"]));
        // The rows of all exceptions are strung together, by exception in the table's order and by
        // start within each, and must match the expected list in that same order.
        Rows exceptionRows;
        for (uint64_t rid : saved[i].exceptions) {
            for (const auto& row : StoredRows(db, rid)) exceptionRows.push_back(row);
        }
        EXPECT_EQ(exceptionRows, RowsOf(expect["exceptionRows"]));
        // Zero, which is also what a missing value reads as, means the table makes no claim about
        // a stored until, so the case is checked by its rows alone.
        if (expect["storedUntil"].longLong_value() != 0) {
            EXPECT_EQ(db.value("SELECT rid FROM CalendarEvent WHERE rid = " + std::to_string(saved[i].master)),
                      std::to_string(saved[i].master));
            std::shared_ptr<wan::CalendarEvent> stored;
            db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
                stored = wan::CalendarEvent::objectWithRID(saved[i].master, c);
            });
            // Guards the two dereferences below. A failure here ends the whole test, not just this
            // case.
            ASSERT_TRUE(stored && stored->recurrenceRule());
            EXPECT_EQ(stored->recurrenceRule()->until(), expect["storedUntil"].longLong_value());
            // Working out an until from the count must not replace the count, so both have to be
            // in the stored rule.
            EXPECT_EQ(stored->recurrenceRule()->count(), cases[i]["rule"]["count"].int_value());
        }
    }

    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // The months are read back from the stored config rather than reused from the set above,
        // and the calendars are loaded again by rid, so the second expansion works purely from
        // what the database holds.
        const auto months = wan::CalendarInstanceBuilder::cachedMonths(c);
        for (const auto& s : saved) {
            wan::CalendarInstanceBuilder::expandCalendar(c, wan::Calendar::objectWithRID(s.calendar, c), months);
        }
    });
    // The total spans all cases, so a row duplicated for any master or exception would raise it.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM CalendarInstance"), total);
}

// Test names may not contain a slash, so the first four letters are used: "Asia" and "Amer". A
// further zone needs a different start, since the names must be unique.
INSTANTIATE_TEST_SUITE_P(SystemZones, InstanceOracle, ::testing::Values("Asia/Shanghai", "America/New_York"),
                         [](const auto& info) { return std::string(info.param).substr(0, 4); });

}  // namespace
