// The five calendar tables as a user database holds them: the exact
// statement texts, the two indexes the table steps keep (also after a second
// set-up and after migrating an older table), and events whose nested rows,
// lists and optional reminder survive a fresh connection byte for byte.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/calendar_min/codec/calendar_codec.h"
#include "tests/src/calendar_min/calendar_test_support.h"

namespace {

using calendartest::CalendarDatabase;
using calendartest::hex;

// Pairs of table name and full CREATE text. Tabs, quotes and column order all count, because the
// texts are compared as whole strings with both the class's schema and the one SQLite keeps.
const char* const kCreates[][2] = {
    {"Calendar",
     "CREATE TABLE IF NOT EXISTS Calendar ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'sequence'\t\tINTEGER, "
     "'type'\t\tINTEGER, 'isRecurrent'\t\tINTEGER, 'isFromMail'\t\tINTEGER, 'itemID'\t\tTEXT, "
     "'folderRID'\t\tBIGINT, 'timeZoneListDump'\t\tTEXT);"},
    {"CalendarEvent",
     "CREATE TABLE IF NOT EXISTS CalendarEvent ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'sequence'\t\tINTEGER, "
     "'alarm'\t\tINTEGER, 'isAllDayEvent'\t\tINTEGER, 'body'\t\tTEXT, 'eventClass'\t\tINTEGER, "
     "'eventStatus'\t\tINTEGER, 'location'\t\tTEXT, 'organizerEmail'\t\tTEXT, 'organizerName'\t\tTEXT, "
     "'startTime'\t\tINTEGER, 'endTime'\t\tINTEGER, 'dtStart'\t\tBLOB, 'dtEnd'\t\tBLOB, 'startTZID'\t\tTEXT, "
     "'endTZID'\t\tTEXT, 'subject'\t\tTEXT, 'exceptionDateList'\t\tBLOB, 'recurrenceRule'\t\tBLOB, "
     "'attendeeList'\t\tBLOB, 'folderRID'\t\tBIGINT, 'calendarRID'\t\tBIGINT, 'hasAttachment'\t\tINTEGER);"},
    {"CalendarRecurrence",
     "CREATE TABLE IF NOT EXISTS CalendarRecurrence ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
     "'count'\t\tINTEGER, 'durationInSecond'\t\tINTEGER, 'freq'\t\tINTEGER, 'interval'\t\tINTEGER, "
     "'recurIDForException'\t\tINTEGER, 'until'\t\tINTEGER, 'weekStart'\t\tINTEGER, 'byDayListOfMonth'\t\tBLOB, "
     "'byDayListOfWeek'\t\tBLOB, 'byDayListOfYear'\t\tBLOB, 'byMonthListOfYear'\t\tBLOB, "
     "'bySetPosList'\t\tBLOB, 'byWeekListOfYear'\t\tBLOB);"},
    {"CalendarAttendee",
     "CREATE TABLE IF NOT EXISTS CalendarAttendee ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'email'\t\tTEXT, "
     "'name'\t\tTEXT, 'rsvp'\t\tINTEGER, 'role'\t\tINTEGER, 'status'\t\tINTEGER, 'type'\t\tINTEGER);"},
    {"LocalTime",
     "CREATE TABLE IF NOT EXISTS LocalTime ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'year'\t\tINTEGER, "
     "'month'\t\tINTEGER, 'day'\t\tINTEGER, 'hour'\t\tINTEGER, 'minute'\t\tINTEGER, 'second'\t\tINTEGER);"},
};

// Any name without a branch gets LocalTime's text, so a table added to kCreates also needs a
// branch here, or its comparison fails against the wrong schema.
std::string schemaOf(const std::string& table) {
    if (table == "Calendar") return wan::Calendar::tableSchema();
    if (table == "CalendarEvent") return wan::CalendarEvent::tableSchema();
    if (table == "CalendarRecurrence") return wan::CalendarRecurrence::tableSchema();
    if (table == "CalendarAttendee") return wan::CalendarAttendee::tableSchema();
    return wan::LocalTime::tableSchema();
}

// The stored form of a "CREATE TABLE IF NOT EXISTS ...;" text.
std::string stored(const std::string& create) {
    // SQLite keeps the statement without IF NOT EXISTS and without the closing semicolon, so both
    // are cut: "CREATE TABLE IF NOT EXISTS T (x);" becomes "CREATE TABLE T (x)". The text must
    // start with the prefix and end in the semicolon, as nothing checks it.
    const std::string prefix = "CREATE TABLE IF NOT EXISTS ";
    return "CREATE TABLE " + create.substr(prefix.size(), create.size() - prefix.size() - 1);
}

// Gathers the index names of all five tables into one set, so an unexpected index on any of them
// makes the comparison with kIndexes fail, just as a missing one does.
std::set<std::string> calendarIndexes(CalendarDatabase& db) {
    std::set<std::string> names;
    for (const char* const* c : kCreates) {
        for (const auto& name : db.column(std::string("SELECT name FROM pragma_index_list('") + c[0] + "')")) {
            // Names starting with sqlite_autoindex belong to indexes SQLite makes itself for
            // constraints, not to the ones the table steps keep.
            if (name.rfind("sqlite_autoindex", 0) != 0) names.insert(name);
        }
    }
    return names;
}

// An item's events are looked up by the calendar kit's own index
// (CalendarEvent_calendarRID), made by its persistent service.
const std::set<std::string> kIndexes = {"Calendar_itemID_idx", "CalendarEvent_startTime_idx"};

TEST(CalendarTables, CreateTextsClassIdsAndIndexesAreExactAlsoAfterASecondSetUp) {
    EXPECT_EQ(wan::Calendar::classID(), 25u);
    EXPECT_EQ(wan::CalendarEvent::classID(), 26u);
    EXPECT_EQ(wan::CalendarRecurrence::classID(), 27u);
    EXPECT_EQ(wan::CalendarAttendee::classID(), 28u);
    EXPECT_EQ(wan::LocalTime::classID(), 29u);
    CalendarDatabase db;
    // The first pass looks at the database as constructed, and reopening sets it up again for the
    // second pass. Steps that are not repeatable would show there as a changed text or a different
    // set of indexes.
    for (int setup = 1; setup <= 2; ++setup) {
        for (const char* const* c : kCreates) {
            // Two separate checks: this one compares the text the class returns, the next one what
            // the database really holds under that name.
            EXPECT_EQ(schemaOf(c[0]), c[1]);
            EXPECT_EQ(db.value(std::string("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '") + c[0] +
                               "'"),
                      stored(c[1]))
                << c[0];
        }
        EXPECT_EQ(calendarIndexes(db), kIndexes) << "after set-up " << setup;
        db.reopen();
    }
}

TEST(CalendarTables, OlderTablesWithoutAColumnMigrateAndKeepExactlyTheTwoIndexes) {
    // An older event table without the reminder and an older item table
    // without its zone list, with a stray index the steps must drop.
    CalendarDatabase db(
        "CREATE TABLE CalendarEvent ('rid' INTEGER PRIMARY KEY AUTOINCREMENT, 'subject' TEXT, 'startTime' INTEGER);"
        "INSERT INTO CalendarEvent (rid, subject, startTime) VALUES (7, 'old', 1700000000);"
        "CREATE INDEX CalendarEvent_subject_idx ON CalendarEvent (subject);"
        "CREATE TABLE Calendar ('rid' INTEGER PRIMARY KEY AUTOINCREMENT, 'itemID' TEXT);"
        "INSERT INTO Calendar (rid, itemID) VALUES (3, 'item-3');");
    // One comparison covers both directions: the stray subject index is gone, and the two indexes
    // the old tables lacked have been made.
    EXPECT_EQ(calendarIndexes(db), kIndexes);
    std::shared_ptr<wan::CalendarEvent> event;
    std::shared_ptr<wan::Calendar> calendar;
    // The rids 7 and 3 were given by hand in the old tables, so finding them shows that the
    // migration kept the rows and their ids.
    db.read([&](const auto& c) {
        event = wan::CalendarEvent::objectWithRID(7, c);
        calendar = wan::Calendar::objectWithRID(3, c);
    });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->subject(), "old");
    EXPECT_EQ(event->startTime(), 1700000000);
    // The old row has no value in the added column, and that must read as no reminder, not as 0,
    // which is a reminder at the start.
    EXPECT_FALSE(event->alarm().has_value());
    EXPECT_FALSE(event->dtStart());
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->itemID(), "item-3");
    // An added text column has no absent state in the getter; the old row reads as an empty
    // string.
    EXPECT_EQ(calendar->timeZoneListDump(), "");
    db.reopen();
    // The second set-up meets tables that are already migrated and must leave the indexes as they
    // are.
    EXPECT_EQ(calendarIndexes(db), kIndexes);
}

