// The folder item: what it answers from its row, how it orders itself among
// other items, and its sync, load-more, sub-folder creation, delete and
// setters against the sync dispatcher and the local test service.
#include <gtest/gtest.h>

#include "src/mail_common/folder/folder_item.h"
#include "tests/src/mail_common/folder/folder_module_world.h"

namespace {

using foldertest::runMainUntil;
using namespace std::chrono_literals;

// Gives each test its own world and a log of answers. Items are built straight from rows, so a
// test can hold the row, the item and the database apart and see which of them a call changed.
class FolderItemTest : public ::testing::Test {
protected:
    // The main loop is one shared instance, so a manual clock left in place would hold back time
    // for later tests. It is taken out before the drain.
    void TearDown() override {
        zorvel::platform::MainLoop::instance()->setTimeSource(nullptr);
        foldertest::drainMain();
    }

    // "favorite" says that the item stands in the favourites list. That is separate from the row's
    // own favourited flag, and the two together decide the category.
    std::shared_ptr<wan::FolderItem> item(const std::shared_ptr<wan::Folder>& row, bool favorite = false) {
        return std::make_shared<wan::FolderItem>(world.user, row, favorite);
    }
    // Reads the database and not the row object, which may be ahead of it or behind it. "<no row>"
    // tells a deleted row from an empty value. A column name can't be bound as a parameter, so it
    // is joined into the text; pass plain column names.
    std::string dbValue(const std::string& column, const std::shared_ptr<wan::Folder>& row) {
        std::string out = "<no row>";
        world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, "SELECT " + column + " FROM Folder WHERE rid = ?", false);
            q->bind(row->rid());
            if (q->next()) out = q->stringValueAtIndex(0);
        });
        return out;
    }
    // Writes past the row object on purpose: an item shows the new value after it has read its row
    // again, which makes a re-read visible.
    void setHasMore(const std::shared_ptr<wan::Folder>& row) {
        world.exec("UPDATE Folder SET hasMore = 1 WHERE rid = " + std::to_string(row->rid()));
    }

    foldertest::FolderWorld world;
    foldertest::Answers answers;
};

TEST_F(FolderItemTest, PropertiesComeFromTheRow) {
    // The inputs are the type, the pop flag, the row's favourited flag and the list the item
    // stands in; the last two fields are the expected answers.
    struct Case {
        int32_t type;
        bool pop;
        bool favorited;
        bool favoritesItem;
        int64_t category;
        bool system;
    };
    const std::vector<Case> cases = {
        {0, true, true, true, 0, true},       // the inbox is always first
        {5, false, false, false, 1, true},    // no pop: 1
        {5, true, false, false, 2, true},     // pop: 2
        {8, false, true, true, 0, false},     // favourited, in the favourites list
        {8, false, true, false, 1, false},    // favourited, in any other list
        {104, true, false, false, 2, false},  // the user's contact folders are not system folders
        {100, false, false, false, 1, true},
        {200, false, false, false, 1, true},
    };
    for (const auto& c : cases) {
        auto row = world.row("x", c.type);
        row->setPop(c.pop);
        row->setIsFavorited(c.favorited);
        auto folder = item(row, c.favoritesItem);
        // 0 is for the inbox and for a favourite shown in the favourites list; otherwise pop
        // decides between 2 and 1. So type 8, favourited but shown elsewhere and without pop,
        // gives 1.
        EXPECT_EQ(folder->order_at_category(), c.category) << c.type << " pop " << c.pop;
        EXPECT_EQ(folder->is_system(), c.system) << c.type;
        // The entry id is the local rid as decimal text, not the folder id "x" that the service
        // would know.
        EXPECT_EQ(folder->entry_id(), std::to_string(row->rid()));
        EXPECT_EQ(folder->folderRid(), static_cast<int64_t>(row->rid()));
    }

    // The shown order is the calculated one, not the service's.
    auto row = world.row("x", 8);
    row->setOrder(5);
    row->setCalculatedOrder(42);
    row->setOwnerEmail("boss@example.com");
    row->setUnreadCount(3);
    row->setMailsCount(17);
    auto folder = item(row);
    EXPECT_EQ(folder->order(), 42);
    EXPECT_TRUE(folder->is_shared_from_other());
    EXPECT_EQ(folder->unread_item_count(), 3);
    EXPECT_EQ(folder->items_count(), 17);
    EXPECT_FALSE(item(world.row("y", 8))->is_shared_from_other());
    EXPECT_EQ(folder->className(), "FolderItem");
    EXPECT_EQ(item(world.stored("kv", 8))->valueForKey("folderID").stringValue(), "kv");

    // Colours: calendars have their own, the rest go by rid.
    const char* byRid[] = {"#E74936", "#9473D6", "#01B2B4", "#65AC16"};
    // The remainder of the rid by 4 picks the colour, so a folder keeps its colour as long as its
    // rid: rid 6 gives 6 % 4 = 2, "#01B2B4". A calendar's colour doesn't depend on the rid.
    for (int i = 0; i < 4; ++i) {
        auto other = world.row("c", 8);
        EXPECT_EQ(item(other)->color(), byRid[other->rid() % 4]) << other->rid();
        EXPECT_EQ(item(world.row("cal", 200))->color(), "#0086E0");
    }
}

