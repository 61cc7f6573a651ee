// The favourites of the sidebar: the account's favourites cache merges the
// favourited folders and tags by their favourite order and follows the
// tables; a favourite set or removed saves the whole shortcut list on the
// local test service and then refreshes it; after a logout and a new sign-in
// the cache and the list sent are the new database's.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/favorites/favorites_globle_cache.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/skeleton/account/account_observers.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::runMainUntil;
using Type = zorvel_gen::FavoriteObjectType;

// Outcome of one favourite call, with successes and failures counted apart. The handlers point
// back to this struct, so it has to stay alive until the call has answered.
struct MailModule2FavoritesAnswer {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<int64_t> code{0};
    std::string message;
    std::function<void()> success() {
        return [this] { successes++; };
    }
    wan::MailFailure failure() {
        return [this](const wan::ErrorPtr& e) {
            code = e->error_code();
            message = e->error_msg();
            // Raised after code and message are stored, because change() stops waiting as soon as
            // calls() is above 0.
            failures++;
        };
    }
    int calls() const { return successes + failures; }
};

// The refresh of the shortcut list, counted (its work is the task layer's).
struct RefreshCount {
    // Shared with the replaced seam, so a refresh requested after the fixture is gone still finds
    // a live counter.
    std::shared_ptr<std::atomic<int>> queued = std::make_shared<std::atomic<int>>(0);
};

// Each test starts from one set of favourites in the database and a counter in place of the real
// refresh. Because that refresh never runs, a save on the service does not flow back into the
// tables, and the tests can rely on the tables changing only by their own SQL.
class MailModuleFavorites : public ::testing::Test {
protected:
    MailModuleFavorites() {
        // The current seams are kept for the destructor, and a copy is altered, so the seams other
        // than the shortcut refresh go on working as before.
        saved = wan::MailModuleTaskSeams::Get();
        auto seams = saved;
        auto queued = refreshes.queued;
        seams.shortcutListTask = [queued](const std::shared_ptr<wan::SDKContext>&,
                                          const std::shared_ptr<wan::Account>&) -> std::shared_ptr<wan::BizBaseTask> {
            (*queued)++;
            // No task is handed back: asking for one is all that is counted.
            return nullptr;
        };
        wan::MailModuleTaskSeams::Set(seams);
        favourites(w.world.database);
    }
    ~MailModuleFavorites() override {
        // The registry and the seams are static and outlive the fixture. Without these two lines
        // the next test could meet a cache of this test's database or a refresh that does nothing.
        // The body runs before the members are destroyed, so the world still exists here.
        wan::FavoritesGlobleCache::Drop(mailworld::kEmail);
        wan::MailModuleTaskSeams::Set(saved);
    }

