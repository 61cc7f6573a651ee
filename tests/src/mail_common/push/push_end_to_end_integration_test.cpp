// The push channel end to end, against the local test service: an account
// started through the facade subscribes, a change to one of its folders in
// the service is pushed and synced into the user database through the
// folder sync with a test item kind, changes pushed during that sync give
// exactly one further sync, the connection is remade as each way of ending
// asks, and nothing happens once the account's push is stopped.
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gem/sql_query.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/push/push_service.h"
#include "src/mail_common/root/platform.h"
#include "src/mail_common/sync/sync_params.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/service/push_script.h"
#include "tests/service/push_state.h"
#include "tests/src/mail_common/push/push_fakes.h"
#include "tests/src/mail_common/push/push_test_support.h"
#include "tests/support/capture_logger.h"

namespace pushtest {
namespace {

namespace ts = quenrak::testservice;
using namespace std::chrono_literals;
using zorvel_gen::NetworkStatus;

// Takes a change from the service to the user database over the real push path. The facade starts
// an auto syncer for the account, which subscribes with the folders of the registered modules; a
// pushed line names a folder, DatabaseMailBiz turns it into a FolderParent, and the items in the
// answer are written by TestItemEntity. The parent puts its folder id into the sync context and
// the entities read it from there, so it has to run before them. The tests compare localItems with
// serviceItems for the result and count subscriptions and sync requests for the way there.
constexpr const char* kPushEndToEndEmail = "ana@example.com";
constexpr const char* kPushEndToEndSubscribe = "subscribe/v1";
constexpr const char* kSync = "v1/items/sync";

// The test item kind: one row per (folder, item id), its "body" kept.
class TestItemEntity : public wan::ISyncEntity {
public:
    // Runs before the other methods, which use the id and body kept here. A missing field becomes
    // an empty string, as json11 returns one for a value that is no string.
    void ParseItem(const json11::Json& item) override {
        id_ = item["id"].string_value();
        body_ = item["body"].string_value();
    }
    // Decides between an insert and an update. A query that can't be prepared counts as a missing
    // row.
    bool ExistsLocally(const std::shared_ptr<wan::SyncContext>& context) override {
        auto query = prepare(context, "SELECT 1 FROM PushTestItem WHERE folderId = ? AND itemId = ?");
        return query && query->next();
    }
    // The columns are listed with body first, so that the placeholders come in the same order as
    // in the UPDATE and both can share run.
    void OnCreate(const std::shared_ptr<wan::SyncContext>& context) override {
        run(context, "INSERT INTO PushTestItem (body, folderId, itemId) VALUES (?, ?, ?)", true);
    }
    void OnModify(const std::shared_ptr<wan::SyncContext>& context) override {
        run(context, "UPDATE PushTestItem SET body = ? WHERE folderId = ? AND itemId = ?", true);
    }
    // Passes false because the statement has no placeholder for the body. Deleting a row that is
    // not there changes nothing and is no failure.
    void OnDelete(const std::shared_ptr<wan::SyncContext>& context) override {
        run(context, "DELETE FROM PushTestItem WHERE folderId = ? AND itemId = ?", false);
    }
    // Clears this folder's rows so that items gone from the service don't stay behind after a full
    // sync. Rows of other folders are kept.
    void OnFullSyncBegin(const std::shared_ptr<wan::SyncContext>& context) override {
        auto store = std::dynamic_pointer_cast<wan::SyncBizStoreContext>(context);
        auto query = gem::SQLQuery::prepare(store->connection, "DELETE FROM PushTestItem WHERE folderId = ?", false);
        query->bind(context->value("folderId").string_value());
        if (!query->execute()) store->MarkFailed("full sync");
    }

private:
    // Binds the folder id and then the item id, so the SQL must have exactly these two
    // placeholders in this order. The query is returned unexecuted, and null if it can't be
    // prepared.
    std::shared_ptr<gem::SQLQuery> prepare(const std::shared_ptr<wan::SyncContext>& context, const std::string& sql) {
        auto store = std::dynamic_pointer_cast<wan::SyncBizStoreContext>(context);
        auto query = gem::SQLQuery::prepare(store->connection, sql, false);
        if (!query) return nullptr;
        query->bind(context->value("folderId").string_value());
        query->bind(id_);
        return query;
    }
    // Binds by position: the optional body, then folder id, then item id. For item m1 with body
    // hello in the inbox, an insert binds hello, inbox, m1. The callbacks return nothing, so a
    // failure can reach the sync only through MarkFailed on the context.
    void run(const std::shared_ptr<wan::SyncContext>& context, const std::string& sql, bool withBody) {
        auto store = std::dynamic_pointer_cast<wan::SyncBizStoreContext>(context);
        auto query = gem::SQLQuery::prepare(store->connection, sql, false);
        if (!query) {
            store->MarkFailed("prepare");
            return;
        }
        if (withBody) query->bind(body_);
        query->bind(context->value("folderId").string_value());
        query->bind(id_);
        if (!query->execute()) store->MarkFailed(sql);
    }

