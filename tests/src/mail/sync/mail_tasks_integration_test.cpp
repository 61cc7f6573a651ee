// The detail and load-more tasks against the local test service: a detail
// of a mail not stored yet, of a stored one, of a row without server id and
// an answer that names no mail; pages of older mails and their notices; the
// service's faults on the detail and the folder sync.
#include <gtest/gtest.h>

#include "src/mail/task/load_mail_detail_task.h"
#include "src/mail/task/load_more_mails_task.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::kEmail;
using mailworld::serverMail;
using Rows = std::vector<std::vector<std::string>>;

// Builds the task from an item id. The case of a row without server id uses the other constructor,
// which takes a Mail row instead. The task is shared so that the caller can keep it and read
// result() after the run.
std::shared_ptr<wan::LoadMailDetailTask> detailTask(mailworld::MailWorld& w, const std::string& itemId) {
    return std::make_shared<wan::LoadMailDetailTask>(itemId, "", wan::SDKContext::sharedInstance(), w.account,
                                                     zorvel_gen::BizConfig{});
}

// Runs the detail once for a mail with no local row and once for one the folder sync has stored.
// The first must create a row and the second must reuse the one it finds, so the closing count of
// two covers both.
TEST(MailTasks, DetailCreatesAnUnknownMailAndUpdatesAKnownOneInPlace) {
    mailworld::MailWorld w;
    auto unknown = serverMail("fresh", "ann@x.test", 1700000100000);
    unknown["bodyHTML"] = "<p>full body of fresh</p>";
    // The mail is filed on the service but no folder sync has run yet, so the detail has to work
    // without a local row for d1.
    w.file("1", unknown, "d1");

    auto first = detailTask(w, "d1");
    // The queue's log lines name the task by this, so they say which mail.
    EXPECT_STREQ(first->className(), "LoadMailDetailTask_d1");
    auto outcome = w.run(first);
    ASSERT_TRUE(outcome.ok) << outcome.code << " " << outcome.message;
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_NE(first->result(), nullptr);
    EXPECT_EQ(first->result()->itemID(), "d1");
    // The rid is the local row id. Finding the same one on the result proves that the task hands
    // out the stored row and not just the decoded answer.
    const std::string rid = w.value("SELECT rid FROM Mail WHERE itemID = 'd1'");
    EXPECT_EQ(std::to_string(first->result()->rid()), rid);
    // The service gives the date in milliseconds and the column holds seconds, so 1700000100000
    // becomes 1700000100. The join works because the body row carries the same rid as its mail.
    EXPECT_EQ(w.rows("SELECT m.subject, m.sendDate, b.body FROM Mail m JOIN MailBody b ON b.rid = m.rid WHERE "
                     "m.itemID = 'd1'"),
              (Rows{{"fresh", "1700000100", "<p>full body of fresh</p>"}}));

    // A mail the folder sync stored without its body.
    w.file("1", serverMail("synced", "bob@x.test", 1700000200000), "d2");
    // The sync must run after d2 is filed and before its body changes. It works on the same folder
    // as d1, so a second copy of that mail would make the closing count 3.
    ASSERT_TRUE(w.sync("1").ok);
    // Kept from before the detail, because a row updated in place keeps its rid, while a new row
    // for d2 would show up under another one.
    const std::string syncedRid = w.value("SELECT rid FROM Mail WHERE itemID = 'd2'");
    // The body changes on the service after the sync, so this text can reach MailBody only through
    // the detail.
    w.state([](mailworld::testservice::StateData& d) {
        return d.mailbox.change(d.items, kEmail, "d2", 2, {{"bodyHTML", "<p>the whole of d2</p>"}});
    });
    auto second = detailTask(w, "d2");
    outcome = w.run(second);
    ASSERT_TRUE(outcome.ok) << outcome.code << " " << outcome.message;
    ASSERT_NE(second->result(), nullptr);
    EXPECT_EQ(std::to_string(second->result()->rid()), syncedRid);
    EXPECT_EQ(w.rows("SELECT m.rid, b.body FROM Mail m JOIN MailBody b ON b.rid = m.rid WHERE m.itemID = 'd2'"),
              (Rows{{syncedRid, "<p>the whole of d2</p>"}}));
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail WHERE itemID != ''"), "2");
}

