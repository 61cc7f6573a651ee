// A small world for the item-sync tests: the SDK started over the local test
// service (whose item routes keep per-account change logs), one signed-in
// account whose user database has the mail-common tables and a test item
// table, a test item kind ("testitem") whose entities write that table, and
// folder and space parents that keep their sync points in the Folder table
// (folders) or in memory (spaces).
#pragma once

#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gem/sql_query.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/sync/increment_producer.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/registry/service_manager.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace synctest {

namespace testservice = quenrak::testservice;
using nlohmann::json;
using quenrak::test::runMainUntil;

// Besides being the account's address, this string is the key under which the user database, the
// RPC client and both sync services are looked up.
inline constexpr const char* kEmail = "ada@example.com";
// SyncWorld gives this same token to the service's account and to the RPC client, and the two have
// to agree.
inline constexpr const char* kToken = "token-ada@example.com";
// The entity factory is registered under this name, so a sync call must pass the same name to get
// TestItemEntity objects.
inline constexpr const char* kItemType = "testitem";
// The service type of a user mail folder (local type 8).
inline constexpr int32_t kFolderServerType = 12;

inline bool onMain() { return zorvel::platform::MainLoop::instance()->isCurrentThread(); }

// The row of one test item, for increment groups.
class TestRow final : public acd::IACDKV {
public:
    TestRow(std::string folder, std::string id) : folderId(std::move(folder)), itemId(std::move(id)) {}
    // Only the two key columns are known. Any other key, "body" included, gives the null value.
    acd::ACDVariant valueForKey(const std::string& key) const override {
        if (key == "itemId") return acd::ACDVariant(itemId);
        if (key == "folderId") return acd::ACDVariant(folderId);
        return acd::ACDVariant::nullValue();
    }
    std::string className() const override { return "TestItem"; }
    const std::string folderId;
    const std::string itemId;
};

// What entities see and do; tests set hooks to fail or kill at a step.
struct EntityHooks {
    // Guards steps and the copying of onStep in record().
    std::mutex mutex;
    // Called on the write queue at each step ("create", "modify",
    // "delete", "action", "fullsync", "batch") with the item id.
    std::function<void(const std::string& step, const std::string& id,
                       const std::shared_ptr<wan::SyncContext>& context)>
        onStep;
    std::vector<std::string> steps;  // "step:id", in order
    // Raised by TestItemEntity::write() for creates and modifies, not for deletes. It is atomic
    // because it changes outside the mutex.
    std::atomic<int> applied{0};

    // The step is stored first, then the hook is called on a copy after the lock is released. A
    // hook can therefore call takeSteps() or record() itself; with the lock still held, that would
    // deadlock on the non-recursive mutex.
    void record(const std::string& step, const std::string& id, const std::shared_ptr<wan::SyncContext>& context) {
        std::function<void(const std::string&, const std::string&, const std::shared_ptr<wan::SyncContext>&)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex);
            steps.push_back(step + ":" + id);
            hook = onStep;
        }
        if (hook) hook(step, id, context);
    }
    // Empties the list while returning it, so two calls in a row split the steps into before and
    // after.
    std::vector<std::string> takeSteps() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(steps, {});
    }
};

// Allocated once and never freed, so work still running at process exit does not meet a destroyed
// object. The price is that steps, hook and counter carry over from one test to the next until
// someone resets them.
inline EntityHooks& hooks() {
    static EntityHooks* instance = new EntityHooks();
    return *instance;
}

// Gives null when the context is not a store context.
inline std::shared_ptr<gem::ReadWriteConnection> connectionOf(const std::shared_ptr<wan::SyncContext>& context) {
    auto store = std::dynamic_pointer_cast<wan::SyncBizStoreContext>(context);
    return store ? store->connection : nullptr;
}

