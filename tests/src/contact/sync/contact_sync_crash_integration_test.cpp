// Crash safety of the contact sync: a child process syncs a folder of 5,000
// contacts (a third with extension fields) from the local test service into
// a user database and is killed with SIGKILL after a random number of row
// writes, ten times. Each time the next sync, run on the reopened database,
// must end with the folder holding exactly the service's contacts: none
// lost, none twice, no extension row without its contact.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "src/contact/service/contact_persistent_service.h"
#include "tests/src/contact/contact_world.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace contacttest;
namespace fs = std::filesystem;

// The kill points below are drawn from 1 to 8300 and lean on this number: 5,000 contact rows and
// 3,334 extension rows make 8,334 writes, so each point falls before the sync is through. With
// fewer contacts a child could finish first, and the count of killed children would fall short.
constexpr int kContacts = 5000;
constexpr const char* kFolderId = testservice::MailboxSeed::kContactFolderId;

// The seed, the child and the reopened copy all go through here, so they share the same tables and
// version. Both services register their tables before the setup starts. A failed setup is noted
// with EXPECT, since a function that returns a value cannot use ASSERT, and the context is
// returned even so.
std::shared_ptr<gem::Context> openDatabase(const std::string& path) {
    auto context = std::make_shared<gem::Context>();
    context->setName(kEmail);
    context->setDBPath(path, nullptr);
    wan::CommonBizPersistentService common;
    wan::ContactPersistentService contacts;
    common.RegisterTables(context);
    contacts.RegisterTables(context);
    context->setLatestVersion(1);
    context->setMinimumVersion(1);
    auto result = context->setupWithTableMigrationCB([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        common.SetupTables(context, c);
        contacts.SetupTables(context, c);
    });
    EXPECT_TRUE(result.committed()) << result.message;
    return context;
}

// Reads the row afresh at each call and gives null when there is none; the callers count on the
// folder row of the seed, which each trial's copy carries.
std::shared_ptr<wan::Folder> folderIn(const std::shared_ptr<gem::Context>& db) {
    std::shared_ptr<wan::Folder> row;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Folder::queryWithCondition("folderID = ?", c);
        q->bind(std::string(kFolderId));
        if (q->next()) row = wan::Folder::objectFromQuery(q, 0, false);
    });
    return row;
}

// The contact folder's sync, as the contact module runs it, to its end.
bool syncFolder(const std::shared_ptr<gem::Context>& db) {
    bool ended = false;
    bool ok = false;
    auto parent = std::make_shared<wan::FolderSyncEntity>();
    parent->InitWithFolder(folderIn(db));
    wan::GetSyncService<wan::SyncServiceV1>(kEmail, db)
        ->SyncItemsInParents({parent}, 0, wan::ContactSyncEntity::kItemType,
                             [&](bool success, int32_t, const std::string&, const wan::SyncEntityList&, bool more) {
                                 // Answers that announce more are passed over; the last one alone
                                 // sets `ok` and lets the wait below end.
                                 if (more) return;
                                 ok = success;
                                 ended = true;
                             },
                             100, 0);
    // False both when the sync ends in failure and when no last answer comes within 60 seconds.
    return runMainUntil([&] { return ended; }, std::chrono::seconds(60)) && ok;
}

// ---- the child

// Killed after `QUENRAK_CONTACT_CRASH_AT` row writes of the sync.
int gWritesBeforeKill = 0;
// SQLite calls the update hook for each inserted, updated or deleted row while the transaction is
// still open. From 3, the third write brings the count to 0 and kills; a count starting at 0 turns
// negative and never does. SIGKILL cannot be caught, so no destructor or rollback runs.
void countWrite(void*, int, const char*, const char*, sqlite3_int64) {
    if (--gWritesBeforeKill == 0) raise(SIGKILL);
}

