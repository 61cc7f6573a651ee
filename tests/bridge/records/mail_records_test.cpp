// The mail bridge's record wrappers: every column of each mail table is
// written through its writable wrapper from its Qt type and read back
// through the read-only one; the row-valued columns of a mail (attendees,
// attachments, big attachments) are written from rows and read back as
// lists of the same length; the relation readers find the rows a mail names
// on a connection and nothing for row id 0.
#include <gtest/gtest.h>

#include <QMap>

#include "attachment.h"
#include "attendee.h"
#include "big_attachment.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_relations.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_big_attachment.h"
#include "bridge/records/wan_crawler_item_task.h"
#include "bridge/records/wan_failed_revoke_info.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_mail_attendee_relation.h"
#include "bridge/records/wan_mail_body.h"
#include "bridge/records/wan_mail_receiver.h"
#include "bridge/records/wan_mail_revoke_task_info.h"
#include "bridge/records/wan_mail_search_condition.h"
#include "bridge/records/wan_mail_tag_relation.h"
#include "bridge/records/wan_session.h"
#include "bridge/records/wan_session_folder_relation.h"
#include "bridge/records/wan_session_tag_relation.h"
#include "bridge/records/wan_tag.h"
#include "crawler_item_task.h"
#include "failed_revoke_info.h"
#include "mail.h"
#include "mail_attendee_relation.h"
#include "mail_body.h"
#include "mail_receiver.h"
#include "mail_revoke_task_info.h"
#include "mail_search_condition.h"
#include "mail_tag_relation.h"
#include "session.h"
#include "session_folder_relation.h"
#include "session_tag_relation.h"
#include "tag.h"
#include "tests/bridge/records/unsigned_columns.h"

