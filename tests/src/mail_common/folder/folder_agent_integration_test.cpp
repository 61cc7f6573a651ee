// The folder sync agents: which agent the provider picks for an account,
// one native agent per address, and the native agent's operations queued
// through the task centre against the test service (kinds sent, callbacks
// answered once, the refresh's failure line).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/native_folder_agent.h"
#include "tests/src/mail_common/sync/sync_test_support.h"
#include "tests/support/capture_logger.h"

namespace synctest {
namespace {

std::shared_ptr<wan::Account> accountOf(const std::string& email, int32_t protocol) {
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail(email);
    account->setEmailProtocolType(protocol);
    return account;
}

// An agent that does nothing; the factory hands out one per factory, so a
// test can tell which factory answered.
class IdleAgent final : public wan::FolderSyncAgent {
public:
    std::shared_ptr<zorvel_gen::ICancel> RefreshFolders(wan::FolderAgentSuccess, wan::FolderAgentFailure) override {
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> CreateFolder(const std::string&, int32_t, const std::shared_ptr<wan::Folder>&,
                                                      wan::FolderAgentSuccess, wan::FolderAgentFailure) override {
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> RenameFolder(const std::shared_ptr<wan::Folder>&, const std::string&,
                                                      wan::FolderAgentSuccess, wan::FolderAgentFailure) override {
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> DeleteFolder(const std::shared_ptr<wan::Folder>&, wan::FolderAgentSuccess,
                                                      wan::FolderAgentFailure) override {
        return nullptr;
    }
};

class IdleFactory final : public wan::FolderSyncAgentFactory {
public:
    std::shared_ptr<wan::FolderSyncAgent> CreateAgent(const std::shared_ptr<wan::Account>&) override { return agent; }
    const std::shared_ptr<IdleAgent> agent = std::make_shared<IdleAgent>();
};

TEST(FolderAgentProvider, PicksTheProtocolsFactoryElseTheNativeOne) {
    wan::FolderSyncAgentProvider provider;
    EXPECT_EQ(provider.GetSyncAgent(accountOf("a@example.com", 0)), nullptr);
    EXPECT_EQ(provider.GetObjectID(), 20);

    auto native = std::make_shared<IdleFactory>();
    auto other = std::make_shared<IdleFactory>();
    provider.Register(0, native);
    provider.Register(5, other);
    const struct {
        int32_t protocol;
        std::shared_ptr<IdleFactory> expected;
    } cases[] = {{0, native}, {5, other}, {7, native}, {-1, native}};
    for (const auto& c : cases) {
        EXPECT_EQ(provider.GetSyncAgent(accountOf("a@example.com", c.protocol)), c.expected->agent) << c.protocol;
    }
    EXPECT_EQ(provider.GetSyncAgent(nullptr), nullptr);

    // A second registration replaces the first.
    auto replacement = std::make_shared<IdleFactory>();
    provider.Register(5, replacement);
    EXPECT_EQ(provider.GetSyncAgent(accountOf("a@example.com", 5)), replacement->agent);
}

TEST(NativeFolderAgentFactory, OneAgentPerAddressBoundToTheFirstRow) {
    wan::QuenrakFolderSyncAgentFactory factory;
    auto first = accountOf("a@example.com", 0);
    auto agent = factory.CreateAgent(first);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(factory.CreateAgent(accountOf("a@example.com", 3)), agent);
    EXPECT_EQ(std::static_pointer_cast<wan::QuenrakFolderSyncAgent>(agent)->account(), first);
    EXPECT_NE(factory.CreateAgent(accountOf("b@example.com", 0)), agent);
    EXPECT_EQ(factory.CreateAgent(nullptr), nullptr);
}

struct Calls {
    int success = 0;
    int failure = 0;
    int64_t code = 0;
    int total() const { return success + failure; }
};

class NativeAgent : public ::testing::Test {
protected:
    void SetUp() override {
        world.exec(
            "CREATE TABLE IF NOT EXISTS Mail (rid INTEGER PRIMARY KEY, folderRID INTEGER);"
            "CREATE TABLE IF NOT EXISTS Contact (rid INTEGER PRIMARY KEY, folderRID INTEGER);"
            "CREATE TABLE IF NOT EXISTS Calendar (rid INTEGER PRIMARY KEY, folderRID INTEGER)");
    }

    // A folder here and on the service.
    void folder(const std::string& id, int32_t type) {
        world.exec("INSERT INTO Folder (rid, folderID, type, name, parentID, path) VALUES (" +
                   std::to_string(nextRid_++) + ", '" + id + "', " + std::to_string(type) + ", '" + id + "', '', '" +
                   id + "/')");
        world.service().state().with([&](testservice::StateData& d) {
            return d.folders.put(kEmail, {{"folderId", id},
                                          {"type", wan::ServerFolderTypeFromLocalType(type)},
                                          {"name", id},
                                          {"parentId", "0"}});
        });
    }
    std::shared_ptr<wan::Folder> row(const std::string& id) {
        std::shared_ptr<wan::Folder> found;
        world.database->executeReadAndWait(
            [&](const std::shared_ptr<gem::ReadConnection>& c) { found = wan::GetFolderWithFolderId(c, id); });
        return found;
    }

    wan::FolderAgentSuccess onSuccess(const std::shared_ptr<Calls>& calls) {
        return [calls] { calls->success++; };
    }
    wan::FolderAgentFailure onFailure(const std::shared_ptr<Calls>& calls) {
        return [calls](const std::shared_ptr<zorvel_gen::Error>& e) {
            calls->failure++;
            calls->code = e ? e->error_code() : -1;
        };
    }
    // Waits for the first answer, then lets anything else queued run.
    void settle(const std::shared_ptr<Calls>& calls) {
        EXPECT_TRUE(runMainUntil([&] { return calls->total() > 0; }));
        quenrak::test::drainMain();
        EXPECT_EQ(calls->total(), 1);
    }
    std::string sentFolderType(const std::string& path) {
        const auto requests = world.service().requestsTo("api", path);
        if (requests.size() != 1) return "<" + std::to_string(requests.size()) + " requests>";
        return json::parse(requests[0].param("data").value_or("{}")).value("folderType", "<none>");
    }

    SyncWorld world;
    wan::QuenrakFolderSyncAgent agent{world.account};
    int nextRid_ = 2000;
};

TEST_F(NativeAgent, RenameAndDeleteSendTheKindOfTheFoldersType) {
    const struct {
        const char* id;
        int32_t type;
        const char* folderType;
    } cases[] = {{"mail", 8, "1"}, {"contacts", 104, "2"}, {"calendar", 200, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        folder(c.id, c.type);

        world.service().clearRequests();
        auto renamed = std::make_shared<Calls>();
        EXPECT_NE(agent.RenameFolder(row(c.id), std::string(c.id) + "2", onSuccess(renamed), onFailure(renamed)),
                  nullptr);
        settle(renamed);
        EXPECT_EQ(renamed->success, 1);
        EXPECT_EQ(sentFolderType("v1/folder/rename"), c.folderType);

        world.service().clearRequests();
        auto deleted = std::make_shared<Calls>();
        EXPECT_NE(agent.DeleteFolder(row(c.id), onSuccess(deleted), onFailure(deleted)), nullptr);
        settle(deleted);
        EXPECT_EQ(deleted->success, 1);
        EXPECT_EQ(sentFolderType("v1/folder/remove"), c.folderType);
        EXPECT_EQ(row(c.id), nullptr);
    }
}

TEST_F(NativeAgent, CreatesAndReportsOnce) {
    auto created = std::make_shared<Calls>();
    EXPECT_NE(agent.CreateFolder("Cal", wan::kFolderKindCalendar, nullptr, onSuccess(created), onFailure(created)),
              nullptr);
    settle(created);
    EXPECT_EQ(created->success, 1);
    std::string type = "<no row>";
    world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, "SELECT type || '/' || ancestorType FROM Folder WHERE name = 'Cal'", false);
        if (q && q->next()) type = q->stringValueAtIndex(0);
    });
    EXPECT_EQ(type, "200/200");

    // Callbacks may be left out.
    EXPECT_NE(agent.DeleteFolder(nullptr, nullptr, nullptr), nullptr);
    quenrak::test::drainMain();
}

TEST_F(NativeAgent, RefreshSyncsTheListAndLogsAFailure) {
    folder("1", 0);
    auto refreshed = std::make_shared<Calls>();
    EXPECT_NE(agent.RefreshFolders(onSuccess(refreshed), onFailure(refreshed)), nullptr);
    settle(refreshed);
    EXPECT_EQ(refreshed->success, 1);
    EXPECT_EQ(world.service().requestsTo("api", "v1/folders/sync").size(), 1u);

    quenrak::test::ScopedCaptureLogger log;
    world.service().script("api", "v1/folders/sync", testservice::faults::resultCode(1001, "busy"));
    auto failed = std::make_shared<Calls>();
    agent.RefreshFolders(onSuccess(failed), onFailure(failed));
    settle(failed);
    EXPECT_EQ(failed->failure, 1);
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("refresh all folders failed with error"));

