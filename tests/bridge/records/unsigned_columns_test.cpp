// The 32-bit numbers of the record wrappers: the columns the core means as
// unsigned read back widened without sign and keep the low 32 bits of what
// they are given; the signed ones keep their sign.
#include <gtest/gtest.h>

#include <functional>

#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_bad_key_value.h"
#include "bridge/records/wan_big_attachment.h"
#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_calendar_attendee.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_recurrence.h"
#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_failed_revoke_info.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_mail_receiver.h"
#include "bridge/records/wan_mail_revoke_task_info.h"
#include "bridge/records/wan_open_file.h"
#include "bridge/records/wan_tag.h"
#include "tests/bridge/records/unsigned_columns.h"

namespace {

// Writes `written` to the column by name and answers what a reader of the
// same row reads.
using Cross = std::function<QVariant(const QString& column, qint64 written)>;

// Each call works on a new row without a database. The reader wraps the same core the writer has
// just changed, so a difference between the two numbers comes from the accessors and not from
// storage. A column name the row does not accept fails at `setValue`.
template <class Record, class Mutable>
Cross crossOf() {
    return [](const QString& column, qint64 written) {
        Mutable row;
        EXPECT_TRUE(row.setValue(column, QVariant::fromValue(written))) << column.toStdString();
        return Record(row.toCore()).value(column);
    };
}

// Every table named in `unsignedColumns` or `signedWideColumns` needs an entry here. Looking up an
// absent key in this constant map gives an empty function, and calling that throws, which is why
// the loops over those lists check `contains` first.
const QMap<QString, Cross>& crosses() {
    static const QMap<QString, Cross> tables{
        {"Account", crossOf<WANAccount, WANMutableAccount>()},
        {"Attachment", crossOf<WANAttachment, WANMutableAttachment>()},
        {"BadKeyValue", crossOf<WANBadKeyValue, WANMutableBadKeyValue>()},
        {"BigAttachment", crossOf<WANBigAttachment, WANMutableBigAttachment>()},
        {"Calendar", crossOf<WANCalendar, WANMutableCalendar>()},
        {"CalendarAttendee", crossOf<WANCalendarAttendee, WANMutableCalendarAttendee>()},
        {"CalendarEvent", crossOf<WANCalendarEvent, WANMutableCalendarEvent>()},
        {"CalendarRecurrence", crossOf<WANCalendarRecurrence, WANMutableCalendarRecurrence>()},
        {"Contact", crossOf<WANContact, WANMutableContact>()},
        {"FailedRevokeInfo", crossOf<WANFailedRevokeInfo, WANMutableFailedRevokeInfo>()},
        {"Folder", crossOf<WANFolder, WANMutableFolder>()},
        {"Mail", crossOf<WANMail, WANMutableMail>()},
        {"MailReceiver", crossOf<WANMailReceiver, WANMutableMailReceiver>()},
        {"MailRevokeTaskInfo", crossOf<WANMailRevokeTaskInfo, WANMutableMailRevokeTaskInfo>()},
        {"OpenFile", crossOf<WANOpenFile, WANMutableOpenFile>()},
        {"Tag", crossOf<WANTag, WANMutableTag>()},
    };
    return tables;
}

TEST(RecordNumbers, UnsignedColumnsReadWidenedWithoutSignAndKeepTheLowBits) {
    struct Case {
        qint64 written;
        qint64 read;
    };
    // -1 has all its low 32 bits set and reads back as 4294967295. 2^32 + 1 loses its upper half
    // and leaves 1. 0x80000000 has only the top bit of the 32 set and must stay positive. 7 passes
    // through unchanged.
    const Case cases[] = {
        {-1, 4294967295},
        {(qint64(1) << 32) + 1, 1},
        {0x80000000, 2147483648},
        {7, 7},
    };
    // Both calls return the same static map, so the begin and end iterators belong together.
    for (auto table = quenrak::test::unsignedColumns().cbegin(); table != quenrak::test::unsignedColumns().cend();
         ++table) {
        ASSERT_TRUE(crosses().contains(table.key())) << table.key().toStdString();
        for (const QString& column : table.value()) {
            for (const Case& c : cases) {
                EXPECT_EQ(crosses()[table.key()](column, c.written), QVariant::fromValue(c.read))
                    << table.key().toStdString() << "." << column.toStdString() << " written " << c.written;
            }
        }
    }
}

TEST(RecordNumbers, SignedColumnsKeepTheirSign) {
    // This list is written out by hand and also holds a column that is not in `signedWideColumns`,
    // "succRevokeRcptCnt", for which only the sign is checked and not the width of the number
    // read.
    const std::pair<const char*, const char*> columns[] = {
        {"FailedRevokeInfo", "status"}, {"MailRevokeTaskInfo", "succRevokeRcptCnt"}, {"Folder", "type"},
        {"Folder", "collapseStatus"},   {"CalendarRecurrence", "freq"},              {"CalendarAttendee", "status"},
    };
    for (const auto& [table, column] : columns) {
        // `toLongLong()` accepts a 32-bit or a 64-bit number alike. A column wrongly read without
        // sign would give 4294967295 here.
        EXPECT_EQ(crosses()[table](column, -1).toLongLong(), -1) << table << "." << column;
    }
}

TEST(RecordNumbers, WideColumnsReadAs64BitNumbersThatKeepTheirSign) {
    struct Case {
        qint64 written;
        qint64 read;
    };
    // The same inputs part ways with the unsigned columns at the top bit: 0x80000000 reads back as
    // -2147483648 and not as 2147483648. Above 32 bits both kinds drop the upper half, so 2^32 + 3
    // gives 3.
    const Case cases[] = {{-1, -1}, {0x80000000, -2147483648LL}, {(qint64(1) << 32) + 3, 3}, {1013, 1013}};
    for (auto table = quenrak::test::signedWideColumns().cbegin(); table != quenrak::test::signedWideColumns().cend();
         ++table) {
        ASSERT_TRUE(crosses().contains(table.key())) << table.key().toStdString();
        for (const QString& column : table.value()) {
            for (const Case& c : cases) {
                const QVariant read = crosses()[table.key()](column, c.written);
                // The type is checked on its own because the conversion in the next check would
                // also accept a 32-bit number and hide a column that was not widened.
                EXPECT_EQ(read.typeId(), QMetaType::LongLong) << table.key().toStdString() << "." << column.toStdString();
                EXPECT_EQ(read.toLongLong(), c.read) << table.key().toStdString() << "." << column.toStdString()
                                                     << " written " << c.written;
            }
        }
    }
}

// The typed accessors say the same as the accessors by name.
TEST(RecordNumbers, TheTypedAccessorsOfAMailReceiverWidenToo) {
    // The setters take 64-bit numbers and the core keeps 32 bits, so the position 2^32 + 1 is
    // stored as 1.
    WANMutableMailReceiver receiver;
    receiver.setReceiverType(-1);
    receiver.setPosition((qint64(1) << 32) + 1);
    receiver.setDeliverStatus(2);
    const WANMailReceiver read(receiver.toCore());
    EXPECT_EQ(read.receiverType(), 4294967295);
    EXPECT_EQ(read.position(), 1);
    EXPECT_EQ(read.deliverStatus(), 2);
    // The core still holds -1 where the wrapper reads 4294967295, so the sign is dropped when the
    // wrapper reads and the stored number is not altered.
    EXPECT_EQ(read.toCore()->receiverType(), -1) << "the core keeps the 32 bits as they were";
}

}  // namespace