// Entity and parent callbacks return void, so a database failure is passed on by marking the
// context. A context of another kind is left alone.
inline void markFailed(const std::shared_ptr<wan::SyncContext>& context, const std::string& why) {
    if (auto store = std::dynamic_pointer_cast<wan::SyncBizStoreContext>(context)) store->MarkFailed(why);
}

// One item of the test kind: a row (folderId, itemId, body) of TestItem.
// The folder is the context's name, which the parents set.
class TestItemEntity final : public wan::ISyncEntity {
public:
    // json11 gives "" for a field that is missing or not a string, so {"id": "a"} yields an item
    // with an empty body and never an error.
    void ParseItem(const json11::Json& item) override {
        id_ = item["id"].string_value();
        body_ = item["body"].string_value();
    }
    // Looks for the row under the context's name, so the name must be set before this is called. A
    // query that cannot be prepared reads as "not there".
    bool ExistsLocally(const std::shared_ptr<wan::SyncContext>& context) override {
        auto query = gem::SQLQuery::prepare(connectionOf(context),
                                            "SELECT 1 FROM TestItem WHERE folderId = ? AND itemId = ?", true);
        if (!query) return false;
        query->bind(context->name());
        query->bind(id_);
        const bool found = query->next();
        query->reset();
        return found;
    }
    // A plain INSERT: creating the same folder and item pair twice breaks the table's primary key,
    // and the failed execute marks the context. The step is recorded either way, so "create:x" in
    // the list means the create was reached, not that it succeeded.
    void OnCreate(const std::shared_ptr<wan::SyncContext>& context) override {
        write(context, "INSERT INTO TestItem (folderId, itemId, body) VALUES (?, ?, ?)", true);
        hooks().record("create", id_, context);
    }
    // An UPDATE that matches no row is still a success, so modifying an unknown item leaves the
    // table as it was and does not mark the context.
    void OnModify(const std::shared_ptr<wan::SyncContext>& context) override {
        write(context, "UPDATE TestItem SET body = ? WHERE folderId = ? AND itemId = ?", false);
        hooks().record("modify", id_, context);
    }
    void OnDelete(const std::shared_ptr<wan::SyncContext>& context) override {
        auto query = gem::SQLQuery::prepare(connectionOf(context),
                                            "DELETE FROM TestItem WHERE folderId = ? AND itemId = ?", true);
        // Leaves before record(), so a delete that could not be prepared adds no step, while one
        // that failed to execute does.
        if (!query) return markFailed(context, "prepare");
        query->bind(context->name());
        query->bind(id_);
        if (!query->execute()) markFailed(context, "delete");
        query->reset();
        hooks().record("delete", id_, context);
    }
    // Writes nothing to the table. The number goes into the step name, so action 4 on item c is
    // recorded as "action4:c".
    void OnAction(int32_t action, const std::shared_ptr<wan::SyncContext>& context) override {
        hooks().record("action" + std::to_string(action), id_, context);
    }
    // Clears every row of one folder and must run before that answer's creates. The recorded id is
    // the context's name, as no single item is concerned.
    void OnFullSyncBegin(const std::shared_ptr<wan::SyncContext>& context) override {
        auto query = gem::SQLQuery::prepare(connectionOf(context), "DELETE FROM TestItem WHERE folderId = ?", true);
        if (!query) return markFailed(context, "prepare");
        query->bind(context->name());
        if (!query->execute()) markFailed(context, "full sync");
        query->reset();
        hooks().record("fullsync", context->name(), context);
    }
    void PostBatchProcessIfNeeded(const std::shared_ptr<wan::SyncContext>& context,
                                  const std::shared_ptr<wan::IncrementDataGroup>& group,
                                  const wan::SyncEntityList& created, const wan::SyncEntityList& modified,
                                  const wan::SyncEntityList& deleted) override {
        // The append argument is a pointer to a member function of the group, which lets one
        // lambda fill all three lists. The cast is unchecked and relies on the entities having
        // been made by TestItemFactory.
        auto rows = [&](const wan::SyncEntityList& list, auto append) {
            for (const auto& e : list) {
                auto entity = std::static_pointer_cast<TestItemEntity>(e);
                (group.get()->*append)(std::make_shared<TestRow>(context->name(), entity->id_));
            }
        };
        rows(created, &wan::IncrementDataGroup::AddCreated);
        rows(modified, &wan::IncrementDataGroup::AddModified);
        rows(deleted, &wan::IncrementDataGroup::AddDeleted);
        hooks().record("batch", context->name(), context);
    }

