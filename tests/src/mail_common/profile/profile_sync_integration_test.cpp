// The profile sync end to end over the local test service: what the
// profile service asks, how the profile item lands in AccountProfile (every
// column, rewritten in place, the full sync that clears first), the one
// answer and the notices of every path, and the account's tag sync point.
#include <functional>

#include <gtest/gtest.h>

#include "src/mail_common/profile/account_sync_entity.h"
#include "src/mail_common/profile/profile_sync_entity.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "tests/src/mail_common/profile/profile_test_support.h"

namespace {

using namespace profiletest;
namespace faults = quenrak::testservice::faults;

TEST(ProfileSync, TheFirstSyncAsksForTheProfileFolderAndStoresEveryColumn) {
    ProfileWorld world;
    // The log is set up before the sync, so that the notices of this sync fall inside it.
    NoticeLog notices(profileNoticeNames());

    const auto heard = world.syncProfile();
    EXPECT_EQ(heard.code, 0);
    EXPECT_EQ(heard.message, "");

    // One request: the profile folder, by its service type, from no key.
    const auto requests = world.itemSyncRequests();
    // The count is a fatal check because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    const auto& folders = requests[0]["folders"];
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0]["folderId"], MailboxSeed::kProfileFolderId);
    EXPECT_EQ(folders[0]["folderType"], MailboxSeed::kProfileServerType);
    EXPECT_FALSE(folders[0].contains("syncKey"));  // an empty key is left out
    EXPECT_EQ(folders[0]["windowSize"], wan::AccountProfileService::kWindowSize);

    const auto rows = world.profiles();
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = *rows[0];
    // A row id above zero shows a stored row; a row that was merely parsed has 0.
    EXPECT_GT(row.rid(), 0u);
    EXPECT_EQ(row.itemId(), "profile-ada@example.com");
    EXPECT_EQ(row.email(), kEmail);
    EXPECT_EQ(row.name(), "Ada Lovelace");
    EXPECT_EQ(row.mailDisplayName(), "Ada");
    EXPECT_EQ(row.avatarAddr(), "avatar-4711");
    EXPECT_TRUE(row.faceCertifyEnabled());
    EXPECT_EQ(row.defaultName(), "ada");
    // This is 3 * 1024 * 1024 * 1024, above the 2147483647 a signed 32-bit integer can hold. The
    // value has to stay 64 bits wide from the item through the column and back.
    EXPECT_EQ(row.limitAttachMaxSize(), 3221225472LL);
    EXPECT_EQ(row.limitRecipientCount(), 500);
    EXPECT_FALSE(row.loadFaceCertify());
    EXPECT_EQ(row.departmentId(), "dept-7");
    // The user's own domain is always among the friend domains.
    EXPECT_EQ(row.friendDomains(), (std::set<std::string>{"partner.example", "example.com"}));
    EXPECT_EQ(row.aliases(), (std::vector<std::string>{kEmail, "ada.l@example.com"}));
    EXPECT_EQ(row.popAccounts(), (std::vector<std::string>{"ada@pop.example"}));
    EXPECT_EQ(row.smtpAccounts(), (std::vector<std::string>{"ada@smtp.example"}));

    // The folder's sync point moved to the service's key.
    const std::string key = world.items([](quenrak::testservice::ItemStore& s) {
        return s.currentKey(kEmail, MailboxSeed::kProfileFolderId);
    });
    // The next sync starts from this stored key. If it did not move with the items, the same
    // changes would be asked for again.
    EXPECT_EQ(world.profileFolder()->syncKey(), key);

    // A success is told once each way, the profile notice last.
    ASSERT_EQ(notices.names(), profileNoticeNames());
    // The first notice carries no details. Account, code and message travel with the second one,
    // so a listener that needs the outcome has to take that one.
    EXPECT_TRUE(notices.all()[0].userInfo.empty());
    const auto info = notices.all()[1].userInfo;
    EXPECT_EQ(info.at("account").string_value(), kEmail);
    EXPECT_EQ(info.at("code").int_value(), 0);
    EXPECT_EQ(info.at("msg").string_value(), "");
}

