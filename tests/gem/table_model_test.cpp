#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <future>

#include "account_config.h"
#include "attendee.h"
#include "folder.h"
#include "gem_test_support.h"
#include "mail.h"
#include "tests/support/capture_logger.h"
#include "tests/support/statement_trace.h"

namespace {

using gemtest::TestDatabase;

const char* const kAccountConfigSchema =
    "CREATE TABLE IF NOT EXISTS AccountConfig ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'cachedMonths'\t\tBLOB, "
    "'forwardWithAttachment'\t\tINTEGER, 'enablePush'\t\tINTEGER, 'enablePushDnd'\t\tINTEGER, 'showBadge'\t\tINTEGER, "
    "'dndDuration'\t\tINTEGER, 'dndStartTime'\t\tINTEGER, 'timeZone'\t\tINTEGER, 'crawlLimitCount'\t\tINTEGER, "
    "'crawlTimeLimit'\t\tINTEGER, 'crawItemCountLimit'\t\tINTEGER, 'crawlMailBody'\t\tINTEGER, "
    "'crawlInlineResources'\t\tINTEGER);";
const char* const kAccountConfigInsert =
    "INSERT INTO AccountConfig ('rid', 'cachedMonths', 'forwardWithAttachment', 'enablePush', 'enablePushDnd', "
    "'showBadge', 'dndDuration', 'dndStartTime', 'timeZone', 'crawlLimitCount', 'crawlTimeLimit', "
    "'crawItemCountLimit', 'crawlMailBody', 'crawlInlineResources') VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

struct TableModelTest : ::testing::Test {
    void SetUp() override {
        db.context->setMonitor(monitor);
        gemtest::AccountConfig::registerClass(db.context);
        gemtest::Folder::registerClass(db.context);
        gemtest::Mail::registerClass(db.context);
        db.context->setLatestVersion(1);
        db.context->setMinimumVersion(1);
        auto result = db.context->setupWithTableMigrationCB([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            gemtest::AccountConfig::setupTable(db.context, c);
            gemtest::Folder::setupTable(db.context, c);
            gemtest::Mail::setupTable(db.context, c);
        });
        ASSERT_TRUE(result.committed()) << result.message;
    }

    // Runs `fn` in a write job and returns the UPDATE/INSERT texts it ran.
    std::vector<std::string> traced(const std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)>& fn) {
        std::vector<std::string> statements;
        db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            statements = quenrak::test::traceWrites(c->handle(), [&] { fn(c); });
        });
        return statements;
    }

    std::shared_ptr<gemtest::MutableMail> fullMail() {
        auto mail = std::make_shared<gemtest::MutableMail>(db.context);
        mail->setItemID("item-1");
        mail->setLocalID("local-1");
        mail->setSubject("Quarterly report");
        mail->setSendDate(1700000000123LL);
        mail->setIsRead(true);
        mail->setPriority(3);
        mail->setBrief("numbers inside");
        mail->setLastVisitDate(-5);
        gemtest::AttendeeMessage to;
        to.set_name("Ana");
        to.set_email("ana@example.com");
        to.set_type(2);
        gemtest::AttendeeMessage cc;
        cc.set_email("bo@example.com");
        mail->setToRecipients({to, cc});
        mail->setFolderRID(0xFFFFFFFFFFFFFFF0ULL);
        mail->setTags({"work", "urgent"});
        mail->setSendErrorCode(-7);
        mail->setUid(9007199254740993LL);  // above 2^53: must stay exact
        return mail;
    }

    TestDatabase db;
    std::shared_ptr<gemtest::CountingMonitor> monitor = std::make_shared<gemtest::CountingMonitor>();
};

