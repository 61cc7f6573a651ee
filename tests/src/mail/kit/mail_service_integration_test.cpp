// The per-account mail service over a real user database: its conversation
// and folder lists, its batched changes (one module call per list, one
// answer per call), its queries and address search, and Repair.
#include <gtest/gtest.h>

#include "src/mail/service/batch_action.h"
#include "src/mail/service/list_sql_makers.h"
#include "src/mail/service/mail_service.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::Answers;
using mailworld::MailWorld;
using mailworld::StandIns;
using quenrak::test::runMainUntil;

// Counts the deltas a list hands its delegates.
class DeltaLog final : public acd::ModelDelegate {
public:
    // Each delta is kept in the order it arrives, so a test can clear the log after the first load
    // and count what one later write brings.
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta& delta) override {
        deltas.push_back(delta);
    }
    std::vector<IndexPathDelta> deltas;
};

// Each test runs the service over a real database, while the module below it is a shared one that
// records its calls. A test judges an operation by those recorded calls (op, rows, rids, value)
// and by the codes its callback collected.
class MailServiceTest : public ::testing::Test {
protected:
    MailServiceTest() {
        user = world.world.root()->userCache()->GetUser(mailworld::kEmail, false);
        service = std::dynamic_pointer_cast<wan::MailService>(zorvel_gen::MailService::GetInstance(user));
        module = StandIns::shared().module;
    }

    // Looks a folder up by its local row id, not by its folderID. Gives null when no row has that
    // id, so a test that needs the folder checks for it first.
    std::shared_ptr<wan::FolderItem> folderItem(int64_t rid) {
        std::shared_ptr<wan::Folder> row;
        world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            row = wan::Folder::objectWithRID(static_cast<uint64_t>(rid), c);
        });
        return row ? std::make_shared<wan::FolderItem>(user, row, false) : nullptr;
    }
    int64_t ridOf(const std::string& sql) { return std::stoll(world.value(sql)); }

    template <class Model>
    void settle(const std::shared_ptr<Model>& model) {
        // Writes are flushed first, so that the list's reading below can see them.
        quenrak::test::flushWrites(world.database);
        // An empty block run synchronously returns after the work queued ahead of it, so pending
        // reads of the list are over before the main loop delivers their results.
        model->engine()->readConnection()->queue()->DispatchSync([] {});
        quenrak::test::drainMain();
        // A second round, because a callback run by the first drain can put more reading on the
        // list's queue and post its result back to the main loop.
        model->engine()->readConnection()->queue()->DispatchSync([] {});
        quenrak::test::drainMain();
    }

    // The row id of an item made here: not one of the interface's operations.
    static int64_t ridOf(const std::shared_ptr<zorvel_gen::MailItem>& item) {
        // The cast is unchecked: the item must really be a wan::MailItem, as those from inboxItems
        // are.
        return std::static_pointer_cast<wan::MailItem>(item)->rid();
    }

    // Files the mails with the service, syncs folder "1" and wraps the local rows. The items come
    // back in filing order, and each mail's date is one greater than the one before, so items[0]
    // is the oldest.
    std::vector<std::shared_ptr<zorvel_gen::MailItem>> inboxItems(size_t count) {
        std::vector<std::string> ids;
        for (size_t i = 0; i < count; ++i) {
            ids.push_back(world.file("1", mailworld::serverMail("m" + std::to_string(i), "a@example.com",
                                                                 1700000000000 + int64_t(i))));
        }
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which a
        // function with a result does not allow.
        EXPECT_TRUE(world.sync("1").ok);
        std::vector<std::shared_ptr<zorvel_gen::MailItem>> items;
        // An item wraps the row as read at this moment. A test that rewrites rows by SQL
        // afterwards has to build its items again.
        for (const auto& id : ids) items.push_back(std::make_shared<wan::MailItem>(user, world.mail(id)));
        return items;
    }

    // Declared first and so destroyed last: the user, service and module pointers below are
    // released while the world still exists.
    MailWorld world;
    std::shared_ptr<wan::User> user;
    std::shared_ptr<wan::MailService> service;
    std::shared_ptr<mailworld::StandInMailModule> module;
};

