// The agent provider as the mail kit's factory sets it up, asked for the
// agent of one address from 8 threads at once: every thread gets the same
// agent, for the sync and the send side alike.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/agent/mail_agent.h"

namespace {

TEST(MailKitAgents, OneAddressAskedFromEightThreadsGetsOneAgent) {
    auto provider = std::make_shared<wan::MailAgentProvider>();
    auto agents = std::make_shared<wan::QuenRakAgentFactory>();
    provider->RegisterSendAgentFactory(0, agents);
    provider->RegisterSyncAgentFactory(0, agents);

    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<wan::MailSyncAgent>> sync(kThreads);
    std::vector<std::shared_ptr<wan::MailSendAgent>> send(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Each thread has its own row of the same address.
            auto account = std::make_shared<wan::MutableAccount>();
            account->setEmail("mia@example.com");
            ready++;
            while (ready < kThreads) std::this_thread::yield();
            sync[i] = provider->GetSyncAgent(account);
            send[i] = provider->GetSendAgent(account);
        });
    }
    for (auto& t : threads) t.join();
    auto first = std::dynamic_pointer_cast<wan::QuenRakSyncAgent>(sync[0]);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(std::dynamic_pointer_cast<wan::QuenRakSyncAgent>(sync[i]), first) << i;
        EXPECT_EQ(dynamic_cast<wan::QuenRakSyncAgent*>(send[i].get()), first.get()) << i;
    }
}

}  // namespace