TEST_F(TableModelTest, GeneratedStatementsAreTheExactTexts) {
    EXPECT_EQ(gemtest::AccountConfig::tableSchema(), kAccountConfigSchema);
    EXPECT_EQ(gemtest::AccountConfig::insertStatement(), kAccountConfigInsert);
    EXPECT_EQ(gemtest::AccountConfig::classID(), 9u);
    EXPECT_EQ(gemtest::AccountConfig::tableColumns().size(), 14u);
    EXPECT_TRUE(gemtest::AccountConfig::tableColumns()[0].indexed);

    auto row = std::make_shared<gemtest::MutableAccountConfig>(db.context);
    auto inserted = traced([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
    EXPECT_EQ(inserted, (std::vector<std::string>{kAccountConfigInsert}));
    row->setTimeZone(8);
    auto updated = traced([&](const auto& c) { EXPECT_TRUE(row->updateObject(c)); });
    EXPECT_EQ(updated, (std::vector<std::string>{"UPDATE AccountConfig SET [timeZone] = (:timeZone) WHERE rid = ?"}));
}

TEST_F(TableModelTest, NewRowTakesTheNextIdAndAnswersZeroValues) {
    db.context->executeReadWriteAndWait([](const auto& c) {
        c->query("INSERT INTO AccountConfig (rid) VALUES (41)")->execute();
    });
    auto other = std::make_shared<gem::Context>();  // a fresh counter seeded at 41
    other->registerManagedClass("AccountConfig", 9);
    other->setDBPath(db.path, nullptr);
    other->executeReadWriteAndWait([&](const auto& c) { other->loadMaxRIDForClassID(9, c); });
    gemtest::MutableAccountConfig row(other);
    EXPECT_EQ(row.rid(), 42u);
    EXPECT_FALSE(row.enablePush());
    EXPECT_EQ(row.dndDuration(), 0);
    EXPECT_TRUE(row.cachedMonths().empty());
    gemtest::MutableAccountConfig unbound;
    EXPECT_EQ(unbound.rid(), 0u);
}

TEST_F(TableModelTest, InsertWritesEveryColumnWithZeroForUnsetOnes) {
    auto row = std::make_shared<gemtest::MutableAccountConfig>(db.context);
    row->setCachedMonths({202401, 202312});
    db.context->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
    EXPECT_EQ(db.scalar("SELECT count(*) FROM AccountConfig WHERE timeZone = 0 AND enablePush = 0 AND "
                        "crawlInlineResources = 0 AND cachedMonths IS NOT NULL AND rid = " +
                        std::to_string(row->rid())),
              1);
    EXPECT_EQ(row->changeBits(), 0u);
    auto read = gemtest::AccountConfig::objectWithRID(row->rid(), db.context);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cachedMonths(), (std::set<int64_t>{202312, 202401}));
}

TEST_F(TableModelTest, EachBlobHoldsTheMessageWithOnlyItsOwnField) {
    auto mail = fullMail();
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(mail->insertObject(c)); });
    struct Case {
        const char* column;
        int field;
    };
    for (const Case& c : {Case{"toRecipients", 13}, Case{"tags", 16}}) {
        std::string blob;
        db.context->executeReadAndWait([&](const auto& conn) {
            auto q = conn->query(std::string("SELECT ") + c.column + " FROM Mail WHERE rid = ?");
            q->bind(mail->rid());
            ASSERT_TRUE(q->next());
            auto range = q->blobValueAtIndex(0);
            blob.assign(static_cast<const char*>(range.data), range.size);
        });
        gemtest::MailMessage message;
        ASSERT_TRUE(message.ParseFromString(blob)) << c.column;
        std::vector<const google::protobuf::FieldDescriptor*> set;
        message.GetReflection()->ListFields(message, &set);
        ASSERT_EQ(set.size(), 1u) << c.column;
        EXPECT_EQ(set[0]->name(), c.column);
        EXPECT_EQ(set[0]->number(), c.field);
    }
    const auto* descriptor = gemtest::MailMessage::descriptor();
    EXPECT_EQ(descriptor->FindFieldByName("uid")->message_type()->full_name(), "google.protobuf.Int64Value");
    EXPECT_EQ(descriptor->FindFieldByName("localID")->message_type()->full_name(), "google.protobuf.BytesValue");
    EXPECT_EQ(descriptor->FindFieldByName("itemID")->type(), google::protobuf::FieldDescriptor::TYPE_BYTES);
    EXPECT_EQ(descriptor->FindFieldByName("itemID")->number(), 1);
}

