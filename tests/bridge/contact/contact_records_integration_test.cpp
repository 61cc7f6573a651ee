// The contact and directory record wrappers: every column of each table
// crosses both ways from its Qt type; every table operation runs against a
// real user database; the relations, the set and list conversions, the
// unsigned numbers and the class map behave as the screens rely on; a null
// context, connection or query reads and writes nothing.
#include <gtest/gtest.h>

#include <QMap>
#include <functional>
#include <map>
#include <type_traits>

#include "bad_key_value.h"
#include "bridge/contact/contact_rows.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/records/wan_company_contact.h"
#include "bridge/records/wan_company_name.h"
#include "bridge/start.h"
#include "company_contact.h"
#include "contact.h"
#include "department.h"
#include "gem/sql_query.h"
#include "member.h"
#include "organization.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/bridge/records/unsigned_columns.h"
#include "tests/src/contact/contact_test_support.h"

namespace bridge_contact_records {

namespace rows = bridge::contact_rows;
using Connection = std::shared_ptr<gem::Connection>;

// Picks a test value from the type the column holds now, so the caller needs no table of column
// types. The seed makes values of one type differ from column to column, so an accessor wired to
// the wrong column shows up as a wrong value.
QVariant contactSampleOf(const QVariant& current, int seed) {
    switch (current.typeId()) {
        case QMetaType::QString:
            return QString::fromUtf8("联系人-%1-ü").arg(seed);
        case QMetaType::Int:
            return 3000 + seed;
        case QMetaType::LongLong:
            // Shift binds tighter than the bitwise or, so seed 5 gives 1099511627776 + 5. The
            // value needs more than 32 bits, so a conversion through int would lose the high part.
            return qint64(1) << 40 | seed;
        case QMetaType::ULongLong:
            // Far above 2^53, so a detour through double would drop the seed in the low bits.
            return quint64(1) << 61 | quint64(seed);
        case QMetaType::QStringList:
            return QStringList{QStringLiteral("alias-%1").arg(seed), QString::fromUtf8("别名")};
        default:
            // The invalid QVariant is a signal, not a sample: columnsCross takes it to mean the
            // column holds rows and cannot be tested with a plain value.
            return {};
    }
}

// Every plain column is written through the writable wrapper and read back
// through the read-only one; answers the row-valued columns.
template <class Record, class Mutable>
QStringList columnsCross(const QString& table, qsizetype coreColumns) {
    SCOPED_TRACE(table.toStdString());
    Mutable written;
    EXPECT_EQ(Record::tableName(), table);
    EXPECT_EQ(Record::columnNames().size(), coreColumns) << "a column has no Qt accessor";
    QMap<QString, QVariant> samples;
    QStringList rowValued;
    int seed = 1;
    for (const QString& column : Record::columnNames()) {
        // A fresh row must already answer a value of the column's own type, since that type alone
        // decides which sample is written.
        const QVariant before = written.value(column);
        const QVariant sample = contactSampleOf(before, seed++);
        if (!sample.isValid()) {
            rowValued.push_back(column);
            continue;
        }
        EXPECT_TRUE(written.setValue(column, sample)) << column.toStdString();
        samples[column] = sample;
    }
    // Reading starts only after all samples are written, so a setter that also overwrites another
    // column is caught, which a check straight after each write would miss.
    const Record read(written.toCore());
    for (auto it = samples.cbegin(); it != samples.cend(); ++it) {
        // The expected value comes from readBackOf, which is given the table and column as well as
        // the sample, so the table text passed in has to be the real table name.
        EXPECT_EQ(read.value(it.key()), quenrak::test::readBackOf(table, it.key(), it.value()))
            << it.key().toStdString();
    }
    return rowValued;
}

TEST(ContactBridgeRecords, EveryColumnOfEveryContactAndDirectoryTableCrossesBothWays) {
    // The extra parentheses keep the commas of the template arguments from being read as
    // separators of macro arguments.
    EXPECT_TRUE((columnsCross<WANContact, WANMutableContact>("Contact", 23).isEmpty()));
    EXPECT_TRUE((columnsCross<WANBadKeyValue, WANMutableBadKeyValue>("BadKeyValue", 4).isEmpty()));
    EXPECT_TRUE((columnsCross<WANCompanyContact, WANMutableCompanyContact>("CompanyContact", 12).isEmpty()));
    EXPECT_TRUE((columnsCross<WANCompanyName, WANMutableCompanyName>("CompanyName", 6).isEmpty()));
    EXPECT_TRUE((columnsCross<WANMember, WANMutableMember>("Member", 3).isEmpty()));
    EXPECT_EQ((columnsCross<WANDepartment, WANMutableDepartment>("Department", 3)), QStringList{"parent"});
    EXPECT_EQ((columnsCross<WANOrganization, WANMutableOrganization>("Organization", 4)),
              (QStringList{"parent", "departments", "members"}));

    // The row-valued directory columns cross as typed records, both ways.
    WANMutableDepartment top;
    top.setId("top");
    WANMutableDepartment child;
    child.setId("child");
    rows::setParent(child, top);
    EXPECT_EQ(rows::parent(WANDepartment(child.toCore())).id(), "top");
    // top was given a parent by nobody, and being used as one itself must not change that.
    EXPECT_TRUE(rows::parent(top).isNull());
    WANMutableMember member;
    member.setEmail("m@quenrak.test");
    WANMutableOrganization page;
    rows::setParents(page, {top});
    // The null record sits between two real ones, so the check for top at index 1 also proves that
    // the order survives the gap closing.
    rows::setDepartments(page, {child, WANDepartment(), top});
    rows::setMembers(page, {member});
    const WANOrganization read(page.toCore());
    EXPECT_EQ(rows::parents(read).value(0).id(), "top");
    // This has to be an ASSERT: the next line indexes element 1 and would run past the end of a
    // shorter list. The value(0) calls need no such guard, as they answer a default record when
    // the list is empty.
    ASSERT_EQ(rows::departments(read).size(), 2);  // the null record is left out
    EXPECT_EQ(rows::departments(read)[1].id(), "top");
    EXPECT_EQ(rows::members(read).value(0).email(), "m@quenrak.test");
}

TEST(ContactBridgeRecords, ANewContactIsEmptyAndSetsListsAndNumbersConvertAsStored) {
    const WANContact fresh(WANMutableContact().toCore());
    for (const QString& column : WANContact::columnNames()) {
        const QVariant value = fresh.value(column);
        if (value.typeId() == QMetaType::QString) EXPECT_EQ(value.toString(), QString()) << column.toStdString();
        // Qt compares a null QString equal to an empty one, so the equality above cannot tell them
        // apart and nullness needs its own check.
        if (value.typeId() == QMetaType::QString) EXPECT_FALSE(value.toString().isNull()) << column.toStdString();
    }
    EXPECT_EQ(fresh.type(), 0);
    EXPECT_EQ(fresh.folderRID(), 0u);
    EXPECT_EQ(fresh.rid(), 0u);
    EXPECT_TRUE(fresh.aliases().isEmpty());
    EXPECT_TRUE(fresh.popAccounts().isEmpty() && fresh.smtpAccounts().isEmpty());
    EXPECT_TRUE(fresh.context().isNull());
    EXPECT_TRUE(rows::folder(fresh).isNull());

    WANMutableContact contact;
    contact.setName("old");
    contact.setName(QString());
    EXPECT_FALSE(contact.name().isNull());
    EXPECT_EQ(contact.name(), "");
    // Aliases behave as a set: the duplicate "a" collapses while the empty string stays. The
    // result is sorted before comparing because no order is promised.
    contact.setAliases({"a", "a", ""});
    QStringList aliases = contact.aliases();
    aliases.sort();
    EXPECT_EQ(aliases, (QStringList{"", "a"}));
    // Accounts are a list, unlike aliases, so the repeated "x" must survive.
    contact.setPopAccounts({"x", "x"});
    EXPECT_EQ(contact.popAccounts(), (QStringList{"x", "x"}));
    // The column is unsigned and 32 bits wide: -1 has all bits set, which reads as 4294967295.
    // That does not fit an int, so rows::type answers a wider number.
    contact.setType(-1);
    EXPECT_EQ(rows::type(contact), 4294967295LL);

    WANMutableBadKeyValue field;
    field.setFlag(-1);
    EXPECT_EQ(rows::flag(field), 4294967295LL);
    // Assigning a null contact clears the link: the stored id becomes 0 and the relation then
    // answers a null record.
    rows::setBelongTo(field, WANContact());
    EXPECT_EQ(field.belongToRID(), 0u);
    EXPECT_TRUE(rows::belongTo(field).isNull());

    // Pending changes of a writable row go with its copy; the row copied
    // from keeps its own answers.
    contact.setEmail("pending@quenrak.test");
    const WANMutableContact copy = contact.mutableCopy();
    EXPECT_EQ(copy.email(), "pending@quenrak.test");

    // The class methods answer read-only wrappers, also through a twin.
    static_assert(std::is_same_v<decltype(WANMutableContact::allObjects(GemReadConnection())), QList<WANContact>>);
    static_assert(
        std::is_same_v<decltype(WANMutableCompanyContact::objectsFromQuery(GemSQLQuery())), QList<WANCompanyContact>>);
}

// Every table operation of one table through its wrappers, on a real user
// database; `key` is a text column that tells rows apart.
template <class Record, class Mutable>
void everyTableOperation(contacttest::ContactDatabase& db, const QString& table, const QString& key) {
    // The table must be empty on entry, because rows are counted below, and the row with the text
    // "two" is left behind at the end. A second call for the same table on one database would
    // therefore fail.
    SCOPED_TRACE(table.toStdString());
    GemContext context(db.context);
    auto keyOf = [&](const Record& row) { return row.value(key).toString(); };
    auto make = [&](const QString& text) {
        Mutable row = Mutable::withContext(context);
        row.setValue(key, text);
        return row;
    };
    auto read = [&](const GemContext::ReadBlock& job) { EXPECT_TRUE(context.executeReadAndWait(job)); };
    auto write = [&](const GemContext::WriteBlock& job) { EXPECT_TRUE(context.executeReadWriteAndWait(job)); };
    Mutable first = make("one");
    // The id is given out when the row joins the context, before any insert, so it can be kept now
    // and used for lookups later.
    const quint64 rid = first.rid();
    ASSERT_NE(rid, 0u);
    Mutable never = make("never");
    write([&](const GemReadWriteConnection& c) {
        EXPECT_FALSE(never.deleteObject(c));  // never stored: nothing runs
        EXPECT_TRUE(first.insertObject(c));
        EXPECT_TRUE(make("two").insertObject(c));
        EXPECT_FALSE(first.insertObject(GemReadWriteConnection()));
    });
    Mutable detached;
    detached.addToContext(context);
    const quint64 taken = detached.rid();
    EXPECT_NE(taken, 0u);
    // Joining a null context must leave the id already taken as it is.
    detached.addToContext(GemContext(nullptr));
    EXPECT_EQ(detached.rid(), taken);

    EXPECT_EQ(keyOf(Record::objectWithRID(rid, context)), "one");
    EXPECT_TRUE(Record::objectWithRID(rid + 1000, context).isNull());
    EXPECT_TRUE(Record::objectWithRID(rid, GemContext(nullptr)).isNull());
    EXPECT_EQ(Record::objectWithRID(rid, context).context().toCore(), context.toCore());
    read([&](const GemReadConnection& c) {
        EXPECT_EQ(keyOf(Record::objectWithRID(rid, c)), "one");
        // The column name is joined in as text because SQL parameters can stand only for values;
        // the value itself is bound.
        GemSQLQuery query = Record::queryWithCondition(key + " = ?", c);
        // A failed ASSERT returns from this lambda only. The rest of the read job is skipped, but
        // the update and delete steps after it still run.
        ASSERT_FALSE(query.isNull());
        query.bindValue(QStringLiteral("two"));
        EXPECT_EQ(keyOf(Record::objectsFromQuery(query).value(0)), "two");
        // An empty condition leaves the statement ending in WHERE.
        EXPECT_TRUE(Record::queryWithCondition("", c).isNull());
        // Two rows, not four: the records named never and detached took ids but were not inserted.
        EXPECT_EQ(Record::allObjects(c).size(), 2);
        EXPECT_EQ(Record::mutableObjectsFromQuery(Record::queryWithCondition("1", c)).size(), 2);
        GemSQLQuery byRid = Record::queryWithCondition("rid = ?", c);
        byRid.bindValue(rid);
        // objectFromQuery reads the row the query stands on, so the query has to be stepped onto a
        // row first.
        ASSERT_TRUE(byRid.next());
        EXPECT_EQ(keyOf(Record::objectFromQuery(byRid, 0)), "one");
        EXPECT_EQ(Record::mutableObjectFromQuery(byRid, 0).rid(), rid);
        // Null connections and queries touch nothing.
        EXPECT_TRUE(Record::objectWithRID(rid, GemReadConnection()).isNull());
        EXPECT_TRUE(Record::queryWithCondition("1", GemReadConnection()).isNull());
        EXPECT_TRUE(Record::objectsFromQuery(GemSQLQuery()).isEmpty());
        EXPECT_TRUE(Record::mutableObjectsFromQuery(GemSQLQuery()).isEmpty());
        EXPECT_TRUE(Record::objectFromQuery(GemSQLQuery(), 0).isNull());
        EXPECT_TRUE(Record::allObjects(GemReadConnection()).isEmpty());
    });

    const Record stored = Record::objectWithRID(rid, context);
    Mutable changed = stored.mutableCopy();
    write([&](const GemReadWriteConnection& c) { EXPECT_FALSE(changed.updateObject(c)); });  // nothing changed
    changed.setValue(key, "uno");
    EXPECT_EQ(keyOf(stored), "one");
    write([&](const GemReadWriteConnection& c) {
        // The refused call comes first on purpose: the success after it shows that a null
        // connection leaves the pending change in place to be written.
        EXPECT_FALSE(changed.updateObject(GemReadWriteConnection()));
        EXPECT_TRUE(changed.updateObject(c));
    });
    EXPECT_EQ(keyOf(Record::objectWithRID(rid, context)), "uno");
    write([&](const GemReadWriteConnection& c) {
        EXPECT_FALSE(stored.deleteObject(GemReadWriteConnection()));
        // The wrapper still holds the old text "one" while the table holds "uno", so deleting must
        // not depend on the record being up to date.
        EXPECT_TRUE(stored.deleteObject(c));
    });
    EXPECT_TRUE(Record::objectWithRID(rid, context).isNull());
}

// The Qt application exists before the bridge starts, and queued Qt work is drained while the
// bridge is still running. The database is a member, so each test gets a new one, and it outlives
// TearDown.
class ContactBridgeDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        quenrak::test::qtApp();
        bridge::Start();
    }
    void TearDown() override {
        quenrak::test::drainQt();
        bridge::Stop();
    }
    contacttest::ContactDatabase db;
};

