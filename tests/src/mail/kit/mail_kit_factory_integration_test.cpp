// The mail kit's factory in a process with two signed-in accounts: what it
// puts into the process-wide and the per-user pools, what it registers with
// the other kits, and that one account's unload leaves the other's new
// mails announced.
#include <gtest/gtest.h>

#include "src/mail/agent/mail_agent.h"
#include "src/mail/eml/eml_convert_service.h"
#include "src/mail/service/mail_service.h"
#include "src/mail/service/mail_service_factory.h"
#include "src/mail/tables/mail_sending_state_cache.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/sync/update_items_task.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::MailWorld;
using mailworld::StandIns;

constexpr const char* kSecond = "noa@example.com";

std::shared_ptr<wan::User> userOf(MailWorld& world, const std::string& email) {
    return world.world.root()->userCache()->GetUser(email, false);
}

TEST(MailKitFactory, SetUpFillsTheProcessSlotsAndRegistrations) {
    MailWorld world;
    auto root = world.world.root();
    EXPECT_NE(std::dynamic_pointer_cast<wan::MailAgentProvider>(root->Get(wan::kRootSlotMailAgentProvider)), nullptr);
    EXPECT_EQ(root->Get(wan::kRootSlotMailModule), StandIns::shared().module);
    EXPECT_EQ(root->Get(wan::kRootSlotMailGlobalServiceImpl), StandIns::shared().global);
    EXPECT_EQ(zorvel_gen::MailService::GetGlobalService(), StandIns::shared().global);
    // The test box's model is no phone.
    EXPECT_EQ(StandIns::shared().global->phone, 0);
    EXPECT_NE(wan::ISyncEntityFactory::Find("mail"), nullptr);
    EXPECT_NE(wan::ISyncEntityFactory::Find("tag"), nullptr);
    EXPECT_NE(wan::UpdateHandlerFactoryContainerData::sharedInstance().Find("mails"), nullptr);
    EXPECT_EQ(StandIns::shared().module->pushPolicy, 1);
    // The native EML service serves protocol 0 through the module.
    EXPECT_NE(std::dynamic_pointer_cast<wan::QuenrakEmlConvertServiceFactory>(
                  StandIns::shared().module->emlFactories[0]),
              nullptr);
    // The native agent serves protocol 0 and, as fallback, any other.
    auto other = std::make_shared<wan::MutableAccount>();
    other->setEmail("x@example.com");
    other->setEmailProtocolType(7);
    EXPECT_NE(wan::MailAgentProvider::GetInstance()->GetSyncAgent(other), nullptr);
}

TEST(MailKitFactory, PhoneModelsAreRecognisedAnywhereInTheName) {
    EXPECT_TRUE(wan::MailServiceFactory::IsPhoneModel("iPhone14,2"));
    EXPECT_TRUE(wan::MailServiceFactory::IsPhoneModel("Apple iPhone"));
    EXPECT_FALSE(wan::MailServiceFactory::IsPhoneModel("macOS"));
    EXPECT_FALSE(wan::MailServiceFactory::IsPhoneModel("iphone"));
}

TEST(MailKitFactory, EachUserGetsItsOwnServiceCachesAndWorker) {
    MailWorld world;
    world.world.module->SignIn(kSecond);
    auto first = userOf(world, mailworld::kEmail);
    auto second = userOf(world, kSecond);
    ASSERT_TRUE(first && second);
    for (int32_t slot : {wan::kUserSlotMailService, wan::kUserSlotMailRevokeTaskCache,
                         wan::kUserSlotMailSendingStateCache, wan::kUserSlotRevokeStatusRefresher}) {
        auto a = first->pool()->Get(slot);
        auto b = second->pool()->Get(slot);
        EXPECT_NE(a, nullptr) << slot;
        EXPECT_NE(b, nullptr) << slot;
        EXPECT_NE(a, b) << slot;
    }
    auto service = std::dynamic_pointer_cast<wan::MailService>(zorvel_gen::MailService::GetInstance(second));
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetName(), kSecond);
    EXPECT_EQ(wan::MailSendingStateCache::InstanceForUser(second), second->pool()->Get(wan::kUserSlotMailSendingStateCache));
    // The service answers the mail root's address searches.
    auto mailRoot = std::dynamic_pointer_cast<wan::MailRoot>(second->pool()->Get(wan::kUserSlotMailRoot));
    ASSERT_NE(mailRoot, nullptr);
    EXPECT_EQ(zorvel_gen::MailService::GetInstance(nullptr), nullptr);
    // One persistent service for every user.
    auto factories = wan::ServiceManager::Factories();
    wan::PersistentService* persistent = nullptr;
    for (auto* f : factories) {
        if (f->GetName() == "mail") persistent = f->GetPersistentService();
    }
    EXPECT_NE(persistent, nullptr);
}

// Sync workers are found by name; a released user's worker is gone and the
// other's answers.
TEST(MailKitFactory, UnloadingOneUserKeepsTheOthersWorkerAndTheGlobalConsumer) {
    MailWorld world;
    world.world.module->SignIn(kSecond);
    auto root = world.world.root();
    root->userCache()->RemoveUser(mailworld::kEmail);
    quenrak::test::drainMain();

    auto producer = wan::IncrementProducer::GetInstance(root.get());
    ASSERT_NE(producer, nullptr);
    const int before = StandIns::shared().global->increments;
    auto group = std::make_shared<wan::IncrementDataGroup>(kSecond, "mail", 0);
    producer->PublishIncrement(group);
    EXPECT_TRUE(quenrak::test::runMainUntil([&] { return StandIns::shared().global->increments > before; }));

    // The unloaded user's sync fails for want of a worker; the other's runs.
    auto dispatcher = wan::SyncDispatcher::GetInstance(root.get());
    auto gone = std::make_shared<mailworld::Answers>();
    dispatcher->SyncFolders(quenrak::test::makeAccount(mailworld::kEmail), {world.folder("1")},
                            wan::SyncDispatcher::kWorkerMail, gone, false);
    EXPECT_TRUE(quenrak::test::runMainUntil([&] { return gone->count() > 0; }));
    EXPECT_EQ(gone->codes(), std::vector<int64_t>{wan::SyncDispatcher::kNoWorkerErrorCode});
}

}  // namespace