TEST_F(TableModelTest, MessageAndJsonRoundTripsGiveTheSameRow) {
    auto mail = fullMail();
    const auto original = mail->toMessage();
    auto viaMessage = gemtest::Mail::fromMessageBytes(mail->toMessageBytes());
    ASSERT_TRUE(viaMessage);
    const std::string dumped = mail->toJson().dump();
    std::string error;
    auto viaJson = gemtest::Mail::fromJson(json11::Json::parse(dumped, error));
    ASSERT_TRUE(viaJson) << error;
    for (const auto& row : {viaMessage, viaJson}) {
        EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(row->toMessage(), original)) << dumped;
        EXPECT_EQ(row->rid(), 0u);
        EXPECT_EQ(row->context(), nullptr);
        EXPECT_EQ(row->uid(), 9007199254740993LL);
        EXPECT_EQ(row->folderRID(), 0xFFFFFFFFFFFFFFF0ULL);
        EXPECT_EQ(row->toRecipients().size(), 2u);
    }
    const json11::Json json = mail->toJson();
    EXPECT_FALSE(json["rid"].is_number());
    EXPECT_TRUE(json["isRead"].is_bool());
    EXPECT_EQ(json["subject"].string_value(), "Quarterly report");
    EXPECT_EQ(json["toRecipients"][0]["email"].string_value(), "ana@example.com");
    EXPECT_EQ(gemtest::Mail::fromJson(json11::Json()), nullptr);
}

// An update writes the changed columns and leaves the row object as it was:
// its pending values and change bits stay, its stored values are those it
// was read with, and a further update writes those columns again.
TEST_F(TableModelTest, AnUpdateKeepsThePendingValuesAndTheChangeBits) {
    auto mail = fullMail();
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(mail->insertObject(c)); });
    const auto before = mail->storedValues();
    mail->setSubject("Renamed");
    auto first = traced([&](const auto& c) { EXPECT_TRUE(mail->updateObject(c)); });
    EXPECT_EQ(first, (std::vector<std::string>{"UPDATE Mail SET [subject] = (:subject) WHERE rid = ?"}));
    EXPECT_EQ(mail->changeBits(), gemtest::MutableMail::kSubjectBit);
    EXPECT_EQ(mail->subject(), "Renamed");
    EXPECT_EQ(mail->storedValues(), before);
    EXPECT_EQ(mail->valueForKey("subject").stringValue(), "Quarterly report");

    mail->setPriority(5);
    auto second = traced([&](const auto& c) { EXPECT_TRUE(mail->updateObject(c)); });
    EXPECT_EQ(second, (std::vector<std::string>{
                          "UPDATE Mail SET [subject] = (:subject), [priority] = (:priority) WHERE rid = ?"}));
    db.drainNotices();
    db.drainReaders();
    auto stored = gemtest::Mail::objectWithRID(mail->rid(), db.context);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->subject(), "Renamed");
    EXPECT_EQ(stored->priority(), 5);
    EXPECT_EQ(stored->brief(), "numbers inside");
}