// The three cases share one world and run in order. Both tables are checked after each run, so a
// row left behind by one case fails there and is not blamed on a later one.
TEST(MailTasks, DetailFailuresWriteNothing) {
    mailworld::MailWorld w;
    // Measured and not assumed to be zero, so the test does not depend on which rows a new
    // MailWorld starts with.
    const std::string before = w.value("SELECT COUNT(*) FROM Mail");

    struct Case {
        const char* name;
        // A function and not a ready task, so the task is built inside the loop, under the trace
        // that names its case.
        std::function<std::shared_ptr<wan::LoadMailDetailTask>()> make;
        int64_t code;
    };
    // An answer without mail id could only be stored as an unsent mail.
    w.file("1", serverMail("nameless", "ann@x.test", 1700000300000), "d3");
    // The mail is still found by d3, so the request itself succeeds. Only the answer lacks the id,
    // which is why the task's own local failure is expected and not a translated service code.
    w.state([](mailworld::testservice::StateData& d) {
        return d.mailbox.change(d.items, kEmail, "d3", 2, {{"itemId", nullptr}});
    });
    // The codes tell the failures apart: two are constants of the task itself, while the service's
    // code for an unknown mail goes through Error::TranslateCode before the caller sees it.
    const Case cases[] = {
        {"row without server id",
         [&] {
             auto row = std::make_shared<wan::MutableMail>();
             row->setItemID("");
             return std::make_shared<wan::LoadMailDetailTask>(row, wan::SDKContext::sharedInstance(), w.account,
                                                              zorvel_gen::BizConfig{});
         },
         wan::LoadMailDetailTask::kNoItemIdCode},
        {"unknown on the service", [&] { return detailTask(w, "nobody"); },
         wan::Error::TranslateCode(mailworld::testservice::MailboxStore::kUnknownMailCode)},
        {"answer without id", [&] { return detailTask(w, "d3"); }, wan::LoadMailDetailTask::kLocalFailureCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = c.make();
        auto outcome = w.run(task);
        // A failing task must still end, and end once; a caller waiting for the outcome would
        // otherwise hang or act twice.
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.code, c.code) << outcome.message;
        EXPECT_EQ(task->result(), nullptr);
        EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail"), before);
        EXPECT_EQ(w.value("SELECT COUNT(*) FROM MailBody"), "0");
    }
}