// The calls can share one database because each works on a different table and so finds it empty.
TEST_F(ContactBridgeDatabase, EveryTableOperationOfTheContactAndDirectoryTables) {
    everyTableOperation<WANContact, WANMutableContact>(db, "Contact", "email");
    everyTableOperation<WANBadKeyValue, WANMutableBadKeyValue>(db, "BadKeyValue", "key");
    everyTableOperation<WANCompanyContact, WANMutableCompanyContact>(db, "CompanyContact", "email");
    everyTableOperation<WANCompanyName, WANMutableCompanyName>(db, "CompanyName", "email");
    everyTableOperation<WANDepartment, WANMutableDepartment>(db, "Department", "id");
    everyTableOperation<WANMember, WANMutableMember>(db, "Member", "email");
}

TEST_F(ContactBridgeDatabase, RelationsReadTheirRowsAndAFetchedOrganizationIsDetached) {
    const uint64_t folderRID = contacttest::addFolder(db, 1, "ungrouped");
    const uint64_t contactRID = contacttest::addContact(db, folderRID, "a@quenrak.test", 1);
    const WANContact contact = WANContact::objectWithRID(contactRID, GemContext(db.context));
    EXPECT_EQ(rows::folder(contact).rid(), folderRID);
    // Declared outside the job so that the relation can be followed again after the connection is
    // gone, this time without passing one in.
    WANBadKeyValue field;
    EXPECT_TRUE(db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        EXPECT_EQ(rows::folderFromConnection(contact, c).rid(), folderRID);
        EXPECT_TRUE(rows::folderFromConnection(contact, Connection()).isNull());
        field = WANBadKeyValue::allObjects(GemReadConnection(c)).value(0);
        EXPECT_EQ(rows::belongToFromConnection(field, c).email(), "a@quenrak.test");
    }));
    EXPECT_EQ(rows::belongTo(field).rid(), contactRID);

    WANMutableContact moved = contact.mutableCopy();
    rows::setFolder(moved, WANFolder());
    EXPECT_EQ(moved.folderRID(), 0u);
    EXPECT_TRUE(rows::folder(moved).isNull());
    // The original contact still answers its folder, since clearing the link on the mutable copy
    // did not reach it.
    rows::setFolder(moved, rows::folder(contact));
    EXPECT_EQ(moved.folderRID(), folderRID);
    WANMutableBadKeyValue other;
    rows::setBelongTo(other, contact);
    EXPECT_EQ(other.belongToRID(), contactRID);

    // An organisation page made from the service's answer is in no database.
    const WANOrganization page(wan::Organization::fromJson(json11::Json::object{{"total", 3}}));
    EXPECT_EQ(page.rid(), 0u);
    EXPECT_EQ(page.total(), 3);
    // Refusing to delete the page is not an error of the job: the call answers false and the
    // transaction still has to commit.
    EXPECT_TRUE(db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        EXPECT_FALSE(page.deleteObject(GemReadWriteConnection(c)));
    }).committed());
}

TEST_F(ContactBridgeDatabase, TheClassMapGivesContactAndCompanyContactRowsTheirWrappers) {
    // The map has to be loaded before the conversions below. They receive the rows as plain IACDKV
    // pointers, so the wrapper type can be chosen only at run time.
    rows::loadContactClassMap();
    auto company = std::make_shared<wan::MutableCompanyContact>();
    company->setEmail("c@quenrak.test");
    const QVariant asCompany =
        ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(company)));
    EXPECT_EQ(asCompany.value<WANCompanyContact>().email(), "c@quenrak.test");
    auto contact = std::make_shared<wan::MutableContact>();
    contact->setEmail("p@quenrak.test");
    EXPECT_EQ(ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(contact)))
                  .value<WANContact>()
                  .email(),
              "p@quenrak.test");
    WANMutableDepartment child;
    rows::setParent(child, WANMutableDepartment());
    // value() answers a default record if the QVariant holds another type, so a non-null core
    // proves both that the wrapper type is right and that an empty parent is kept as a real row.
    EXPECT_TRUE(child.parent().value<WANDepartment>().toCore());
}

}  // namespace bridge_contact_records
