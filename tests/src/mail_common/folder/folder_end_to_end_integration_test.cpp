// The folder list synced end to end through the folder module: the native
// agent's folder-list sync against the local test service, the rows it
// writes in one transaction (seen by a data-trigger handler before commit),
// the order of the notices, listeners and callback, the folder cache
// following along, an incremental answer, and failures that change nothing.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/folder/folder_module.h"
#include "tests/src/mail_common/folder/folder_module_world.h"

namespace {

using foldertest::runMainUntil;
using nlohmann::json;
using Error = std::shared_ptr<zorvel_gen::Error>;

// Steps of one refresh as the parties saw them, from whichever thread.
class Steps {
public:
    // The full-sync handler adds from inside the database write job while the test thread waits on
    // the main loop, so the append needs the lock.
    void add(const std::string& step) {
        std::lock_guard<std::mutex> lock(mutex_);
        steps_.push_back(step);
    }
    // Empties the list under the same lock that reads it, so a step is handed out by exactly one
    // take(). Each call therefore opens a new window, and a test that waits for a late step has to
    // join the windows itself.
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(steps_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> steps_;
};

// Sees the full sync's write job from inside: a transaction is open and the
// account's server folders are already gone, the local and space ones not.
class PeekingHandler final : public wan::FolderDataTriggerHandler {
public:
    explicit PeekingHandler(Steps& steps) : steps_(steps) {}
    // An incremental sync fires no such event, which is why the second refresh below expects no
    // "trigger" step.
    bool CanHandle(int32_t event) override { return event == wan::FolderDataTrigger::kEventFullSyncBegin; }
    void Handle(const std::shared_ptr<gem::ReadWriteConnection>& connection) override {
        // Counts through the connection that the write job handed in, so it sees that job's own
        // uncommitted deletes; a separate connection would still see the last committed rows. -1
        // marks a query that could not run, which keeps it apart from an empty table.
        auto count = gem::SQLQuery::prepare(connection, "SELECT COUNT(*) FROM Folder", false);
        const int rows = count && count->next() ? count->int32ValueAtIndex(0) : -1;
        // sqlite3_get_autocommit returns 0 while a transaction is open, so the comparison is true
        // inside one and to_string turns that into "1".
        steps_.add("trigger in transaction=" + std::to_string(sqlite3_get_autocommit(connection->handle()) == 0) +
                   " rows=" + std::to_string(rows));
    }

private:
    // Borrowed from the fixture, so the handler must not be called once the fixture's Steps is
    // gone.
    Steps& steps_;
};

// Records the completion call alone. The begin and loaded calls are required by the interface but
// leave no step, so the expected sequences don't mention them.
class Listener final : public wan::IFolderListener {
public:
    explicit Listener(Steps& steps) : steps_(steps) {}
    void OnFoldersSyncBegin(const std::shared_ptr<wan::Account>&) override {}
    void OnFoldersSyncComplete(const std::shared_ptr<wan::Account>&) override { steps_.add("listener"); }
    void OnFoldersLoaded(const std::shared_ptr<wan::Account>&, const std::vector<std::shared_ptr<wan::Folder>>&) override {}

private:
    Steps& steps_;
};

// A copy of one Folder row by value, so that snapshots from before and after a sync can be
// compared once the read connection is no longer in use. "order" is the number the service sent,
// "calculated" the position worked out on this side.
struct Row {
    int32_t type = 0;
    int32_t level = 0;
    std::string path, groupName, parent;
    bool shouldPush = false, hasChildren = false, local = false;
    int64_t order = 0;
    int32_t calculated = 0;
    std::string name;
};

// Puts one shared Steps behind the trigger handler, the folder listener, four notices and the
// refresh callbacks, so that a single list shows their relative order. A test serves folders,
// refreshes, then checks the steps, the rows and the keys that were sent.
class FolderEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        module = wan::FolderModule::GetInstance();
        ASSERT_TRUE(module);
        auto trigger = wan::FolderDataTrigger::GetInstance(world.world.root().get());
        ASSERT_TRUE(trigger);
        trigger->AddHandler(std::make_shared<PeekingHandler>(steps));
        module->AddFolderListener(listener);
        // The step is the notice's own string, so the expected lists below spell the constants'
        // values, "FODLER_FULL_SYNC" among them. The lambda keeps a copy of the pointer, not of
        // the text, so the names must outlive the registrations.
        for (const char* name : {wan::FolderCache::kForceFullSyncBegin, wan::FolderCache::kForceFullSyncOccured,
                                 wan::FolderModule::kFolderUnreadCountChanged, wan::FolderCache::kFolderFullSync}) {
            registrations.push_back(wan::NotificationCenter::defaultCenter()->addObserver(
                name, [this, name](const std::shared_ptr<wan::Notification>&) { steps.add(name); }));
        }
    }
    // The observers capture this, so they are removed before the fixture goes. The main loop is
    // drained last, while the world still exists, so that tasks already queued don't run into the
    // next test.
    void TearDown() override {
        for (const auto& r : registrations) wan::NotificationCenter::defaultCenter()->removeObserver(r);
        cache.reset();
        foldertest::drainMain();
    }