TEST_F(MailServiceTest, ConversationListOfAFolderListsExactlyItsSessionsAndFollowsAnInsert) {
    auto folder = folderItem(7);
    ASSERT_NE(folder, nullptr);
    // The first window's statement. The list engine orders ties by rid
    // (", T.rid"), so that windows neither skip nor repeat rows.
    wan::SessionInFolderSQLMaker maker("Session", wan::MailService::kConversationCondition, "sendDate:0", 7);
    std::vector<acd::ACDVariant> parameters;
    // The inner query picks row ids, with DISTINCT because a join can yield a session more than
    // once. The ordering appears twice since IN keeps no order: inside it decides which 40 rows
    // are taken, outside how they are shown. "sendDate:0" stands for descending order here.
    EXPECT_EQ(maker.windowSQL(nullptr, 40, nullptr, parameters),
              "SELECT T.rowid, * FROM [Session] T WHERE T.rowid IN (SELECT DISTINCT T.rowid FROM [Session] T JOIN "
              "[SessionFolderRelation] R ON R.sessionRid = T.rid WHERE R.folderRid = 7 AND (IFNULL(parentSessionID, "
              "'') = '' AND mailCount > 0) ORDER BY T.sendDate DESC, T.rid LIMIT 40) ORDER BY T.sendDate DESC, T.rid");
    // The folder's rid 7 is written into the statement itself, so nothing is left to bind.
    EXPECT_TRUE(parameters.empty());

    // 101, 102 in folder 7; 103 elsewhere; 104 a child; 105 empty.
    world.exec(
        "INSERT INTO Session (rid, sessionID, parentSessionID, mailCount, sendDate) VALUES "
        "(101, 's1', '', 2, 10), (102, 's2', NULL, 1, 30), (103, 's3', '', 1, 20), (104, 's4', 's1', 1, 40), "
        "(105, 's5', '', 0, 50)");
    world.exec(
        "INSERT INTO SessionFolderRelation (rid, sessionRid, folderRid) VALUES (1, 101, 7), (2, 102, 7), (3, 103, 6), "
        "(4, 104, 7), (5, 105, 7)");
    auto model = service->GetMailConversationSQLModel(folder, 40);
    auto log = std::make_shared<DeltaLog>();
    model->addDelegate(log);
    settle(model);
    auto shown = [&] {
        std::vector<std::string> ids;
        for (uint32_t r = 0; r < model->numberOfRowsInSection(0); ++r) {
            ids.push_back(model->objectAtACDIP(makeACDIP(0, r)).objectValue()->valueForKey("sessionID").stringValue());
        }
        return ids;
    };
    // Session 102 passes although its parent is NULL, since IFNULL turns that into an empty
    // string. Descending sendDate then puts s2 (30) before s1 (10).
    EXPECT_EQ(shown(), (std::vector<std::string>{"s2", "s1"}));

    // Drops whatever the first load reported, so that the wait below ends on the insert's delta
    // and not on an old one.
    log->deltas.clear();
    // The session belongs to the folder through its relation row, so both are written in one exec,
    // and one delta is expected for the pair.
    world.exec("INSERT INTO Session (rid, sessionID, parentSessionID, mailCount, sendDate) VALUES (106, 's6', '', 1, 60);"
               "INSERT INTO SessionFolderRelation (rid, sessionRid, folderRid) VALUES (6, 106, 7)");
    ASSERT_TRUE(runMainUntil([&] { return !log->deltas.empty(); }));
    // The wait ended at the first delta. Settling again gives a second one time to arrive, which
    // the count of 1 would then catch.
    settle(model);
    ASSERT_EQ(log->deltas.size(), 1u);
    EXPECT_EQ(log->deltas[0].inserted.size(), 1u);
    EXPECT_EQ(shown(), (std::vector<std::string>{"s6", "s2", "s1"}));
}

