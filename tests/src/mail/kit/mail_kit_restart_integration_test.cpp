// Update batches survive the end of the process: a move of 51 mails goes
// out as two offline tasks (49, then 2); the SDK is unloaded while the
// second is held by the service, then loaded again over the same files.
// The reloaded account sends the second batch again and never the first.
#include <gtest/gtest.h>

#include "src/mail/agent/mail_agent.h"
#include "tests/service/auth_support.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::MailWorld;
using quenrak::test::runMainUntil;
namespace testservice = quenrak::testservice;

std::vector<size_t> updateSizes(MailWorld& world) {
    std::vector<size_t> sizes;
    for (const auto& request : world.world.service.requests()) {
        if (request.path != "v1/items/update") continue;
        if (auto data = testservice::auth_support::dataObject(request)) sizes.push_back((*data)["mails"].size());
    }
    return sizes;
}

TEST(MailKitRestart, AnUnfinishedUpdateBatchIsSentAgainAfterARestartAndAFinishedOneNever) {
    MailWorld world;
    std::vector<std::string> ids;
    for (int i = 0; i < 51; ++i) {
        ids.push_back(world.file("1", mailworld::serverMail("m" + std::to_string(i), "a@example.com",
                                                             1700000000000 + i)));
    }
    ASSERT_TRUE(world.sync("1").ok);
    world.exec("UPDATE Mail SET folderRID = " + std::to_string(world.folder("5")->rid()));
    std::vector<std::shared_ptr<wan::Mail>> rows;
    for (const auto& id : ids) rows.push_back(world.mail(id));

    world.world.service.clearRequests();
    world.world.service.script("api", "v1/items/update", testservice::faults::delay(std::chrono::milliseconds(0)));
    world.world.service.script("api", "v1/items/update", testservice::faults::stall());
    auto agent = wan::MailAgentProvider::GetInstance()->GetSyncAgent(world.account);
    ASSERT_NE(agent, nullptr);
    std::atomic<int> answers{0};
    agent->MoveMails(rows, [&] { answers++; }, [&](const wan::ErrorPtr&) { answers++; });
    ASSERT_TRUE(runMainUntil([&] { return updateSizes(world).size() == 2; }));
    EXPECT_EQ(updateSizes(world), (std::vector<size_t>{49, 2}));
    // The first batch's stored task is gone once it finished; the held one's stays.
    ASSERT_TRUE(runMainUntil([&] {
        return world.value("SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'") == "1";
    }));
    EXPECT_EQ(answers, 0);

    // The end of the process, then a new one over the same files.
    world.database.reset();
    world.world.Stop();
    world.world.service.releaseStalled();
    world.world.service.clearScripts("api", "v1/items/update");
    world.world.service.clearRequests();
    quenrak::test::SdkWorld::sdk()->Load();
    world.world.Start();
    world.world.module->LoadUserDatabase(world.account);
    wan::RPCClientFactory::sharedInstance()->get_client(mailworld::kEmail)->setToken(mailworld::kToken);
    world.database = wan::SDKContext::sharedInstance()->GetContext(mailworld::kEmail);

    ASSERT_TRUE(runMainUntil([&] { return !updateSizes(world).empty(); }));
    ASSERT_TRUE(runMainUntil([&] {
        return world.value("SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'") == "0";
    }));
    EXPECT_EQ(updateSizes(world), std::vector<size_t>{2});
}

}  // namespace