namespace {

QVariant mailSampleOf(const QVariant& current, int seed) {
    switch (current.typeId()) {
        case QMetaType::QString:
            return QString::fromUtf8("邮件-%1-ü").arg(seed);
        case QMetaType::Bool:
            return true;
        case QMetaType::Int:
            return 2000 + seed;
        case QMetaType::LongLong:
            return qint64(1) << 41 | seed;
        case QMetaType::ULongLong:
            return quint64(1) << 62 | quint64(seed);
        case QMetaType::Double:
            return 0.25 + seed;
        case QMetaType::QStringList:
            return QStringList{QStringLiteral("tag-%1").arg(seed), QString::fromUtf8("标签")};
        default:
            break;
    }
    if (current.canConvert<QList<qint32>>()) return QVariant::fromValue(QList<qint32>{5, seed});
    if (current.canConvert<QList<qint64>>()) return QVariant::fromValue(QList<qint64>{qint64(1) << 35, seed});
    return {};
}

bool isRowValued(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QVariant ||
           !value.isValid();
}

// Every plain column crosses both ways; answers the names of the row-valued
// columns, which cross through rows of their own.
template <class Record, class Mutable>
QStringList plainColumnsCross(const char* table, qsizetype coreColumns) {
    Mutable written;
    const QStringList& columns = Record::columnNames();
    EXPECT_EQ(columns.size(), coreColumns) << table << ": a column has no Qt accessor";
    QMap<QString, QVariant> samples;
    QStringList rowValued;
    int seed = 1;
    for (const QString& column : columns) {
        const QVariant before = written.value(column);
        if (isRowValued(before)) {
            rowValued.push_back(column);
            // Set by name to no row (an empty list).
            EXPECT_TRUE(written.setValue(column, QVariant())) << table << "." << column.toStdString();
            continue;
        }
        const QVariant sample = mailSampleOf(before, seed++);
        EXPECT_TRUE(sample.isValid()) << table << "." << column.toStdString() << ": no sample for "
                                      << before.typeName();
        EXPECT_TRUE(written.setValue(column, sample)) << table << "." << column.toStdString();
        samples[column] = sample;
    }
    const Record read(written.toCore());
    for (auto it = samples.cbegin(); it != samples.cend(); ++it) {
        EXPECT_EQ(read.value(it.key()), quenrak::test::readBackOf(table, it.key(), it.value()))
            << table << "." << it.key().toStdString();
    }
    const Record null;
    for (const QString& column : columns) EXPECT_FALSE(null.value(column).isValid()) << column.toStdString();
    EXPECT_EQ(Record::tableName(), QString::fromLatin1(table));
    return rowValued;
}

std::shared_ptr<wan::Attendee> attendee(const std::string& email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail(email);
    row->setName("Name of " + email);
    return row;
}

TEST(MailBridgeRecords, EveryPlainColumnOfEveryMailTableCrossesBothWays) {
    struct Table {
        const char* name;
        qsizetype columns;
        QStringList rowValued;
    };
    const std::vector<Table> tables{
        {"Mail", 63, plainColumnsCross<WANMail, WANMutableMail>("Mail", 63)},
        {"MailBody", 4, plainColumnsCross<WANMailBody, WANMutableMailBody>("MailBody", 4)},
        {"MailAttendeeRelation", 5,
         plainColumnsCross<WANMailAttendeeRelation, WANMutableMailAttendeeRelation>("MailAttendeeRelation", 5)},
        {"BigAttachment", 9, plainColumnsCross<WANBigAttachment, WANMutableBigAttachment>("BigAttachment", 9)},
        {"CrawlerItemTask", 7,
         plainColumnsCross<WANCrawlerItemTask, WANMutableCrawlerItemTask>("CrawlerItemTask", 7)},
        {"FailedRevokeInfo", 5,
         plainColumnsCross<WANFailedRevokeInfo, WANMutableFailedRevokeInfo>("FailedRevokeInfo", 5)},
        {"MailReceiver", 7, plainColumnsCross<WANMailReceiver, WANMutableMailReceiver>("MailReceiver", 7)},
        {"MailRevokeTaskInfo", 6,
         plainColumnsCross<WANMailRevokeTaskInfo, WANMutableMailRevokeTaskInfo>("MailRevokeTaskInfo", 6)},
        {"MailSearchCondition", 2,
         plainColumnsCross<WANMailSearchCondition, WANMutableMailSearchCondition>("MailSearchCondition", 2)},
        {"MailTagRelation", 2,
         plainColumnsCross<WANMailTagRelation, WANMutableMailTagRelation>("MailTagRelation", 2)},
        {"Session", 27, plainColumnsCross<WANSession, WANMutableSession>("Session", 27)},
        {"SessionFolderRelation", 2,
         plainColumnsCross<WANSessionFolderRelation, WANMutableSessionFolderRelation>("SessionFolderRelation", 2)},
        {"SessionTagRelation", 2,
         plainColumnsCross<WANSessionTagRelation, WANMutableSessionTagRelation>("SessionTagRelation", 2)},
        {"Tag", 15, plainColumnsCross<WANTag, WANMutableTag>("Tag", 15)},
    };
    // A mail's row-valued columns are exactly the ones written from rows.
    EXPECT_EQ(tables[0].rowValued,
              (QStringList{"sender", "from", "replyTo", "toRecipients", "ccRecipients", "bccRecipients", "replyTos",
                           "atRecipients", "attachList", "bigAttachList", "resourceList"}));
}

TEST(MailBridgeRecords, AMailsRowValuedColumnsCrossAsRows) {
    WANMutableMail mail;
    EXPECT_FALSE(mail.sender().isValid());
    EXPECT_TRUE(mail.toRecipients().isEmpty());
    bridge::mail::setSender(mail, attendee("sender@quenrak.test"));
    bridge::mail::setFrom(mail, attendee("from@quenrak.test"));
    bridge::mail::setReplyTo(mail, attendee("reply@quenrak.test"));
    bridge::mail::setToRecipients(mail, {attendee("a@quenrak.test"), attendee("b@quenrak.test")});
    bridge::mail::setCcRecipients(mail, {attendee("c@quenrak.test")});
    bridge::mail::setBccRecipients(mail, {attendee("d@quenrak.test"), attendee("e@quenrak.test"),
                                          attendee("f@quenrak.test")});
    bridge::mail::setReplyTos(mail, {attendee("g@quenrak.test")});
    bridge::mail::setAtRecipients(mail, {attendee("h@quenrak.test"), attendee("i@quenrak.test")});
    auto attachment = std::make_shared<wan::MutableAttachment>();
    bridge::mail::setAttachList(mail, {attachment});
    bridge::mail::setResourceList(mail, {attachment, std::make_shared<wan::MutableAttachment>()});
    WANMutableBigAttachment big;
    big.setValue("name", QString::fromUtf8("大附件.zip"));
    bridge::mail::setBigAttachList(mail, {big, WANBigAttachment()});

    const WANMail read(mail.toCore());
    const auto& row = *read.toCore();
    ASSERT_TRUE(row.sender() && row.from() && row.replyTo());
    EXPECT_EQ(row.sender()->email(), "sender@quenrak.test");
    EXPECT_EQ(row.from()->email(), "from@quenrak.test");
    EXPECT_EQ(row.replyTo()->email(), "reply@quenrak.test");
    EXPECT_EQ(read.toRecipients().size(), 2);
    EXPECT_EQ(read.ccRecipients().size(), 1);
    EXPECT_EQ(read.bccRecipients().size(), 3);
    EXPECT_EQ(read.replyTos().size(), 1);
    EXPECT_EQ(read.atRecipients().size(), 2);
    EXPECT_EQ(read.attachList().size(), 1);
    EXPECT_EQ(read.resourceList().size(), 2);
    // The null big attachment is left out; the other comes back as itself.
    const QList<WANBigAttachment> bigs = bridge::mail::bigAttachList(read);
    ASSERT_EQ(bigs.size(), 1);
    EXPECT_EQ(bigs[0], WANBigAttachment(big.toCore()));
    EXPECT_EQ(bigs[0].value("name").toString(), QString::fromUtf8("大附件.zip"));
    EXPECT_EQ(read.bigAttachList().size(), 1);
    // With the class map the row-valued columns read as their wrappers.
    bridge::mail::loadMailClassMap();
    EXPECT_EQ(read.sender().value<WANAttendee>().email(), "sender@quenrak.test");
    EXPECT_EQ(read.toRecipients().value(1).value<WANAttendee>().email(), "b@quenrak.test");
    EXPECT_EQ(read.bigAttachList().value(0).value<WANBigAttachment>(), WANBigAttachment(big.toCore()));

    // A null row stores none.
    bridge::mail::setSender(mail, nullptr);
    bridge::mail::setToRecipients(mail, {});
    EXPECT_FALSE(read.sender().isValid());
    EXPECT_TRUE(read.toRecipients().isEmpty());
    EXPECT_FALSE(read.toCore()->sender());
}

// A recall task's failed recipients are rows of their own: they are written
// from their wrappers (the very rows, not copies) and read back as new
// wrappers over the same rows, in order, whatever class map is loaded.
TEST(MailBridgeRecords, ARecallTasksFailedRecipientsCrossAsTheirOwnRows) {
    WANMutableFailedRevokeInfo first;
    first.setDisplayName(QString::fromUtf8("甲"));
    WANMutableFailedRevokeInfo second;
    second.setDisplayEmail("b@quenrak.test");
    WANMutableMailRevokeTaskInfo task;
    ASSERT_TRUE(task.setValue("failInfoList", QVariantList{QVariant::fromValue(first),
                                                            QVariant::fromValue(WANFailedRevokeInfo(second.toCore())),
                                                            QVariant::fromValue(WANFailedRevokeInfo()),
                                                            QVariant(7)}));
    EXPECT_TRUE(task.toMutableCore()->changeBits() & wan::MutableMailRevokeTaskInfo::kFailInfoListBit);
    const auto& stored = task.toCore()->failInfoList();
    ASSERT_EQ(stored.size(), 2u) << "entries that hold no row are left out";
    EXPECT_EQ(stored[0], first.toCore());
    EXPECT_EQ(stored[1], second.toCore());

    const WANMailRevokeTaskInfo read(task.toCore());
    for (const WANMailRevokeTaskInfo& reader : {WANMailRevokeTaskInfo(read), WANMailRevokeTaskInfo(task)}) {
        const QVariantList list = reader.failInfoList();
        ASSERT_EQ(list.size(), 2);
        ASSERT_EQ(list[0].metaType(), QMetaType::fromType<WANFailedRevokeInfo>());
        EXPECT_EQ(list[0].value<WANFailedRevokeInfo>().toCore(), first.toCore());
        EXPECT_EQ(list[0].value<WANFailedRevokeInfo>().displayName(), QString::fromUtf8("甲"));
        EXPECT_EQ(list[1].value<WANFailedRevokeInfo>().displayEmail(), "b@quenrak.test");
    }

    // No list empties the column, which still counts as changed.
    WANMutableMailRevokeTaskInfo copy = read.mutableCopy();
    copy.setFailInfoList({});
    EXPECT_TRUE(copy.failInfoList().isEmpty());
    EXPECT_EQ(read.failInfoList().size(), 2);
    WANMutableMailRevokeTaskInfo fresh;
    ASSERT_EQ(fresh.toMutableCore()->changeBits(), 0u);
    fresh.setFailInfoList({});
    EXPECT_TRUE(fresh.failInfoList().isEmpty());
    EXPECT_EQ(fresh.toMutableCore()->changeBits(), wan::MutableMailRevokeTaskInfo::kFailInfoListBit);

    // The list model's rows of the table name the wrapper too.
    bridge::mail::loadMailClassMap();
    EXPECT_TRUE(ACDVariantUiConvertor::isRegistered("FailedRevokeInfo"));
}

// Getters keep what they converted, shared by the wrapper's copies; a row
// the core changes in place still reads its new texts and objects.
TEST(MailBridgeRecords, ReadsFollowARowChangedInPlaceThroughEveryCopy) {
    bridge::mail::loadMailClassMap();
    WANMutableMail mail;
    mail.setSubject(QString::fromUtf8("第一"));
    bridge::mail::setSender(mail, attendee("old@quenrak.test"));
    const WANMail read(mail.toCore());
    const WANMail copy = read;
    EXPECT_EQ(read.subject(), QString::fromUtf8("第一"));
    EXPECT_EQ(read.sender().value<WANAttendee>().email(), "old@quenrak.test");
    mail.setSubject("second");
    mail.toMutableCore()->setSubject("third");
    bridge::mail::setSender(mail, attendee("new@quenrak.test"));
    for (const WANMail& each : {read, copy}) {
        EXPECT_EQ(each.subject(), "third");
        EXPECT_EQ(each.sender().value<WANAttendee>().email(), "new@quenrak.test");
    }
    mail.setSubject("");
    EXPECT_EQ(copy.subject(), "");
    EXPECT_FALSE(copy.subject().isNull());
}

// A text is answered by reference: a change of one byte anywhere in a text
// of any length is read, and a text read before the change stays as it was.
TEST(MailBridgeRecords, ATextReadBeforeAChangeStaysAndTheChangeIsRead) {
    WANMutableMail mail;
    const WANMail read(mail.toCore());
    for (size_t length : {1, 7, 8, 9, 16, 17, 48, 49, 64, 65, 300}) {
        for (size_t changed : {size_t{0}, length / 2, length - 1}) {
            const std::string before(length, 'a');
            std::string after = before;
            after[changed] = 'b';
            mail.toMutableCore()->setSubject(before);
            const QString& held = read.subject();
            ASSERT_EQ(held, QString::fromStdString(before)) << length;
            mail.toMutableCore()->setSubject(after);
            EXPECT_EQ(read.subject(), QString::fromStdString(after)) << length << " at " << changed;
            EXPECT_EQ(held, QString::fromStdString(before)) << length << " at " << changed;
        }
    }
}

// A default-made wrapper reads as a row without stored values (the core's
// new row): the columns that declare a default answer it, every other
// column its zero.
TEST(MailBridgeRecords, ADefaultMadeRecordAnswersTheDeclaredDefaults) {
    EXPECT_EQ(WANMail().uid(), -1);
    EXPECT_EQ(WANMail().uid(), WANMail(std::make_shared<wan::MutableMail>()).uid());
    EXPECT_EQ(WANMail().sendErrorCode(), 0);
    EXPECT_FALSE(WANMail().hasBigAttachment());
    EXPECT_EQ(WANSession().priority(), 3);
    EXPECT_EQ(WANSession().priority(), WANSession(std::make_shared<wan::MutableSession>()).priority());
}

TEST(MailBridgeRecords, RelationReadersOfADetachedMailAnswerNothing) {
    WANMutableMail mail;
    WANMutableMailBody body;
    // Without a context nothing is read; row ids of detached rows are 0.
    bridge::mail::setMailBody(mail, body);
    bridge::mail::setParentMail(mail, WANMail());
    EXPECT_EQ(mail.mailBodyRID(), 0u);
    EXPECT_EQ(mail.parentMailRID(), 0u);
    EXPECT_TRUE(bridge::mail::mailBody(mail).isNull());
    EXPECT_TRUE(bridge::mail::parentMail(mail).isNull());
    EXPECT_FALSE(bridge::mail::folder(mail).isValid());
    EXPECT_FALSE(bridge::mail::sourceFolder(mail).isValid());
    EXPECT_TRUE(bridge::mail::parentMail(WANMail()).isNull());
}

TEST(MailBridgeRecords, AStoredBodyReadsUpToItsFirstZeroByteAndBytesNotUtf8ReadNull) {
    // The body table keeps no row cache: its text is read through the same
    // rule as every stored text.
    const struct {
        std::string stored;
        QString read;
    } cases[] = {
        {"<p>hi</p>", QStringLiteral("<p>hi</p>")},
        {std::string("<p>hi</p>\0trailing", 18), QStringLiteral("<p>hi</p>")},
        {"<p>\xFF</p>", QString()},
        {"", QStringLiteral("")},
    };
    for (const auto& c : cases) {
        auto row = std::make_shared<wan::MutableMailBody>();
        row->setBody(c.stored);
        const QString read = WANMailBody(row).body();
        EXPECT_EQ(read, c.read) << c.stored;
        EXPECT_EQ(read.isNull(), c.read.isNull()) << c.stored;
    }
}

}  // namespace