TEST(ProfileSync, AChangedItemRewritesTheStoredRowInEveryColumn) {
    ProfileWorld world;
    ASSERT_EQ(world.syncProfile().code, 0);
    // The row is read before the change so that its row id can be compared afterwards.
    const auto before = world.profiles();
    ASSERT_EQ(before.size(), 1u);

    // The same item id with only two keys: everything else is emptied.
    world.putProfile({{"itemId", "profile-ada@example.com"}, {"email", "ada@example.com"}});
    ASSERT_EQ(world.syncProfile().code, 0);

    const auto after = world.profiles();
    ASSERT_EQ(after.size(), 1u);
    const auto& row = *after[0];
    // The row id survives the rewrite although the other columns are replaced, so what refers to
    // the profile by row id still finds it.
    EXPECT_EQ(row.rid(), before[0]->rid());
    EXPECT_EQ(row.email(), kEmail);
    EXPECT_EQ(row.name(), "");
    EXPECT_EQ(row.mailDisplayName(), "");
    EXPECT_EQ(row.avatarAddr(), "");
    EXPECT_FALSE(row.faceCertifyEnabled());
    EXPECT_EQ(row.defaultName(), "");
    EXPECT_EQ(row.limitAttachMaxSize(), 0);
    EXPECT_EQ(row.limitRecipientCount(), 0);
    EXPECT_EQ(row.departmentId(), "");
    // The email still has a domain, but the item has no friendDomains list, so the own domain is
    // not added either. A rewrite follows the same rule as a first reading.
    EXPECT_TRUE(row.friendDomains().empty());
    EXPECT_TRUE(row.aliases().empty());
    EXPECT_TRUE(row.popAccounts().empty());
    EXPECT_TRUE(row.smtpAccounts().empty());
}

TEST(ProfileSync, ASyncThatBringsNothingNewIsToldAsASuccess) {
    ProfileWorld world;
    ASSERT_EQ(world.syncProfile().code, 0);
    // This log starts after the first sync, so the notices checked below belong to the second one.
    NoticeLog notices(profileNoticeNames());
    // The engine reports an answer without items as "nothing new"; the
    // caller and the notice hear 0 all the same.
    EXPECT_EQ(world.syncProfile().code, 0);
    ASSERT_EQ(notices.names(), profileNoticeNames());
    EXPECT_EQ(notices.all()[1].userInfo.at("code").int_value(), 0);
    EXPECT_EQ(notices.all()[1].userInfo.at("msg").string_value(), "");
}

TEST(ProfileSync, AFullSyncRemovesEveryStoredProfileBeforeTheItemsLand) {
    ProfileWorld world;
    // A row of an earlier profile item, which an ordinary sync leaves.
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // The row is inserted directly, under an item id the service has no item for. Nothing in
        // the first sync therefore names it, for update or for deletion.
        auto old = std::make_shared<wan::MutableAccountProfile>(world.database);
        old->setItemId("profile-old");
        old->setName("old");
        ASSERT_TRUE(old->insertObject(c));
    });
    ASSERT_EQ(world.syncProfile().code, 0);
    ASSERT_EQ(world.profiles().size(), 2u);

    // A new epoch of the log makes the next sync a full one: only what the
    // service holds is left.
    world.items([](quenrak::testservice::ItemStore& s) {
        s.reset(kEmail, MailboxSeed::kProfileFolderId, false);
        return 0;
    });
    // The item is put in after the reset, so that it belongs to the new epoch and comes with the
    // full sync.
    world.putProfile({{"itemId", "profile-new"}, {"email", kEmail}, {"name", "new"}});
    ASSERT_EQ(world.syncProfile().code, 0);
    const auto rows = world.profiles();
    // Both earlier rows are gone, the one inserted by hand and the one a sync had stored. Clearing
    // goes by table content and not by what the service once sent.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->itemId(), "profile-new");
    EXPECT_EQ(rows[0]->name(), "new");
}

TEST(ProfileSync, AFailedRequestIsAnsweredOnceAndToldWithItsCodeButNotAsARefresh) {
    ProfileWorld world;
    NoticeLog notices(profileNoticeNames());
    world.service().script("api", "v1/items/sync", faults::sticky(faults::serverError()));

    const auto heard = world.syncProfile();
    // The exact code is left open here. What counts is that it is not 0 and that the notice below
    // repeats the code and message the caller heard.
    EXPECT_NE(heard.code, 0);
    EXPECT_TRUE(world.profiles().empty());
    // The profile notice goes out on failure as well and tells the outcome by its code. The
    // self-folder notice goes with a success, so its listeners are not told of a refresh that did
    // not happen.
    ASSERT_EQ(notices.names(), (std::vector<std::string>{wan::AccountProfileService::kProfileRefreshed}));
    const auto info = notices.all()[0].userInfo;
    EXPECT_EQ(info.at("account").string_value(), kEmail);
    EXPECT_EQ(info.at("code").int_value(), heard.code);
    EXPECT_EQ(info.at("msg").string_value(), heard.message);
}