    std::string id_;
    std::string body_;
};

class TestItemFactory : public wan::ISyncEntityFactory {
public:
    // Makes a new entity for each call, because an entity holds the id and body of one item.
    std::shared_ptr<wan::ISyncEntity> Create() override { return std::make_shared<TestItemEntity>(); }
};

// A mail folder row as a sync parent: its sync point is read from the row
// when the parent is made and written back to the row by each answer.
class FolderParent : public wan::IAsSyncV1Parent {
public:
    // Copies the three values it needs and does not keep the row, so later changes to the row are
    // not seen here.
    explicit FolderParent(const std::shared_ptr<wan::Folder>& folder)
        : id_(folder->folderID()), type_(folder->type()), key_(folder->syncKey()) {}
    // Locked because an answer may replace the key while another thread asks for it. The id and
    // type are constant and need no lock.
    std::string SyncKey() override {
        std::lock_guard lock(mutex_);
        return key_;
    }
    std::string FolderId() override { return id_; }
    std::string OldestItemId() override { return ""; }
    // The service has its own numbering of folder types. The object keeps the local type, which
    // the database lookup needs, and converts it only on the way out.
    int32_t FolderType() override { return wan::ServerFolderTypeFromLocalType(type_); }
    bool HasMore() override { return false; }
    void OnSyncPointV1Update(const std::shared_ptr<wan::SyncV1Result>& result,
                             const std::shared_ptr<wan::SyncContext>& context) override {
        auto store = std::dynamic_pointer_cast<wan::SyncBizStoreContext>(context);
        // Every statement of the item entities binds this value, so without it their rows would be
        // stored under an empty folder id.
        context->setValue("folderId", id_);
        // Reads the row afresh on the connection of the running sync, so the update starts from
        // the current columns and not from those seen when the parent was made. A folder deleted
        // in the meantime marks the sync as failed.
        auto row = wan::GetFolderWithFolderIdAndType(store->connection, id_, type_);
        if (!row) {
            store->MarkFailed("no folder");
            return;
        }
        auto changed = row->mutableCopy();
        changed->setSyncKey(result->syncKey);
        changed->setOldestItemID(result->oldestItemId);
        changed->setHasMore(result->more);
        if (!changed->updateObject(store->connection)) store->MarkFailed("folder");
        // The lock is taken only now, so it is not held during the database work above. With the
        // new key in place, a later request from this same parent continues from this answer.
        std::lock_guard lock(mutex_);
        key_ = result->syncKey;
    }

private:
    const std::string id_;
    const int32_t type_;
    std::mutex mutex_;
    std::string key_;
};

// The mail module over the user database: it subscribes to every mail
// folder and syncs the folders a push names.
class DatabaseMailBiz : public wan::IAutoSyncBiz {
public:
    const std::string& BizName() override { return name_; }
    // Uses the service's folder types, since these records go into the subscription.
    std::vector<std::shared_ptr<wan::ISerializable>> GetShouldPushFolders(const std::string& email) override {
        std::vector<std::shared_ptr<wan::ISerializable>> records;
        for (const auto& folder : mailFolders(email)) {
            records.push_back(std::make_shared<wan::SubscribeFolder>(
                folder->folderID(), wan::ServerFolderTypeFromLocalType(folder->type())));
        }
        return records;
    }
    // Makes new parents on each call, so every sync starts from the sync key that is in the
    // database at that moment.
    wan::SyncParentList GetSyncParentsOnReceivedChanges(const std::vector<json11::Json>& folders,
                                                        const std::string& email) override {
        wan::SyncParentList parents;
        auto db = wan::SDKContext::sharedInstance()->GetContext(email);
        for (const auto& entry : folders) {
            // The type arrives as a JSON string holding a number in the service's numbering, and
            // the lookup needs the local one. Text that is no number gives 0.
            const int32_t type = wan::LocalFolderTypeFromServerType(std::atoi(entry["folderType"].string_value().c_str()));
            std::shared_ptr<wan::Folder> folder;
            // The call waits for the read to finish, which is why the lambda may write to a local
            // variable by reference.
            db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
                folder = wan::GetFolderWithFolderIdAndType(c, entry["folderId"].string_value(), type);
            });
            // A folder that the database does not know is left out, so a push naming only such
            // folders yields an empty list.
            if (folder) parents.push_back(std::make_shared<FolderParent>(folder));
        }
        return parents;
    }
    wan::SyncParentList GetPushableParents(const std::string& email) override {
        wan::SyncParentList parents;
        for (const auto& folder : mailFolders(email)) parents.push_back(std::make_shared<FolderParent>(folder));
        return parents;
    }
    // Counts every finished sync, including one that brought no entities. The tests wait on this
    // number.
    void OnPushSyncComplete(const wan::SyncEntityList& entities, const std::string&, bool) override {
        reports++;
        created += entities.size();
    }
    std::shared_ptr<wan::PushPayloadHandler> GetPushPayloadHandler() override { return nullptr; }
    // Two types mean two registrations, which is why each mail folder appears twice in the
    // subscription.
    std::vector<int32_t> GetPushTypes() override { return {800, 700}; }
    void HandleOtherPushType(int32_t, const std::shared_ptr<wan::User>&) override {}