    // Adds a folder to the service's list, or replaces the one with the same "folderId": serving
    // "22" a second time is how the first test makes an update.
    void serve(json folder) {
        world.service().state().with(
            [&](quenrak::testservice::StateData& d) { return d.folders.put(synctest::kEmail, std::move(folder)); });
    }
    // Refreshes through the module and waits for its one answer; the
    // answer is "ok" or the code and message.
    std::string refresh() {
        std::string answer;
        int answers = 0;
        module->refreshAllFolders(
            world.account,
            [&] {
                steps.add("success");
                answer = "ok";
                answers++;
            },
            [&](const Error& e) {
                steps.add("failure");
                // The code comes first and ends at the first space, which is where the failure
                // test splits the text again.
                answer = std::to_string(e->error_code()) + " " + e->error_msg();
                answers++;
            });
        EXPECT_TRUE(runMainUntil([&] { return answers > 0; }));
        // The wait above ends at the first answer. Draining gives a second, unwanted callback its
        // chance to run before the count is checked, so a double answer fails here.
        foldertest::drainMain();
        EXPECT_EQ(answers, 1);
        return answer;
    }
    std::map<std::string, Row> rows() {
        std::map<std::string, Row> out;
        // Blocks until the read is done, so filling "out" by reference is complete before it is
        // returned.
        world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            // The columns are read by position below, 0 being the id that becomes the map key, so
            // a change to this list has to be made to the indexes too. "order" is quoted because
            // it is an SQL keyword.
            auto q = gem::SQLQuery::prepare(c,
                                            "SELECT folderID, type, level, path, groupName, parentID, shouldPush, "
                                            "hasChildFolder, isLocalFolder, \"order\", calculatedOrder, name FROM Folder",
                                            false);
            while (q->next()) {
                Row r;
                r.type = q->int32ValueAtIndex(1);
                r.level = q->int32ValueAtIndex(2);
                r.path = q->stringValueAtIndex(3);
                r.groupName = q->stringValueAtIndex(4);
                r.parent = q->stringValueAtIndex(5);
                r.shouldPush = q->int32ValueAtIndex(6) != 0;
                r.hasChildren = q->int32ValueAtIndex(7) != 0;
                r.local = q->int32ValueAtIndex(8) != 0;
                r.order = q->int64ValueAtIndex(9);
                r.calculated = q->int32ValueAtIndex(10);
                r.name = q->stringValueAtIndex(11);
                out[q->stringValueAtIndex(0)] = r;
            }
        });
        return out;
    }
    // The "syncKey" of every folder-list request so far.
    std::vector<std::string> sentKeys() {
        std::vector<std::string> keys;
        for (const auto& r : world.service().requestsTo("api", "v1/folders/sync")) {
            // Parsing runs without exceptions: broken text gives a value that is no object, and a
            // missing parameter is read as "{}". Both end up as "<no key>", so an empty string in
            // the result means a key that was sent and was empty.
            auto data = json::parse(r.param("data").value_or("{}"), nullptr, false);
            keys.push_back(data.is_object() && data.contains("syncKey") ? data["syncKey"].get<std::string>()
                                                                        : "<no key>");
        }
        return keys;
    }
    // The key the service holds right now. Read it before serving further changes, as the next put
    // or remove may move it on.
    std::string serviceKey() {
        return world.service().state().with(
            [](quenrak::testservice::StateData& d) { return d.folders.currentKey(synctest::kEmail); });
    }

    // Declared first and so destroyed last, after the cache, listener and steps that are used with
    // it.
    foldertest::FolderWorld world;
    std::shared_ptr<wan::FolderModule> module;
    // Stands before listener, whose initializer takes it; members are built in the order of
    // declaration.
    Steps steps;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>(steps);
    std::vector<wan::NotificationCenter::RegistrationPtr> registrations;
    std::shared_ptr<wan::FolderCache> cache;
};

