// What the builder does besides the occurrence dates the oracle checks: a
// series without end still expands in 2040, a count's until travels beside
// the count without the until, subjects stay out of the log, and items,
// single and cancelled events get what they should.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "account_config.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "tests/calendar/calendar_core_test_support.h"
#include "tests/support/capture_logger.h"

namespace {

using calendarcore::CoreDatabase;

// Reads y-mo-d at h o'clock as wall-clock time in the given zone, so the UTC offset follows the
// date: nine o'clock in Berlin is 08:00 UTC in January and 07:00 UTC once summer time has begun.
int64_t At(int y, int mo, int d, int h, const std::string& zone) {
    return zorvel::DateTime(y, mo, d, h, 0, 0, zone).secSince1970();
}

struct BuilderTest : ::testing::Test {
    // Declared before db, so the zone is pinned before the database is built and stays pinned
    // until after it is destroyed.
    calendarcore::ScopedSystemZone pinned{"Asia/Shanghai"};
    CoreDatabase db;

    // Stores an account config whose cached months are midnights on the first of the month in
    // Shanghai, the zone pinned above. It must run before save within the same write, because rows
    // are made for cached months only. A failed insert fails the test but returns from this helper
    // alone.
    void cacheMonths(const std::shared_ptr<gem::ReadWriteConnection>& c, const std::vector<std::pair<int, int>>& months) {
        auto config = std::make_shared<wan::MutableAccountConfig>(c->getContext());
        std::set<int64_t> starts;
        for (auto [y, m] : months) starts.insert(At(y, m, 1, 0, "Asia/Shanghai"));
        config->setCachedMonths(starts);
        ASSERT_TRUE(config->insertObject(c));
    }

    // A calendar item of one event, saved through the builder.
    uint64_t save(const std::shared_ptr<gem::ReadWriteConnection>& c, const std::shared_ptr<wan::MutableCalendarEvent>& e) {
        auto calendar = std::make_shared<wan::MutableCalendar>(c->getContext());
        // The item's rid exists before anything is stored, so the event can be linked to it ahead
        // of the single save call. Without an item in that call the event would not be kept.
        e->setCalendarRID(calendar->rid());
        wan::CalendarInstanceBuilder::saveInstance(c, {calendar}, {e}, {});
        return e->rid();
    }

    // An unsaved one-hour series on Mondays at 09:00 in Berlin, from 6 January 2025. A zero count
    // or a zero until leaves that bound out, so passing 0 for both gives a series without end.
    std::shared_ptr<wan::MutableCalendarEvent> weekly(const std::shared_ptr<gem::ReadWriteConnection>& c, int32_t count,
                                                      int64_t until) {
        auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
        rule->setFreq(1);
        rule->setCount(count);
        rule->setUntil(until);
        rule->setDurationInSecond(3600);
        rule->setByDayListOfWeek({wan::WeekdayCode(1, 0)});
        auto e = std::make_shared<wan::MutableCalendarEvent>(c->getContext());
        e->setStartTZID("Europe/Berlin");
        e->setStartTime(At(2025, 1, 6, 9, "Europe/Berlin"));
        e->setEndTime(e->startTime() + 3600);
        e->setSubject("Quarterly secrets review");
        e->setRecurrenceRule(rule);
        return e;
    }

    // The row count comes back as text, which is why the tests compare it with strings such as
    // "4".
    std::string rows(uint64_t rid) {
        return db.value("SELECT COUNT(*) FROM CalendarInstance WHERE eventRID = " + std::to_string(rid));
    }
};

TEST_F(BuilderTest, ASeriesWithoutEndExpandsPast2038AndNoMonthsMeansNoRowsYet) {
    uint64_t endless = 0, single = 0, cancelled = 0;
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // March 2040 lies past the largest 32-bit second count, which is reached in January 2038,
        // so a time cut to 32 bits on the way would lose these rows.
        cacheMonths(c, {{2040, 3}});
        endless = save(c, weekly(c, 0, 0));
        auto one = std::make_shared<wan::MutableCalendarEvent>(c->getContext());
        one->setStartTime(At(2040, 3, 2, 9, "UTC"));
        one->setEndTime(one->startTime() + 600);
        single = save(c, one);
        auto off = std::make_shared<wan::MutableCalendarEvent>(c->getContext());
        // The start falls in the cached month just as the single event's does, so the absence of a
        // row can't be put down to an uncached month.
        off->setStartTime(At(2040, 3, 3, 9, "UTC"));
        off->setEventStatus(2);
        cancelled = save(c, off);
    });
    // The Mondays of March 2040 in Berlin, and of February, where Berlin's
    // midnight of 1 March lies (after Shanghai's).
    std::vector<std::string> mondays;
    for (int day : {6, 13, 20, 27}) mondays.push_back(std::to_string(At(2040, 2, day, 9, "Europe/Berlin")));
    // Berlin changes its clocks on 25 March 2040, so the last of these is at 07:00 UTC and the
    // earlier ones at 08:00 UTC. Building each time from its date keeps nine o'clock local, where
    // adding seven days of seconds would drift by an hour.
    for (int day : {5, 12, 19, 26}) mondays.push_back(std::to_string(At(2040, 3, day, 9, "Europe/Berlin")));
    EXPECT_EQ(db.column("SELECT startTime FROM CalendarInstance WHERE eventRID = " + std::to_string(endless) +
                        " ORDER BY startTime"),
              mondays);
    EXPECT_EQ(rows(single), "1");
    EXPECT_EQ(rows(cancelled), "0");

    // A second database with no account config, hence no cached months: the event itself is
    // stored, but nothing is expanded for it.
    CoreDatabase empty;
    uint64_t uncached = 0;
    empty.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        uncached = save(c, weekly(c, 0, 0));
        // Events without an item are not even stored.
        wan::CalendarInstanceBuilder::saveInstance(c, {}, {weekly(c, 0, 0)}, {});
    });
    // Two events were handed over, and only the one that came with an item is counted.
    EXPECT_EQ(empty.value("SELECT COUNT(*) FROM CalendarEvent"), "1");
    EXPECT_EQ(empty.value("SELECT COUNT(*) FROM CalendarInstance WHERE eventRID = " + std::to_string(uncached)), "0");
}

