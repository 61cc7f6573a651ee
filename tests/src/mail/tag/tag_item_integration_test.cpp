// Tag items, the tag collection of a mail and the account's tag cache over
// a user database: sidebar order, items without a row, the split of a
// mail's tags, and the tag mail searches the items start.
#include <gtest/gtest.h>

#include <atomic>

#include "driver/error/error.h"
#include "src/mail/item/tags.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/tag/tag_item.h"
#include "src/mail/tag/tags_globle_cache.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::MailWorld;
using quenrak::test::runMainUntil;
using Values = std::set<std::string>;

std::shared_ptr<wan::Tag> row(const std::string& value, bool favorite = false, int64_t orderAtFavorite = 0) {
    auto tag = std::make_shared<wan::MutableTag>();
    tag->setTagValue(value);
    tag->setTagName("name of " + value);
    tag->setIsFavorited(favorite);
    tag->setOrderAtFavorite(orderAtFavorite);
    return tag;
}

int sign(int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The tag search of a later layer: a stand-in that records what it was
// asked and ends as told.
struct SearchLog {
    std::atomic<int> made{0};
    std::string value;
    bool loadMore = false;
    bool unread = true;
    int64_t failWith = 0;
};

class StandInSearch final : public wan::BizBaseTask {
public:
    StandInSearch(std::shared_ptr<wan::Account> account, int64_t failWith)
        : BizBaseTask(wan::SDKContext::sharedInstance(), std::move(account)), failWith_(failWith) {}
    void process() override {
        complete(failWith_ ? std::make_shared<wan::Error>(failWith_, "search failed", false) : nullptr);
    }

private:
    const int64_t failWith_;
};

class Answer final : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t code, const std::string& message, const std::string&) override {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<int64_t> codes;
    std::vector<std::string> messages;
};

class TagItems : public ::testing::Test {
protected:
    TagItems() : saved_(wan::MailKitSeams::Get()) {}
    ~TagItems() override { wan::MailKitSeams::Set(saved_); }

    void installSearch() {
        wan::MailKitSeams::Update([this](wan::MailKitSeams& seams) {
            seams.tagMailsTask = [this](const std::shared_ptr<wan::SDKContext>&,
                                        const std::shared_ptr<wan::Account>& account, const std::string& value,
                                        bool loadMore, bool unread) {
                search.made++;
                search.value = value;
                search.loadMore = loadMore;
                search.unread = unread;
                return wan::MailKitSeams::TagMailsTask{std::make_shared<StandInSearch>(account, search.failWith), {}};
            };
        });
    }
    // The account's cache once its list holds the world's user tags.
    std::shared_ptr<wan::TagsGlobleCache> loadedCache(const std::string& lastValue) {
        auto cache = wan::TagsGlobleCache::GetInstance(wan::SDKContext::sharedInstance(), world.account);
        EXPECT_TRUE(cache);
        EXPECT_TRUE(runMainUntil([&] { return cache && cache->hasTag(lastValue); }));
        return cache;
    }

    MailWorld world;
    SearchLog search;

private:
    wan::MailKitSeams saved_;
};

