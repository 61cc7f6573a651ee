// The calendar record wrappers: every plain column of each calendar table
// is written through its writable wrapper from its Qt type and read back
// through the read-only one; a recurrence's list columns keep each value
// once; an event's row-valued columns (local times, recurrence, attendees)
// are written from records and read back as the registered wrappers; a
// writable copy never changes the row it was copied from.
#include <gtest/gtest.h>

#include <QMap>
#include <algorithm>

#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "calendar_recurrence.h"
#include "local_time.h"
#include "tests/bridge/records/unsigned_columns.h"

namespace {

// Round-trips the calendar tables through their Qt record wrappers. For a plain column, the type
// of its unset value picks a sample, a writable wrapper takes it, and a read-only wrapper over the
// same core row must give it back. Columns that hold other rows are collected by name and covered
// by a test of their own, which builds them from records. The remaining test pins how a recurrence
// treats duplicate, empty and negative values.
QVariant calendarSampleOf(const QVariant& current, int seed) {
    switch (current.typeId()) {
        case QMetaType::QString:
            return QString::fromUtf8("日历-%1-ü").arg(seed);
        case QMetaType::Bool:
            return true;
        case QMetaType::Int:
            // Negative, so that a lost sign shows: seed 1 gives -5. The 64-bit samples below set
            // bit 40 or bit 62 for a similar reason, since a value cut to 32 bits would keep the
            // seed alone.
            return -4 - seed;
        case QMetaType::LongLong:
            return qint64(1) << 40 | seed;
        case QMetaType::ULongLong:
            return quint64(1) << 62 | quint64(seed);
        default:
            break;
    }
    // List types have no case in the switch and are told apart by conversion. One element is
    // enough here, because a longer list could come back in another order and fail a plain
    // comparison.
    if (current.canConvert<QList<qint32>>()) return QVariant::fromValue(QList<qint32>{seed});
    if (current.canConvert<QList<qint64>>()) return QVariant::fromValue(QList<qint64>{qint64(1) << 35});
    return {};
}

// An unset single-row column reads as an invalid variant and an unset attendee list as an empty
// variant list, so a fresh row is enough to sort such columns from the plain ones.
bool calendarRowValued(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QVariant || !value.isValid();
}

// Every plain column crosses both ways; answers the row-valued ones.
template <class Record, class Mutable>
QStringList calendarColumnsCross(const char* table, qsizetype coreColumns) {
    Mutable written;
    const QStringList& columns = Record::columnNames();
    EXPECT_EQ(columns.size(), coreColumns) << table << ": a column has no Qt accessor";
    QMap<QString, QVariant> samples;
    QStringList rowValued;
    int seed = 1;
    for (const QString& column : columns) {
        // Read before the column is written, since the type of the unset value decides which
        // sample is made.
        const QVariant before = written.value(column);
        if (calendarRowValued(before)) {
            rowValued.push_back(column);
            continue;
        }
        // The seed moves on for plain columns alone, so two columns of one number type get
        // different samples and a mix-up between them shows.
        const QVariant sample = calendarSampleOf(before, seed++);
        EXPECT_TRUE(sample.isValid()) << table << "." << column.toStdString() << ": " << before.typeName();
        EXPECT_TRUE(written.setValue(column, sample)) << table << "." << column.toStdString();
        samples[column] = sample;
    }
    const Record read(written.toCore());
    // Compared after every write is done, so a setter that also overwrote another column would be
    // caught. The expected value goes through readBackOf because a column may read back
    // differently from what was written, as an unsigned one does with a negative number.
    for (auto it = samples.cbegin(); it != samples.cend(); ++it) {
        EXPECT_EQ(read.value(it.key()), quenrak::test::readBackOf(table, it.key(), it.value()))
            << table << "." << it.key().toStdString();
    }
    // A fresh row reads zero and empty, and belongs to no database.
    const Mutable fresh;
    EXPECT_EQ(fresh.rid(), 0u);
    EXPECT_TRUE(fresh.context().isNull());
    EXPECT_EQ(Record::tableName(), QString::fromLatin1(table));
    return rowValued;
}

TEST(CalendarBridgeRecords, EveryPlainColumnOfEveryCalendarTableCrossesBothWays) {
    EXPECT_EQ((calendarColumnsCross<WANCalendar, WANMutableCalendar>("Calendar", 7)), QStringList{});
    // The names are expected in the order of columnNames(). The alarm is listed with the
    // row-valued columns because it too reads as invalid until it is set.
    EXPECT_EQ((calendarColumnsCross<WANCalendarEvent, WANMutableCalendarEvent>("CalendarEvent", 22)),
              (QStringList{"alarm", "dtStart", "dtEnd", "recurrenceRule", "attendeeList"}));
    EXPECT_EQ((calendarColumnsCross<WANCalendarAttendee, WANMutableCalendarAttendee>("CalendarAttendee", 6)),
              QStringList{});
    EXPECT_EQ((calendarColumnsCross<WANCalendarRecurrence, WANMutableCalendarRecurrence>("CalendarRecurrence", 13)),
              QStringList{});
    EXPECT_EQ((calendarColumnsCross<WANLocalTime, WANMutableLocalTime>("LocalTime", 6)), QStringList{});
    EXPECT_EQ((calendarColumnsCross<WANCalendarInstance, WANMutableCalendarInstance>("CalendarInstance", 6)),
              QStringList{});
}

TEST(CalendarBridgeRecords, RecurrenceListsKeepEachValueOnceAndNumbersKeepTheirSign) {
    WANMutableCalendarRecurrence rule;
    EXPECT_TRUE(rule.byDayListOfWeek().isEmpty());
    rule.setByDayListOfWeek({1, 1, 3});
    // The list comes back in no promised order, so it is sorted before the comparison: {1, 1, 3}
    // must give {1, 3}.
    QList<qint32> days = rule.byDayListOfWeek();
    std::sort(days.begin(), days.end());
    EXPECT_EQ(days, (QList<qint32>{1, 3}));
    rule.setByDayListOfMonth({-1, -1});
    EXPECT_EQ(rule.byDayListOfMonth(), QList<qint32>{-1});
    rule.setByDayListOfMonth({});
    EXPECT_TRUE(rule.byDayListOfMonth().isEmpty());
    rule.setFreq(-4);
    // Stored in 32 unsigned bits, -1 reads back as 4294967295, which is 2^32 - 1, while the
    // frequency above keeps its -4.
    rule.setWeekStart(-1);
    EXPECT_EQ(rule.freq(), -4);
    EXPECT_EQ(rule.weekStart(), 4294967295) << "the first weekday is an unsigned number";

    // A writable copy shares the values until it changes them.
    rule.setCount(7);
    WANMutableCalendarRecurrence copy = rule.mutableCopy();
    copy.setCount(3);
    EXPECT_EQ(rule.count(), 7);
    EXPECT_EQ(copy.count(), 3);
    // The list set before the copy was made is still there in full after the copy changed its
    // count.
    EXPECT_EQ(copy.byDayListOfWeek().size(), 2);
}

TEST(CalendarBridgeRecords, AnEventsRowValuedColumnsCrossAsTheirRecords) {
    bridge::calendar::loadCalendarClassMap();
    WANMutableCalendarEvent event;
    EXPECT_FALSE(event.dtStart().isValid());
    EXPECT_FALSE(event.recurrenceRule().isValid());
    EXPECT_TRUE(event.attendeeList().isEmpty());
    EXPECT_FALSE(event.alarm().isValid()) << "no alarm";

    WANMutableLocalTime start;
    start.setYear(2025);
    start.setMonth(3);
    start.setHour(9);
    WANMutableCalendarRecurrence rule;
    rule.setFreq(1);
    rule.setByDayListOfWeek({1, 3});
    WANMutableCalendarAttendee bob;
    bob.setEmail("bob@quenrak.test");
    bob.setStatus(2);
    bridge::calendar::setDtStart(event, start);
    // A default-made record is null, and storing it must leave the column unset instead of
    // pointing at an empty row.
    bridge::calendar::setDtEnd(event, WANLocalTime());
    bridge::calendar::setRecurrenceRule(event, rule);
    // The same attendee is given twice with a null one between. Both copies stay, unlike repeated
    // numbers in a recurrence list, so the second is found at index 1.
    bridge::calendar::setAttendeeList(event, {bob, WANCalendarAttendee(), bob});
    event.setValue("alarm", qint64(900));

    const WANCalendarEvent read(event.toCore());
    EXPECT_EQ(read.dtStart().value<WANLocalTime>().hour(), 9);
    EXPECT_FALSE(read.dtEnd().isValid()) << "a null record stores none";
    EXPECT_EQ(read.recurrenceRule().value<WANCalendarRecurrence>().freq(), 1);
    const auto attendees = bridge::calendar::attendeeList(read);
    ASSERT_EQ(attendees.size(), 2) << "the null attendee is left out";
    EXPECT_EQ(attendees[1].email(), "bob@quenrak.test");
    EXPECT_EQ(read.attendeeList().value(0).value<WANCalendarAttendee>().status(), 2);
    EXPECT_EQ(read.alarm(), QVariant(qint64(900)));

    // Relations of rows in no database read nothing; the setters store ids.
    WANMutableCalendarInstance instance;
    EXPECT_TRUE(bridge::calendar::folder(instance).isNull());
    EXPECT_TRUE(bridge::calendar::event(instance).isNull());
    // Storing a null event must leave the id at 0, the value that stands for no row.
    bridge::calendar::setEvent(instance, WANCalendarEvent());
    EXPECT_EQ(instance.eventRID(), 0u);
}

}  // namespace