    int reports = 0;
    size_t created = 0;

private:
    static std::vector<std::shared_ptr<wan::Folder>> mailFolders(const std::string& email) {
        std::vector<std::shared_ptr<wan::Folder>> folders;
        auto db = wan::SDKContext::sharedInstance()->GetContext(email);
        db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) { folders = wan::GetMailFolders(c); });
        return folders;
    }
    const std::string name_ = "mail";
};

class PushEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<PushWorld>();
        world->signIn(kPushEndToEndEmail);
        // Only the address is registered, so the factory has to outlive this function and the
        // single test. Being static, it serves every test of the process.
        static TestItemFactory factory;
        wan::ISyncEntityFactory::Register("mail", &factory);
        auto db = world->database(kPushEndToEndEmail);
        db->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            // The primary key allows one row per folder and item, so inserting an item that is
            // already there fails and a known item has to be updated instead.
            sqlite3_exec(c->handle(),
                         "CREATE TABLE IF NOT EXISTS PushTestItem (folderId TEXT, itemId TEXT, body TEXT, "
                         "PRIMARY KEY (folderId, itemId))",
                         nullptr, nullptr, nullptr);
        });
        // Both folders are created twice, here as rows in the user database and below in the
        // service's store. A push for a folder that only the service knew would yield no sync
        // parent.
        world->addFolder(kPushEndToEndEmail, "inbox", wan::kLocalFolderInbox);
        world->addFolder(kPushEndToEndEmail, "sent", wan::kLocalFolderSent);
        service().state().with([](ts::StateData& data) {
            data.items.addFolder(kPushEndToEndEmail, "inbox");
            data.items.addFolder(kPushEndToEndEmail, "sent");
        });
        auto container = wan::AutoSyncBizContainer::GetInstance(world->world.root().get());
        ASSERT_TRUE(container);
        // The modules have to be in the container before a test starts the push service, because
        // the subscription is put together from their folders.
        container->AddAutoSyncBiz(mail);
        container->AddAutoSyncBiz(calendar);
        container->AddAutoSyncBiz(contact);
        zorvel::platform::MainLoop::instance()->setTimeSource(clock);
        // The platform owns the process's push channel.
        facade = wan::Platform::GetInstance()->push();
    }
    void TearDown() override {
        // Prints the log and the requests of a failed test while the world still exists, with
        // reply bodies cut to 300 characters.
        if (HasFailure()) {
            for (const auto& line : log->lines()) std::cerr << "LOG " << line.message << "\n";
            for (const auto& r : service().requests()) std::cerr << "REQ " << r.path << " " << r.replyStatus << " " << r.replyBody.substr(0, 300) << "\n";
        }
        // The facade is still null if SetUp stopped at its assertion. Otherwise the account is
        // stopped first, so that its stream closes before the service it talks to is destroyed.
        if (facade) facade->StopPushService(kPushEndToEndEmail);
        drainMain();
        facade.reset();
        // The main loop is shared by all tests of the process, so it must not keep this test's
        // clock.
        zorvel::platform::MainLoop::instance()->setTimeSource(nullptr);
        world.reset();
    }

    ts::TestService& service() { return world->world.service; }
    size_t subscriptions() { return service().requestsTo("push", kPushEndToEndSubscribe).size(); }
    size_t syncRequests() { return service().requestsTo("api", kSync).size(); }
    // One stream open at the service, after at least `subscribed`
    // subscriptions: a stream the service ended may still count as open for
    // a moment after the client has read its end and asked again.
    bool streamOpen(size_t subscribed = 1) {
        return runMainUntil(
            [&] {
                // Both conditions are needed. The count alone would accept a stream that has
                // already ended, and the open stream alone could still be the previous one.
                return subscriptions() >= subscribed &&
                       ts::push::openStreams(service().state(), kPushEndToEndEmail) == 1;
            },
            10s);
    }
    void runFor(std::chrono::milliseconds span) { zorvel::platform::MainLoop::instance()->runFor(span); }

    int32_t inboxType() const { return wan::ServerFolderTypeFromLocalType(wan::kLocalFolderInbox); }
    // Changes one inbox item in the service's store and pushes the line that announces it. The
    // item id decides whether an item is added or replaced.
    void change(const std::string& itemId, const std::string& body) {
        ts::push::changeFolder(service().state(), kPushEndToEndEmail, kPushEndToEndEmail, "inbox", inboxType(), itemId, {{"body", body}});
    }
    std::map<std::string, std::string> localItems() {
        std::map<std::string, std::string> items;
        auto db = world->database(kPushEndToEndEmail);
        // Writes are flushed before reading, so that the result does not miss rows of a sync that
        // has already reported.
        flushWrites(db);
        db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto query = gem::SQLQuery::prepare(c, "SELECT itemId, body FROM PushTestItem WHERE folderId = 'inbox'", false);
            while (query && query->next()) items[query->stringValueAtIndex(0)] = query->stringValueAtIndex(1);
        });
        return items;
    }
    // The list is copied out inside the state's lock and read afterwards. An item without a body
    // counts as one with an empty body, the same as on the local side.
    std::map<std::string, std::string> serviceItems() {
        std::map<std::string, std::string> items;
        for (const auto& item : service().state().with([](ts::StateData& d) { return d.items.items(kPushEndToEndEmail, "inbox"); })) {
            items[item["id"].get<std::string>()] = item.value("body", "");
        }
        return items;
    }

    quenrak::test::ScopedCaptureLogger log;
    std::unique_ptr<PushWorld> world;
    std::shared_ptr<zorvel::platform::ManualClock> clock = std::make_shared<zorvel::platform::ManualClock>();
    std::shared_ptr<DatabaseMailBiz> mail = std::make_shared<DatabaseMailBiz>();
    std::shared_ptr<FakeBiz> calendar = std::make_shared<FakeBiz>(
        "calendar", std::vector<int32_t>{800}, std::vector<std::pair<std::string, int32_t>>{{"0", 8}});
    // Has the same folder id as the calendar, "0", so only the type, 8 or 9, tells the two records
    // apart.
    std::shared_ptr<FakeBiz> contact = std::make_shared<FakeBiz>(
        "contact", std::vector<int32_t>{800}, std::vector<std::pair<std::string, int32_t>>{{"0", 9}});
    std::shared_ptr<wan::PushService> facade;
};