// Rows of one write job that change the same columns share one compiled
// update (and one delete), each bound to its own row: no other row takes
// its values, and no statement is compiled for the second row.
TEST_F(TableModelTest, UpdatesAndDeletesOfOneJobReuseTheirStatementsForEachRow) {
    std::vector<std::shared_ptr<gemtest::MutableMail>> mails;
    for (int i = 0; i < 3; ++i) {
        auto mail = fullMail();
        mail->setItemID("item-" + std::to_string(i));
        db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(mail->insertObject(c)); });
        mails.push_back(mail);
    }
    const auto statementsOn = [](sqlite3* handle) {
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s != nullptr; s = sqlite3_next_stmt(handle, s)) ++n;
        return n;
    };
    int compiledBySecondUpdate = -1;
    int compiledBySecondDelete = -1;
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // A text, a BLOB and an integer column: the row id follows them all.
        for (int i = 0; i < 2; ++i) {
            mails[i]->setSubject("subject " + std::to_string(i));
            mails[i]->setTags({"tag-" + std::to_string(i)});
            mails[i]->setPriority(10 + i);
            const int before = statementsOn(c->handle());
            ASSERT_TRUE(mails[i]->updateObject(c));
            if (i == 1) compiledBySecondUpdate = statementsOn(c->handle()) - before;
        }
        ASSERT_TRUE(mails[0]->deleteObject(c));
        const int before = statementsOn(c->handle());
        ASSERT_TRUE(mails[2]->deleteObject(c));
        compiledBySecondDelete = statementsOn(c->handle()) - before;
    });
    EXPECT_EQ(compiledBySecondUpdate, 0);
    EXPECT_EQ(compiledBySecondDelete, 0);
    db.drainNotices();
    db.drainReaders();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Mail"), 1);
    auto kept = gemtest::Mail::objectWithRID(mails[1]->rid(), db.context);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->subject(), "subject 1");
    EXPECT_EQ(kept->tags(), (std::set<std::string>{"tag-1"}));
    EXPECT_EQ(kept->priority(), 11);
    EXPECT_EQ(kept->itemID(), "item-1");
    EXPECT_EQ(kept->brief(), "numbers inside");
}

TEST_F(TableModelTest, RowCacheGivesTheSameObjectUntilACommitTouchesTheRow) {
    auto row = std::make_shared<gemtest::MutableFolder>(db.context);
    row->setName("Inbox");
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->insertObject(c)); });
    db.drainNotices();
    db.drainReaders();
    monitor->hits = 0;
    monitor->misses = 0;
    auto connection = db.context->readConn();
    std::shared_ptr<gemtest::Folder> a;
    std::shared_ptr<gemtest::Folder> b;
    connection->executeReadAndWait([&] {
        a = gemtest::Folder::objectWithRID(row->rid(), connection);
        b = gemtest::Folder::objectWithRID(row->rid(), connection);
    });
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(monitor->misses.load(), 1);
    EXPECT_EQ(monitor->hits.load(), 1);

    row->setName("Renamed");
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->updateObject(c)); });
    // A read submitted after the write returned sees the new row.
    std::shared_ptr<gemtest::Folder> c;
    connection->executeReadAndWait([&] { c = gemtest::Folder::objectWithRID(row->rid(), connection); });
    ASSERT_TRUE(c);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->name(), "Renamed");
    EXPECT_EQ(a->name(), "Inbox");  // stored values of a row never change
}