// A fault of the service fails one detail or one folder sync and stores
// nothing of it; the next one, served normally, succeeds. A delay only slows.
TEST(MailTasks, ServiceFaultsFailOneDetailOrSyncAndTheNextSucceeds) {
    namespace faults = mailworld::testservice::faults;
    using std::chrono::milliseconds;
    // The fails flag is the expectation for both halves of the loop, the detail and the folder
    // sync.
    struct Case {
        const char* name;
        mailworld::testservice::FaultScript script;
        bool fails;
    };
    const Case cases[] = {
        // A dropped connection is sent once more, which a one-shot drop
        // lets through.
        {"drop", faults::drop(), false},
        {"500", faults::serverError(), true},
        {"503", faults::status(503), true},
        {"empty 200", faults::empty200(), true},
        {"delay", faults::delay(milliseconds(300)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps stored rows, the folder's sync key and the script of one
        // fault away from the next case.
        mailworld::MailWorld w;
        w.file("1", serverMail("faulted", "ann@x.test", 1700000100000), "f1");

        w.world.service.script("api", "v1/mail/detail", c.script);
        auto outcome = w.run(detailTask(w, "f1"));
        // This stays 1 even for the dropped connection, whose request goes out twice: it counts
        // how often the task ended, not how often it asked.
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.ok, !c.fails) << outcome.code << " " << outcome.message;
        // Checked before the next detail runs, because that one succeeds and may store a body.
        if (c.fails) EXPECT_EQ(w.value("SELECT COUNT(*) FROM MailBody"), "0");
        EXPECT_TRUE(w.run(detailTask(w, "f1")).ok);

        w.world.service.script("api", "v1/items/sync", c.script);
        // IFNULL turns a key that was not set yet into the empty string, so the comparison after
        // the failed sync also works for a folder without a key.
        const std::string keyBefore = w.value("SELECT IFNULL(syncKey, '') FROM Folder WHERE folderID = '1'");
        EXPECT_EQ(w.sync("1").ok, !c.fails);
        if (c.fails) {
            // If the key moved on after a failed sync, the next sync would ask from a later point
            // and miss the changes that were not stored.
            EXPECT_EQ(w.value("SELECT IFNULL(syncKey, '') FROM Folder WHERE folderID = '1'"), keyBefore);
        }
        EXPECT_TRUE(w.sync("1").ok);
    }
}

// Values of the wrong JSON kind in a stored mail's detail read as their
// kind's default; the mail is still stored.
TEST(MailTasks, ADetailWithValuesOfTheWrongKindStoresTheirDefaults) {
    mailworld::MailWorld w;
    w.file("1", serverMail("kinds", "ann@x.test", 1700000100000), "k1");
    // The date and the priority are strings of digits on purpose, since these tempt a reader to
    // convert them. The fields to and attachList hold a single object where a list belongs, and
    // tags holds a string.
    w.state([](mailworld::testservice::StateData& d) {
        return d.mailbox.change(d.items, kEmail, "k1", 2,
                                {{"date", "1700000100000"},
                                 {"summary", 5},
                                 {"priority", "2"},
                                 {"replied", "yes"},
                                 {"tags", "1"},
                                 {"to", {{"email", "to@x.test"}}},
                                 {"attachList", {{"id", "a1"}}}});
    });
    auto outcome = w.run(detailTask(w, "k1"));
    ASSERT_TRUE(outcome.ok) << outcome.code << " " << outcome.message;
    // The subject was left valid and must survive, so a bad value costs only its own field. The
    // zeros show that nothing was converted: parsed strings would give 1700000100 for sendDate and
    // 2 for priority.
    EXPECT_EQ(w.rows("SELECT subject, sendDate, IFNULL(brief, ''), priority, isReplied, flagType FROM Mail WHERE "
                     "itemID = 'k1'"),
              (Rows{{"kinds", "0", "", "0", "0", "0"}}));
    // The relation tables refer to a mail by its local rid, so the subquery first turns the
    // service's id into it.
    const std::string ofMail = " WHERE mailRid = (SELECT rid FROM Mail WHERE itemID = 'k1')";
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM MailTagRelation" + ofMail), "0");
    // Limited to one type because the mail still has a valid sender, which may have a relation row
    // of its own.
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM MailAttendeeRelation" + ofMail + " AND type = 3"), "0");
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Attachment WHERE parentType = 0 AND parentRID = (SELECT rid FROM Mail "
                      "WHERE itemID = 'k1')"),
              "0");
}

// Each run must move the folder's oldestItemID back to the last mail it stored. If the mark
// stayed, the next page would bring the same 200 mails and the stored count would stop growing.
TEST(MailTasks, LoadMorePagesOlderMailsTwoHundredAtATime) {
    mailworld::MailWorld w;
    // Created before the first task runs, so that it is listening when the first notice is posted.
    mailworld::NoticeLog finished(wan::LoadMoreMailsTask::kFinishedNotice);
    // 451 mails, oldest first; the folder has paged down to the newest.
    std::vector<std::string> ids;
    w.state([&](mailworld::testservice::StateData& d) {
        for (int i = 0; i < 451; ++i) {
            // Counting from 1000 gives all ids the same length, old1000 to old1450, so their order
            // as text is also their order by age. The dates lie a full second apart, so they stay
            // distinct when stored in seconds.
            const std::string id = "old" + std::to_string(1000 + i);
            d.mailbox.file(d.items, kEmail, "1",
                           serverMail("mail " + std::to_string(i), "ann@x.test", 1600000000000 + i * 1000), id);
            ids.push_back(id);
        }
        return 0;
    });
    // Names old1450 as the oldest mail already held, which leaves the 450 before it to load. The
    // value 'current' is a marker, looked up again at the end.
    w.exec("UPDATE Folder SET oldestItemID = '" + ids.back() + "', syncKey = 'current' WHERE folderID = '1'");

    // The pages add up to 450 and not 451, because the mail that serves as the mark is not loaded
    // itself.
    const size_t expected[] = {200, 200, 50};
    size_t stored = 0;
    for (size_t page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        // The folder is fetched again for each page, since the page before has moved its
        // oldestItemID.
        auto task = std::make_shared<wan::LoadMoreMailsTask>(wan::SDKContext::sharedInstance(), w.account,
                                                             std::vector<std::shared_ptr<wan::Folder>>{w.folder("1")});
        auto outcome = w.run(task);
        EXPECT_TRUE(outcome.ok) << outcome.code << " " << outcome.message;
        EXPECT_EQ(outcome.calls, 1);
        stored += expected[page];
        // The expected totals are 200, 400 and 450; a page that stored a mail again as a second
        // row would exceed them.
        EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail WHERE itemID != ''"), std::to_string(stored));
        // One notice for each page, so the log holds 1, 2 and then 3. This has to be an ASSERT,
        // because back() on an empty list is undefined.
        ASSERT_EQ(finished.all().size(), page + 1);
        const auto notice = finished.all().back();
        EXPECT_EQ(notice["email"].string_value(), kEmail);
        EXPECT_EQ(notice["items"].array_items().size(), expected[page]);
    }
    // The newest and the oldest of the older mails, each stored once.
    EXPECT_EQ(w.value("SELECT COUNT(DISTINCT itemID) FROM Mail WHERE itemID != ''"), "450");
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail WHERE itemID IN ('" + ids[0] + "', '" + ids[449] + "')"), "2");
    // Loading older mails must leave the sync key alone: it marks how far the sync has come, and
    // changing it would disturb the next sync.
    EXPECT_EQ(w.value("SELECT syncKey FROM Folder WHERE folderID = '1'"), "current");
}