TEST_F(FolderEndToEnd, AFullThenAnIncrementalSyncWriteExactlyTheServicesFolders) {
    // What is here before: a local folder and a folder of a space, which a
    // full sync of the account's list leaves alone, and a stale server folder.
    world.stored("local", 8, [](wan::MutableFolder& r) { r.setIsLocalFolder(true); });
    // With "local" this makes two of the three stored rows that outlive the full sync's delete,
    // hence the rows=2 that the trigger reports.
    world.stored("note", 600, [](wan::MutableFolder& r) { r.setSpaceRID(5); });
    world.stored("stale", 8);
    cache = world.freshCache();
    cache->Setup();
    int rebuilds = 0;
    cache->setChangeCallback([&] { rebuilds++; });
    // The stale folder has to be in the cache before the refresh, or its absence afterwards would
    // prove nothing.
    ASSERT_TRUE(runMainUntil([&] { return rebuilds == 1; }));
    auto staleItem = cache->folderWithFolderId("stale");
    ASSERT_TRUE(staleItem);

    // These types are the service's numbers, not the stored ones: 2 is stored as 0, 5 as 4, 4 as 5
    // and 12 as 8.
    serve({{"folderId", "1"}, {"type", 2}, {"name", "Inbox"}, {"level", 0}, {"isSystem", true}});
    serve({{"folderId", "3"}, {"type", 5}, {"name", "Sent"}, {"level", 0}, {"isSystem", true}});
    serve({{"folderId", "4"}, {"type", 4}, {"name", "Trash"}, {"level", 0}, {"isSystem", true}});
    // A child of the inbox at level 1. It is expected back at level 0 with the path "Work/", while
    // "Kids" below keeps level 1 under "Home/": folders inside the inbox are lifted to the top.
    serve({{"folderId", "20"}, {"type", 12}, {"name", "Work"}, {"parentId", "1"}, {"level", 1}, {"order", 5}});
    // Sent without an "order", to see the stand-by value that is stored for it.
    serve({{"folderId", "21"}, {"type", 12}, {"name", "Home"}, {"level", 0}});
    serve({{"folderId", "22"}, {"type", 12}, {"name", "Kids"}, {"parentId", "21"}, {"level", 1}, {"order", 3}});
    // An owner's address puts the folder in the group "shared"; the ones without go to "default".
    serve({{"folderId", "23"}, {"type", 12}, {"name", "Shared"}, {"level", 0}, {"ownerEmail", "boss@example.com"}});

    ASSERT_EQ(refresh(), "ok");
    auto full = steps.take();
    // The cache's announcement comes once its list has caught up.
    if (std::find(full.begin(), full.end(), wan::FolderCache::kFolderFullSync) == full.end()) {
        // Steps already taken are gone from the list, so each round appends what is new to "full"
        // and the order across the windows is kept.
        ASSERT_TRUE(runMainUntil([&] {
            auto more = steps.take();
            full.insert(full.end(), more.begin(), more.end());
            return std::find(full.begin(), full.end(), wan::FolderCache::kFolderFullSync) != full.end();
        }));
    }
    // The begin notice comes before the write job, and the handler's step from inside it. The
    // listener and the unread notice follow and precede the caller's success, so a caller that
    // reads state in its callback finds the others already told. The cache's own announcement ends
    // the sequence.
    EXPECT_EQ(full, (std::vector<std::string>{"ForceFullSyncBegin", "trigger in transaction=1 rows=2", "listener",
                                              "FolderUnreadCountChanged", "success", "ForceFullSyncOccured",
                                              "FODLER_FULL_SYNC"}));
    // One request with an empty key, as nothing was stored yet; this is what makes the service
    // answer with the full list.
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{""}));

    auto after = rows();
    // Presence is checked with count() before indexing, because operator[] on a map would insert
    // an empty row for a missing id.
    ASSERT_EQ(after.count("stale"), 0u);
    ASSERT_TRUE(after.count("local") && after.count("note"));
    EXPECT_TRUE(after["local"].local);
    const std::vector<std::tuple<std::string, int32_t, int32_t, std::string>> shape = {
        // id, local type (sent and trash crossed), level, path
        {"1", 0, 0, "Inbox/"}, {"3", 4, 0, "Sent/"},     {"4", 5, 0, "Trash/"},      {"20", 8, 0, "Work/"},
        {"21", 8, 0, "Home/"}, {"22", 8, 1, "Home/Kids/"}, {"23", 8, 0, "Shared/"}};
    for (const auto& [id, type, level, path] : shape) {
        ASSERT_TRUE(after.count(id)) << id;
        EXPECT_EQ(after[id].type, type) << id;
        EXPECT_EQ(after[id].level, level) << id;
        EXPECT_EQ(after[id].path, path) << id;
        EXPECT_FALSE(after[id].local) << id;
    }
    EXPECT_TRUE(after["1"].shouldPush);
    EXPECT_FALSE(after["21"].shouldPush);
    EXPECT_EQ(after["23"].groupName, "shared");
    EXPECT_EQ(after["21"].groupName, "default");
    EXPECT_EQ(after["20"].order, 5);
    // The value stored when the service sends no order, large enough to place such a folder after
    // "Work" with its 5.
    EXPECT_EQ(after["21"].order, 9999999);
    EXPECT_TRUE(after["21"].hasChildren);
    // "Work" still counts as the inbox's child by its parent id, although its level and path are
    // those of a top folder.
    EXPECT_TRUE(after["1"].hasChildren);
    EXPECT_FALSE(after["22"].hasChildren);
    EXPECT_LT(after["21"].calculated, after["22"].calculated);  // a child after its parent
    // Checks just that the positions differ, and leaves open which of the two comes first.
    EXPECT_NE(after["1"].calculated, after["3"].calculated);

    // The cache shows the new list and no longer the stale folder.
    EXPECT_EQ(cache->folderWithFolderId("stale"), nullptr);
    // The cache also finds a folder by its id joined to its stored type, here 22 and 8.
    ASSERT_TRUE(cache->folderWithFolderId("22-8"));
    EXPECT_EQ(cache->folderWithFolderId("22-8")->folder_path(), "Home/Kids/");
    EXPECT_EQ(cache->folderWithType(0)->folder_id(), "1");

    // Changes since the stored key: an add, an update, a delete and an
    // action the list does not act on.
    const std::string fullKey = serviceKey();
    serve({{"folderId", "30"}, {"type", 12}, {"name", "New"}, {"parentId", "21"}, {"level", 1}});
    // Same id, new name: the stored path has to be built again from it, "Home/Kids/" becoming
    // "Home/Children/".
    serve({{"folderId", "22"}, {"type", 12}, {"name", "Children"}, {"parentId", "21"}, {"level", 1}, {"order", 3}});
    world.service().state().with([](quenrak::testservice::StateData& d) {
        // Names folder 21, which must come through as it was; the check on its children further
        // down would fail had its row been dropped.
        d.folders.appendChange(synctest::kEmail, {{"action", 4}, {"folderId", "21"}, {"type", 12}});
        return d.folders.remove(synctest::kEmail, "20");
    });
    ASSERT_EQ(refresh(), "ok");
    // No begin, trigger or occured step: those belong to a full sync. The listener, unread notice
    // and success keep their order.
    EXPECT_EQ(steps.take(), (std::vector<std::string>{"listener", "FolderUnreadCountChanged", "success"}));
    // The second request carries the key read after the first sync, so the client stored what the
    // service gave it.
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"", fullKey}));

    auto incremental = rows();
    EXPECT_EQ(incremental.count("20"), 0u);
    ASSERT_TRUE(incremental.count("30"));
    EXPECT_EQ(incremental["30"].path, "Home/New/");
    EXPECT_EQ(incremental["22"].name, "Children");
    EXPECT_EQ(incremental["22"].path, "Home/Children/");
    EXPECT_TRUE(incremental["21"].hasChildren);
    EXPECT_FALSE(incremental["1"].hasChildren);  // its only child went
    // Folders that the answer doesn't name keep their rows, the local and space ones included.
    for (const char* untouched : {"3", "4", "23", "local", "note"}) {
        EXPECT_EQ(incremental[untouched].name, after[untouched].name) << untouched;
        EXPECT_EQ(incremental[untouched].path, after[untouched].path) << untouched;
    }
    // The rows are written before the cache has rebuilt its list, so the new folder is waited for.
    // Once it shows, the deleted one must be gone from the same list.
    ASSERT_TRUE(runMainUntil([&] { return cache->folderWithFolderId("30") != nullptr; }));
    EXPECT_EQ(cache->folderWithFolderId("20"), nullptr);
}

