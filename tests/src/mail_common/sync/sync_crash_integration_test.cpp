// Crash safety of the folder sync: a child process syncs 5 folders of 200
// items each (with later changes and deletes) into a database that already
// holds 50,000 rows, and is killed with SIGKILL at chosen and at random
// points: while items are being written, while reports are being given, at
// a random moment (which also falls on commits). Each reopened database must
// hold, for every answer, all of its rows and new sync keys or none of them;
// a sync run afterwards must end equal to the service: nothing lost,
// duplicated or brought back.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "tests/src/mail_common/sync/sync_test_support.h"
#include "tests/support/child_process.h"

namespace synctest {
namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 5;
constexpr int kItems = 200;
constexpr int kWindow = 50;
constexpr int kArchiveRows = 50000;

std::string folderName(int f) { return "f" + std::to_string(f); }

std::shared_ptr<gem::Context> openDatabase(const std::string& path) {
    auto context = std::make_shared<gem::Context>();
    context->setName(kEmail);
    context->setDBPath(path, nullptr);
    wan::CommonBizPersistentService service;
    service.RegisterTables(context);
    context->setLatestVersion(1);
    context->setMinimumVersion(1);
    auto result = context->setupWithTableMigrationCB(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { service.SetupTables(context, c); });
    EXPECT_TRUE(result.committed()) << result.message;
    return context;
}

void execOn(const std::shared_ptr<gem::Context>& db, const std::string& sql) {
    auto result = db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    });
    EXPECT_TRUE(result.committed());
}

int64_t countOf(const std::shared_ptr<gem::Context>& db, const std::string& sql) {
    int64_t n = -1;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        if (auto q = gem::SQLQuery::prepare(c, sql, false); q && q->next()) n = q->int64ValueAtIndex(0);
    });
    return n;
}

std::vector<std::shared_ptr<wan::IAsSyncV1Parent>> parentsIn(const std::shared_ptr<gem::Context>& db) {
    std::vector<std::shared_ptr<wan::IAsSyncV1Parent>> parents;
    for (int f = 0; f < kFolders; ++f) {
        parents.push_back(std::make_shared<TestFolderParent>(folderName(f), SyncWorld::storedKeyOf(db, folderName(f))));
    }
    return parents;
}

// Syncs the five folders of `db` until none reports more; false when a pass
// did not end in time.
bool syncAll(const std::shared_ptr<gem::Context>& db, int rounds = 20) {
    auto service = wan::GetSyncService<wan::SyncServiceV1>(kEmail, db);
    for (int round = 0; round < rounds; ++round) {
        Reports reports;
        service->SyncItemsInParents(parentsIn(db), 0, kItemType, reports.callback(), kWindow, 0);
        if (!runMainUntil([&] { return reports.finals() >= kFolders; }, std::chrono::seconds(30))) return false;
        bool changes = false;
        for (const auto& r : reports.all()) changes = changes || !r.ok || r.code == 0;
        if (!changes) return true;
    }
    return false;
}

// ---- the child

// Run by the parent in a process of its own (QUENRAK_SYNC_CRASH_DB set).
TEST(SyncCrashChild, DISABLED_Run) {
    const char* path = std::getenv("QUENRAK_SYNC_CRASH_DB");
    const char* port = std::getenv("QUENRAK_SYNC_CRASH_PORT");
    const char* mode = std::getenv("QUENRAK_SYNC_CRASH_AT");
    ASSERT_TRUE(path && port && mode);
    quenrak::test::SdkWorld sdk;
    std::unordered_map<std::string, std::string> urls;
    for (const auto& [key, prefix] : testservice::servicePrefixes()) {
        urls[key] = std::string("http://127.0.0.1:") + port + "/" + prefix;
    }
    wan::RPCConfig::SetEnvironmentTable(quenrak::test::SdkWorld::kEnvironment, urls, {}, "", true);
    wan::RPCConfig::SetEnvironment(quenrak::test::SdkWorld::kEnvironment);
    sdk.Start();
    wan::RPCClientFactory::sharedInstance()->ClearConfig(sdk.folder.path());
    wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(kToken);
    installTestItemKind();
    auto db = openDatabase(path);

    const std::string at = mode;
    const int n = std::atoi(at.substr(at.find(':') + 1).c_str());
    if (at.rfind("item:", 0) == 0) {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        hooks().onStep = [n](const std::string& step, const std::string&, const std::shared_ptr<wan::SyncContext>&) {
            static int written = 0;
            if ((step == "create" || step == "modify" || step == "delete") && ++written == n) raise(SIGKILL);
        };
    }
    auto service = wan::GetSyncService<wan::SyncServiceV1>(kEmail, db);
    int reported = 0;
    for (int round = 0; round < 20; ++round) {
        Reports reports;
        service->SyncItemsInParents(parentsIn(db), 0, kItemType, reports.callback([&](const Report&) {
            if (at.rfind("report:", 0) == 0 && ++reported == n) raise(SIGKILL);
        }), kWindow, 0);
        ASSERT_TRUE(runMainUntil([&] { return reports.finals() >= kFolders; }, std::chrono::seconds(30)));
        bool changes = false;
        for (const auto& r : reports.all()) changes = changes || r.code == 0;
        if (!changes) break;
    }
    wan::RemoveSyncService<wan::SyncServiceV1>(kEmail);
    quenrak::test::flushWrites(db);
}