    const std::string& id() const { return id_; }

private:
    // Parameters are bound by position, so the insert flag must match the SQL text: INSERT takes
    // folder, id, body, while UPDATE takes body, folder, id. With the wrong flag the statement
    // would still run, but on swapped values.
    void write(const std::shared_ptr<wan::SyncContext>& context, const char* sql, bool insert) {
        auto query = gem::SQLQuery::prepare(connectionOf(context), sql, true);
        if (!query) return markFailed(context, "prepare");
        if (insert) {
            query->bind(context->name());
            query->bind(id_);
            query->bind(body_);
        } else {
            query->bind(body_);
            query->bind(context->name());
            query->bind(id_);
        }
        if (!query->execute()) markFailed(context, "write");
        query->reset();
        // Counts executed statements, including those that failed. A failed prepare returns
        // earlier and is not counted.
        hooks().applied++;
    }

    std::string id_;
    std::string body_;
};

class TestItemFactory final : public wan::ISyncEntityFactory {
public:
    // Each item needs its own entity, because the parsed id and body are kept in it.
    std::shared_ptr<wan::ISyncEntity> Create() override { return std::make_shared<TestItemEntity>(); }
};

// The registry is handed a raw pointer, so the factory is a static that is never deleted. Repeated
// calls, one for each SyncWorld, register the same object again.
inline void installTestItemKind() {
    static TestItemFactory* factory = new TestItemFactory();
    wan::ISyncEntityFactory::Register(kItemType, factory);
}

// A folder whose sync point lives in its Folder row; the copy here is read
// when requests are built and advanced inside the answer's job.
class TestFolderParent final : public wan::IAsSyncV1Parent {
public:
    TestFolderParent(std::string folderId, std::string syncKey = "", std::string oldest = "", bool hasMore = false)
        : folderId_(std::move(folderId)), syncKey_(std::move(syncKey)), oldest_(std::move(oldest)),
          hasMore_(hasMore) {}

    // The key, the oldest id and the more flag are read under the lock because OnSyncPointV1Update
    // may replace them from another thread.
    std::string SyncKey() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return syncKey_;
    }
    std::string FolderId() override { return folderId_; }
    std::string OldestItemId() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return oldest_;
    }
    // A parent without a folder id reports 20; every other one is a user mail folder.
    int32_t FolderType() override { return folderId_.empty() ? 20 : kFolderServerType; }
    bool HasMore() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return hasMore_;
    }
    // Stores the new sync point first in the Folder row, then in memory. A statement that cannot
    // be prepared ends the method early, so the key in memory stays where it was.
    void OnSyncPointV1Update(const std::shared_ptr<wan::SyncV1Result>& result,
                             const std::shared_ptr<wan::SyncContext>& context) override {
        // The entities use the context's name as folderId in their SQL, so it has to be set before
        // any item is applied.
        context->setName(folderId_);
        // With an empty folder id there is no row to update, and the sync point lives in memory
        // alone.
        if (!folderId_.empty()) {
            auto query = gem::SQLQuery::prepare(
                connectionOf(context),
                "UPDATE Folder SET syncKey = ?, oldestItemID = ?, hasMore = ? WHERE folderID = ? AND type = ?", true);
            if (!query) return markFailed(context, "prepare");
            query->bind(result->syncKey);
            query->bind(result->oldestItemId);
            query->bind(int32_t{result->more ? 1 : 0});
            query->bind(folderId_);
            // The row must match in type as well as id. SyncWorld::addFolder inserts type 8 for
            // this reason.
            query->bind(int32_t{wan::kLocalFolderUserMail});
            if (!query->execute()) markFailed(context, "sync point");
            query->reset();
        }
        // Called before the lock is taken, so a hook may ask this parent for its SyncKey(). At
        // that moment the row has been written but the copy in memory still holds the old key.
        hooks().record("syncpoint", folderId_, context);
        std::lock_guard<std::mutex> lock(mutex_);
        syncKey_ = result->syncKey;
        oldest_ = result->oldestItemId;
        hasMore_ = result->more;
    }