// Each test gets its own database, and the rows it inserts are made with that database's context,
// which insertObject needs, as the last test shows.
struct RoundTrip : ::testing::Test {
    CalendarDatabase db;

    // A new, unsaved event on each call, filled with values that are easily lost: a reminder of 0,
    // an all-zero local time, a null attendee between two others, and the dates 0 and -1.
    std::shared_ptr<wan::MutableCalendarEvent> fullEvent() {
        auto event = std::make_shared<wan::MutableCalendarEvent>(db.context);
        event->setSubject("Planning");
        event->setStartTime(1700000000);
        event->setEndTime(1700003600);
        event->setAlarm(0);
        event->setDtStart(std::make_shared<wan::MutableLocalTime>());  // every value 0
        auto a = std::make_shared<wan::MutableCalendarAttendee>();
        a->setEmail("a");
        auto b = std::make_shared<wan::MutableCalendarAttendee>();
        b->setEmail("b");
        event->setAttendeeList({a, nullptr, b});
        event->setExceptionDateList({1700000000, 0, -1});
        auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
        rule->setFreq(1);
        // Unordered and with duplicates on purpose. The set reduces the list to 1 and 3, which are
        // the two bytes expected in the stored rule.
        const std::vector<int32_t> days = {1, 3, 3, 1};
        rule->setByDayListOfWeek(std::set<int32_t>(days.begin(), days.end()));
        event->setRecurrenceRule(rule);
        return event;
    }
};

