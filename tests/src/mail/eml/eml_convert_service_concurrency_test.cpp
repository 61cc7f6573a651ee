// The EML factory serves each e-mail address one service, also when the
// address is asked for from many threads at once.
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "src/mail/eml/eml_convert_service.h"

namespace {

std::shared_ptr<wan::Account> accountFor(const std::string& email) {
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail(email);
    return account;
}

TEST(EmlConvertServiceFactory, OneAddressAskedFromEightThreadsGetsOneService) {
    for (int round = 0; round < 20; ++round) {
        wan::QuenrakEmlConvertServiceFactory factory;
        constexpr int kThreads = 8;
        std::vector<std::shared_ptr<wan::EmlConvertService>> got(kThreads);
        std::vector<std::shared_ptr<wan::EmlConvertService>> other(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            // Each thread brings its own row for the same address.
            threads.emplace_back([&, i] {
                got[i] = factory.CreateService(accountFor("mia@example.com"));
                other[i] = factory.CreateService(accountFor("noah-" + std::to_string(i % 2) + "@example.com"));
            });
        }
        for (auto& thread : threads) thread.join();
        std::set<wan::EmlConvertService*> distinct;
        for (const auto& service : got) distinct.insert(service.get());
        ASSERT_EQ(distinct.size(), 1u);
        ASSERT_NE(*distinct.begin(), nullptr);
        std::set<wan::EmlConvertService*> others;
        for (const auto& service : other) others.insert(service.get());
        EXPECT_EQ(others.size(), 2u);
        EXPECT_EQ(others.count(*distinct.begin()), 0u);
    }
}

}  // namespace
