// The platform entry and the mail-common kit's factory over a started SDK:
// the addresses a user may send
// from across all signed-in accounts, the kit installed once however often
// it is asked, its process-wide objects in their slots, the notices
// forwarded to the user interface, and the table step of a reset.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail_common/profile/account_profile_service.h"
#include "src/mail_common/push/push_service.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "tests/src/mail_common/root/mail_root_test_support.h"

namespace {

using namespace roottest;

// Starts the SDK through a RootWorld for each test and checks what the kit leaves in state the
// whole process shares: factories, root slots, observers, forwarded notices and tables.
// RootWorld's constructor has already installed the kit and cleared the notice recorder, so a test
// that needs other process-wide settings must make them before building its world. Profiles built
// by profileOf go straight onto the cached users without any sync. Results are read back through
// the platform, the slots, the recorder or plain SQL.
std::shared_ptr<wan::AccountProfile> profileOf(const std::vector<std::string>& aliases,
                                               const std::vector<std::string>& pop,
                                               const std::vector<std::string>& smtp) {
    auto row = std::make_shared<wan::MutableAccountProfile>();
    row->setAliases(aliases);
    row->setPopAccounts(pop);
    row->setSmtpAccounts(smtp);
    return row;
}

TEST(Platform, TheAddressesToSendFromAreEveryUsersAliasesThenPopAndSmtpAddressesEachOnce) {
    RootWorld world;
    // Carol signs in before Bob, yet Bob is expected first below, so the order of the entries is
    // not the order of signing in.
    world.signIn("carol@example.com", 0);
    world.signIn("bob@example.com", 0);
    auto cache = world.world.root()->userCache();
    auto ada = cache->GetUser(kEmail, false);
    auto bob = cache->GetUser("bob@example.com", false);
    auto carol = cache->GetUser("carol@example.com", false);
    // Stops the test here on a missing user, since the profiles and the expected names below go
    // through these pointers.
    ASSERT_TRUE(ada && bob && carol);
    // Exact bytes decide what is the same address: case variants stay.
    ada->SetProfile(profileOf({kEmail, "Ada@Example.com", "ada.l@example.com", kEmail},
                              {"ada@pop.example", "ada.l@example.com"}, {"ADA@pop.example", "ada@pop.example"}));
    // Without aliases the user's own address stands first.
    carol->SetProfile(profileOf({}, {"carol@pop.example"}, {}));
    // Bob has no profile.

    struct Expected {
        // The user is compared as a pointer, so an entry must carry the very object the cache
        // holds, not an equal one.
        std::string email;
        std::string name;
        std::shared_ptr<wan::User> user;
    };
    // Ada's eight strings shrink to five: the repeated own address, the POP address that is
    // already an alias and the SMTP address that is already a POP address drop out. Only an
    // address that stands in for missing aliases carries the user's name; Ada's own address comes
    // from her alias list, so its name is empty too.
    const std::vector<Expected> expected = {
        {kEmail, "", ada},
        {"Ada@Example.com", "", ada},
        {"ada.l@example.com", "", ada},
        {"ada@pop.example", "", ada},
        {"ADA@pop.example", "", ada},
        {"bob@example.com", bob->name(), bob},
        {"carol@example.com", carol->name(), carol},
        {"carol@pop.example", "", carol},
    };
    const auto entries = wan::Platform::GetInstance()->AddressEntriesForSend();
    // Ends the test on a different size, because the loop indexes the entries by the length of the
    // expected list.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i]->email(), expected[i].email) << i;
        EXPECT_EQ(entries[i]->name(), expected[i].name) << i;
        EXPECT_EQ(entries[i]->fromUser(), expected[i].user) << i;
    }
}

// The world has installed the kit once already, so the two calls here are repeats. Everything is
// counted rather than looked up, because a lookup would still succeed with a second registration
// behind it.
TEST(CommonKit, IsInstalledOnceHoweverOftenItIsAskedAndMakesOneRootPerAccount) {
    RootWorld world;
    wan::InstallMailCommonKit();
    wan::InstallMailCommonKit();
    size_t common = 0;
    size_t profile = 0;
    for (auto* factory : wan::ServiceManager::Factories()) {
        common += factory->GetName() == wan::CommonBizFactory::kName ? 1 : 0;
        profile += factory->GetName() == wan::AccountProfileServiceFactory::kName ? 1 : 0;
    }
    EXPECT_EQ(common, 1u);
    EXPECT_EQ(profile, 1u);

    size_t roots = 0;
    auto source = wan::MailboxDataSource::GetInstance(wan::SDKContext::sharedInstance());
    ASSERT_TRUE(source);
    // Observers of other kinds fail the cast and roots of other accounts fail the address check,
    // so both add nothing to the count.
    for (const auto& observer : source->Observers()) {
        auto root = std::dynamic_pointer_cast<wan::MailRoot>(observer);
        roots += root && root->email() == kEmail ? 1 : 0;
    }
    EXPECT_EQ(roots, 1u);
    // The user's pool and the platform must lead to the same root object; two roots for one
    // account would each keep their own set-up state.
    EXPECT_EQ(world.user->pool()->Get(wan::kUserSlotMailRoot), world.mailRoot());
    EXPECT_TRUE(wan::AccountProfileService::GetInstance(world.user));
}