// A read that skips the row cache neither answers from it nor fills it; a
// read through the cache afterwards builds its own row and keeps that one.
TEST_F(TableModelTest, AReadThatSkipsTheRowCacheLeavesItEmpty) {
    auto row = std::make_shared<gemtest::MutableFolder>(db.context);
    row->setName("Inbox");
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->insertObject(c)); });
    db.drainNotices();
    db.drainReaders();
    auto connection = db.context->readConn();
    connection->executeReadAndWait([&] {
        auto readOnce = [&](bool useCache) {
            auto query = gemtest::Folder::queryWithCondition("rid = ?", connection);
            query->bind(row->rid());
            EXPECT_TRUE(query->next());
            return gemtest::Folder::objectFromQuery(query, 0, useCache);
        };
        auto skipped = readOnce(false);
        ASSERT_TRUE(skipped);
        EXPECT_EQ(skipped->name(), "Inbox");
        EXPECT_EQ(connection->getCachedObject(gemtest::Folder::classID(), row->rid()), nullptr);
        auto cached = readOnce(true);
        EXPECT_NE(cached, skipped);
        EXPECT_EQ(connection->getCachedObject(gemtest::Folder::classID(), row->rid()), cached);
        EXPECT_EQ(readOnce(true), cached);
        EXPECT_NE(readOnce(false), cached);
    });
}
// A connection keeps its point read compiled between jobs and answers rows it
// holds from its cache. Neither may hide a change: not a commit made since
// (a statement left stepped would keep reading its old snapshot), not the
// caller's own delete, not a table that changed shape or went away.
TEST_F(TableModelTest, KeptPointReadsAndCachedRowsNeverHideAChange) {
    auto insertFolder = [&](const std::string& name) {
        auto row = std::make_shared<gemtest::MutableFolder>(db.context);
        row->setName(name);
        db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->insertObject(c)); });
        return row;
    };
    auto first = insertFolder("Inbox");
    auto connection = db.context->readConn();
    auto read = [&](uint64_t rid) {
        std::shared_ptr<gemtest::Folder> row;
        connection->executeReadAndWait([&] { row = gemtest::Folder::objectWithRID(rid, connection); });
        return row;
    };
    ASSERT_TRUE(read(first->rid()));

    // Committed after the statement was compiled and used, seen by it and by
    // every other statement of the connection.
    auto second = insertFolder("Sent");
    int64_t count = 0;
    connection->executeReadAndWait([&] {
        auto q = connection->query("SELECT count(*) FROM Folder");
        if (q && q->next()) count = q->int64ValueAtIndex(0);
    });
    EXPECT_EQ(count, 2);
    auto found = read(second->rid());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name(), "Sent");
    first->setName("Renamed");
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(first->updateObject(c)); });
    EXPECT_EQ(read(first->rid())->name(), "Renamed");

    // Deleted by a statement of the same connection, in the job that had it
    // cached and in the job right after.
    std::shared_ptr<gemtest::Folder> cachedBefore;
    std::shared_ptr<gemtest::Folder> afterOwnDelete;
    connection->executeReadAndWait([&] {
        cachedBefore = gemtest::Folder::objectWithRID(second->rid(), connection);
        auto remove = connection->query("DELETE FROM Folder WHERE rid = ?");
        remove->bind(second->rid());
        ASSERT_TRUE(remove->execute());
        afterOwnDelete = gemtest::Folder::objectWithRID(second->rid(), connection);
    });
    EXPECT_TRUE(cachedBefore);
    EXPECT_FALSE(afterOwnDelete);
    EXPECT_FALSE(read(second->rid()));

    // A table that gained a column since the statement was compiled.
    ASSERT_TRUE(db.exec("ALTER TABLE Folder ADD COLUMN extra INTEGER"));
    auto third = insertFolder("Drafts");
    found = read(third->rid());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name(), "Drafts");

    // A table that went away: no row, the failure is noted and logged as a
    // statement that does not compile, as on a connection that never read.
    ASSERT_TRUE(db.exec("DROP TABLE Folder"));
    quenrak::test::ScopedCaptureLogger log;
    auto fresh = db.context->database()->readConnWithIdentifier("betweenMails", nullptr);
    ASSERT_TRUE(fresh);
    for (const auto& c : {connection, fresh}) {
        bool noted = false;
        std::shared_ptr<gemtest::Folder> gone;
        c->executeReadAndWait([&] {
            const uint64_t failures = c->statementFailures();
            gone = gemtest::Folder::objectWithRID(third->rid(), c);
            noted = c->statementFailures() != failures && c->lastFailureMessage().find("no such table") == 0;
        });
        EXPECT_FALSE(gone);
        EXPECT_TRUE(noted);
        quenrak::test::CaptureLogger::flush();
        EXPECT_TRUE(log->contains("sql parse error sql = (SELECT * FROM Folder WHERE rid = ?)"));
        log->clear();
    }
}