// Builds a good state with a stored key, then breaks one answer at a time. Each case must give one
// failure, no other step, the same rows, and a next request that still sends the old key.
TEST_F(FolderEndToEnd, FailedOrMalformedAnswersFailOnceAndChangeNothing) {
    serve({{"folderId", "1"}, {"type", 2}, {"name", "Inbox"}, {"level", 0}});
    serve({{"folderId", "21"}, {"type", 12}, {"name", "Home"}, {"level", 0}});
    ASSERT_EQ(refresh(), "ok");
    // The user's folder cache (the mail root made it at sign-in) announces
    // the first full sync once its list has caught up.
    std::vector<std::string> first = steps.take();
    // Without this wait the late announcement could land in the first case's steps, which must
    // hold "failure" and nothing else.
    ASSERT_TRUE(runMainUntil([&] {
        auto more = steps.take();
        first.insert(first.end(), more.begin(), more.end());
        return std::find(first.begin(), first.end(), wan::FolderCache::kFolderFullSync) != first.end();
    }));
    const auto before = rows();
    const std::string key = serviceKey();
    // Put after the key was read, so every later answer has a folder to deliver. That "40" stays
    // absent during the failures shows that nothing of a bad answer was applied.
    serve({{"folderId", "40"}, {"type", 12}, {"name", "Later"}, {"level", 0}});

    namespace faults = quenrak::testservice::faults;
    using Shape = quenrak::testservice::FolderAnswerShape;
    // "arrange" sets up the service for the refresh that follows it, and "what" names the case in
    // each failed check.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"a 500", [&] { world.service().script("api", "v1/folders/sync", faults::serverError()); }},
        // Dropped connections are retried; every attempt is dropped here.
        {"a dropped connection",
         [&] { world.service().script("api", "v1/folders/sync", faults::sticky(faults::drop())); }},
        {"\"data\" {}", [&] { world.service().state().with([](auto& d) { d.folders.shapeNext(Shape::DataEmpty); return 0; }); }},
        {"\"data\" null", [&] { world.service().state().with([](auto& d) { d.folders.shapeNext(Shape::DataNull); return 0; }); }},
        {"no \"syncType\"", [&] { world.service().state().with([](auto& d) { d.folders.shapeNext(Shape::NoSyncType); return 0; }); }},
        {"\"syncType\" as text", [&] { world.service().state().with([](auto& d) { d.folders.shapeNext(Shape::SyncTypeText); return 0; }); }},
        // Read as an empty list, a missing one would remove every folder.
        {"no \"folders\"", [&] { world.service().script("api", "v1/folders/sync", faults::dropField("folders")); }},
    };
    // Marks where the keys of earlier rounds end, so that each case looks at its own requests.
    size_t requests = sentKeys().size();
    for (const auto& c : cases) {
        c.arrange();
        const std::string answer = refresh();
        EXPECT_NE(answer, "ok") << c.what;
        // A code other than 0, and a message.
        const size_t space = answer.find(' ');
        ASSERT_NE(space, std::string::npos) << c.what;
        EXPECT_NE(answer.substr(0, space), "0") << c.what;
        EXPECT_GT(answer.size(), space + 1) << c.what << ": " << answer;
        const auto seen = steps.take();
        EXPECT_EQ(seen, (std::vector<std::string>{"failure"})) << c.what;
        EXPECT_EQ(rows().size(), before.size()) << c.what;
        EXPECT_EQ(rows().count("40"), 0u) << c.what;
        const auto keys = sentKeys();
        // More than one new request is allowed, because the dropped connection is tried again
        // within a single refresh.
        ASSERT_GT(keys.size(), requests) << c.what;
        for (size_t i = requests; i < keys.size(); ++i) EXPECT_EQ(keys[i], key) << c.what << ": the stored key stays";
        requests = keys.size();
        // The sticky drop would otherwise stay in force and answer for the cases after it.
        world.service().clearScripts("api", "v1/folders/sync");
    }
    // The next good answer still starts from the kept key.
    ASSERT_EQ(refresh(), "ok");
    // The kept key makes this an incremental sync that brings "40", the change the failed rounds
    // held back, and leaves "21" as it was.
    EXPECT_EQ(sentKeys().back(), key);
    EXPECT_EQ(rows().count("40"), 1u);
    EXPECT_EQ(rows()["21"].name, before.at("21").name);
}

}  // namespace