TEST_F(RoundTrip, AnEventsNestedRowsListsAndReminderSurviveAFreshConnectionByteForByte) {
    auto full = fullEvent();
    auto bare = std::make_shared<wan::MutableCalendarEvent>(db.context);
    bare->setSubject("No reminder");
    // A failing ASSERT inside a lambda leaves just the lambda, so the test would go on and fail
    // again in the checks below.
    db.write([&](const auto& c) {
        ASSERT_TRUE(full->insertObject(c));
        ASSERT_TRUE(bare->insertObject(c));
    });
    // Drops the connection, so the reads below have to decode stored bytes instead of getting back
    // the objects just inserted.
    db.reopen();

    const std::string row = " FROM CalendarEvent WHERE rid = " + std::to_string(full->rid());
    EXPECT_EQ(db.value("SELECT alarm" + row), "0");
    // Together with the line above this separates a reminder at 0 from none: the column holds NULL
    // when no reminder was set.
    EXPECT_EQ(db.value("SELECT alarm FROM CalendarEvent WHERE rid = " + std::to_string(bare->rid())), "NULL");
    // Each BLOB holds its own field only: 12 dtStart (empty), 17 the packed
    // dates, 18 the rule (freq 1, days 1 and 3), 19 three attendee elements.
    EXPECT_EQ(hex(db.blob("SELECT dtStart" + row)), "62 00");
    // A dtEnd that was never set leaves no bytes at all, while the all-zero dtStart above still
    // has its tag and a length of 0.
    EXPECT_EQ(hex(db.blob("SELECT dtEnd" + row)), "");
    // 8A 01 is the tag of field 17 with a length, and 10 means 16 bytes follow: five for
    // 1700000000, one for 0, and ten for -1, since a negative varint is written with its full 64
    // bits.
    EXPECT_EQ(hex(db.blob("SELECT exceptionDateList" + row)),
              "8A 01 10 80 E2 CF AA 06 00 FF FF FF FF FF FF FF FF FF 01");
    // 92 01 is the tag of field 18 and 06 its length. Inside, 18 01 is the frequency, and 4A 02 01
    // 03 a packed list of the two days.
    EXPECT_EQ(hex(db.blob("SELECT recurrenceRule" + row)), "92 01 06 18 01 4A 02 01 03");
    // Each attendee repeats the tag 9A 01 of field 19. The null one becomes an element of length
    // 0, which keeps the other two in first and third place.
    EXPECT_EQ(hex(db.blob("SELECT attendeeList" + row)), "9A 01 03 0A 01 61 9A 01 00 9A 01 03 0A 01 62");
    // The length of NULL would be NULL, so "0" shows that an empty list is stored as an empty
    // BLOB.
    EXPECT_EQ(db.value("SELECT length(attendeeList) FROM CalendarEvent WHERE rid = " + std::to_string(bare->rid())),
              "0");

    std::shared_ptr<wan::CalendarEvent> first, second, plain;
    db.read([&](const auto& c) {
        first = wan::CalendarEvent::objectWithRID(full->rid(), c);
        second = wan::CalendarEvent::objectWithRID(full->rid(), c);
        plain = wan::CalendarEvent::objectWithRID(bare->rid(), c);
    });
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second) << "one connection hands out one object per rid";
    // One entry for each of the three reads: the full event is a miss, the same rid again a hit,
    // and the bare event a miss. The order of the reads above therefore matters.
    EXPECT_EQ(db.monitor->seen(), (std::vector<double>{0.0, 1.0, 0.0}));
    EXPECT_EQ(first->alarm(), std::optional<int64_t>(0));
    // A reminder at the start stays one through the row's message too.
    const auto fromMessage = wan::CalendarEvent::fromMessage(first->toMessage());
    ASSERT_TRUE(fromMessage);
    EXPECT_EQ(fromMessage->alarm(), std::optional<int64_t>(0));
    EXPECT_FALSE(first->dtStart()) << "an all-zero local time reads back as none";
    const auto attendees = first->attendeeList();
    // Has to stop the test on a wrong size, since the lines below index the list up to 2.
    ASSERT_EQ(attendees.size(), 3u);
    ASSERT_TRUE(attendees[0] && attendees[2]);
    EXPECT_EQ(attendees[0]->email(), "a");
    EXPECT_FALSE(attendees[1]);
    EXPECT_EQ(attendees[2]->email(), "b");
    // A nested attendee lives in the event's BLOB and not in its own table, so it has no row id.
    EXPECT_EQ(attendees[0]->rid(), 0u);
    EXPECT_EQ(first->exceptionDateList(), (std::vector<int64_t>{1700000000, 0, -1}));
    ASSERT_TRUE(first->recurrenceRule());
    EXPECT_EQ(first->recurrenceRule()->byDayListOfWeek(), (std::set<int32_t>{1, 3}));
    // Reading by key gives an empty variant for the reminder although alarm() holds 0, so a caller
    // that needs the value must use the getter.
    EXPECT_EQ(first->valueForKey("alarm").type(), acd::ACDVariant().type());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->alarm().has_value());
    // The absent reminder also has to survive the message and not turn into 0 on the way.
    EXPECT_FALSE(wan::CalendarEvent::fromMessage(plain->toMessage())->alarm().has_value());
    EXPECT_TRUE(plain->attendeeList().empty());
    EXPECT_FALSE(plain->recurrenceRule());
}