// The read-write connection caches no rows but keeps its point read between
// write jobs: the look-up a job makes before it writes a row compiles nothing
// after the first job, and still sees what every job before it committed,
// and nothing of one rolled back.
TEST_F(TableModelTest, TheWriteConnectionKeepsItsPointReadBetweenJobsWithoutHidingAChange) {
    auto row = std::make_shared<gemtest::MutableFolder>(db.context);
    row->setName("Inbox");
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->insertObject(c)); });
    const auto statementsOn = [](sqlite3* handle) {
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s != nullptr; s = sqlite3_next_stmt(handle, s)) ++n;
        return n;
    };
    struct Look {
        std::string name;  // empty: no row
        int compiled = -1;
    };
    // Runs `change` and then the look-up in one write job.
    const auto lookAfter = [&](const std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)>& change,
                               bool rollback) {
        Look look;
        db.context->executeReadWriteAndWaitInTransaction(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollbackIt) {
                if (change) change(c);
                const int before = statementsOn(c->handle());
                auto found = gemtest::Folder::objectWithRID(row->rid(), c);
                look.compiled = statementsOn(c->handle()) - before;
                if (found) look.name = found->name();
                rollbackIt = rollback;
            });
        return look;
    };
    const auto rename = [&](const std::string& name) {
        db.context->executeReadWriteAndWait([&](const auto& c) {
            row->setName(name);
            ASSERT_TRUE(row->updateObject(c));
        });
    };

    EXPECT_EQ(lookAfter(nullptr, false).name, "Inbox");
    rename("Renamed");
    Look look = lookAfter(nullptr, false);
    EXPECT_EQ(look.name, "Renamed");
    EXPECT_EQ(look.compiled, 0);

    // Its own job's delete, rolled back: the row is back for the next job.
    const auto remove = [&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto q = c->query("DELETE FROM Folder WHERE rid = ?");
        q->bind(row->rid());
        ASSERT_TRUE(q->execute());
    };
    look = lookAfter(remove, true);
    EXPECT_EQ(look.name, "");
    look = lookAfter(nullptr, false);
    EXPECT_EQ(look.name, "Renamed");
    EXPECT_EQ(look.compiled, 0);

    // Deleted for good by another job: gone.
    db.context->executeReadWriteAndWait([&](const auto& c) { remove(c); });
    look = lookAfter(nullptr, false);
    EXPECT_EQ(look.name, "");
    EXPECT_EQ(look.compiled, 0);
}