// ---- the parent

class SyncCrash : public ::testing::Test {
protected:
    void SetUp() override {
        // Each folder: 200 items, then 40 changed and 20 deleted, so that a
        // lost, doubled or revived change shows.
        for (int f = 0; f < kFolders; ++f) {
            world.addFolder(folderName(f));
            for (int i = 0; i < kItems; ++i) world.put(folderName(f), "m" + std::to_string(i), "v1");
            for (int i = 0; i < 40; ++i) world.put(folderName(f), "m" + std::to_string(i * 5), "v2");
            for (int i = 0; i < 20; ++i) world.remove(folderName(f), "m" + std::to_string(i * 7 + 1));
        }
        seed = dir.file("seed.sqlite");
        auto db = openDatabase(seed);
        execOn(db, kTestItemTable);
        execOn(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(kArchiveRows) +
                       ") INSERT INTO TestItem (folderId, itemId, body) SELECT 'archive', 'a' || i, 'kept' FROM n");
        for (int f = 0; f < kFolders; ++f) {
            execOn(db, "INSERT INTO Folder (rid, folderID, type, name, syncKey, oldestItemID) VALUES (" +
                           std::to_string(f + 1) + ", '" + folderName(f) + "', 8, 'f', '', '')");
        }
        db.reset();
    }

    // A copy of the seed database; the child syncs into it.
    std::string freshCopy(int trial) {
        const std::string path = dir.file("trial" + std::to_string(trial) + ".sqlite");
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (fs::exists(seed + suffix)) fs::copy_file(seed + suffix, path + suffix, fs::copy_options::overwrite_existing);
        }
        return path;
    }

    // Runs the child until it ends or is killed; true when it was killed.
    bool runChild(const std::string& path, const std::string& at, int killAfterMs) {
        const pid_t pid = quenrak::test::spawnSelf(
            "SyncCrashChild.DISABLED_Run", {"QUENRAK_SYNC_CRASH_DB=" + path,
                                            "QUENRAK_SYNC_CRASH_PORT=" + std::to_string(world.service().port()),
                                            "QUENRAK_SYNC_CRASH_AT=" + at});
        EXPECT_GT(pid, 0);
        if (killAfterMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            kill(pid, SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        return false;
    }

    // Every folder's rows are exactly the service's items as of its stored
    // key, and all five keys moved together (one answer, one transaction).
    void expectWholeAnswers(const std::shared_ptr<gem::Context>& db) {
        std::set<std::string> keys;
        for (int f = 0; f < kFolders; ++f) {
            const std::string id = folderName(f);
            const std::string key = SyncWorld::storedKeyOf(db, id);
            keys.insert(key);
            auto expected = world.items([&](testservice::ItemStore& s) { return s.itemsAtKey(kEmail, id, key); });
            ASSERT_TRUE(expected.has_value()) << id << " holds a key the service never gave: " << key;
            std::map<std::string, std::string> want;
            for (const auto& item : *expected) want[item["id"].get<std::string>()] = item.value("body", "");
            EXPECT_EQ(SyncWorld::localItemsOf(db, id), want) << id << " at " << key;
        }
        EXPECT_EQ(keys.size(), 1u) << "folders of one answer at different keys";
        EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM TestItem WHERE folderId = 'archive'"), kArchiveRows);
    }

    quenrak::test::TempDir dir;
    SyncWorld world;
    std::string seed;
};

TEST_F(SyncCrash, AKilledSyncLeavesWholeAnswersAndTheNextSyncEndsEqualToTheService) {
    std::mt19937 rng(1217);
    // 5 folders x 260 changes at 50 a pass: 1,300 writes over 6 answers.
    std::vector<std::pair<std::string, int>> trials = {
        {"item:1", -1},    {"item:137", -1},  {"item:250", -1},  {"item:251", -1},  {"item:777", -1},
        {"item:1299", -1}, {"report:1", -1},  {"report:5", -1},  {"report:13", -1}, {"none", -1},
    };
    for (int i = 0; i < 8; ++i) trials.emplace_back("none", static_cast<int>(300 + rng() % 900));
    int killed = 0;
    for (size_t t = 0; t < trials.size(); ++t) {
        const auto& [at, killAfterMs] = trials[t];
        SCOPED_TRACE(at + " / kill after " + std::to_string(killAfterMs) + " ms");
        const std::string path = freshCopy(static_cast<int>(t));
        killed += runChild(path, at, killAfterMs) ? 1 : 0;

        auto db = openDatabase(path);
        expectWholeAnswers(db);
        wan::RemoveSyncService<wan::SyncServiceV1>(kEmail);
        ASSERT_TRUE(syncAll(db));
        for (int f = 0; f < kFolders; ++f) {
            EXPECT_EQ(SyncWorld::localItemsOf(db, folderName(f)), world.serviceItems(folderName(f))) << folderName(f);
        }
        EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM TestItem WHERE folderId = 'archive'"), kArchiveRows);
        wan::RemoveSyncService<wan::SyncServiceV1>(kEmail);
        quenrak::test::flushWrites(db);
    }
    EXPECT_GE(killed, 9);
}

}  // namespace
}  // namespace synctest