TEST_F(RoundTrip, NestedRowsReadPastTheCacheOutliveTheirEventAndEachOther) {
    // A fresh read parses each BLOB on a small stack arena and makes every
    // row in one allocation with its stored values; lists too long for the
    // arena's first block spill over. Whatever goes first (the event, a
    // nested row, its copy), what is left reads the same.
    const std::string longText(200, 'x');
    // The sizes run from an empty list to 60 attendees, whose names alone take more than 12000
    // bytes. Each name ends in its index, so rows mixed up with one another would show.
    for (const size_t count : {size_t{0}, size_t{1}, size_t{4}, size_t{60}}) {
        auto event = fullEvent();
        event->setDtEnd(calendartest::localTime(2026, 6, 1, 10));
        std::vector<std::shared_ptr<wan::CalendarAttendee>> attendees;
        for (size_t i = 0; i < count; ++i) {
            attendees.push_back(calendartest::attendee("person" + std::to_string(i) + "@example.com", 1, 0,
                                                       longText + std::to_string(i)));
        }
        event->setAttendeeList(attendees);
        db.write([&](const auto& c) { ASSERT_TRUE(event->insertObject(c)); });

        std::shared_ptr<wan::CalendarEvent> read;
        db.read([&](const auto& c) {
            auto query = gem::SQLQuery::prepare(
                c, "SELECT * FROM CalendarEvent WHERE rid = " + std::to_string(event->rid()), false);
            // The query has to stand on a row before an object is made from it, so a failed step
            // ends the lambda, and the null check below then ends the test.
            ASSERT_TRUE(query && query->next());
            read = wan::CalendarEvent::objectFromQuery(query, 0, false);
        });
        ASSERT_TRUE(read) << count;
        // Taken before any nested getter is called, so the copy cannot lean on values the original
        // has already decoded. It is checked at the very end, after the original is gone.
        auto copyBeforeReads = read->mutableCopy();
        auto list = read->attendeeList();
        auto rule = read->recurrenceRule();
        auto end = read->dtEnd();
        // Releases the event while list, rule and end are still held; these must own whatever
        // memory their values live in.
        read.reset();
        ASSERT_EQ(list.size(), count);
        std::shared_ptr<wan::MutableCalendarAttendee> lastCopy;
        if (count > 0) {
            // The last attendee is copied and its original dropped at once, so the copy is left
            // alone while its former neighbours are still being read.
            lastCopy = list.back()->mutableCopy();
            list.pop_back();
        }
        for (size_t i = 0; i < list.size(); ++i) {
            ASSERT_TRUE(list[i]) << count << " " << i;
            EXPECT_EQ(list[i]->email(), "person" + std::to_string(i) + "@example.com") << count;
            EXPECT_EQ(list[i]->name(), longText + std::to_string(i)) << count;
        }
        // With the other attendees gone as well, the copy's name must still be whole; it ends in
        // count - 1, the index of the last one.
        list.clear();
        if (lastCopy) EXPECT_EQ(lastCopy->name(), longText + std::to_string(count - 1));
        ASSERT_TRUE(rule && end) << count;
        EXPECT_EQ(rule->byDayListOfWeek(), (std::set<int32_t>{1, 3})) << count;
        EXPECT_EQ(end->hour(), 10) << count;
        EXPECT_EQ(copyBeforeReads->attendeeList().size(), count) << "a copy made before the first read decodes its own";
        EXPECT_EQ(copyBeforeReads->recurrenceRule()->freq(), 1) << count;
    }
}