TEST_F(BuilderTest, ACountsUntilIsStoredAndSentBesideTheCountWithoutTheUntil) {
    uint64_t counted = 0, bounded = 0;
    const int64_t until = At(2025, 3, 31, 9, "Europe/Berlin");
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        cacheMonths(c, {{2025, 1}});
        counted = save(c, weekly(c, 10, 0));
        bounded = save(c, weekly(c, 0, until));
    });
    std::shared_ptr<wan::CalendarEvent> withCount, withUntil;
    // Both events are read back after the write has finished, so the checks see what was stored
    // and not the objects built above.
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        withCount = wan::CalendarEvent::objectWithRID(counted, c);
        withUntil = wan::CalendarEvent::objectWithRID(bounded, c);
    });
    // Both pointers are dereferenced below, so a missing event has to end the test here.
    ASSERT_TRUE(withCount && withUntil);
    // The tenth Monday from 6 January.
    EXPECT_EQ(withCount->recurrenceRule()->until(), At(2025, 3, 10, 9, "Europe/Berlin"));
    const json11::Json sent = json11::Json(wan::CalendarRecurrenceToJson(withCount->recurrenceRule()));
    EXPECT_EQ(sent["count"].int_value(), 10);
    // A key that is absent also reads as null in json11, so this holds whether the until is left
    // out or sent as null.
    EXPECT_TRUE(sent["until"].is_null()) << sent.dump();
    const json11::Json sentUntil = json11::Json(wan::CalendarRecurrenceToJson(withUntil->recurrenceRule()));
    // Stored times are in seconds and the sent until is in milliseconds. The value, 1743404400000,
    // doesn't fit an int, hence the 64-bit accessor.
    EXPECT_EQ(sentUntil["until"].longLong_value(), until * 1000);
    // January's Mondays: 6, 13, 20, 27.
    EXPECT_EQ(rows(counted), "4");
}

// The until counts by its day in the event's zone. Midnight of 27 January comes nine hours before
// that Monday's occurrence and still admits it, giving 4 rows, while one second earlier belongs to
// the 26th and leaves the 6th, 13th and 20th.
TEST_F(BuilderTest, AnUntilDuringADayStillAdmitsThatDaysOccurrence) {
    // Mondays at 09:00 in Berlin; the until on the fourth Monday, 27 January.
    struct Case {
        const char* what;
        int64_t until;
        const char* rows;
    };
    const std::vector<Case> cases = {
        {"at the last day's midnight", zorvel::DateTime(2025, 1, 27, 0, 0, 0, "Europe/Berlin").secSince1970(), "4"},
        {"at the last occurrence's start", At(2025, 1, 27, 9, "Europe/Berlin"), "4"},
        {"the second before that day", zorvel::DateTime(2025, 1, 26, 23, 59, 59, "Europe/Berlin").secSince1970(), "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database for each case, so no case depends on the config or the events of
        // another.
        CoreDatabase own;
        uint64_t rid = 0;
        own.write([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
            cacheMonths(connection, {{2025, 1}});
            rid = save(connection, weekly(connection, 0, c.until));
        });
        EXPECT_EQ(own.value("SELECT COUNT(*) FROM CalendarInstance WHERE eventRID = " + std::to_string(rid)), c.rows);
    }
}

TEST_F(BuilderTest, TheLogNamesEventsWithTheirSubjectMasked) {
    // Capturing has to start before the write, since the lines looked for are logged while the
    // event is saved and expanded.
    quenrak::test::ScopedCaptureLogger log;
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        cacheMonths(c, {{2025, 1}});
        save(c, weekly(c, 0, 0));
    });
    quenrak::test::CaptureLogger::flush();
    // "Quarterly secrets review" keeps its first letter and its last two, with three asterisks
    // between them whatever the length. These two matches also prove that lines were captured,
    // without which the search below would pass on an empty log.
    EXPECT_TRUE(log->contains("expand recurrent event (subject = Q***ew)"));
    EXPECT_TRUE(log->contains("subject = Q***ew, localId = "));
    // The middle word of the subject would show up in any line that printed it unmasked, so every
    // captured line is searched and not just the two matched above.
    for (const auto& line : log->lines()) EXPECT_EQ(line.message.find("secrets"), std::string::npos) << line.message;
}

}  // namespace
