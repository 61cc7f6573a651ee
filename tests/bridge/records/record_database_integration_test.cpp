// The record wrappers' database access from Qt types, over real databases:
// every operation of the table access runs against an account database
// (Account, AccountProfile) and a mail database (Mail), and the account
// list model is set up, filtered, paused, resumed and paged.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <functional>
#include <map>
#include <memory>

#include "account.h"
#include "account_profile.h"
#include "bridge/account/wan_account_sql_model.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail_common/wan_folder_sql_model.h"
#include "bridge/mail_common/wan_signature_sql_model.h"
#include "bridge/records/wan_compose_signature.h"
#include "bridge/user/wan_user.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_account_profile.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_space.h"
#include "bridge/foundation/gem_handles.h"
#include "bridge/start.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "compose_signature.h"
#include "folder.h"
#include "mail.h"
#include "space.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail/mail_test_support.h"
#include "tests/support/temp_dir.h"

namespace bridge_record_database {

using quenrak::test::runQtUntil;

// The operations of the table access each wrapper offers, in the order the
// cases run: rows are written before they are read, changed and deleted.
const QStringList kOperations{
    "tableName", "tableSchema", "initWithContext:", "addToContext:", "insertObject:",
    "objectWithRID:context:", "objectWithRID:conn:", "queryWithCondition:conn:", "objectsFromQuery:",
    "objectFromQuery:baseIndex:", "mutableObjectsFromQuery:", "mutableObjectFromQuery:baseIndex:",
    "allObjects:", "context", "updateObject:", "deleteObject:",
};

// The directory is declared before the context, and members are destroyed in reverse order, so the
// context lets go of its hold on the database before the directory holding the file goes. The
// constructor leaves a finished, empty database behind, so a test can use `context` as soon as the
// object exists.
struct AccountDatabase {
    quenrak::test::TempDir dir;
    std::shared_ptr<gem::Context> context = std::make_shared<gem::Context>();
    AccountDatabase() {
        context->setName("accounts");
        context->setDBPath(dir.file("account.sqlite"), nullptr);
        // Both record classes are registered and both version numbers set before the setup call,
        // whose callback then creates their tables. A further record type for these tests needs
        // both halves: its registration here and its `setupTable` in the callback.
        wan::Account::registerClass(context);
        wan::AccountProfile::registerClass(context);
        context->setLatestVersion(1);
        context->setMinimumVersion(1);
        auto result = context->setupWithTableMigrationCB([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            wan::Account::setupTable(context, c);
            wan::AccountProfile::setupTable(context, c);
        });
        // A failed setup is reported with its message but does not stop the constructor, so later
        // failures of the same test may only be consequences of this one.
        EXPECT_TRUE(result.committed()) << result.message;
    }
};

// A write job on the database's handle, run to its commit.
void write(GemContext context, const GemContext::WriteBlock& job) {
    // The check covers the commit alone. What each insert, update or delete answers has to be
    // checked inside the job, as the callers do. The call waits for the job, so jobs may capture
    // local variables by reference.
    EXPECT_TRUE(context.executeReadWriteAndWait(job));
}

// Runs every operation of one table through its wrappers, reaching the
// database through its handles as the screens do. `key` is a text column;
// rows are told apart by it.
template <class Record, class Mutable>
void everyDatabaseOperation(GemContext context, const QString& table, const QString& key) {
    // Together with the trace set in the loop below, a failure in this shared code names both the
    // table and the operation it came from.
    SCOPED_TRACE(table.toStdString());
    auto keyOf = [&](const Record& row) { return row.value(key).toString(); };
    // Creating the row with a context gives it its rid at once, but nothing is stored until
    // `insertObject` runs on a write connection.
    auto make = [&](const QString& text) {
        Mutable row = Mutable::withContext(context);
        row.setValue(key, text);
        return row;
    };
    auto read = [&](const GemContext::ReadBlock& job) { EXPECT_TRUE(context.executeReadAndWait(job)); };
    // This row and its rid are shared by nearly all the cases. The rid is known before the row is
    // stored, so the cases after the insert can look it up by number.
    Mutable first = make("one");
    quint64 rid = first.rid();
    // The map sorts by name, so its own order means nothing; the order of running comes from
    // `kOperations`. The cases depend on one another: the insert leaves exactly the rows "one" and
    // "two", the reads count on both, the update turns "one" into "uno", and the delete removes
    // it.
    std::map<QString, std::function<void()>> cases;
    cases["tableName"] = [&] { EXPECT_EQ(Record::tableName(), table); };
    // Only the start of the statement is compared, so adding a column to a table does not break
    // this case.
    cases["tableSchema"] = [&] {
        EXPECT_TRUE(Record::tableSchema().startsWith("CREATE TABLE IF NOT EXISTS " + table + " ("))
            << Record::tableSchema().toStdString();
    };
    // A rid of 0 marks a row that has not been given one. A null context has none to give, so the
    // row is still created but stays at 0.
    cases["initWithContext:"] = [&] {
        EXPECT_NE(rid, 0u);
        EXPECT_EQ(Mutable::withContext(GemContext(nullptr)).rid(), 0u);
    };
    cases["addToContext:"] = [&] {
        Mutable detached;
        EXPECT_EQ(detached.rid(), 0u);
        detached.addToContext(context);
        const quint64 taken = detached.rid();
        EXPECT_NE(taken, 0u);
        detached.addToContext(context);  // a row with a rid keeps it
        EXPECT_EQ(detached.rid(), taken);
    };
    cases["insertObject:"] = [&] {
        // After this job the table holds two rows, the number the later cases expect. Inserting a
        // null row answers false without undoing the others: `write` still expects the job to
        // commit.
        write(context, [&](const auto& c) {
            EXPECT_TRUE(first.insertObject(c));
            EXPECT_TRUE(make("two").insertObject(c));
            EXPECT_FALSE(Mutable(nullptr).insertObject(c));
        });
    };
    cases["objectWithRID:context:"] = [&] {
        EXPECT_EQ(keyOf(Record::objectWithRID(rid, context)), "one");
        // A rid that no row has and a null database both give a null row, so callers test with
        // `isNull()`.
        EXPECT_TRUE(Record::objectWithRID(rid + 1000, context).isNull());
        EXPECT_TRUE(Record::objectWithRID(rid, GemContext(nullptr)).isNull());
    };
    cases["objectWithRID:conn:"] = [&] {
        read([&](const auto& c) { EXPECT_EQ(keyOf(Record::objectWithRID(rid, c)), "one"); });
    };
    cases["queryWithCondition:conn:"] = [&] {
        read([&](const auto& c) {
            // The column name is part of the condition's text, while the value is bound to the `?`
            // afterwards. The query comes back not yet stepped, and `objectsFromQuery` walks it to
            // its end. The ASSERT lines here leave only this lambda, so the remaining cases still
            // run.
            GemSQLQuery query = Record::queryWithCondition(key + " = ?", c);
            ASSERT_FALSE(query.isNull());
            query.bindValue(QStringLiteral("two"));
            const QList<Record> rows = Record::objectsFromQuery(query);
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(keyOf(rows[0]), "two");
            // This text is not a valid SQL condition. The failure shows as a null query, and the
            // read job around it still succeeds.
            EXPECT_TRUE(Record::queryWithCondition("no such column = 1", c).isNull());
        });
    };
    cases["objectsFromQuery:"] = [&] {
        read([&](const auto& c) {
            // The condition "1" is true for every row, so it selects the whole table. A null query
            // gives an empty list.
            EXPECT_EQ(Record::objectsFromQuery(Record::queryWithCondition("1", c)).size(), 2);
            EXPECT_TRUE(Record::objectsFromQuery(GemSQLQuery()).isEmpty());
        });
    };
    cases["objectFromQuery:baseIndex:"] = [&] {
        read([&](const auto& c) {
            // Unlike the list form, `objectFromQuery` reads the row the query stands on, so
            // `next()` must have succeeded first. The base index 0 says that the record's columns
            // start at the first column of the result.
            GemSQLQuery query = Record::queryWithCondition("rid = ?", c);
            query.bindValue(rid);
            ASSERT_TRUE(query.next());
            EXPECT_EQ(keyOf(Record::objectFromQuery(query, 0)), "one");
        });
    };
    cases["mutableObjectsFromQuery:"] = [&] {
        read([&](const auto& c) {
            const QList<Mutable> rows = Record::mutableObjectsFromQuery(Record::queryWithCondition("1", c));
            ASSERT_EQ(rows.size(), 2);
            // A core that can be written distinguishes these rows from the read-only ones of
            // `objectsFromQuery`.
            EXPECT_TRUE(rows[0].toMutableCore());
        });
    };
    cases["mutableObjectFromQuery:baseIndex:"] = [&] {
        read([&](const auto& c) {
            GemSQLQuery query = Record::queryWithCondition("rid = ?", c);
            query.bindValue(rid);
            ASSERT_TRUE(query.next());
            const Mutable row = Record::mutableObjectFromQuery(query, 0);
            EXPECT_EQ(row.rid(), rid);
            EXPECT_EQ(keyOf(row), "one");
        });
    };
    cases["allObjects:"] = [&] { read([&](const auto& c) { EXPECT_EQ(Record::allObjects(c).size(), 2); }); };
    cases["context"] = [&] {
        // Handles are compared by the core context they wrap: a row read from the database leads
        // back to that same context, while a row created without one has a null context.
        EXPECT_EQ(Record::objectWithRID(rid, context).context().toCore(), context.toCore());
        EXPECT_TRUE(Mutable().context().isNull());
    };
    cases["updateObject:"] = [&] {
        // A stored row is read-only, so the change is made on a mutable copy. The copy keeps the
        // rid, which is how the update finds its row. From here on no row has the key "one", so a
        // case that looks for it must run earlier.
        Mutable changed = Record::objectWithRID(rid, context).mutableCopy();
        changed.setValue(key, "uno");
        write(context, [&](const auto& c) { EXPECT_TRUE(changed.updateObject(c)); });
        EXPECT_EQ(keyOf(Record::objectWithRID(rid, context)), "uno");
    };
    cases["deleteObject:"] = [&] {
        // The row is read before the write job starts and deleted through the job's connection.
        // Deleting a null row answers false, and the job still commits.
        const Record stored = Record::objectWithRID(rid, context);
        write(context, [&](const auto& c) {
            EXPECT_TRUE(stored.deleteObject(c));
            EXPECT_FALSE(Record().deleteObject(c));
        });
        EXPECT_TRUE(Record::objectWithRID(rid, context).isNull());
    };
    for (const QString& name : kOperations) {
        auto found = cases.find(name);
        // A listed operation without a case ends the function here, before the iterator is used.
        ASSERT_NE(found, cases.end()) << "no case for " << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        found->second();
    }
    // The loop finds listed names that have no case; this finds the opposite, a case missing from
    // the list, which would otherwise never run. With 16 names, a 17th case fails here.
    EXPECT_EQ(cases.size(), static_cast<size_t>(kOperations.size()));
}

// The Qt application is created before the bridge starts, because the list models deliver their
// rows through the event loop. The test body's models and databases are already destroyed when
// `TearDown` runs, and the events still queued are handled before the bridge stops.
class BridgeRecordDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        quenrak::test::qtApp();
        bridge::Start();
    }
    void TearDown() override {
        quenrak::test::drainQt();
        bridge::Stop();
    }
};