private:
    std::mutex mutex_;
    const std::string folderId_;
    std::string syncKey_;
    std::string oldest_;
    bool hasMore_;
};

// A space; its items go into TestItem under the space id.
class TestSpaceParent final : public wan::IAsSyncV2Parent {
public:
    explicit TestSpaceParent(std::string spaceId, std::string key = "")
        : spaceId_(std::move(spaceId)), key_(std::move(key)) {}

    std::string SpaceId() override { return spaceId_; }
    // The scope argument is ignored: there is a single key, whichever scope is asked for.
    std::string SyncKey(int32_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return key_;
    }
    std::string ScopeId() override { return std::string(); }
    // Unlike the folder parent, this one writes no row and does not set the context's name.
    void OnSyncPointV2Update(const std::shared_ptr<wan::SyncV2Param>& param,
                             const std::shared_ptr<wan::SyncContext>& context) override {
        // Recorded before the key changes and outside the lock, so a hook that calls SyncKey()
        // gets the previous key.
        hooks().record("syncpoint", spaceId_, context);
        std::lock_guard<std::mutex> lock(mutex_);
        key_ = param->GetSyncKey();
        updates++;
    }
    // One for each sync point update, which makes it the number of passes this space has gone
    // through.
    int updates = 0;

private:
    std::mutex mutex_;
    const std::string spaceId_;
    std::string key_;
};

struct Report {
    bool ok = false;
    int32_t code = 0;
    std::string message;
    // Only the number of created entities is kept, not the entities themselves.
    size_t created = 0;
    bool willContinue = false;
    // Filled in inside the callback, so it tells which thread delivered the report.
    bool onMain = false;
};

// Collects the reports of the calls it hands callbacks to.
class Reports {
public:
    // The returned callback holds a plain pointer to this object, so the Reports must outlive
    // every call it was given to. The extra function runs after the report is stored and the lock
    // is released, so it may call finals() or all().
    wan::SyncCallback callback(std::function<void(const Report&)> also = nullptr) {
        return [this, also](bool ok, int32_t code, const std::string& message, const wan::SyncEntityList& created,
                            bool willContinue) {
            Report r{ok, code, message, created.size(), willContinue, onMain()};
            {
                std::lock_guard<std::mutex> lock(mutex_);
                all_.push_back(r);
            }
            if (also) also(r);
        };
    }
    // Returns a copy, so a caller can loop over it while further reports come in.
    std::vector<Report> all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return all_;
    }
    // Reports that end a parent's pass (or a whole request's).
    size_t finals() {
        size_t n = 0;
        for (const auto& r : all()) n += r.willContinue ? 0 : 1;
        return n;
    }
    size_t count() { return all().size(); }
    // Needed before the same object is used for a second run that waits on finals() or count(),
    // since both go on counting from the earlier run.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        all_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<Report> all_;
};