// The DISABLED_ prefix keeps GoogleTest from running this in an ordinary run; the parent below
// starts it by name in a process of its own.
TEST(ContactSyncCrashChild, DISABLED_Run) {
    const char* path = std::getenv("QUENRAK_CONTACT_CRASH_DB");
    const char* port = std::getenv("QUENRAK_CONTACT_CRASH_PORT");
    const char* at = std::getenv("QUENRAK_CONTACT_CRASH_AT");
    // An unset variable reads as null, so the test stops here before a path, URL or count is made
    // from it.
    ASSERT_TRUE(path && port && at);
    quenrak::test::SdkWorld sdk;
    std::unordered_map<std::string, std::string> urls;
    for (const auto& [key, prefix] : testservice::servicePrefixes()) {
        urls[key] = std::string("http://127.0.0.1:") + port + "/" + prefix;
    }
    wan::RPCConfig::SetEnvironmentTable(quenrak::test::SdkWorld::kEnvironment, urls, {}, "", true);
    wan::RPCConfig::SetEnvironment(quenrak::test::SdkWorld::kEnvironment);
    sdk.Start();
    wan::RPCClientFactory::sharedInstance()->ClearConfig(sdk.folder.path());
    wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(synctest::kToken);
    static wan::ContactSyncEntityFactory factory;
    wan::ISyncEntityFactory::Register(wan::ContactSyncEntity::kItemType, &factory);
    auto db = openDatabase(path);
    // Set after the database is opened and before the hook is installed, so the writes of the
    // table setup are not counted and the first counted row finds the number in place.
    gWritesBeforeKill = std::atoi(at);
    db->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3_update_hook(c->handle(), countWrite, nullptr);
    });
    EXPECT_TRUE(syncFolder(db));
    wan::RemoveSyncService<wan::SyncServiceV1>(kEmail);
    flushWrites(db);
}

// ---- the parent

TEST(ContactSyncCrash, AKilledSyncEndsEqualToTheServiceAtTheNextSync) {
    ContactWorld world;
    world.store([](testservice::ContactStore& s, testservice::ItemStore& items) {
        return s.seed(items, kEmail, kFolderId, kContacts).size();
    });
    quenrak::test::TempDir dir;
    const std::string seed = dir.file("seed.sqlite");
    {
        // The block lets go of the context before the trials copy the seed's files.
        auto db = openDatabase(seed);
        db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto folder = std::make_shared<wan::MutableFolder>(db);
            folder->setType(100);
            folder->setFolderID(kFolderId);
            folder->setName("ungrouped");
            EXPECT_TRUE(folder->insertObject(c));
        });
    }
    const auto expected = world.serviceContacts(kFolderId);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kContacts));
    // 5,000 contacts, 3,334 extension rows and a sync point per answer.
    std::mt19937 rng(20261219);
    int killed = 0;
    for (int trial = 0; trial < 10; ++trial) {
        // The generator's seed is fixed, so each run draws the same ten points. Adding 1 matters:
        // a remainder of 0 becomes 1, the first write, while a count of 0 would never kill.
        const int at = 1 + static_cast<int>(rng() % 8300);
        SCOPED_TRACE("killed after " + std::to_string(at) + " writes");
        const std::string path = dir.file("trial" + std::to_string(trial) + ".sqlite");
        // Rows already committed may still sit in the "-wal" file, so the side files are copied
        // along with the database when they exist.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (fs::exists(seed + suffix)) fs::copy_file(seed + suffix, path + suffix, fs::copy_options::overwrite_existing);
        }
        const pid_t pid = quenrak::test::spawnSelf(
            "ContactSyncCrashChild.DISABLED_Run",
            {"QUENRAK_CONTACT_CRASH_DB=" + path, "QUENRAK_CONTACT_CRASH_PORT=" + std::to_string(world.service().port()),
             "QUENRAK_CONTACT_CRASH_AT=" + std::to_string(at)});
        ASSERT_GT(pid, 0);
        int status = 0;
        waitpid(pid, &status, 0);
        // Counts only a child that SIGKILL ended; one that ran to its end or died of another
        // signal adds 0 and fails the check after the loop.
        killed += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 1 : 0;

        auto db = openDatabase(path);
        // The service is removed by account, not by database, and each trial opens another
        // database for the same account. Hence it goes before the sync and again after it.
        wan::RemoveSyncService<wan::SyncServiceV1>(kEmail);
        ASSERT_TRUE(syncFolder(db));
        int duplicates = 0;
        EXPECT_EQ(ContactWorld::localContactsOf(db, folderIn(db)->rid(), &duplicates), expected);
        EXPECT_EQ(duplicates, 0);
        EXPECT_EQ(ContactWorld::valueOf(db, "SELECT count(*) FROM BadKeyValue WHERE belongToRID NOT IN (SELECT rid FROM Contact)"),
                  "0");
        wan::RemoveSyncService<wan::SyncServiceV1>(kEmail);
        flushWrites(db);
    }
    // Without this the trials could pass although no sync had been interrupted.
    EXPECT_EQ(killed, 10);
}

}  // namespace