TEST_F(TagItems, SidebarOrder) {
    struct Side {
        std::shared_ptr<wan::Tag> tag;
        bool inFavorites;
    };
    struct Case {
        const char* what;
        Side a;
        Side b;
        int expected;
    };
    const Case cases[] = {
        {"red flag before important", {row("1", true, -2), false}, {row("11", true, -1), false}, -1},
        {"important after red flag", {row("11", true, -1), false}, {row("1", true, -2), false}, 1},
        {"equal favourite order", {row("1", true, -1), false}, {row("11", true, -1), false}, 0},
        {"tags by value as text", {row("10"), false}, {row("9"), false}, -1},
        {"the completed flag is an ordinary tag", {row("2"), false}, {row("10"), false}, 1},
        {"a favourite in the favourite list", {row("fav", true, 0), true}, {row("1", true, -2), false}, 1},
        {"a favourite elsewhere is a tag", {row("fav", true, 0), false}, {row("1", true, -2), false}, 1},
        {"tags after the favourites", {row("a"), false}, {row("fav", true, 0), true}, 1},
        {"an item without a row by its value", {nullptr, false}, {row("5"), false}, 1},
    };
    for (const auto& c : cases) {
        auto a = c.a.tag ? std::make_shared<wan::TagItem>(world.account, c.a.tag, c.a.inFavorites)
                         : std::make_shared<wan::TagItem>(world.account, "6");
        auto b = std::make_shared<wan::TagItem>(world.account, c.b.tag, c.b.inFavorites);
        EXPECT_EQ(sign(a->Compare(b)), c.expected) << c.what;
        EXPECT_EQ(sign(b->Compare(a)), -c.expected) << c.what;
    }
    EXPECT_TRUE(std::make_shared<wan::TagItem>(world.account, row("2"), false)->isSystem());
    EXPECT_EQ(std::make_shared<wan::TagItem>(world.account, row("2"), false)->orderAtCategory(), 3);
}

TEST_F(TagItems, AnItemWithoutARowAnswersItsValueOnly) {
    // "6" is never in the user-tag list.
    auto item = std::make_shared<wan::TagItem>(world.account, "6");
    EXPECT_EQ(item->tagId(), "6");
    EXPECT_EQ(item->name(), "");
    EXPECT_EQ(item->color(), "");
    EXPECT_EQ(item->type(), 0);
    EXPECT_EQ(item->mailCount(), 0);
    EXPECT_EQ(item->orderAtFavorite(), 0);
    EXPECT_FALSE(item->isSystem());
    EXPECT_EQ(item->rid(), 0);
    EXPECT_EQ(item->valueForKey("tagName").type(), acd::ACDVariant::Null);

    installSearch();
    auto answer = std::make_shared<Answer>();
    item->Sync(answer);
    ASSERT_TRUE(runMainUntil([&] { return !answer->codes.empty(); }));
    EXPECT_EQ(search.value, "6") << "searches by its value";
}

TEST_F(TagItems, SyncAndLoadMoreQueueTheTagSearch) {
    world.exec("INSERT INTO Tag (rid, tagValue, tagName, tagType, hasMore) VALUES (950, 'work', 'Work', 0, 0)");
    loadedCache("work");
    auto item = std::make_shared<wan::TagItem>(world.account, "work");
    ASSERT_EQ(item->name(), "Work") << "the row comes from the cache";
    installSearch();

    auto first = std::make_shared<Answer>();
    item->Sync(first);
    ASSERT_TRUE(runMainUntil([&] { return !first->codes.empty(); }));
    EXPECT_EQ(first->codes, (std::vector<int64_t>{0}));
    EXPECT_FALSE(search.loadMore);
    EXPECT_FALSE(search.unread);

    // The page moved the tag's window; LoadMore reads the row again.
    world.exec("UPDATE Tag SET hasMore = 1 WHERE tagValue = 'work'");
    auto next = std::make_shared<Answer>();
    item->LoadMore(next);
    ASSERT_TRUE(runMainUntil([&] { return !next->codes.empty(); }));
    EXPECT_EQ(next->codes, (std::vector<int64_t>{0}));
    EXPECT_TRUE(search.loadMore);
    EXPECT_TRUE(item->hasMore());

    // A row gone meanwhile leaves the old one.
    world.exec("DELETE FROM Tag WHERE tagValue = 'work'");
    auto gone = std::make_shared<Answer>();
    item->LoadMore(gone);
    ASSERT_TRUE(runMainUntil([&] { return !gone->codes.empty(); }));
    EXPECT_EQ(item->name(), "Work");

    search.failWith = 1234;
    auto failed = std::make_shared<Answer>();
    item->Sync(failed);
    ASSERT_TRUE(runMainUntil([&] { return !failed->codes.empty(); }));
    EXPECT_EQ(failed->codes, (std::vector<int64_t>{1234}));
    EXPECT_EQ(failed->messages, (std::vector<std::string>{"search failed"}));
    EXPECT_EQ(search.made, 4);
    quenrak::test::drainMain();
    EXPECT_EQ(failed->codes.size(), 1u);
}