TEST_F(PushEndToEnd, AStartedAccountSubscribesAndAPushedChangeSyncsTheFolderToMatch) {
    facade->StartPushService(kPushEndToEndEmail);
    // Starting an account that is already started must not open a second connection; the
    // subscription count below shows it.
    facade->StartPushService(kPushEndToEndEmail);
    ASSERT_TRUE(streamOpen());
    ASSERT_EQ(subscriptions(), 1u);
    const auto sent = service().requestsTo("push", kPushEndToEndSubscribe)[0];
    EXPECT_EQ(sent.param("type").value_or(""), "increment");
    std::string error;
    const auto folders = json11::Json::parse(sent.param("syncFolders").value_or(""), error).array_items();
    std::multiset<std::string> ids;
    // Joins id and type into keys such as "0/8". The type is dumped because it is a number here,
    // and string_value would give an empty string.
    for (const auto& folder : folders) ids.insert(folder["folderId"].string_value() + "/" + folder["folderType"].dump());
    const std::string inbox = "inbox/" + std::to_string(inboxType());
    const std::string sentBox = "sent/" + std::to_string(wan::ServerFolderTypeFromLocalType(wan::kLocalFolderSent));
    // Mail is registered for two push types and the fakes for one each: 2 x 2 + 1 + 1 = 6 records.
    EXPECT_EQ(ids, (std::multiset<std::string>{inbox, inbox, sentBox, sentBox, "0/8", "0/9"}));

    change("m1", "hello");
    change("m2", "world");
    // Waits for a report as well as for equal contents, so that the module is known to have been
    // told of the sync.
    ASSERT_TRUE(runMainUntil([&] { return mail->reports >= 1 && localItems() == serviceItems(); }));
    EXPECT_EQ(localItems(), (std::map<std::string, std::string>{{"m1", "hello"}, {"m2", "world"}}));
    // Both lines may come in one frame or two; each sync saw the changes so far.
    EXPECT_LE(syncRequests(), 2u);
    EXPECT_GE(syncRequests(), 1u);
    // Only the inbox was named: "sent" was never synced.
    for (const auto& request : service().requestsTo("api", kSync)) {
        const auto data = json11::Json::parse(request.param("data").value_or(""), error);
        ASSERT_EQ(data["folders"].array_items().size(), 1u);
        EXPECT_EQ(data["folders"][0]["folderId"].string_value(), "inbox");
        EXPECT_EQ(data["folders"][0]["windowSize"].int_value(), 20);
    }
}