TEST(ProfileSync, AFolderTheServiceDoesNotKnowFailsWithTheServicesErrorCode) {
    ProfileWorld world;
    NoticeLog notices(profileNoticeNames());
    // The folder is stored on the client while the service has no folder 91, so the request goes
    // out and the error comes back in the answer.
    world.storeProfileFolder("91");

    const auto heard = world.syncProfile({world.profileFolder("91")});
    // The service keeps its error code as text while the caller gets a number, hence the
    // conversion.
    EXPECT_EQ(heard.code, std::stoll(quenrak::testservice::ItemStore::kUnknownFolderError));
    EXPECT_TRUE(world.profiles().empty());
    ASSERT_EQ(notices.count(wan::AccountProfileService::kProfileRefreshed), 1u);
    EXPECT_EQ(notices.count(wan::AccountProfileService::kSelfFolderRefreshed), 0u);
    // With no self-folder notice and one profile notice in the log, the last entry is the profile
    // notice.
    EXPECT_EQ(notices.all().back().userInfo.at("code").int_value(), heard.code);
}

TEST(ProfileSync, TwoFoldersAreAnsweredOnceAfterBothAndAFailureWins) {
    ProfileWorld world;
    world.storeProfileFolder("91");
    NoticeLog notices(profileNoticeNames());

    // The good folder goes first and the unknown one second. A success already reported for the
    // first must not settle the answer before the second is in.
    const auto heard = world.syncProfile({world.profileFolder(), world.profileFolder("91")});
    EXPECT_EQ(heard.code, std::stoll(quenrak::testservice::ItemStore::kUnknownFolderError));
    // The known folder's item landed all the same.
    EXPECT_EQ(world.profiles().size(), 1u);
    // The notice is counted per sync and not per folder: two folders, one notice.
    EXPECT_EQ(notices.count(wan::AccountProfileService::kProfileRefreshed), 1u);
}

TEST(ProfileSync, TwoFoldersWhoseAnswerHasNoResultsAreAnsweredOnceAsAFailure) {
    ProfileWorld world;
    world.storeProfileFolder("91");
    NoticeLog notices(profileNoticeNames());
    // The shape is set just before the sync, so that it applies to the answer that names both
    // folders.
    world.items([](quenrak::testservice::ItemStore& s) {
        s.shapeNext("v1", quenrak::testservice::AnswerShape::EmptyList);
        return 0;
    });

    // One report stands for both folders: the caller is not left waiting for
    // a second.
    const auto heard = world.syncProfile({world.profileFolder(), world.profileFolder("91")});
    EXPECT_NE(heard.code, 0);
    EXPECT_TRUE(world.profiles().empty());
    EXPECT_EQ(notices.count(wan::AccountProfileService::kProfileRefreshed), 1u);
    EXPECT_EQ(notices.count(wan::AccountProfileService::kSelfFolderRefreshed), 0u);
}

TEST(ProfileSync, NothingToSyncIsASuccessToldAsAnyOther) {
    ProfileWorld world;
    NoticeLog notices(profileNoticeNames());
    // The braces pass an empty folder list. That differs from the call without an argument, which
    // syncs the profile folder.
    EXPECT_EQ(world.syncProfile({}).code, 0);
    EXPECT_TRUE(world.itemSyncRequests().empty());
    EXPECT_EQ(notices.names(), profileNoticeNames());
}

TEST(ProfileSync, WithoutTheUserDatabaseTheSyncCannotStartAndSaysSo) {
    ProfileWorld world;
    NoticeLog notices(profileNoticeNames());
    // The folder is fetched while the database is still registered, so the sync has a real folder
    // to work on and the database is all it lacks.
    auto folder = world.profileFolder();
    wan::SDKContext::sharedInstance()->RemoveDataContext(kEmail);
    const auto heard = world.syncProfile({folder});
    // The context is shared by the whole process, so the database is registered again before
    // anything is checked. A fatal check that ended the test earlier would leave it unregistered.
    wan::SDKContext::sharedInstance()->SetDataContext(kEmail, world.database);
    // This code comes from the profile service itself, so a caller can tell a sync that never
    // started from one the server refused.
    EXPECT_EQ(heard.code, wan::AccountProfileService::kNoDatabaseErrorCode);
    ASSERT_EQ(notices.names(), (std::vector<std::string>{wan::AccountProfileService::kProfileRefreshed}));
    EXPECT_EQ(notices.all()[0].userInfo.at("code").int_value(), wan::AccountProfileService::kNoDatabaseErrorCode);
}