    // Folders "5" (order 2), the flagged folder (4), the all-unread folder
    // (5); tags "t1" (0), "11" (3); the flag tag "1" and "t2" not listed.
    static void favourites(const std::shared_ptr<gem::Context>& db) {
        auto exec = [&](const std::string& sql) { mailworld::MailWorld::Exec(db, sql); };
        // The flagged folder comes with a sign-in, which this world skips.
        db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            wan::MailPersistentService::EnsureLocalFolder(db, c, 2, "localIDForFlagFolder", "localNameForFlagFolder",
                                                          false);
        });
        exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 2 WHERE folderID = '5'");
        exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 4 WHERE folderID = 'localIDForFlagFolder'");
        exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 5 WHERE folderID = 'localIDForGlobalUnread'");
        db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            struct T {
                const char* value;
                bool favourite;
                int64_t order;
            };
            // "t2" has an order but is no favourite, which shows that the order alone does not
            // list a tag. "t3" at 6 comes after the local folders.
            for (const T t : {T{"t1", true, 0}, T{"t2", false, 1}, T{"t3", true, 6}}) {
                auto tag = std::make_shared<wan::MutableTag>();
                tag->setTagValue(t.value);
                tag->setTagName(std::string("Tag ") + t.value);
                tag->setIsFavorited(t.favourite);
                tag->setOrderAtFavorite(t.order);
                tag->addToContext(db);
                tag->insertObject(c);
            }
        });
        // Tag "1" is marked like a real favourite with order 1. If it were listed it would stand
        // between "t1" (0) and folder "5" (2), so its absence from the expected rows is a real
        // check.
        exec("UPDATE Tag SET isFavorited = 1, orderAtFavorite = 1 WHERE tagValue = '1'");
        exec("UPDATE Tag SET isFavorited = 1, orderAtFavorite = 3 WHERE tagValue = '11'");
    }

    // Waits for the first load and then empties "main", so a test starts from a list with no
    // delivery left over. The caller's pointer keeps this cache alive even after the registry has
    // dropped it.
    std::shared_ptr<wan::FavoritesGlobleCache> readyCache() {
        auto cache = wan::FavoritesGlobleCache::GetInstance(wan::SDKContext::sharedInstance(), w.world.account);
        EXPECT_TRUE(runMainUntil([&] { return cache->isSqlModelReady(); }));
        quenrak::test::drainMain();
        return cache;
    }

    // The list's rows as "folder:<id>" / "tag:<value>", in order.
    static std::vector<std::string> rows(const wan::FavoritesGlobleCache& cache) {
        std::vector<std::string> out;
        auto list = cache.getSqlModel();
        for (uint32_t r = 0; r < list->numberOfRowsInSection(0); ++r) {
            auto object = list->objectAtACDIP(makeACDIP(0, r)).objectValue();
            // A row that is neither folder nor tag adds nothing to the result, so it shows up in a
            // comparison as a missing entry.
            if (auto folder = std::dynamic_pointer_cast<wan::Folder>(object)) out.push_back("folder:" + folder->folderID());
            if (auto tag = std::dynamic_pointer_cast<wan::Tag>(object)) out.push_back("tag:" + tag->tagValue());
        }
        return out;
    }

    json savedList() {
        return w.world.state([](quenrak::testservice::StateData& d) {
            auto it = d.shortcuts.find(mailworld::kEmail);
            // A null value means that nothing was ever saved for the address, which differs from a
            // saved empty array.
            return it == d.shortcuts.end() ? json() : it->second;
        });
    }

    // Runs one set or remove to its answer; with no account given, the world's account is used.
    // The ASSERT leaves only this helper on a timeout, so callers must still check the counters in
    // the answer.
    void change(bool add, const std::string& id, Type type, MailModule2FavoritesAnswer& answer,
                const std::shared_ptr<wan::Account>& account = nullptr) {
        if (add) {
            w.module->setFavoriteObject(account ? account : w.world.account, id, type, answer.success(),
                                        answer.failure());
        } else {
            w.module->removeFavoriteObject(account ? account : w.world.account, id, type, answer.success(),
                                           answer.failure());
        }
        ASSERT_TRUE(runMainUntil([&] { return answer.calls() > 0; }));
        quenrak::test::drainMain();
    }

    ModuleWorld w;
    wan::MailModuleTaskSeams saved;
    RefreshCount refreshes;
};

TEST_F(MailModuleFavorites, TheCacheFollowsTheFavouriteOrderAndTheTables) {
    auto cache = readyCache();
    EXPECT_EQ(wan::FavoritesGlobleCache::GetInstance(wan::SDKContext::sharedInstance(), w.world.account), cache)
        << "one cache per account";
    // Sorted by favourite order: t1 0, folder 5 2, tag 11 3, flagged folder 4, all-unread folder
    // 5, t3 6. Folders and tags share one sequence and are not grouped by kind.
    const std::vector<std::string> expected = {"tag:t1",         "folder:5",  "tag:11", "folder:localIDForFlagFolder",
                                               "folder:localIDForGlobalUnread", "tag:t3"};
    EXPECT_EQ(rows(*cache), expected);

    // The tables' changes reach the list with no call on the cache.
    mailworld::MailWorld::Exec(w.world.database, "UPDATE Folder SET isFavorited = 0 WHERE folderID = '5'");
    mailworld::MailWorld::Exec(w.world.database, "UPDATE Tag SET orderAtFavorite = 10 WHERE tagValue = 't1'");
    // Folder "5" has left, and "t1" has moved from 0 to 10, behind "t3" at 6; the others keep
    // their places.
    const std::vector<std::string> changed = {"tag:11", "folder:localIDForFlagFolder", "folder:localIDForGlobalUnread",
                                              "tag:t3", "tag:t1"};
    // The change reaches the list through "main" some time after the SQL returns, so the rows are
    // read again until they match.
    EXPECT_TRUE(runMainUntil([&] { return rows(*cache) == changed; })) << ::testing::PrintToString(rows(*cache));
}