TEST_F(PushEndToEnd, TwoChangesPushedDuringASyncGiveExactlyOneFurtherSync) {
    // The inbox is still empty at this point, so no sync has run yet and the first request counted
    // below is the one for m1.
    facade->StartPushService(kPushEndToEndEmail);
    ASSERT_TRUE(streamOpen());
    // Holds the answer to the first sync request, which keeps the mail module busy until
    // releaseStalled.
    service().script("api", kSync, ts::faults::stall());
    change("m1", "one");
    ASSERT_TRUE(runMainUntil([&] { return syncRequests() == 1; }));
    // The request has to be held at the service before the next changes are made, or they would
    // not fall into a running sync.
    ASSERT_TRUE(service().waitForInFlight("api", kSync, 1, 5s));

    change("m2", "two");
    change("m1", "one, edited");
    auto syncer = facade->syncer(kPushEndToEndEmail);
    ASSERT_TRUE(syncer);
    // Both changes are in the inbox, so they add up to a single waiting folder, not two.
    ASSERT_TRUE(runMainUntil([&] { return syncer->accumulatedFolders("mail").size() == 1; }));
    // Gives the second line time to arrive. It must neither add another entry nor start a sync of
    // its own.
    runMainUntil([] { return false; }, 100ms);
    EXPECT_EQ(syncer->accumulatedFolders("mail").size(), 1u);
    EXPECT_EQ(syncRequests(), 1u);

    service().releaseStalled();
    // Two reports: the sync that was held and the one for the waiting folder.
    ASSERT_TRUE(runMainUntil([&] { return mail->reports == 2; }));
    ASSERT_TRUE(service().waitForInFlight("api", kSync, 0, 5s));
    // Time for a third sync to show itself. Without this pause the exact count of 2 could be
    // checked too early.
    runMainUntil([] { return false; }, 200ms);
    EXPECT_EQ(syncRequests(), 2u);
    EXPECT_EQ(mail->reports, 2);
    EXPECT_FALSE(syncer->isBusy("mail"));
    EXPECT_EQ(localItems(), serviceItems());
    // The further sync brings both later changes at once: the new item m2 and the edited body of
    // m1.
    EXPECT_EQ(localItems(), (std::map<std::string, std::string>{{"m1", "one, edited"}, {"m2", "two"}}));
}