TEST(ProfileSync, TheServiceIsTheUsersWorkerForProfileFolders) {
    ProfileWorld world;
    auto service = world.profileService();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetName(), kEmail);
    EXPECT_EQ(service->GetObjectID(), wan::kUserSlotAccountProfileService);
}

// ---- entity steps the service's logs do not reach

// Runs `step` on a fresh entity of `item` inside one write job whose context
// is the folder with that row id.
void applyEntity(ProfileWorld& world, const json11::Json& item, int64_t folderRid,
                 const std::function<void(wan::ProfileSyncEntity&, const std::shared_ptr<wan::SyncContext>&)>& step) {
    // The call waits for the job to end, so capturing the arguments and the step by reference is
    // sound.
    auto result = world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto context = std::make_shared<wan::SyncBizStoreContext>(c, world.database);
        context->setFolderRID(folderRid);
        // Each call gets its own entity, because an entity keeps its first parsed row and would
        // carry it over into the next step.
        wan::ProfileSyncEntity entity;
        entity.ParseItem(item);
        step(entity, context);
        // A step reports a failure through the context and not by a return value. It is checked
        // inside the job, since the context is built on the job's connection.
        EXPECT_FALSE(context->failed()) << context->failure();
    });
    EXPECT_TRUE(result.committed()) << result.message;
}

TEST(ProfileEntity, ADeletedItemRemovesTheRowOfItsItemId) {
    ProfileWorld world;
    ASSERT_EQ(world.syncProfile().code, 0);
    ASSERT_EQ(world.profiles().size(), 1u);
    const auto folderRid = static_cast<int64_t>(world.profileFolder()->rid());

    // A delete for another item id comes first. The row has to survive it, which shows that the
    // delete matches the item id and does not clear the table.
    applyEntity(world, json11::Json::object{{"itemId", "someone-else"}}, folderRid,
                [](wan::ProfileSyncEntity& e, const std::shared_ptr<wan::SyncContext>& c) { e.OnDelete(c); });
    EXPECT_EQ(world.profiles().size(), 1u);
    applyEntity(world, json11::Json::object{{"itemId", "profile-ada@example.com"}}, folderRid,
                [](wan::ProfileSyncEntity& e, const std::shared_ptr<wan::SyncContext>& c) { e.OnDelete(c); });
    EXPECT_TRUE(world.profiles().empty());
}

TEST(ProfileEntity, WritesNothingOnceItsFolderIsGone) {
    ProfileWorld world;
    const json11::Json item = json11::Json::object{{"itemId", "p1"}, {"email", kEmail}, {"name", "n"}};
    // 987654 is a row id no folder has, which stands for a folder removed while its items were on
    // the way. OnCreate then drops the parsed row, so row() is null and nothing reaches the table.
    applyEntity(world, item, 987654, [](wan::ProfileSyncEntity& e, const std::shared_ptr<wan::SyncContext>& c) {
        EXPECT_FALSE(e.ExistsLocally(c));
        e.OnCreate(c);
        EXPECT_EQ(e.row(), nullptr);
    });
    EXPECT_TRUE(world.profiles().empty());

    // Stored under the profile folder, then modified after the folder went.
    const auto folderRid = static_cast<int64_t>(world.profileFolder()->rid());
    applyEntity(world, item, folderRid, [](wan::ProfileSyncEntity& e, const std::shared_ptr<wan::SyncContext>& c) {
        EXPECT_FALSE(e.ExistsLocally(c));
        e.OnCreate(c);
    });
    ASSERT_EQ(world.profiles().size(), 1u);
    const json11::Json changed = json11::Json::object{{"itemId", "p1"}, {"email", kEmail}, {"name", "changed"}};
    applyEntity(world, changed, 987654, [](wan::ProfileSyncEntity& e, const std::shared_ptr<wan::SyncContext>& c) {
        // The stored row is found by its item id although the folder in the context does not
        // exist. Existence alone therefore does not permit the write; OnModify has to look for the
        // folder itself.
        EXPECT_TRUE(e.ExistsLocally(c));
        e.OnModify(c);
        EXPECT_EQ(e.row(), nullptr);
    });
    // The stored name is still n and not changed: the refused change left the row as it was.
    EXPECT_EQ(world.profiles().at(0)->name(), "n");
}

