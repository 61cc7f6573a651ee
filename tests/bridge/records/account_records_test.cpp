// The account and account profile record wrappers: every column of each
// table is written through the writable wrapper from its Qt type and read
// back through the read-only one; a column without a sample value fails
// the test, so a column added to a table cannot go untested.
#include <gtest/gtest.h>

#include <QMap>
#include <functional>

#include "account.h"
#include "account_config.h"
#include "account_profile.h"
#include "attachment.h"
#include "attendee.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_account_config.h"
#include "bridge/records/wan_account_profile.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_compose_signature.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_space.h"
#include "compose_signature.h"
#include "folder.h"
#include "space.h"
#include "tests/bridge/records/unsigned_columns.h"

namespace {

// A sample of each Qt type the columns cross as, unlike the type's zero.
QVariant sampleOf(const QVariant& current, int seed) {
    switch (current.typeId()) {
        case QMetaType::QString:
            return QString::fromUtf8("列-%1-é").arg(seed);
        case QMetaType::Bool:
            return true;
        case QMetaType::Int:
            return 1000 + seed;
        case QMetaType::LongLong:
            return qint64(1) << 40 | seed;
        case QMetaType::ULongLong:
            return quint64(1) << 63 | quint64(seed);
        case QMetaType::Double:
            return 0.5 + seed;
        case QMetaType::QStringList:
            return QStringList{QStringLiteral("a@quenrak.test"), QString::fromUtf8("别名%1").arg(seed)};
        default:
            break;
    }
    if (current.canConvert<QList<qint32>>()) return QVariant::fromValue(QList<qint32>{-3, 7, 1000 + seed});  // ascending: sets keep it
    if (current.canConvert<QList<qint64>>()) return QVariant::fromValue(QList<qint64>{seed, qint64(1) << 33});
    return {};
}

template <class Record, class Mutable>
void everyColumnCrosses(const char* table, size_t coreColumns) {
    Mutable written;
    const QStringList& columns = Record::columnNames();
    EXPECT_EQ(static_cast<size_t>(columns.size()), coreColumns) << table << ": a column has no Qt accessor";
    QMap<QString, QVariant> samples;
    int seed = 1;
    for (const QString& column : columns) {
        const QVariant before = written.value(column);
        const QVariant sample = sampleOf(before, seed++);
        ASSERT_TRUE(sample.isValid()) << table << "." << column.toStdString() << ": no sample for its type "
                                      << before.typeName();
        ASSERT_TRUE(written.setValue(column, sample)) << table << "." << column.toStdString();
        samples[column] = sample;
    }
    // Read through a read-only wrapper over the same row.
    const Record read(written.toCore());
    for (const QString& column : columns) {
        EXPECT_EQ(read.value(column), quenrak::test::readBackOf(table, column, samples[column]))
            << table << "." << column.toStdString();
    }
    EXPECT_FALSE(written.setValue("noSuchColumn", 1));
    EXPECT_FALSE(read.value("noSuchColumn").isValid());
    // A null wrapper reads the empty values and never crashes.
    const Record null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.rid(), 0u);
    for (const QString& column : columns) EXPECT_FALSE(null.value(column).isValid()) << column.toStdString();
}

// The counts are the columns of each table's description.
TEST(BridgeRecords, EveryColumnOfEveryTableCrossesBothWays) {
    everyColumnCrosses<WANAccount, WANMutableAccount>("Account", 51);
    everyColumnCrosses<WANAccountProfile, WANMutableAccountProfile>("AccountProfile", 15);
    everyColumnCrosses<WANFolder, WANMutableFolder>("Folder", 34);
    everyColumnCrosses<WANSpace, WANMutableSpace>("Space", 3);
    everyColumnCrosses<WANAccountConfig, WANMutableAccountConfig>("AccountConfig", 13);
    everyColumnCrosses<WANAttachment, WANMutableAttachment>("Attachment", 25);
    everyColumnCrosses<WANAttendee, WANMutableAttendee>("Attendee", 6);
    everyColumnCrosses<WANComposeSignature, WANMutableComposeSignature>("ComposeSignature", 11);
}

// A default-made wrapper reads as a row without stored values (the core's
// new row): the columns that declare a default answer it, every other
// column its zero.
TEST(BridgeRecords, ADefaultMadeRecordAnswersTheDeclaredDefaults) {
    EXPECT_EQ(WANAccount().providerType(), 9);
    EXPECT_TRUE(WANAccount().isEnableCertificateCheck());
    EXPECT_FALSE(WANAccount().allowInvalidCertificate());
    EXPECT_EQ(WANAccount().retrievalStatus(), 0);
    EXPECT_EQ(WANAccount().providerType(), WANAccount(std::make_shared<wan::MutableAccount>()).providerType());
    EXPECT_EQ(WANAccount().isEnableCertificateCheck(),
              WANAccount(std::make_shared<wan::MutableAccount>()).isEnableCertificateCheck());
    EXPECT_EQ(WANFolder().mailCountInServer(), -1);
    EXPECT_EQ(WANFolder().lastVisitDate(), 0);
    EXPECT_EQ(WANFolder().spaceRID(), 0u);
    EXPECT_EQ(WANAttachment().encoding(), -1);
    EXPECT_EQ(WANAttachment().encoding(), WANAttachment(std::make_shared<wan::MutableAttachment>()).encoding());
    EXPECT_EQ(WANAttachment().parentType(), 0);
}

TEST(BridgeRecords, AMutableCopySharesValuesUntilItChangesThem) {
    WANMutableAccount original;
    original.setEmail("ada@quenrak.test");
    original.setOutgingSSL(true);
    const WANAccount frozen(original.toCore());
    WANMutableAccount copy = frozen.mutableCopy();
    EXPECT_EQ(copy.email(), "ada@quenrak.test");
    copy.setEmail("bob@quenrak.test");
    EXPECT_EQ(frozen.email(), "ada@quenrak.test");
    EXPECT_EQ(copy.email(), "bob@quenrak.test");
    EXPECT_TRUE(copy.outgingSSL());
    // Texts with a NUL byte or nothing at all stay texts, never null.
    copy.setNickname(QString());
    EXPECT_FALSE(copy.nickname().isNull());
    EXPECT_EQ(WANAccount::tableName(), "Account");
    EXPECT_EQ(WANAccount::fromCore({frozen.toCore(), nullptr, copy.toCore()}).size(), 2);
}

}  // namespace