// The keys are tried in turn, each one deciding only when those before it are equal, so most pairs
// below differ in a way where a later key would give the opposite result.
TEST_F(FolderItemTest, CompareOrdersByCategoryTypeOrderThenIdBytes) {
    auto make = [&](const std::string& id, int32_t type, int32_t calculated, bool pop = false) {
        auto row = world.row(id, type);
        row->setCalculatedOrder(calculated);
        row->setPop(pop);
        return item(row);
    };
    // Reduces the result to its sign, since these cases rely on the direction and not on the size
    // of the number.
    auto sign = [](int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    struct Case {
        std::shared_ptr<wan::FolderItem> a, b;
        int expected;
        const char* what;
    };
    // The far-apart pair guards against comparing by subtraction: 2000000000 - (-2000000000) is
    // 4000000000, which does not fit 32 bits and would wrap to -294967296, turning the order
    // round. For the ids, the byte '1' is below '9', so "10" comes first although the number is
    // larger.
    const std::vector<Case> cases = {
        {make("1", 0, 9), make("2", 5, 1), -1, "the inbox (category 0) first"},
        {make("2", 5, 1, false), make("3", 5, 0, true), -1, "no pop before pop"},
        {make("2", 3, 9), make("3", 5, 1), -1, "lower type first"},
        {make("2", 8, 1), make("3", 8, 2), -1, "lower calculated order first"},
        {make("2", 8, 2000000000), make("3", 8, -2000000000), 1, "orders far apart keep their sign"},
        {make("10", 8, 1), make("9", 8, 1), -1, "ids compare as bytes: 10 before 9"},
        {make("ab", 8, 1), make("abc", 8, 1), -1, "a prefix first"},
        {make("abc", 8, 1), make("ab", 8, 1), 1, "a prefix first, the other way"},
        {make("ab", 8, 1), make("ab", 8, 1), 0, "equal"},
    };
    for (const auto& c : cases) EXPECT_EQ(sign(c.a->Compare(c.b)), c.expected) << c.what;

    // Favourites (category 0) go by their favourite order only.
    auto fav = [&](int64_t at) {
        auto row = world.row("f", 8);
        // Both the row's flag and the item's favourites argument are needed for category 0; with
        // one of them missing the pair would be compared by the ordinary keys.
        row->setIsFavorited(true);
        row->setOrderAtFavorite(at);
        return item(row, true);
    };
    EXPECT_EQ(fav(1)->Compare(fav(2)), -1);
    EXPECT_EQ(fav(2)->Compare(fav(1)), 1);
    EXPECT_EQ(fav(2)->Compare(fav(2)), 0);
}

// Runs on a manual clock, so the batch delay of 500 ms is checked exactly and without real
// waiting.
TEST_F(FolderItemTest, ASharedFolderSyncsAtOnceAndAnOwnOneAfterTheBatch) {
    auto worker = world.addWorker();
    auto shared = world.stored("shared", 8, [](wan::MutableFolder& r) { r.setOwnerEmail("boss@example.com"); });
    auto own = world.stored("own", 8);
    auto clock = std::make_shared<zorvel::platform::ManualClock>();
    // Set before the first Sync, so that the batch's due time is counted from this clock.
    zorvel::platform::MainLoop::instance()->setTimeSource(clock);
    const auto start = clock->now();

    foldertest::Answers sharedAnswers;
    auto sharedItem = item(shared);
    sharedItem->Sync(sharedAnswers.make());
    // The worker has the call as soon as Sync returns, with no turn of the main loop in between.
    ASSERT_EQ(worker->calls.size(), 1u);
    EXPECT_EQ(worker->calls[0].folders, (std::vector<std::string>{"shared"}));
    EXPECT_EQ(worker->calls[0].at, start);

    auto ownItem = item(own);
    ownItem->Sync(answers.make());
    // 400 ms is short of the delay, so the own folder is still waiting; the 200 ms after it pass
    // the mark.
    zorvel::platform::MainLoop::instance()->runFor(400ms);
    ASSERT_EQ(worker->calls.size(), 1u);
    zorvel::platform::MainLoop::instance()->runFor(200ms);
    ASSERT_EQ(worker->calls.size(), 2u);
    EXPECT_EQ(worker->calls[1].folders, (std::vector<std::string>{"own"}));
    // The call is stamped 500 ms and not 600, though the loop ran up to 600: the manual clock
    // stops at each due time on the way.
    EXPECT_EQ(worker->calls[1].at - start, std::chrono::duration_cast<zorvel::platform::Clock::duration>(500ms));
    EXPECT_FALSE(worker->calls[1].loadMore);

    // The sync's answer comes after the item has re-read its row.
    setHasMore(own);
    // Both rows now say 1 in the database while the items still hold the old value, as the next
    // check shows.
    setHasMore(shared);
    EXPECT_FALSE(ownItem->has_more());
    // The answers come in the reverse order of the requests and with different codes, so each must
    // find its own callback.
    worker->calls[1].callback->call(0, "", "");
    worker->calls[0].callback->call(5, "busy", "d");
    ASSERT_TRUE(runMainUntil([&] { return answers.count() == 1 && sharedAnswers.count() == 1; }));
    EXPECT_TRUE(ownItem->has_more());
    EXPECT_TRUE(sharedItem->has_more());  // re-read whatever the code
    EXPECT_EQ(answers.heard()[0].code, 0);
    EXPECT_EQ(sharedAnswers.heard()[0].code, 5);
    EXPECT_EQ(sharedAnswers.heard()[0].message, "busy");
    // Lets a repeated answer arrive before the counts are checked again.
    foldertest::drainMain();
    EXPECT_EQ(answers.count(), 1u);
    EXPECT_EQ(sharedAnswers.count(), 1u);
}

// Load more differs from sync in two ways seen here: an own folder's request goes out without the
// batch delay, and a failed answer causes no re-read.
TEST_F(FolderItemTest, LoadMoreReReadsOnlyAfterSuccessAndAGoneItemStillAnswers) {
    auto worker = world.addWorker();
    auto row = world.stored("own", 8);
    auto folder = item(row);

    folder->LoadMore(answers.make());
    ASSERT_EQ(worker->calls.size(), 1u);
    EXPECT_TRUE(worker->calls[0].loadMore);
    // The database changes before the failure is answered, so a re-read would turn has_more true;
    // it must stay false.
    setHasMore(row);
    worker->calls[0].callback->call(7, "failed", "d");
    ASSERT_EQ(answers.count(), 1u);  // at once, on the answering thread
    EXPECT_EQ(answers.heard()[0].code, 7);
    foldertest::drainMain();
    EXPECT_FALSE(folder->has_more());

    folder->LoadMore(answers.make());
    // The value is still 1 from before, so this success needs no new write for the re-read to show
    // it. The answer now has to be waited for, as it follows the re-read.
    worker->calls[1].callback->call(0, "", "");
    ASSERT_TRUE(runMainUntil([&] { return answers.count() == 2; }));
    EXPECT_TRUE(folder->has_more());

    // An item released while its sync runs changes nothing but answers.
    auto gone = item(world.stored("gone", 8, [](wan::MutableFolder& r) { r.setOwnerEmail("boss@example.com"); }));
    // Shared, so that the request reaches the worker at once; it is the third call, after the two
    // load-mores.
    gone->Sync(answers.make());
    // Lets go of the test's hold on the item while the request is open. The answer must still
    // reach the caller, with its own code 3.
    gone.reset();
    worker->calls[2].callback->call(3, "late", "d");
    ASSERT_TRUE(runMainUntil([&] { return answers.count() == 3; }));
    EXPECT_EQ(answers.heard()[2].code, 3);
    foldertest::drainMain();
    EXPECT_EQ(answers.count(), 3u);
}

// Four operations, four answers with the unsupported code, and nothing handed to the worker: a
// refusal still has to call back, or the caller would wait for ever.
TEST_F(FolderItemTest, OperationsThatCannotRunFailOnce) {
    auto worker = world.addWorker();
    auto local = item(world.stored("local", 8, [](wan::MutableFolder& r) { r.setIsLocalFolder(true); }));
    local->Sync(answers.make());
    local->MoveTo(item(world.row("other", 8)), answers.make());
    // A sub-folder of an item that has no row yet has no parent to go in.
    auto unborn = std::make_shared<wan::FolderItem>(world.user, nullptr, "child");
    unborn->Create(answers.make());
    unborn->Sync(answers.make());
    // Refusals may be delivered through the main loop, so it is run dry before counting.
    foldertest::drainMain();
    EXPECT_TRUE(worker->calls.empty());
    ASSERT_EQ(answers.count(), 4u);
    for (const auto& h : answers.heard()) EXPECT_EQ(h.code, wan::FolderItem::kUnsupportedErrorCode) << h.message;

    // Without a row the getters answer empty values.
    EXPECT_EQ(unborn->entry_id(), "");
    EXPECT_EQ(unborn->folder_id(), "");
    EXPECT_EQ(unborn->folderRid(), 0);
    EXPECT_EQ(unborn->order_at_category(), 0);
    EXPECT_FALSE(unborn->has_children());
    // The typed getters give empty text or zero, while access by key gives a null variant, which
    // lets a list tell "no row" from an empty name.
    EXPECT_EQ(unborn->valueForKey("name").type(), acd::ACDVariant::Null);
}

// A setter changes the row object first and the database later, so the tests read the item
// directly but wait for the stored value.
TEST_F(FolderItemTest, SettersWriteTheRowOrPostTheVisitDate) {
    auto row = world.stored("own", 8);
    auto folder = item(row);
    folder->set_should_push(true);
    EXPECT_TRUE(folder->should_push());
    EXPECT_TRUE(folder->valueForKey("shouldPush").boolValue());  // as the lists read it
    ASSERT_TRUE(runMainUntil([&] { return dbValue("shouldPush", row) == "1"; }));
    // The other columns keep their values when one property is written.
    EXPECT_EQ(dbValue("name", row), "own");

    auto localRow = world.stored("local", 8, [](wan::MutableFolder& r) { r.setIsLocalFolder(true); });
    auto local = item(localRow);
    local->set_should_push(true);
    local->set_name("renamed");
    EXPECT_FALSE(local->should_push());
    EXPECT_EQ(local->name(), "local");
    // A write that should not exist can't be waited for. Flushing the queue makes sure that one,
    // had it been queued, would be in the database by now.
    quenrak::test::flushWrites(world.database);
    EXPECT_EQ(dbValue("shouldPush", localRow), "0");

    foldertest::NoticeLog notices({"kFolderLastVisitUpdated"});
    // Folders of these types post no notice. The four types in the next loop post one each, which
    // gives the count of 4.
    for (int32_t type : {3, 11, 2, 200}) item(world.row("t", type))->set_last_visited_date(100);
    EXPECT_EQ(notices.count("kFolderLastVisitUpdated"), 0u);
    for (int32_t type : {0, 1, 5, 8}) item(world.row("t", type))->set_last_visited_date(1700000000);
    // Counted straight after the calls without running the main loop, so the notices are posted
    // within the setter.
    ASSERT_EQ(notices.count("kFolderLastVisitUpdated"), 4u);
    const auto first = notices.all()[0].userInfo;
    EXPECT_EQ(first.at("lastVisited").longLong_value(), 1700000000);
    EXPECT_GT(first.at("rid").longLong_value(), 0);
    // The date has to travel as a JSON number; as text it would not be the same to a receiver that
    // reads it as a number.
    EXPECT_EQ(first.at("lastVisited").type(), json11::Json::NUMBER);
}

TEST_F(FolderItemTest, AddSubFolderAnswersAnItemThatGetsItsRowThenDeletes) {
    // The parent has to exist on both sides under the id "12": in the service, which takes the new
    // folder, and in a local row, which the item is made from. Its type is 12 there and 8 here.
    world.service().state().with([](quenrak::testservice::StateData& d) {
        return d.folders.put(synctest::kEmail, {{"folderId", "12"}, {"type", 12}, {"name", "Work"}, {"level", 0}});
    });
    auto parent = world.stored("12", 8, [](wan::MutableFolder& r) {
        r.setName("Work");
        r.setPath("Work/");
    });
    // The item comes back at once, before the service has answered, and has no entry id until
    // then. The same object is filled in later, so a caller can keep and show it from the start.
    auto child = item(parent)->AddSubFolder("Sub", answers.make());
    EXPECT_EQ(child->entry_id(), "");
    ASSERT_TRUE(runMainUntil([&] { return answers.count() == 1; }));
    ASSERT_EQ(answers.heard()[0].code, 0) << answers.heard()[0].message;
    auto created = std::dynamic_pointer_cast<wan::FolderItem>(child);
    ASSERT_TRUE(created && created->folder());
    // By the time the answer is heard the row is attached, so the callback is the earliest point
    // at which the entry id can be relied on.
    EXPECT_EQ(child->entry_id(), std::to_string(created->folder()->rid()));
    EXPECT_EQ(child->name(), "Sub");
    EXPECT_EQ(child->parent_id(), "12");
    EXPECT_EQ(dbValue("name", created->folder()), "Sub");

    child->Delete(answers.make());
    ASSERT_TRUE(runMainUntil([&] { return answers.count() == 2; }));
    EXPECT_EQ(answers.heard()[1].code, 0) << answers.heard()[1].message;
    // The item still holds its row object after the delete, and so its rid, which is what makes it
    // possible to look for the row and find none.
    EXPECT_EQ(dbValue("name", created->folder()), "<no row>");
    // One answer for the creation and one for the delete; a repeat of either would show after this
    // drain.
    foldertest::drainMain();
    EXPECT_EQ(answers.count(), 2u);
}

}  // namespace