TEST_F(TagItems, WithoutASearchOrADatabaseTheItemStillAnswers) {
    auto item = std::make_shared<wan::TagItem>(world.account, row("x"), false);
    wan::MailKitSeams::Update([](wan::MailKitSeams& seams) { seams.tagMailsTask = nullptr; });
    auto answer = std::make_shared<Answer>();
    item->LoadMore(answer);
    ASSERT_TRUE(runMainUntil([&] { return !answer->codes.empty(); }));
    EXPECT_EQ(answer->codes, (std::vector<int64_t>{wan::TagItem::kNoSearchCode}));

    auto elsewhere = world.account->mutableCopy();
    elsewhere->setEmail("nobody@example.com");
    auto orphan = std::make_shared<wan::TagItem>(elsewhere, row("x"), false);
    std::atomic<bool> done{false};
    orphan->RefreshLocalData([&] { done = true; });
    EXPECT_TRUE(runMainUntil([&] { return done.load(); }));
    EXPECT_EQ(orphan->name(), "name of x");
}

TEST_F(TagItems, ACollectionHasAnItemPerValueButTheFlagsAndTheImportantTag) {
    wan::Tags tags(world.account, Values{"1", "2", "11", "6", "A"});
    ASSERT_EQ(tags.count(), 2);
    EXPECT_EQ(tags.item(0)->tagId(), "6");
    EXPECT_EQ(tags.item(1)->tagId(), "A");
    for (int32_t outside : {-1, 2, 100}) EXPECT_EQ(tags.item(outside), nullptr) << outside;
    EXPECT_EQ(tags.CreateTag("new", 0), nullptr);
    tags.AddTag(tags.item(0));
    EXPECT_EQ(tags.count(), 2);
}

TEST_F(TagItems, TheCacheListsUserTagsOnly) {
    world.exec("INSERT INTO Tag (rid, tagValue, tagName, tagType) VALUES (960, 'A', 'A', 0), (961, 'B', 'B', 0), "
               "(962, 'C', 'C', 0), (963, 'mox', 'Mox', 1), (964, '6', 'Six', 0)");
    auto cache = loadedCache("C");
    for (const char* hidden : {"1", "2", "6", "11", "mox"}) EXPECT_FALSE(cache->hasTag(hidden)) << hidden;
    EXPECT_EQ(cache->allTags().size(), 3u);
    EXPECT_EQ(cache->tagWithValue("B")->tagName(), "B");

    struct Case {
        Values current;
        Values wanted;
        Values next;
        Values removed;
    };
    const Case cases[] = {
        {{"1", "A", "B"}, {"B", "C"}, {"1", "B", "C"}, {"A"}},
        {{}, {"B"}, {"B"}, {}},
        {{"6", "11", "mox", "unknown"}, {}, {"6", "11", "mox", "unknown"}, {}},
        {{"A", "B"}, {}, {}, {"A", "B"}},
    };
    for (const auto& c : cases) {
        auto mail = std::make_shared<wan::MutableMail>();
        mail->setTags(c.current);
        const auto [next, removed] = cache->splitMailTags(mail, c.wanted);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(removed, c.removed);
    }

    // A tag that becomes a moxbin tag leaves the list.
    world.exec("UPDATE Tag SET tagType = 1 WHERE tagValue = 'B'");
    EXPECT_TRUE(runMainUntil([&] { return !cache->hasTag("B"); }));
    EXPECT_EQ(wan::TagsGlobleCache::GetInstance(wan::SDKContext::sharedInstance(), world.account), cache);
}

}  // namespace