TEST_F(PushEndToEnd, TheConnectionIsRemadeAsEachWayOfEndingAsks) {
    facade->StartPushService(kPushEndToEndEmail);
    ASSERT_TRUE(streamOpen());
    ASSERT_EQ(subscriptions(), 1u);

    // 300 s without a line: remade; the new stream is ended by the service
    // (code 4) and remade once more a second later.
    service().script("push", kPushEndToEndSubscribe,
                     ts::faults::answer(ts::push::StreamScript()
                                            .send(ts::push::resultFrame(0))
                                            .send(ts::push::frame(ts::push::kServerEnd, 0))
                                            .reply()));
    // One second short of the monitor's limit, so the first stream must still be the only one.
    runFor(299s);
    EXPECT_EQ(subscriptions(), 1u);
    runFor(1s);
    EXPECT_TRUE(log->contains("<Push> restart auto syncer by monitor"));
    // The scripted stream ends by itself, which happens through the network and not by the clock.
    // It has to be waited for before the clock is moved towards the retry.
    ASSERT_TRUE(runMainUntil([&] { return log->contains("push connection failed with result code 4"); }));
    ASSERT_TRUE(runMainUntil([&] { return facade->syncer(kPushEndToEndEmail) && subscriptions() == 2; }));
    // The retry comes after exactly one second, so the count stays at 2 here and rises with the
    // next millisecond.
    runFor(999ms);
    EXPECT_EQ(subscriptions(), 2u);
    runFor(1ms);
    // The script was used up by the second subscription, so the third gets an ordinary stream that
    // stays open.
    ASSERT_TRUE(streamOpen(3));
    EXPECT_EQ(subscriptions(), 3u);

    // A refused subscription (code 5) waits for the network, however long.
    service().script("push", kPushEndToEndSubscribe,
                     ts::faults::answer(ts::push::StreamScript().send(ts::push::resultFrame(1)).close().reply()));
    // The monitor drops the quiet third stream, and the fourth subscription runs into the refusal.
    runFor(300s);
    ASSERT_TRUE(runMainUntil([&] { return log->contains("push connection failed with result code 5"); }));
    // Far beyond the one-second retry but short of the monitor's 300 s, which would make a
    // subscription of its own. The count of 4 therefore shows that no retry timer was set.
    runFor(60s);
    EXPECT_EQ(subscriptions(), 4u);
    // The return of the network ends the wait and leads to the fifth subscription.
    world->network->setStatus(NetworkStatus::kReachableViaWiFi);
    ASSERT_TRUE(streamOpen(5));
    EXPECT_EQ(subscriptions(), 5u);

    // A line keeps the connection: it re-arms the monitor.
    runFor(200s);
    ts::push::queueLine(service().state(), kPushEndToEndEmail, ts::push::notification(100, kPushEndToEndEmail).dump());
    // The line has to be handled before the clock moves on, since it is the handling that re-arms
    // the monitor.
    ASSERT_TRUE(runMainUntil([&] { return log->lines().size() > 0 && log->contains("response type:100"); }));
    // 499 s since the fifth subscription but only 299 s since the line, so the connection must
    // still be the same.
    runFor(299s);
    EXPECT_EQ(subscriptions(), 5u);
}