// Collects published increment groups.
class GroupSink final : public wan::IncrementConsumer {
public:
    // Here the extra function is called with the mutex held. It may read the vectors directly but
    // must not lock the mutex again, or it would deadlock.
    void OnIncrement(const std::shared_ptr<const wan::IncrementDataGroup>& group) override {
        std::lock_guard<std::mutex> lock(mutex);
        groups.push_back(group);
        onMainToo.push_back(onMain());
        if (also) also(group);
    }
    std::mutex mutex;
    std::vector<std::shared_ptr<const wan::IncrementDataGroup>> groups;
    // Runs parallel to groups: entry i tells whether group i arrived on the main loop's thread.
    std::vector<bool> onMainToo;
    std::function<void(const std::shared_ptr<const wan::IncrementDataGroup>&)> also;
};

// The primary key over both columns lets the same item id exist in two folders, but only once in
// each.
inline constexpr const char* kTestItemTable =
    "CREATE TABLE IF NOT EXISTS TestItem (folderId TEXT NOT NULL, itemId TEXT NOT NULL, body TEXT, "
    "PRIMARY KEY (folderId, itemId))";

// The SDK over the test service with one signed-in account.
class SyncWorld {
public:
    // `beforeStart` runs on the world before the SDK starts (to swap the
    // platform services it will use). A push names its account by `master`,
    // the master account it signs in with.
    explicit SyncWorld(const std::function<void(quenrak::test::SdkWorld&)>& beforeStart = nullptr,
                       const std::string& master = "") {
        // Has to come before Start(), as replacing a platform service afterwards would miss the
        // startup.
        if (beforeStart) beforeStart(world);
        // A function-local static runs its initialiser once, so the biz factory is registered a
        // single time however many worlds a test program creates.
        static bool registered = [] {
            wan::ServiceManager::RegistServiceFactory(new wan::CommonBizFactory());
            return true;
        }();
        (void)registered;
        installTestItemKind();
        world.Start();
        // The order from here on is fixed: the database is fetched after the sign-in, and the item
        // table can be created only once database is set.
        account = world.module->SignIn(kEmail, master);
        database = wan::SDKContext::sharedInstance()->GetContext(kEmail);
        world.service.addAccount(kEmail, kToken);
        wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(kToken);
        exec(kTestItemTable);
    }

    // Both sync services are removed first, then the queued writes are flushed, and last the main
    // loop is drained of what those writes may have posted. All this happens in the destructor
    // body, while world and database still exist.
    ~SyncWorld() {
        wan::RemoveSyncService<wan::SyncServiceV1>(kEmail);
        wan::RemoveSyncService<wan::SyncServiceV2>(kEmail);
        quenrak::test::flushWrites(database);
        quenrak::test::drainMain();
    }

    testservice::TestService& service() { return world.service; }
    // v1() and v2() look the service up on each call by account and database instead of keeping a
    // pointer, so nothing here holds on to a service after the destructor has removed it.
    std::shared_ptr<wan::SyncServiceV1> v1() { return wan::GetSyncService<wan::SyncServiceV1>(kEmail, database); }
    std::shared_ptr<wan::SyncServiceV2> v2() { return wan::GetSyncService<wan::SyncServiceV2>(kEmail, database); }

    // Runs f on the item store inside the state's with() and passes its result through. With
    // decltype(auto) a returned reference stays a reference, so f should return a value when the
    // data is used after the call.
    template <class F>
    decltype(auto) items(F&& f) {
        return world.service.state().with([&](testservice::StateData& d) { return f(d.items); });
    }

    // A folder on the service and its row here.
    void addFolder(const std::string& folderId) {
        items([&](testservice::ItemStore& s) { s.addFolder(kEmail, folderId); return 0; });
        // Each row gets the next rid, counting up from 1000. The id is pasted into the SQL text,
        // so it must not contain a single quote. The empty syncKey makes the first sync start from
        // the beginning.
        exec("INSERT INTO Folder (rid, folderID, type, name, syncKey, oldestItemID) VALUES (" +
             std::to_string(nextFolderRid_++) + ", '" + folderId + "', 8, '" + folderId + "', '', '')");
    }
    // Only the service learns of the space. No local row is needed, because TestSpaceParent keeps
    // its key in memory.
    void addSpace(const std::string& spaceId) {
        items([&](testservice::ItemStore& s) { s.addSpace(kEmail, spaceId); return 0; });
    }
    void put(const std::string& folderId, const std::string& id, const std::string& body = "b") {
        items([&](testservice::ItemStore& s) { return s.put(kEmail, folderId, id, {{"body", body}}); });
    }
    void remove(const std::string& folderId, const std::string& id) {
        items([&](testservice::ItemStore& s) { return s.remove(kEmail, folderId, id); });
    }