// A read by condition runs on a statement its connection keeps compiled.
// Like the point read it never hides a change: not a commit made since, not
// a table that changed shape or went away; a read of the same text nested
// in it works on its own statement; the read-write connection keeps its own
// across its transactions.
TEST_F(TableModelTest, KeptReadsByConditionNeverHideAChange) {
    constexpr const char* kByName = "name = ?";
    const std::string text = "SELECT * FROM Folder WHERE name = ?";
    auto insertFolder = [&](const std::string& name) {
        auto row = std::make_shared<gemtest::MutableFolder>(db.context);
        row->setName(name);
        db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->insertObject(c)); });
        return row;
    };
    auto connection = db.context->readConn();
    auto namesOf = [](const std::vector<std::shared_ptr<gemtest::Folder>>& rows) {
        std::vector<std::string> names;
        for (const auto& row : rows) names.push_back(row->name());
        return names;
    };
    auto read = [&](const std::string& name) {
        std::vector<std::shared_ptr<gemtest::Folder>> rows;
        connection->executeReadAndWait([&] {
            rows = gemtest::Folder::objectsWithKeptCondition(kByName, connection,
                                                             [&](gem::SQLQuery& q) { q.bind(name); });
        });
        return namesOf(rows);
    };
    auto first = insertFolder("Inbox");
    EXPECT_EQ(read("Inbox"), std::vector<std::string>{"Inbox"});
    bool kept = false;
    connection->executeReadAndWait([&] {
        auto statement = connection->takeKeptRead(text);
        kept = statement != nullptr;
        connection->keepRead(std::move(statement));
    });
    EXPECT_TRUE(kept);

    // Committed after the statement was kept.
    insertFolder("Inbox");
    EXPECT_EQ(read("Inbox"), (std::vector<std::string>{"Inbox", "Inbox"}));
    first->setName("Sent");
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(first->updateObject(c)); });
    EXPECT_EQ(read("Inbox"), std::vector<std::string>{"Inbox"});
    EXPECT_EQ(read("Sent"), std::vector<std::string>{"Sent"});

    // A read of the same text while the kept one is in use.
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    connection->executeReadAndWait([&] {
        outer = namesOf(gemtest::Folder::objectsWithKeptCondition(kByName, connection, [&](gem::SQLQuery& q) {
            q.bind("Sent");
            inner = namesOf(gemtest::Folder::objectsWithKeptCondition(kByName, connection,
                                                                      [&](gem::SQLQuery& n) { n.bind("Inbox"); }));
        }));
    });
    EXPECT_EQ(outer, std::vector<std::string>{"Sent"});
    EXPECT_EQ(inner, std::vector<std::string>{"Inbox"});

    // A table that gained a column since the statement was compiled.
    ASSERT_TRUE(db.exec("ALTER TABLE Folder ADD COLUMN extra INTEGER"));
    insertFolder("Drafts");
    EXPECT_EQ(read("Drafts"), std::vector<std::string>{"Drafts"});

    // The read-write connection keeps it too, past the transaction that
    // compiled it, and it still sees what each later transaction writes, and
    // nothing of one rolled back.
    auto writerReads = [&](const std::string& name, const std::function<void(const std::shared_ptr<
                                                                              gem::ReadWriteConnection>&)>& before) {
        std::vector<std::string> names;
        bool keptByWriter = false;
        db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            if (before) before(c);
            keptByWriter = c->takeKeptRead(text) != nullptr;
            names = namesOf(gemtest::Folder::objectsWithKeptCondition(kByName, c,
                                                                      [&](gem::SQLQuery& q) { q.bind(name); }));
        });
        return std::make_pair(keptByWriter, names);
    };
    EXPECT_EQ(writerReads("Drafts", nullptr), std::make_pair(false, std::vector<std::string>{"Drafts"}));
    auto addArchive = [&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto row = std::make_shared<gemtest::MutableFolder>(db.context);
        row->setName("Archive");
        ASSERT_TRUE(row->insertObject(c));
    };
    EXPECT_EQ(writerReads("Archive", addArchive), std::make_pair(true, std::vector<std::string>{"Archive"}));
    const auto rolledBack = db.context->executeReadWriteAndWaitInTransaction(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback) {
            addArchive(c);
            EXPECT_EQ(namesOf(gemtest::Folder::objectsWithKeptCondition(kByName, c,
                                                                        [&](gem::SQLQuery& q) { q.bind("Archive"); })),
                      (std::vector<std::string>{"Archive", "Archive"}));
            rollback = true;
        });
    EXPECT_FALSE(rolledBack.committed());
    EXPECT_EQ(writerReads("Archive", nullptr), std::make_pair(true, std::vector<std::string>{"Archive"}));

    // A table that went away: no rows, and the failure is noted.
    ASSERT_TRUE(db.exec("DROP TABLE Folder"));
    quenrak::test::ScopedCaptureLogger log;
    bool noted = false;
    std::vector<std::string> gone{"?"};
    connection->executeReadAndWait([&] {
        const uint64_t failures = connection->statementFailures();
        gone = namesOf(gemtest::Folder::objectsWithKeptCondition(kByName, connection,
                                                                 [&](gem::SQLQuery& q) { q.bind("Drafts"); }));
        noted = connection->statementFailures() != failures &&
                connection->lastFailureMessage().find("no such table") == 0;
    });
    EXPECT_TRUE(gone.empty());
    EXPECT_TRUE(noted);
}