TEST_F(MailServiceTest, FolderListGivesEachUserFolderTheFoldersOneLevelBelow) {
    world.exec("UPDATE Folder SET level = 1, calculatedOrder = 0 WHERE folderID = '5'");
    // The rows name no parent: depth is in level, and calculatedOrder walks the tree depth first.
    // After A (level 1) come A1 (2), A1a (3) and A2 (2), until B (1) ends its branch. A therefore
    // gets A1 and A2, while A1a, two levels down, goes to A1.
    world.exec(
        "INSERT INTO Folder (rid, folderID, type, name, level, calculatedOrder, spaceRID) VALUES "
        "(201, 'A', 8, 'A', 1, 1, 0), (202, 'A1', 8, 'A1', 2, 2, 0), (203, 'A1a', 8, 'A1a', 3, 3, 0), "
        "(204, 'A2', 8, 'A2', 2, 4, 0), (205, 'B', 8, 'B', 1, 5, 0), (206, 'B1', 8, 'B1', 2, 6, 0)");
    auto model = service->GetMailFolderModel();
    // Asking again gives the same model object, not a second list over the same table.
    EXPECT_EQ(service->GetMailFolderModel(), model);
    settle(model);
    std::map<std::string, std::vector<std::string>> children;
    for (uint32_t r = 0; r < model->numberOfRowsInSection(0); ++r) {
        auto item = std::dynamic_pointer_cast<wan::FolderItem>(model->objectAtACDIP(makeACDIP(0, r)).objectValue());
        std::vector<std::string> names;
        for (const auto& sub : item->subfolders()) names.push_back(sub->folder_id());
        if (!item->is_system()) children[item->folder_id()] = names;
    }
    using Names = std::vector<std::string>;
    EXPECT_EQ(children["5"], Names{});
    EXPECT_EQ(children["A"], (Names{"A1", "A2"}));
    EXPECT_EQ(children["A1"], Names{"A1a"});
    EXPECT_EQ(children["A1a"], Names{});
    EXPECT_EQ(children["A2"], Names{});
    EXPECT_EQ(children["B"], Names{"B1"});

    // A change right after a reset is not skipped: the list's reset brings
    // no change of its own, so that change is a real one.
    auto itemNamed = [&](const std::string& id) -> std::shared_ptr<wan::FolderItem> {
        for (uint32_t r = 0; r < model->numberOfRowsInSection(0); ++r) {
            auto item = std::dynamic_pointer_cast<wan::FolderItem>(model->objectAtACDIP(makeACDIP(0, r)).objectValue());
            if (item->folder_id() == id) return item;
        }
        return nullptr;
    };
    // The shared item is kept, so the checks below see what the service does to this very object.
    auto a = itemNamed("A");
    service->acdModelReset(model.get());
    EXPECT_EQ(a->subfolders().size(), 2u);
    // Emptied by hand, so that two subfolders afterwards can come from nothing but the content
    // change that follows.
    a->set_subfolders({});
    service->acdModelDidChangeContent(model.get());
    EXPECT_EQ(a->subfolders().size(), 2u);
}

TEST_F(MailServiceTest, FlagOfThreeMailsIsOneModelCallAndOneAnswer) {
    auto items = inboxItems(3);
    auto answers = std::make_shared<Answers>();
    service->ChangeMailsFlag(items, zorvel_gen::FlagType::Red, answers);
    // The items show the flag before the write.
    for (const auto& item : items) EXPECT_EQ(item->flag(), zorvel_gen::FlagType::Red);
    // No batch is left open once the call has returned, even though the answer is still to come.
    EXPECT_EQ(wan::BatchAction<wan::Mail>::Active(), nullptr);
    ASSERT_TRUE(runMainUntil([&] { return answers->count() > 0; }));
    // The wait stops at the first answer. Draining lets a surplus call or answer show up in the
    // counts below.
    quenrak::test::drainMain();
    auto calls = module->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "changeFlagStatus");
    EXPECT_EQ(calls[0].rows, 3u);
    // Red reaches the module as the value 1.
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_EQ(answers->codes(), std::vector<int64_t>{0});
}