TEST_F(BridgeRecordDatabase, EveryTableOperationOfAccountsProfilesAndMails) {
    // Both account tables live in one database and each starts empty, so the counts of two rows
    // hold for each of them separately.
    AccountDatabase accounts;
    everyDatabaseOperation<WANAccount, WANMutableAccount>(GemContext(accounts.context), "Account", "email");
    everyDatabaseOperation<WANAccountProfile, WANMutableAccountProfile>(GemContext(accounts.context),
                                                                         "AccountProfile", "departmentId");
    mailtest::MailDatabase mails;
    everyDatabaseOperation<WANMail, WANMutableMail>(GemContext(mails.context), "Mail", "itemID");
}

TEST_F(BridgeRecordDatabase, TheAccountListIsSetUpFilteredPausedResumedAndPaged) {
    AccountDatabase db;
    const GemContext database(db.context);
    // Inserts the accounts from `from` up to but not including `to` in a single job. The number is
    // padded to two digits, 5 giving "user05", so sorting by text gives the same order as sorting
    // by number.
    auto insert = [&](int from, int to) {
        write(database, [&](const GemReadWriteConnection& c) {
            for (int i = from; i < to; ++i) {
                WANMutableAccount row = WANMutableAccount::withContext(database);
                row.setEmail(QStringLiteral("user%1@quenrak.test").arg(i, 2, 10, QChar('0')));
                ASSERT_TRUE(row.insertObject(c));
            }
        });
    };
    insert(0, 5);
    WANAccountSQLModel model;
    // In fatal mode the tester aborts the run as soon as the model breaks a rule of Qt's item
    // models, for instance by reporting wrong row changes. It is declared after its model, so it
    // is destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With a page size of 3, three of the five stored rows appear. They arrive through the event
    // loop, so the count is waited for and not read straight after the setup.
    model.setup(database, "", "email:1", "", 3, {}, {}, true);
    ASSERT_TRUE(runQtUntil([&] { return model.rowCount() == 3; }));
    auto emailAt = [&](int row) {
        return model.data(model.index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANAccount>().email();
    };
    EXPECT_EQ(emailAt(0), "user00@quenrak.test");
    // 99 stands for "not called yet", a number that five rows can never produce. The next page
    // could hold 3, but 5 - 3 leaves 2, and that is what the callback reports.
    quint64 added = 99;
    model.loadMore([&](quint64 n) { added = n; });
    ASSERT_TRUE(runQtUntil([&] { return added != 99; }));
    EXPECT_EQ(added, 2u);
    EXPECT_EQ(model.rowCount(), 5);


    // A list of every row (a second-level filter given to the setup leaves
    // none out): a new condition decides which changed rows come in; a
    // paused list takes changes only once resumed.
    WANAccountSQLModel all;
    QAbstractItemModelTester allTester(&all, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The page size -1 loads all the rows at once, with no `loadMore`.
    all.setup(database, "", "email:1", "", -1, {}, [](const QVariant&) { return false; }, true);
    ASSERT_TRUE(runQtUntil([&] { return all.rowCount() == 5; }));
    // The five rows already shown satisfy the new condition. Of the two inserted next, user05 is
    // refused and user06 comes in, so the count goes from 5 to 6 and user06 stands at index 5.
    all.update("email != ?", true, [](GemSQLQuery& q) { q.bindValue(QStringLiteral("user05@quenrak.test")); });
    insert(5, 7);
    ASSERT_TRUE(runQtUntil([&] { return all.rowCount() == 6; }));
    auto allEmailAt = [&](int row) {
        return all.data(all.index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANAccount>().email();
    };
    EXPECT_EQ(allEmailAt(5), "user06@quenrak.test");
    all.pause();
    insert(7, 8);
    // There is no change to wait for here, so the pending events are handled first. Without that,
    // the count could still be 6 merely because the news of the insert had not arrived.
    quenrak::test::drainQt();
    EXPECT_EQ(all.rowCount(), 6);
    all.resume();
    ASSERT_TRUE(runQtUntil([&] { return all.rowCount() == 7; }));
    // Eight accounts are stored but user05 is still left out, so user07 is at index 6: the
    // condition has survived the pause.
    EXPECT_EQ(allEmailAt(6), "user07@quenrak.test");
}

// A relation column names another table's row by its rid: the wrapper reads
// that row on a connection or through its own database, and the writable
// row stores the rid of the row it is given.
TEST(BridgeRecordRelations, AFolderReadsAndSetsItsSpace) {
    quenrak::test::TempDir dir;
    auto context = std::make_shared<gem::Context>();
    context->setName("relations");
    context->setDBPath(dir.file("mail.sqlite"), nullptr);
    wan::Folder::registerClass(context);
    wan::Space::registerClass(context);
    context->setLatestVersion(1);
    context->setMinimumVersion(1);
    ASSERT_TRUE(context->setupWithTableMigrationCB([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                           wan::Folder::setupTable(context, c);
                           wan::Space::setupTable(context, c);
                       }).committed());

    const GemContext database(context);
    // The space has its rid from the moment it is created with the database, so the folder can
    // point to it before either row is stored.
    WANMutableSpace space = WANMutableSpace::withContext(database);
    space.setSpaceID("space-1");
    WANMutableFolder inSpace = WANMutableFolder::withContext(database);
    inSpace.setName("Inbox");
    inSpace.setSpace(space);
    WANMutableFolder alone = WANMutableFolder::withContext(database);
    alone.setName("Local");
    // Setting a null space stores the rid 0, which reads back as no space.
    alone.setSpace(WANSpace());
    write(database, [&](const GemReadWriteConnection& c) {
        EXPECT_TRUE(space.insertObject(c));
        EXPECT_TRUE(inSpace.insertObject(c));
        EXPECT_TRUE(alone.insertObject(c));
    });
    EXPECT_EQ(inSpace.spaceRID(), space.rid());
    EXPECT_EQ(alone.spaceRID(), 0u);

    // `space()` finds the other row through the database the folder came from, whereas
    // `spaceFromConnection` uses the connection it is given. A folder without a database and a
    // null connection both give a null space.
    const WANFolder stored = WANFolder::objectWithRID(inSpace.rid(), database);
    EXPECT_EQ(stored.space().spaceID(), "space-1");
    EXPECT_TRUE(WANFolder::objectWithRID(alone.rid(), database).space().isNull());
    EXPECT_TRUE(WANFolder().space().isNull());
    EXPECT_TRUE(GemContext(database).executeReadAndWait([&](const GemReadConnection& c) {
        EXPECT_EQ(stored.spaceFromConnection(c).spaceID(), "space-1");
        EXPECT_TRUE(stored.spaceFromConnection(GemReadConnection()).isNull());
    }));
}

// The typed folder and signature lists, made idle by a screen and started
// with `setup`, show their table's rows as their wrappers.
TEST_F(BridgeRecordDatabase, FolderAndSignatureListsShowTheirRowsAsWrappers) {
    quenrak::test::TempDir dir;
    auto context = std::make_shared<gem::Context>();
    context->setName("typed");
    context->setDBPath(dir.file("mail.sqlite"), nullptr);
    wan::Folder::registerClass(context);
    wan::ComposeSignature::registerClass(context);
    context->setLatestVersion(1);
    context->setMinimumVersion(1);
    ASSERT_TRUE(context->setupWithTableMigrationCB([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                           wan::Folder::setupTable(context, c);
                           wan::ComposeSignature::setupTable(context, c);
                       }).committed());
    const GemContext database(context);
    write(database, [&](const GemReadWriteConnection& c) {
        // The names are inserted out of alphabetical order, so the lists below can only pass by
        // sorting them.
        for (const char* name : {"Inbox", "Sent", "Archive"}) {
            WANMutableFolder folder = WANMutableFolder::withContext(database);
            folder.setName(name);
            EXPECT_TRUE(folder.insertObject(c));
        }
        WANMutableComposeSignature signature = WANMutableComposeSignature::withContext(database);
        signature.setTitle("Work");
        EXPECT_TRUE(signature.insertObject(c));
    });

    WANFolderSQLModel folders;
    QAbstractItemModelTester tester(&folders, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The bound value leaves out "Sent", and the ascending sort puts "Archive" before "Inbox".
    folders.setup(database, "name != ?", "name:1", "", -1, [](GemSQLQuery& q) { q.bindValue(QStringLiteral("Sent")); });
    ASSERT_TRUE(runQtUntil([&] { return folders.rowCount() == 2; }));
    auto nameAt = [](const QAbstractItemModel& model, int row) {
        return model.data(model.index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANFolder>().name();
    };
    EXPECT_EQ(nameAt(folders, 0), "Archive");
    EXPECT_EQ(nameAt(folders, 1), "Inbox");

    // Without a user to build items from, the folder item list shows rows.
    WANFolderItemSQLModel items(WANUser(), false, context);
    // The handle given here is null, yet all three folders appear: the list reads from the context
    // passed to its constructor. With no condition, "Sent" is included and sorts last.
    items.setup(GemContext(nullptr), "", "name:1", "");
    ASSERT_TRUE(runQtUntil([&] { return items.rowCount() == 3; }));
    EXPECT_EQ(nameAt(items, 2), "Sent");

    WANSignatureSQLModel signatures;
    signatures.setup(database, "", "", "");
    ASSERT_TRUE(runQtUntil([&] { return signatures.rowCount() == 1; }));
    EXPECT_EQ(signatures.data(signatures.index(0, 0), bridge::ACDItemModel::ObjectRole)
                  .value<WANComposeSignature>()
                  .title(),
              "Work");
}

}  // namespace bridge_record_database