    // id=body of the service's current items, sorted by id.
    std::map<std::string, std::string> serviceItems(const std::string& folderId) {
        // The map sorts by id, so the order in which the service lists its items does not affect a
        // comparison.
        std::map<std::string, std::string> out;
        for (const auto& item :
             items([&](testservice::ItemStore& s) { return s.items(kEmail, folderId); })) {
            out[item["id"].get<std::string>()] = item.value("body", "");
        }
        return out;
    }
    std::map<std::string, std::string> localItems(const std::string& folderId) {
        return localItemsOf(database, folderId);
    }
    // Static and given the database, so that a test can also look into one that is not this
    // world's own.
    static std::map<std::string, std::string> localItemsOf(const std::shared_ptr<gem::Context>& db,
                                                           const std::string& folderId) {
        std::map<std::string, std::string> out;
        // The call waits for the read to finish, which is what allows the lambda to fill a local
        // by reference.
        db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, "SELECT itemId, body FROM TestItem WHERE folderId = ?", false);
            q->bind(folderId);
            while (q->next()) out[q->stringValueAtIndex(0)] = q->stringValueAtIndex(1);
        });
        return out;
    }
    std::string storedKey(const std::string& folderId) { return storedKeyOf(database, folderId); }
    static std::string storedKeyOf(const std::shared_ptr<gem::Context>& db, const std::string& folderId) {
        // Tells a missing row apart from an empty key: a folder just added gives "", an unknown
        // one gives this text.
        std::string key = "<no folder>";
        db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, "SELECT syncKey FROM Folder WHERE folderID = ?", false);
            q->bind(folderId);
            if (q->next()) key = q->stringValueAtIndex(0);
        });
        return key;
    }
    // A parent that starts where the folder's row stands.
    std::shared_ptr<TestFolderParent> parentOf(const std::string& folderId) {
        return std::make_shared<TestFolderParent>(folderId, storedKey(folderId));
    }

    // Runs the SQL as one write job and waits for it. Both checks are EXPECTs, so a failure is
    // reported with SQLite's message and the test goes on.
    void exec(const std::string& sql) {
        auto result = database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
                << (error ? error : "") << " in " << sql;
            // The message is allocated by SQLite and must be freed by it, after the text above has
            // been streamed. Freeing null does nothing.
            sqlite3_free(error);
        });
        EXPECT_TRUE(result.committed()) << result.message;
    }

    // Members are destroyed in reverse order, so the database and account references are released
    // before the SDK world goes down.
    quenrak::test::SdkWorld world;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<gem::Context> database;

private:
    int nextFolderRid_ = 1000;
};

// Syncs `parents` with the folder sync until every parent has its final
// report; false when that did not happen in time.
inline bool syncToEnd(SyncWorld& world, const std::vector<std::shared_ptr<wan::IAsSyncV1Parent>>& parents,
                      Reports& reports, int32_t windowSize = 20, int32_t filterType = 0) {
    // finals() counts everything in reports, so an object used before must be cleared first, or
    // old reports would satisfy the wait at once. Two parents need two final reports; if a request
    // fails as a whole with a single report, this returns false after the timeout.
    world.v1()->SyncItemsInParents(parents, filterType, kItemType, reports.callback(), windowSize, 0);
    return runMainUntil([&] { return reports.finals() >= parents.size(); });
}

}  // namespace synctest