TEST_F(MailServiceTest, DeleteOverTrashOutboxAndInboxIsThreeCallsAnsweredOnce) {
    auto items = inboxItems(3);
    auto cache = wan::FolderCache::GetInstance(user);
    // The cache may still be filling, so the test waits for both folders before using their rids.
    // The numbers are folder types, not folderIDs; a timeout stops the test here, before a null
    // folder is dereferenced.
    ASSERT_TRUE(runMainUntil([&] { return cache && cache->folderWithType(5) && cache->folderWithType(7); }));
    const int64_t trash = cache->folderWithType(5)->folderRid();
    const int64_t outbox = cache->folderWithType(7)->folderRid();
    world.exec("UPDATE Mail SET folderRID = " + std::to_string(trash) + " WHERE rid = " + std::to_string(ridOf(items[0])));
    world.exec("UPDATE Mail SET folderRID = " + std::to_string(outbox) + " WHERE rid = " + std::to_string(ridOf(items[1])));
    // The first items still carry the inbox as their folder. Rebuilding them from the changed rows
    // lets the service see one mail each in trash, outbox and inbox.
    std::vector<std::shared_ptr<zorvel_gen::MailItem>> fresh;
    for (const auto& item : items) fresh.push_back(std::make_shared<wan::MailItem>(user, world.mail(item->item_id())));

    auto answers = std::make_shared<Answers>();
    service->DeleteMails(fresh, answers);
    ASSERT_TRUE(runMainUntil([&] { return answers->count() > 0; }));
    quenrak::test::drainMain();
    std::map<std::string, std::vector<int64_t>> byOp;
    // The map keeps the last call for each op, so a repeated op would hide an earlier one. The
    // total of 3 checked next, with three different ops found, rules that out.
    for (const auto& call : module->calls()) byOp[call.op] = call.rids;
    EXPECT_EQ(module->calls().size(), 3u);
    // The folder decides the call: a mail in the trash is deleted through the module, one in the
    // outbox is deleted locally, and one in the inbox is moved.
    EXPECT_EQ(byOp["deleteMails"], std::vector<int64_t>{ridOf(items[0])});
    EXPECT_EQ(byOp["localDeleteMails"], std::vector<int64_t>{ridOf(items[1])});
    EXPECT_EQ(byOp["moveMails"], std::vector<int64_t>{ridOf(items[2])});
    EXPECT_EQ(answers->codes(), std::vector<int64_t>{0});
}