TEST_F(MailModuleFavorites, AFavouriteSetOrRemovedSavesTheWholeListThenRefreshesIt) {
    readyCache();
    struct Case {
        bool add;
        std::string id;
        Type type;
        json list;
    };
    // What the service is sent differs from the rows shown for the two local folders: the flagged
    // folder at index 3 goes out as a tag with id "1", and the all-unread folder at index 4 as a
    // bare type with no id. The other entries carry their own id.
    const json base = json::array({{{"objectId", "t1"}, {"type", "tag"}},
                                   {{"objectId", "5"}, {"type", "folder"}},
                                   {{"objectId", "11"}, {"type", "tag"}},
                                   {{"objectId", "1"}, {"type", "tag"}},
                                   {{"type", "unread"}},
                                   {{"objectId", "t3"}, {"type", "tag"}}});
    auto without = [&](size_t index) {
        json list = base;
        list.erase(list.begin() + static_cast<long>(index));
        return list;
    };
    // A new favourite goes to the end of the list, whatever its kind.
    auto with = [&](json entry) {
        json list = base;
        list.push_back(std::move(entry));
        return list;
    };
    // Every case expects a change to the same base, not to the case before it: after "3" is added,
    // the next list is base plus "t2" without "3". That holds because saving leaves the tables
    // alone and the refresh is stubbed. A type outside the enum is sent with an empty type, and
    // removing something that is not listed still saves the list and succeeds.
    const std::vector<Case> cases = {
        {true, "3", Type::Folder, with({{"objectId", "3"}, {"type", "folder"}})},
        {true, "t2", Type::Tag, with({{"objectId", "t2"}, {"type", "tag"}})},
        {true, "x", static_cast<Type>(7), with({{"objectId", "x"}, {"type", ""}})},
        {false, "t1", Type::Tag, without(0)},
        {false, "5", Type::Folder, without(1)},
        {false, "not-a-favourite", Type::Folder, base},
        // The local folders stay whatever is removed, also an object whose
        // id is the one the flagged folder is sent with.
        {false, "1", Type::Tag, base},
        {false, "localIDForGlobalUnread", Type::Folder, base},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Read before the call, since the refresh may already have been asked for by the time
        // change() returns.
        const int refreshed = *refreshes.queued;
        MailModule2FavoritesAnswer answer;
        change(c.add, c.id, c.type, answer);
        EXPECT_EQ(answer.successes, 1);
        EXPECT_EQ(answer.failures, 0);
        EXPECT_EQ(savedList(), c.list);
        EXPECT_TRUE(runMainUntil([&] { return *refreshes.queued == refreshed + 1; })) << "the list is refreshed";
        std::string app;
        for (const auto& request : w.world.world.service.requests()) {
            // Overwritten on each match, so the value checked is the one of the latest save.
            if (request.path == "quenrak/openapi/navigate/saveShortcutList.txt") app = request.param("app").value_or("");
        }
        EXPECT_EQ(app, "go_mail");
    }

    // An answer other than "success": 300 with no text, and no refresh.
    const int refreshed = *refreshes.queued;
    // Both the HTTP status and the numeric resultCode are 200, and the call still has to fail: the
    // result must be the text "success".
    quenrak::testservice::FaultScript numeric;
    numeric.reply = quenrak::testservice::Reply::text(200, R"({"resultCode": 200, "resultMsg": ""})");
    w.world.world.service.script("webmail", "quenrak/openapi/navigate/saveShortcutList.txt", numeric);
    MailModule2FavoritesAnswer refused;
    change(true, "3", Type::Folder, refused);
    EXPECT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.code, 300);
    // The field also starts out empty, so this check has a meaning only together with the single
    // failure counted above.
    EXPECT_EQ(refused.message, "");
    // A failed request: its own error.
    w.world.world.service.script("webmail", "quenrak/openapi/navigate/saveShortcutList.txt",
                                 quenrak::testservice::faults::resultCode(1001, "no"));
    MailModule2FavoritesAnswer failed;
    change(true, "3", Type::Folder, failed);
    EXPECT_EQ(failed.failures, 1);
    EXPECT_EQ(failed.message, "no");
    // A refresh queued late by one of the two failures would be run and counted here, before the
    // comparison.
    quenrak::test::drainMain();
    EXPECT_EQ(*refreshes.queued, refreshed);
}