TEST_F(RoundTrip, ADailyRuleWhoseValuesAreAllZeroStaysARule) {
    auto event = std::make_shared<wan::MutableCalendarEvent>(db.context);
    event->setRecurrenceRule(std::make_shared<wan::MutableCalendarRecurrence>());  // freq 0: daily
    db.write([&](const auto& c) { ASSERT_TRUE(event->insertObject(c)); });
    db.reopen();
    // Tag and length 0: the rule's presence is all that is stored. An event without a rule has no
    // bytes here, and that difference is what lets a daily rule of zeros come back.
    EXPECT_EQ(hex(db.blob("SELECT recurrenceRule FROM CalendarEvent")), "92 01 00");
    std::shared_ptr<wan::CalendarEvent> read;
    db.read([&](const auto& c) { read = wan::CalendarEvent::objectWithRID(event->rid(), c); });
    ASSERT_TRUE(read && read->recurrenceRule());
    EXPECT_EQ(read->recurrenceRule()->freq(), 0);
    // The event counts as recurring because it has a rule with frequency 0, even though no value
    // in that rule differs from its default.
    EXPECT_EQ(wan::GetEventRecurrenceType(read), wan::kEventRecurring);
}

TEST_F(RoundTrip, LocalTimeRowsAreNeverCachedAndAnUpdateWritesOnlyWhatChanged) {
    auto time = std::make_shared<wan::MutableLocalTime>(db.context);
    time->setYear(2026);
    time->setMonth(7);
    time->setDay(1);
    time->setHour(9);
    db.write([&](const auto& c) { ASSERT_TRUE(time->insertObject(c)); });
    std::shared_ptr<wan::LocalTime> first, second;
    db.read([&](const auto& c) {
        first = wan::LocalTime::objectWithRID(time->rid(), c);
        second = wan::LocalTime::objectWithRID(time->rid(), c);
    });
    ASSERT_TRUE(first && second);
    // Two reads of one rid on one connection give two objects, unlike events, which are shared.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->month(), 7);
    // Must come before the event is read below, because reading an event by its rid does reach the
    // monitor.
    EXPECT_TRUE(db.monitor->seen().empty());

    std::shared_ptr<wan::CalendarEvent> stored;
    auto event = fullEvent();
    db.write([&](const auto& c) { ASSERT_TRUE(event->insertObject(c)); });
    db.read([&](const auto& c) { stored = wan::CalendarEvent::objectWithRID(event->rid(), c); });
    auto copy = stored->mutableCopy();
    copy->setHasAttachment(true);
    copy->setSubject("Moved");
    EXPECT_EQ(copy->subject(), "Moved");
    // On a changed copy the getter shows the new subject, while reading by key still gives the
    // stored one until the update is written.
    EXPECT_EQ(copy->valueForKey("subject").stringValue(), "Planning");
    // Traces just the update, so the count of one also rules out a statement for the nested rows
    // or the unchanged columns.
    const auto statements = db.traced([&](const auto& c) { EXPECT_TRUE(copy->updateObject(c)); });
    ASSERT_EQ(statements.size(), 1u);
    // The columns follow the table's order, not the order of the setters: hasAttachment was set
    // first but comes second.
    EXPECT_EQ(statements[0], "UPDATE CalendarEvent SET [subject] = (:subject), [hasAttachment] = (:hasAttachment) "
                             "WHERE rid = ?");
    EXPECT_EQ(db.value("SELECT subject || '|' || hasAttachment FROM CalendarEvent WHERE rid = " +
                       std::to_string(event->rid())),
              "Moved|1");
}