TEST_F(MailServiceTest, ListOperationsAnswerOnceWithTheFirstErrorOrAtOnceWhenEmpty) {
    auto items = inboxItems(2);
    // Makes the module's operation fail with this code, which has to reach the caller unchanged.
    module->failCode = 512;
    auto failed = std::make_shared<Answers>();
    service->MarkMailsReadStatus(items, true, failed);
    ASSERT_TRUE(runMainUntil([&] { return failed->count() > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(failed->codes(), std::vector<int64_t>{512});
    EXPECT_EQ(module->calls().back().op, "changeReadStatus");
    EXPECT_EQ(module->calls().back().value, 1);

    auto empty = std::make_shared<Answers>();
    const size_t before = module->calls().size();
    service->MoveMailsTo({}, folderItem(7), empty);
    // Checked without running the main loop: for an empty list the answer is there when the call
    // returns, and the module is not asked at all.
    EXPECT_EQ(empty->codes(), std::vector<int64_t>{0});
    EXPECT_EQ(module->calls().size(), before);
}

TEST_F(MailServiceTest, AnItemAloneIsABatchOfOne) {
    auto items = inboxItems(1);
    items[0]->set_unread(false);
    EXPECT_EQ(wan::BatchAction<wan::Mail>::Active(), nullptr);
    // Whatever the setter posted to the main loop runs before the calls are counted, so a second
    // call would be noticed too.
    quenrak::test::drainMain();
    ASSERT_EQ(module->calls().size(), 1u);
    EXPECT_EQ(module->calls()[0].op, "changeReadStatus");
}

TEST_F(MailServiceTest, RepairClearsTheMainMailboxServerFoldersAndAllTags) {
    // Marks every folder, so that an empty syncKey afterwards can only be Repair's work.
    world.exec("UPDATE Folder SET syncKey = 'k', oldestItemID = 'o'");
    // Each of these two differs from a repaired folder in one way: 301 has an ordinary type but
    // lies in space 9, 302 lies in the main mailbox but has type 100.
    world.exec("INSERT INTO Folder (rid, folderID, type, name, spaceRID, syncKey, oldestItemID, isLocalFolder) VALUES "
               "(301, 'sp', 0, 'space inbox', 9, 'k', 'o', 0), (302, 'c', 100, 'contacts', 0, 'k', 'o', 0)");
    world.exec("UPDATE Tag SET startTime = 5, endTime = 6, hasMore = 0");
    // Neither 0 nor 2 contains the bit of value 1, which the 3 used further down does.
    for (int32_t options : {0, 2}) {
        auto none = std::make_shared<Answers>();
        service->Repair(options, none);
        // Nothing asked, nothing changed; the caller still hears once.
        ASSERT_TRUE(runMainUntil([&] { return none->count() > 0; }));
        EXPECT_EQ(none->codes(), std::vector<int64_t>{0}) << options;
        EXPECT_EQ(world.value("SELECT COUNT(*) FROM Folder WHERE syncKey = ''"), "0");
    }
    auto answers = std::make_shared<Answers>();
    service->Repair(3, answers);
    ASSERT_TRUE(runMainUntil([&] { return answers->count() > 0; }));
    EXPECT_EQ(answers->codes(), std::vector<int64_t>{0});
    // Server folders 1..5 of the main mailbox; local folders, the space's and
    // the contacts' keep their keys.
    EXPECT_EQ(world.value("SELECT group_concat(folderID) FROM (SELECT folderID FROM Folder WHERE syncKey = '' AND "
                          "oldestItemID = '' ORDER BY folderID)"),
              "1,2,3,4,5");
    // Comparing two counts holds for however many local folders the account has: all of them must
    // have kept their key.
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Folder WHERE isLocalFolder = 1 AND syncKey = 'k'"),
              world.value("SELECT COUNT(*) FROM Folder WHERE isLocalFolder = 1"));
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Tag WHERE startTime <> 0 OR endTime <> 0 OR hasMore = 0"), "0");
    // With no tags at all the check above would pass without proving anything.
    EXPECT_NE(world.value("SELECT COUNT(*) FROM Tag"), "0");
}

TEST_F(MailServiceTest, ARepairWithARowThatCannotBeClearedChangesNothingAndFails) {
    world.exec("UPDATE Folder SET syncKey = 'k', oldestItemID = 'o'");
    world.exec("UPDATE Tag SET startTime = 5, endTime = 6, hasMore = 0");
    // The trigger below fires per updated row, so without a tag nothing would be refused.
    ASSERT_NE(world.value("SELECT COUNT(*) FROM Tag"), "0");
    // Created after the test's own tag update, which it would refuse as well. In SQLite, ABORT
    // undoes the failing statement but leaves the transaction and its earlier changes in place, so
    // the folders get their keys back only if Repair rolls the whole transaction back.
    world.exec("CREATE TRIGGER refuse_tag BEFORE UPDATE ON Tag BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto answers = std::make_shared<Answers>();
    service->Repair(3, answers);
    ASSERT_TRUE(runMainUntil([&] { return answers->count() > 0; }));
    ASSERT_EQ(answers->codes().size(), 1u);
    EXPECT_NE(answers->codes()[0], 0);
    // The folders cleared before the refused tag are back as they were.
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Folder WHERE syncKey = ''"), "0");
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Tag WHERE startTime = 0"), "0");
}

// Keeps one size per answer, so {2} means a single answer with two mails and {0} a single answer
// with none.
class ItemsAnswer final : public zorvel_gen::MailItemsCallback {
public:
    void call(const std::vector<std::shared_ptr<zorvel_gen::MailItem>>& items) override { answers.push_back(items.size()); }
    std::vector<size_t> answers;
};

// Both lists grow by one per answer, so keys[i] and lists[i] belong to the same answer.
class EntriesAnswer final : public zorvel_gen::AddressEntryCallback {
public:
    void call(const std::string& key, const std::vector<std::shared_ptr<zorvel_gen::AddressEntry>>& entries) override {
        keys.push_back(key);
        std::vector<std::string> emails;
        for (const auto& e : entries) emails.push_back(e->email());
        lists.push_back(emails);
    }
    std::vector<std::string> keys;
    std::vector<std::vector<std::string>> lists;
};

TEST_F(MailServiceTest, SearchesAnswerOnceAndEmptyOnFailure) {
    auto items = inboxItems(2);
    module->betweenMails = {world.mail(items[1]->item_id()), world.mail(items[0]->item_id())};
    auto found = std::make_shared<ItemsAnswer>();
    service->QueryMailsWhereAttendeeIncludeEmail("a@example.com", found);
    ASSERT_TRUE(runMainUntil([&] { return !found->answers.empty(); }));
    EXPECT_EQ(found->answers, std::vector<size_t>{2});
    // For this query the recorded value is the limit handed to the module.
    EXPECT_EQ(module->calls().back().value, wan::MailService::kSearchLimit);

    auto attendee = [](const std::string& email) {
        auto row = std::make_shared<wan::MutableAttendee>();
        row->setEmail(email);
        row->setName("N " + email);
        return row;
    };
    module->attendees = {attendee("a@example.com"), attendee("B@example.com"), attendee("c@example.com")};
    auto entries = std::make_shared<EntriesAnswer>();
    service->SearchAddressEntries("ex", {"a@example.com", "b@example.com"}, entries);
    ASSERT_TRUE(runMainUntil([&] { return !entries->keys.empty(); }));
    EXPECT_EQ(entries->lists[0], (std::vector<std::string>{"B@example.com", "c@example.com"}));
    EXPECT_EQ(service->GetPriority(), 10);

    // Set once for both searches below. The module still holds the mails and attendees from above,
    // so an empty answer comes from the failure and not from a lack of matches.
    module->failNext = true;
    auto failedEntries = std::make_shared<EntriesAnswer>();
    service->SearchAddressEntries("ex", {}, failedEntries);
    auto failedMails = std::make_shared<ItemsAnswer>();
    service->QueryMailsWhereAttendeeIncludeEmail("a@example.com", failedMails);
    ASSERT_TRUE(runMainUntil([&] { return !failedEntries->keys.empty() && !failedMails->answers.empty(); }));
    quenrak::test::drainMain();
    // The search key comes back even when the search failed, so the caller can tell which request
    // was answered.
    EXPECT_EQ(failedEntries->keys, std::vector<std::string>{"ex"});
    EXPECT_EQ(failedEntries->lists[0], std::vector<std::string>{});
    EXPECT_EQ(failedMails->answers, std::vector<size_t>{0});
}

TEST_F(MailServiceTest, SendFailuresAreTheOutboxMailsWithoutIdAndWithAnError) {
    auto cache = wan::FolderCache::GetInstance(user);
    ASSERT_TRUE(runMainUntil([&] { return cache && cache->folderWithType(7); }));
    const std::string outbox = std::to_string(cache->folderWithType(7)->folderRid());
    // Row 901 meets every condition and the others miss one each: 902 has no error, 903 has an
    // itemID, 904 lies in another folder. Hence the single mail expected.
    world.exec("INSERT INTO Mail (rid, itemID, folderRID, sendErrorCode) VALUES (901, '', " + outbox + ", 5), (902, '', " +
               outbox + ", 0), (903, 'srv', " + outbox + ", 5), (904, '', 1, 5)");
    auto answer = std::make_shared<ItemsAnswer>();
    service->QuerySendFailureMails(answer);
    ASSERT_TRUE(runMainUntil([&] { return !answer->answers.empty(); }));
    EXPECT_EQ(answer->answers, std::vector<size_t>{1});

    // A database whose mail table cannot be read answers once, with
    // nothing, rather than stopping the program.
    world.exec("ALTER TABLE Mail RENAME TO MailUnreadable");
    // The table stays renamed to the end of the test, so this query and the one for the earliest
    // mail both meet the missing table.
    auto unreadable = std::make_shared<ItemsAnswer>();
    service->QuerySendFailureMails(unreadable);
    ASSERT_TRUE(runMainUntil([&] { return !unreadable->answers.empty(); }));
    EXPECT_EQ(unreadable->answers, std::vector<size_t>{0});
    int oldest = 0;
    // The folder comes from the cache and not from the mail table, so it is still at hand. A
    // failed read is reported as a null mail, and the counter shows that the callback ran.
    service->QueryEarliestMailInFolder(cache->folderWithType(7)->folder(), [&](const std::shared_ptr<wan::Mail>& mail) {
        EXPECT_EQ(mail, nullptr);
        ++oldest;
    });
    ASSERT_TRUE(runMainUntil([&] { return oldest > 0; }));
    EXPECT_EQ(oldest, 1);
}

}  // namespace
