// A second login of the same address, with its data kept or cleared, gets
// services over its own database: a server search stores its results
// there, the next folder sync succeeds there, and the space sync is made
// over it. A sync service asked for before a user database is open fails
// with 300.
#include <atomic>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "gem/change_responder.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v2.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail/module/module_world.h"

namespace {

namespace fs = std::filesystem;
using mailworld::kEmail;
using mailworld::MailWorld;
using moduleworld::ModuleWorld;
using moduleworld::Outcome;

// Counts the mail rows a context committed (its own writes only).
class MailWrites final : public gem::ChangeResponder {
public:
    void didReceiveChanges(const std::string& table, const gem::RowIdSet& rids) override {
        if (table == "Mail") rows += static_cast<int>(rids.size());
    }
    std::atomic<int> rows{0};
};

std::string subjects(const std::shared_ptr<gem::Context>& db) {
    return MailWorld::ValueOf(db, "SELECT group_concat(subject) FROM (SELECT subject FROM Mail ORDER BY subject)");
}

TEST(MailModuleSecondLogin, ASecondLoginOfAnAddressSearchesAndSyncsIntoItsOwnDatabase) {
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "data cleared" : "data kept");
        ModuleWorld w;
        w.world.file("1", mailworld::serverMail("before", "q@example.com", 1700000000000));
        ASSERT_TRUE(w.world.sync("1").ok);
        auto first = w.world.database;
        // The first login's services exist, as they do once it is in use.
        Outcome searched;
        w.module->searchMails("before", 2, 1, {}, 0, 20, w.world.account, [&](const wan::MailRows&) { searched.successes++; },
                              searched.failure());
        w.wait(searched);
        ASSERT_EQ(searched.successes, 1);
        wan::GetSyncService<wan::SyncServiceV2>(kEmail, first);

        // Logout: the user is released; then the address signs in again.
        const std::string path = first->database()->path();
        w.world.world.root()->userCache()->RemoveUser(kEmail);
        wan::SDKContext::sharedInstance()->RemoveDataContext(kEmail);
        quenrak::test::drainMain();
        if (cleared) {
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
        }
        auto account = quenrak::test::makeAccount(kEmail);
        w.world.world.module->LoadUserDatabase(account);
        auto second = wan::SDKContext::sharedInstance()->GetContext(kEmail);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second, first);
        second->setName(kEmail);
        if (cleared) MailWorld::PrepareMailbox(second, account);
        // Both contexts may stand for the same file: what tells them apart
        // is which one commits the writes.
        auto byFirst = std::make_shared<MailWrites>();
        auto bySecond = std::make_shared<MailWrites>();
        first->addChangeResponder(byFirst);
        second->addChangeResponder(bySecond);

        w.world.file("1", mailworld::serverMail("after", "q@example.com", 1700000001000));
        Outcome found;
        w.module->searchMails("after", 2, 1, {}, 0, 20, account, [&](const wan::MailRows&) { found.successes++; },
                              found.failure());
        w.wait(found);
        quenrak::test::flushWrites(second);
        EXPECT_EQ(found.successes, 1) << found.code;
        EXPECT_EQ(subjects(second), cleared ? "after" : "after,before");
        first->database()->changeQueue()->DispatchSync([] {});
        second->database()->changeQueue()->DispatchSync([] {});
        EXPECT_EQ(byFirst->rows.load(), 0) << "nothing is written through the first login's database";
        EXPECT_GT(bySecond->rows.load(), 0);

        EXPECT_TRUE(MailWorld::Sync(second, "1").ok);
        EXPECT_EQ(MailWorld::ValueOf(second, "SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID "
                                             "WHERE f.folderID = '1'"),
                  "2");
        auto spaces = std::dynamic_pointer_cast<wan::SyncServiceProxy<wan::SyncServiceV2>>(
            wan::GetSyncService<wan::SyncServiceV2>(kEmail, second));
        ASSERT_NE(spaces, nullptr);
        EXPECT_EQ(spaces->database, second);
    }
}

TEST(MailModuleSecondLogin, ASyncServiceAskedForBeforeTheUserDatabaseIsOpenFailsWith300) {
    ModuleWorld w;
    auto service = wan::GetSyncService<wan::SyncServiceV1>("nobody@example.com", nullptr);
    ASSERT_NE(service, nullptr);
    auto parent = std::make_shared<wan::MailFolderSyncEntity>();
    parent->InitWithFolder(w.world.folder("1"));
    int reports = 0;
    int32_t code = 0;
    service->SyncItemsInParents(
        {parent}, 0, wan::MailSyncEntity::kItemType,
        [&](bool ok, int32_t c, const std::string&, const wan::SyncEntityList&, bool) {
            ++reports;
            code = ok ? 0 : c;
        },
        20, 0);
    EXPECT_TRUE(quenrak::test::runMainUntil([&] { return reports > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(code, 300);
    // Not kept: the next call, with a database, gets a service over it.
    auto kept = std::dynamic_pointer_cast<wan::SyncServiceProxy<wan::SyncServiceV1>>(
        wan::GetSyncService<wan::SyncServiceV1>("nobody@example.com", w.world.database));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->database, w.world.database);
    wan::RemoveSyncService<wan::SyncServiceV1>("nobody@example.com");
}

}  // namespace