TEST_F(MailModuleFavorites, RemovingATagSavesTheRestInTheListsOrder) {
    // Clears the fixture's favourites, so the list holds just the three rows marked below: tag
    // "12" at 0, folder "2" at 1, the all-unread folder at 2.
    mailworld::MailWorld::Exec(w.world.database, "UPDATE Folder SET isFavorited = 0");
    mailworld::MailWorld::Exec(w.world.database, "UPDATE Tag SET isFavorited = 0");
    mailworld::MailWorld::Exec(w.world.database, "INSERT INTO Tag (rid, tagValue, tagName, isFavorited, orderAtFavorite) "
                                                 "VALUES (77001, '12', 'Twelve', 1, 0)");
    mailworld::MailWorld::Exec(w.world.database, "UPDATE Folder SET isFavorited = 1, orderAtFavorite = 1 WHERE folderID = '2'");
    mailworld::MailWorld::Exec(w.world.database,
                               "UPDATE Folder SET isFavorited = 1, orderAtFavorite = 2 WHERE folderID = 'localIDForGlobalUnread'");
    auto cache = readyCache();
    ASSERT_TRUE(runMainUntil([&] {
        return rows(*cache) == std::vector<std::string>{"tag:12", "folder:2", "folder:localIDForGlobalUnread"};
    })) << ::testing::PrintToString(rows(*cache));
    MailModule2FavoritesAnswer answer;
    change(false, "12", Type::Tag, answer);
    EXPECT_EQ(answer.successes, 1);
    // Compared as text, so order and fields must match exactly. With "12" gone, folder "2" keeps
    // its id and the all-unread folder is reduced to its type.
    EXPECT_EQ(savedList().dump(), R"([{"objectId":"2","type":"folder"},{"type":"unread"}])");
}

TEST_F(MailModuleFavorites, AfterALogoutAndANewSignInTheListIsTheNewDatabases) {
    auto first = readyCache();
    // Copied now, to be compared with the same list after the new database has changed.
    const auto old = rows(*first);

    // Logout: the cache goes with the database; until the next sign-in
    // nothing is sent.
    w.module->loginObserver()->OnLogout(w.world.account);
    auto sdk = wan::SDKContext::sharedInstance();
    sdk->RemoveDataContext(mailworld::kEmail);
    // Counted after the logout, so that the failed change can be shown to have reached no request
    // at all.
    const size_t before = w.world.world.service.requests().size();
    MailModule2FavoritesAnswer closed;
    change(true, "3", Type::Folder, closed);
    EXPECT_EQ(closed.failures, 1);
    EXPECT_EQ(closed.code, 300);
    EXPECT_EQ(w.world.world.service.requests().size(), before) << "no list of a closed database is sent";

    // The same address signs in again: a new database, changed since.
    w.world.world.module->LoadUserDatabase(w.world.account);
    auto fresh = sdk->GetContext(mailworld::kEmail);
    ASSERT_NE(fresh, nullptr);
    // The world still holds the old context, so a different pointer really means a new object and
    // not a reused address. The same goes for the two caches compared below.
    ASSERT_NE(fresh, w.world.database);
    mailworld::MailWorld::Exec(fresh, "UPDATE Folder SET isFavorited = 1, orderAtFavorite = 7 WHERE folderID = '4'");
    mailworld::MailWorld::Exec(fresh, "UPDATE Tag SET isFavorited = 0 WHERE tagValue = 't3'");
    auto second = readyCache();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->database(), fresh);
    // The favourites stored before the logout are still there, with two changes: "t3" is no longer
    // one, and folder "4" has joined at order 7, behind the all-unread folder at 5.
    const std::vector<std::string> expected = {"tag:t1", "folder:5", "tag:11", "folder:localIDForFlagFolder",
                                               "folder:localIDForGlobalUnread", "folder:4"};
    EXPECT_EQ(rows(*second), expected);
    EXPECT_EQ(rows(*first), old) << "the old list saw nothing of the new database";

    MailModule2FavoritesAnswer saved;
    change(false, "5", Type::Folder, saved);
    EXPECT_EQ(saved.successes, 1);
    // Folder "4" present and "t3" absent prove that the list was built from the new database; the
    // old one would give the opposite. Folder "5" is missing because it was the one removed.
    EXPECT_EQ(savedList(), json::array({{{"objectId", "t1"}, {"type", "tag"}},
                                        {{"objectId", "11"}, {"type", "tag"}},
                                        {{"objectId", "1"}, {"type", "tag"}},
                                        {{"type", "unread"}},
                                        {{"objectId", "4"}, {"type", "folder"}}}));
    // The other helpers work on the world's own database, so writes pending on the new one are
    // finished here, before teardown.
    quenrak::test::flushWrites(fresh);
}

}  // namespace