TEST_F(PushEndToEnd, NothingHappensAfterStopPushService) {
    facade->StartPushService(kPushEndToEndEmail);
    ASSERT_TRUE(streamOpen());
    facade->StopPushService(kPushEndToEndEmail);
    EXPECT_FALSE(facade->syncer(kPushEndToEndEmail));
    // The change is made only after the stream has closed, so that it can't still slip through the
    // old connection.
    ASSERT_TRUE(runMainUntil([&] { return ts::push::openStreams(service().state(), kPushEndToEndEmail) == 0; }));
    change("m1", "after stop");
    runMainUntil([] { return false; }, 200ms);
    // Three monitor periods: a monitor or retry timer left behind would subscribe again within
    // them.
    runFor(900s);
    // Network loss and return would wake a connection that was waiting for it, so a connection
    // left behind would show up here.
    world->network->setStatus(NetworkStatus::kNotReachable);
    world->network->setStatus(NetworkStatus::kReachableViaWiFi);
    runMainUntil([] { return false; }, 200ms);
    EXPECT_EQ(subscriptions(), 1u);
    EXPECT_EQ(syncRequests(), 0u);
    EXPECT_EQ(mail->reports, 0);
    EXPECT_TRUE(localItems().empty());

    // Started again, the account gets a new auto syncer and connection; the
    // line queued meanwhile reaches it.
    facade->StartPushService(kPushEndToEndEmail);
    // The local side is empty and the service has m1, so this can become true only through a sync
    // on the new connection.
    ASSERT_TRUE(runMainUntil([&] { return localItems() == serviceItems(); }));
    EXPECT_EQ(subscriptions(), 2u);
}

TEST_F(PushEndToEnd, ReleasingTheUsersDataStopsItsPush) {
    facade->StartPushService(kPushEndToEndEmail);
    ASSERT_TRUE(streamOpen());
    // Removes the user without a word to the facade. Its push has to end all the same, as the sync
    // would otherwise go on for a user whose data has been released.
    wan::SDKRoot::GetUserCache()->RemoveUser(kPushEndToEndEmail);
    EXPECT_FALSE(facade->syncer(kPushEndToEndEmail));
    // The syncer is gone at once, while the service notices the closed stream a little later, so
    // only this check waits.
    EXPECT_TRUE(runMainUntil([&] { return ts::push::openStreams(service().state(), kPushEndToEndEmail) == 0; }));
}

}  // namespace
}  // namespace pushtest