TEST(CommonKit, PutsItsProcessWideObjectsInTheirSlotsAndRegistersItsItemKinds) {
    // The common kit alone, as in a process that never installed the
    // attachments kit (an earlier test of the program may have).
    wan::CommonBizFactory::SetFileModuleMaker(nullptr);
    // Both settings are static and outlive a world, so they are emptied before the next line
    // installs the kit and starts the SDK.
    wan::CommonBizFactory::SetSignatureEntityFactory(nullptr);
    RootWorld world;
    auto root = world.world.root();
    for (int32_t slot : {wan::kRootSlotSyncDispatcher, wan::kRootSlotFolderModule, wan::kRootSlotFolderDataTrigger,
                         wan::kRootSlotAutoSyncBizContainer, wan::kRootSlotFolderSyncAgentProvider,
                         wan::kRootSlotIncrementProducer, wan::kRootSlotMailboxDataSource}) {
        EXPECT_TRUE(root->Get(slot)) << slot;
    }
    // The file module and the signature entities wait for their kit.
    EXPECT_FALSE(root->Get(wan::kRootSlotFileModule));
    EXPECT_TRUE(wan::ISyncEntityFactory::Find("folder"));
    EXPECT_TRUE(wan::ISyncEntityFactory::Find("profile"));
    // With no signature factory set above, the lookup by name must come back empty, while the
    // common kit's own two kinds are found.
    EXPECT_FALSE(wan::ISyncEntityFactory::Find("signature"));
}

TEST(CommonKit, ForwardsItsNoticesToTheUserInterfaceWithTheirPayloadAsJsonText) {
    RootWorld world;
    // Lets work left over from starting the world finish before the probes are posted.
    drainMain();
    auto center = wan::NotificationCenter::defaultCenter();
    for (const auto& name : wan::CommonBizFactory::ForwardedNotifications()) {
        // Each notice carries its own name as the probe, so it counts below only if it arrives
        // under the name it was posted with. Notices the SDK sends by itself lack the probe and
        // are not counted.
        center->postNotification(name, {{"probe", name}});
    }
    // Posted before the drain like the others, so if it were forwarded it would have reached the
    // recorder by the time of the last check.
    center->postNotification(wan::AccountProfileService::kProfileRefreshed, {{"probe", "not forwarded"}});
    drainMain();
    for (const auto& name : wan::CommonBizFactory::ForwardedNotifications()) {
        size_t probes = 0;
        for (const auto& notice : platformNotices()->named(name)) {
            // Parsing with exceptions off turns text that is not JSON into a discarded value. That
            // is no object, so it counts as zero and the expectation fails by name instead of the
            // test throwing.
            const auto payload = json::parse(notice.payload, nullptr, false);
            probes += payload.is_object() && payload.value("probe", std::string()) == name ? 1 : 0;
        }
        EXPECT_EQ(probes, 1u) << name;
    }
    EXPECT_TRUE(platformNotices()->named(wan::AccountProfileService::kProfileRefreshed).empty());
}

TEST(CommonKit, ClearingTheTablesEmptiesTheKitsSixTablesAndEveryAccountRowsKeys) {
    RootWorld world;
    // Each table gets a row so that an empty one afterwards proves something. The UPDATE runs
    // before the second account is inserted, so 'f1', 't1' and 'kept' land only on the account
    // already there, and the second brings keys of its own.
    world.exec(
        "INSERT INTO Folder (rid, folderID, type, name) VALUES (9001, 'x', 8, 'x');"
        "INSERT INTO ComposeSignature (rid) VALUES (9002);"
        "INSERT INTO Attachment (rid) VALUES (9003);"
        "INSERT INTO AccountConfig (rid) VALUES (9004);"
        "INSERT INTO Attendee (rid) VALUES (9005);"
        "INSERT INTO Space (rid) VALUES (9006);"
        "INSERT INTO AccountProfile (rid, itemId) VALUES (9007, 'p');"
        "UPDATE Account SET folderSyncKey = 'f1', tagSyncKey = 't1', mailboxName = 'kept';"
        "INSERT INTO Account (rid, email, folderSyncKey, tagSyncKey) VALUES (9008, 'other@example.com', 'f2', 't2')");
    wan::CommonBizPersistentService common;
    wan::AccountPersistentService profiles;
    world.database->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { common.ClearTables(c); });
    // The profile rows are the profile kit's to clear.
    EXPECT_EQ(world.count("AccountProfile"), 1);
    world.database->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { profiles.ClearTables(c); });
    for (const char* table : {"Folder", "ComposeSignature", "Attachment", "AccountConfig", "Attendee", "Space",
                              "AccountProfile"}) {
        EXPECT_EQ(world.count(table), 0) << table;
    }
    // In SQL a comparison with NULL is not true, so a key counts as cleared whether it became NULL
    // or an empty string.
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Account WHERE folderSyncKey <> '' OR tagSyncKey <> ''"), "0");
    // Both account rows must outlive the clearing: only their sync keys go, and the mailbox name
    // below shows that other columns stay.
    EXPECT_EQ(world.count("Account"), 2);
    EXPECT_EQ(world.value("SELECT mailboxName FROM Account WHERE email = '" + std::string(kEmail) + "'"), "kept");
}

}  // namespace