// A commit skips the read connections that hold no row of its tables. One
// whose job still reads from before the commit and keeps the old row only
// after it is not skipped: its next read finds the committed row. Nor is
// one that keeps rows of the table but not that row's old values.
TEST_F(TableModelTest, ACommitDuringAReadThatKeepsTheOldRowIsNotHiddenByIt) {
    auto row = std::make_shared<gemtest::MutableFolder>(db.context);
    row->setName("Inbox");
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->insertObject(c)); });
    auto connection = db.context->database()->readConnWithIdentifier("betweenMails", nullptr);
    ASSERT_TRUE(connection);
    std::promise<void> snapshotOpen;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::string keptName;
    connection->executeRead([&, released] {
        // The open statement holds the job's read transaction from here on.
        auto open = connection->query("SELECT count(*) FROM Folder");
        ASSERT_TRUE(open && open->next());
        snapshotOpen.set_value();
        released.wait();
        if (auto old = gemtest::Folder::objectWithRID(row->rid(), connection)) keptName = old->name();
    });
    snapshotOpen.get_future().wait();
    row->setName("Renamed");
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->updateObject(c)); });
    release.set_value();
    std::shared_ptr<gemtest::Folder> after;
    connection->executeReadAndWait([&] { after = gemtest::Folder::objectWithRID(row->rid(), connection); });
    EXPECT_EQ(keptName, "Inbox");  // the job did read from before the commit
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name(), "Renamed");

    // The connection now keeps Folder rows: a later commit reaches it too.
    row->setName("Archive");
    db.context->executeReadWriteAndWait([&](const auto& c) { ASSERT_TRUE(row->updateObject(c)); });
    connection->executeReadAndWait([&] { after = gemtest::Folder::objectWithRID(row->rid(), connection); });
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name(), "Archive");
}

TEST_F(TableModelTest, RelationGetterAndKeyValueAccess) {
    auto folder = std::make_shared<gemtest::MutableFolder>(db.context);
    folder->setName("Archive");
    auto mail = std::make_shared<gemtest::MutableMail>(db.context);
    mail->setFolderRID(folder->rid());
    mail->setSubject("s");
    db.context->executeReadWriteAndWait([&](const auto& c) {
        ASSERT_TRUE(folder->insertObject(c));
        ASSERT_TRUE(mail->insertObject(c));
    });
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto read = gemtest::Mail::objectWithRID(mail->rid(), c);
        ASSERT_TRUE(read);
        auto parent = read->folder(c);
        ASSERT_TRUE(parent);
        EXPECT_EQ(parent->name(), "Archive");
        EXPECT_EQ(read->valueForKey("rid").longLongValue(), static_cast<int64_t>(mail->rid()));
        EXPECT_EQ(read->valueForKey("subject").stringValue(), "s");
        EXPECT_EQ(read->valueForKey("tags").type(), acd::ACDVariant::Null);
        EXPECT_EQ(read->valueForKey("nope").type(), acd::ACDVariant::Null);
        EXPECT_EQ(read->className(), "Mail");
    });
}

TEST_F(TableModelTest, WritesAreRefusedWithoutIdOrThroughAnotherContext) {
    gemtest::MutableFolder unbound;
    unbound.setName("x");
    TestDatabase other;
    other.context->registerManagedClass("Folder", 6);
    auto foreign = std::make_shared<gemtest::MutableFolder>(other.context);
    db.context->executeReadWriteAndWait([&](const auto& c) {
        EXPECT_FALSE(unbound.insertObject(c));
        EXPECT_FALSE(foreign->insertObject(c));
    });
}

TEST_F(TableModelTest, StoredColumnOrderIsReadThroughTheColumnMap) {
    ASSERT_TRUE(db.exec("CREATE TABLE Shuffled (legacy TEXT, unreadCount INTEGER, rid INTEGER PRIMARY KEY, "
                        "parentRID BIGINT, name TEXT)"));
    ASSERT_TRUE(db.exec("INSERT INTO Shuffled VALUES ('old', 4, 77, 3, 'Sent')"));
    const auto identity = db.context->columnPositions(gemtest::Folder::kClassID);
    ASSERT_TRUE(identity);
    std::shared_ptr<gemtest::Folder> row;
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        db.context->setColumnPositions(gemtest::Folder::kClassID,
                                       db.context->columnsOfTable("Shuffled", gemtest::Folder::tableColumns(), c));
        auto q = c->query("SELECT * FROM Shuffled");
        ASSERT_TRUE(q->next());
        row = gemtest::Folder::objectFromQuery(q, 0, false);
    });
    db.context->setColumnPositions(gemtest::Folder::kClassID, *identity);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->rid(), 77u);
    EXPECT_EQ(row->name(), "Sent");
    EXPECT_EQ(row->parentRID(), 3u);
    EXPECT_EQ(row->unreadCount(), 4);
}

}  // namespace