// With no folder there is nothing to ask for, yet the task must still report its end. The finished
// notice stands for a loaded page, so it must not appear here.
TEST(MailTasks, LoadMoreWithoutFoldersFailsAndPostsNothing) {
    mailworld::MailWorld w;
    mailworld::NoticeLog finished(wan::LoadMoreMailsTask::kFinishedNotice);
    auto task = std::make_shared<wan::LoadMoreMailsTask>(wan::SDKContext::sharedInstance(), w.account,
                                                         std::vector<std::shared_ptr<wan::Folder>>{});
    auto outcome = w.run(task);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, wan::LoadMoreMailsTask::kNoFolderCode);
    EXPECT_TRUE(finished.all().empty());
}

TEST(MailTasks, ALoadMoreOfTwoFoldersWhoseAnswerHasNoResultsEndsOnce) {
    mailworld::MailWorld w;
    // Both folders get a mark to page back from. No mail o1 needs to exist on the service, since
    // the answer is emptied below anyway.
    w.exec("UPDATE Folder SET oldestItemID = 'o1', syncKey = 'current' WHERE folderID IN ('1', '5')");
    w.state([](mailworld::testservice::StateData& d) {
        d.items.shapeNext("v1", mailworld::testservice::AnswerShape::EmptyList);
        return 0;
    });
    auto task = std::make_shared<wan::LoadMoreMailsTask>(
        wan::SDKContext::sharedInstance(), w.account, std::vector<std::shared_ptr<wan::Folder>>{w.folder("1"), w.folder("5")});
    auto outcome = w.run(task);
    // Two folders lack a result, but the caller must hear of it once and not once for each folder.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, wan::LoadMoreMailsTask::kNotAppliedCode);
}

TEST(MailTasks, ALoadMoreWhoseAnswerCannotBeStoredFails) {
    mailworld::MailWorld w;
    w.file("1", serverMail("older", "ann@x.test", 1600000000000), "o1");
    w.file("1", serverMail("newest", "ann@x.test", 1700000000000), "o2");
    w.exec("UPDATE Folder SET oldestItemID = 'o2', syncKey = 'current' WHERE folderID = '1'");
    // The trigger makes SQLite refuse just the row of o1, the one mail older than the mark.
    // Request and answer are normal, so the failure comes from storing alone.
    w.exec("CREATE TRIGGER poison BEFORE INSERT ON Mail WHEN NEW.itemID = 'o1' BEGIN SELECT RAISE(ABORT, "
           "'injected'); END");
    auto task = std::make_shared<wan::LoadMoreMailsTask>(wan::SDKContext::sharedInstance(), w.account,
                                                         std::vector<std::shared_ptr<wan::Folder>>{w.folder("1")});
    auto outcome = w.run(task);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, wan::LoadMoreMailsTask::kNotAppliedCode);
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail WHERE itemID = 'o1'"), "0");
    // The mark must not move past a mail that was not stored. With o1 as the mark, later pages
    // would start behind it and the mail would not be loaded again.
    EXPECT_EQ(w.value("SELECT oldestItemID FROM Folder WHERE folderID = '1'"), "o2");
}

}  // namespace