    // Without a failure callback the log line is all there is.
    log->clear();
    world.service().script("api", "v1/folders/sync", testservice::faults::resultCode(1001, "busy"));
    const size_t before = world.service().requestsTo("api", "v1/folders/sync").size();
    agent.RefreshFolders(nullptr, nullptr);
    EXPECT_TRUE(runMainUntil([&] {
        quenrak::test::CaptureLogger::flush();
        return log->contains("refresh all folders failed with error");
    }));
    EXPECT_EQ(world.service().requestsTo("api", "v1/folders/sync").size(), before + 1);
}

// Two callers at a sign-in (the mail root's set-up and the shell) ask at
// once. A full answer writes every folder row anew and empties the
// conversations, so a second full sync would undo what was read since the
// first.
TEST_F(NativeAgent, RefreshesAskedWhileOneRunsWaitAndShareOneRunAfterIt) {
    folder("1", 0);
    auto keySent = [&](size_t i) {
        const auto requests = world.service().requestsTo("api", "v1/folders/sync");
        if (requests.size() <= i) return std::string("<no request>");
        return json::parse(requests[i].param("data").value_or("{}")).value("syncKey", "<none>");
    };
    auto held = [](testservice::FaultScript script) {
        script.stall = true;
        return script;
    };
    const struct {
        const char* what;
        testservice::FaultScript first;  // held until the later ones asked
        int firstSuccesses;
    } cases[] = {
        {"the first run succeeds", testservice::faults::stall(), 1},
        {"the first run fails", held(testservice::faults::resultCode(1001, "busy")), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.exec("UPDATE Account SET folderSyncKey = ''");
        world.service().clearRequests();
        world.service().script("api", "v1/folders/sync", c.first);
        auto first = std::make_shared<Calls>();
        agent.RefreshFolders(onSuccess(first), onFailure(first));
        ASSERT_TRUE(runMainUntil([&] {
            return world.service().waitForInFlight("api", "v1/folders/sync", 1, std::chrono::milliseconds(0));
        }));
        std::vector<std::shared_ptr<Calls>> later;
        for (int i = 0; i < 2; ++i) {
            later.push_back(std::make_shared<Calls>());
            EXPECT_NE(agent.RefreshFolders(onSuccess(later.back()), onFailure(later.back())), nullptr);
        }
        world.service().releaseStalled();
        settle(first);
        for (const auto& calls : later) settle(calls);
        EXPECT_EQ(first->success, c.firstSuccesses);
        for (const auto& calls : later) EXPECT_EQ(calls->success, 1);
        EXPECT_EQ(world.service().requestsTo("api", "v1/folders/sync").size(), 2u) << "one run for both";
        EXPECT_EQ(keySent(0), "");
        if (c.firstSuccesses == 1) EXPECT_NE(keySent(1), "") << "the run after starts from the stored key";
    }

    // Once nothing runs, a refresh starts at once again.
    world.service().clearRequests();
    auto alone = std::make_shared<Calls>();
    agent.RefreshFolders(onSuccess(alone), onFailure(alone));
    settle(alone);
    EXPECT_EQ(alone->success, 1);
    EXPECT_EQ(world.service().requestsTo("api", "v1/folders/sync").size(), 1u);
}

}  // namespace
}  // namespace synctest