TEST(ProfileEntity, ASecondProfileRowIsKeptAllTheSame) {
    ProfileWorld world;
    const auto folderRid = static_cast<int64_t>(world.profileFolder()->rid());
    for (const char* id : {"p1", "p2"}) {
        applyEntity(world, json11::Json::object{{"itemId", id}}, folderRid,
                    [](wan::ProfileSyncEntity& e, const std::shared_ptr<wan::SyncContext>& c) {
                        // On the second pass a row for p1 is already there, yet p2 counts as new.
                        // The check goes by item id and not by whether the user has a profile at
                        // all.
                        EXPECT_FALSE(e.ExistsLocally(c));
                        e.OnCreate(c);
                    });
    }
    const auto rows = world.profiles();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0]->rid(), rows[1]->rid());
}

// ---- the account's own sync point (the tag list's parent)

std::string accountTagKey(ProfileWorld& world) {
    // The start value tells a missing account row from a row whose key is empty.
    std::string key = "<no row>";
    world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, "SELECT tagSyncKey FROM Account WHERE email = ?", false);
        q->bind(std::string(kEmail));
        if (q->next()) key = q->stringValueAtIndex(0);
    });
    return key;
}

TEST(AccountSyncPoint, AsksWithTheRowsTagKeyAndStoresTheAnsweredOneInTheRow) {
    ProfileWorld world;
    quenrak::test::flushWrites(world.database);  // the mail root's copy of the account row
    // The key is set after the flush, so that no write queued before it can land on top of the
    // value.
    world.exec("UPDATE Account SET tagSyncKey = 'stale-key' WHERE email = '" + std::string(kEmail) + "'");
    std::shared_ptr<wan::Account> row;
    // The account is read after the update, so the object handed to the parent carries stale-key.
    world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Account::queryWithCondition("email = ?", c, false);
        q->bind(std::string(kEmail));
        if (q->next()) row = wan::Account::objectFromQuery(q, 0, true);
    });
    ASSERT_TRUE(row);

    auto parent = std::make_shared<wan::AccountSyncEntity>();
    parent->SetAccount(row);
    EXPECT_EQ(parent->SyncKey(), "stale-key");
    // A stored key, even an outdated one, means this is not a first sync. The test below shows the
    // opposite with an account that has no key.
    EXPECT_FALSE(parent->IsFirstSync());
    EXPECT_EQ(parent->FolderId(), "");
    EXPECT_EQ(parent->FolderType(), wan::AccountSyncEntity::kAccountFolderType);

    synctest::Reports reports;
    ASSERT_TRUE(synctest::syncToEnd(world, {parent}, reports));
    const auto requests = world.itemSyncRequests();
    ASSERT_EQ(requests.size(), 1u);
    // An empty folder id is left out of the request, as an empty sync key is; the folder type
    // alone tells the service what is meant.
    EXPECT_FALSE(requests[0]["folders"][0].contains("folderId"));  // no folder id
    EXPECT_EQ(requests[0]["folders"][0]["folderType"], wan::AccountSyncEntity::kAccountFolderType);
    EXPECT_EQ(requests[0]["folders"][0]["syncKey"], "stale-key");

    // The service keeps the account's log under the empty folder id, matching what FolderId()
    // returns.
    const std::string key =
        world.items([](quenrak::testservice::ItemStore& s) { return s.currentKey(kEmail, ""); });
    EXPECT_EQ(accountTagKey(world), key);
    // The parent's own key is what it was given.
    EXPECT_EQ(parent->SyncKey(), "stale-key");
}

TEST(AccountSyncPoint, WithoutTheAccountRowNothingIsWritten) {
    ProfileWorld world;
    quenrak::test::flushWrites(world.database);
    // This account exists in memory only and is never inserted, so no row matches its email when
    // the answered key is to be stored.
    auto stranger = std::make_shared<wan::MutableAccount>(world.database);
    stranger->setEmail("nobody@example.com");
    auto parent = std::make_shared<wan::AccountSyncEntity>();
    parent->SetAccount(stranger);
    EXPECT_TRUE(parent->IsFirstSync());
    // The key of the real account is noted first, to show that the stranger's sync does not write
    // to the wrong row.
    const std::string before = accountTagKey(world);

    synctest::Reports reports;
    // The sync still runs to its end: a missing account row does not leave it hanging.
    ASSERT_TRUE(synctest::syncToEnd(world, {parent}, reports));
    EXPECT_EQ(accountTagKey(world), before);
}

}  // namespace