// Two ways to be refused: a row made without a context, and one whose context belongs to another
// database. insertObject answers false in both cases, and the count below confirms that nothing
// was written.
TEST_F(RoundTrip, RowsWithoutAContextOrOfAnotherDatabaseAreNotInserted) {
    CalendarDatabase other;
    auto loose = std::make_shared<wan::MutableCalendar>();
    loose->setItemID("loose");
    auto foreign = std::make_shared<wan::MutableCalendar>(other.context);
    foreign->setItemID("foreign");
    db.write([&](const auto& c) {
        EXPECT_FALSE(loose->insertObject(c));
        EXPECT_FALSE(foreign->insertObject(c));
    });
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Calendar"), "0");
    auto calendar = std::make_shared<wan::MutableCalendar>(db.context);
    calendar->setSequence(-1);
    calendar->setFolder(nullptr);
    EXPECT_EQ(calendar->folderRID(), 0u);
    // Setting no folder leaves the id at 0 but still marks the column as changed, so an explicit
    // null is not taken for an untouched field.
    EXPECT_NE(calendar->changeBits() & wan::MutableCalendar::kFolderRIDBit, 0u);
    db.write([&](const auto& c) {
        ASSERT_TRUE(calendar->insertObject(c));
        // Folder id 0 refers to no folder, so the lookup gives null.
        EXPECT_FALSE(calendar->folder(c));
    });
    // quote() makes the empty text visible as '' where a NULL would print as NULL, so an itemID
    // that was never set is stored as empty text. The sequence keeps its sign.
    EXPECT_EQ(db.value("SELECT sequence || '|' || quote(itemID) FROM Calendar"), "-1|''");
}

}  // namespace
