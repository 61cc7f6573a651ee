// Sign-ins and refreshes arriving together keep the service's account
// state whole: every sign-in its own tokens, and of refreshes racing on one
// session exactly one token left standing.
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/service/selftest/auth_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using AuthTogether = AuthTest;

// An even number, so the sign-ins below split into four for Ann (odd i) and four for Bob.
constexpr int kThreads = 8;

TEST_F(AuthTogether, SignInsAtOnceEachGetTheirOwnSession) {
    // Sized before the threads start: each writes only its own element, so no lock is needed and
    // nothing is reallocated.
    std::vector<std::string> tokens(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing it. Each thread has its
        // own session, since a libcurl handle must not be used by two threads at once.
        threads.emplace_back([&, i] {
            CurlSession own;
            const Params params = request(passwordData(i % 2 ? kAnn : kBob, i % 2 ? kAnnPassword : kBobPassword),
                                          {{"authtype", "1"}});
            const nlohmann::json answer = own.postForm(url("auth", "v1/system/login"), params).json();
            if (answer["resultCode"] == 200) tokens[size_t(i)] = answer["data"]["accessToken"];
        });
    }
    for (auto& thread : threads) thread.join();
    // A failed sign-in leaves "" in its slot. One failure would still give eight distinct values,
    // which is why the empty string is looked for separately.
    const std::set<std::string> distinct(tokens.begin(), tokens.end());
    EXPECT_EQ(distinct.size(), size_t(kThreads));
    EXPECT_EQ(distinct.count(""), 0u);
    EXPECT_EQ(service.auth().account(kAnn)->sessions.size() + service.auth().account(kBob)->sessions.size(),
              size_t(kThreads));
}

TEST_F(AuthTogether, RefreshesRacingOnOneSessionLeaveOneTokenStanding) {
    const std::string refresh = signIn(kAnn, kAnnPassword)["refreshToken"];
    std::vector<std::string> renewed(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            CurlSession own;
            const nlohmann::json answer =
                own.postForm(url("auth", "v1/system/refreshtoken"), request({{"refreshToken", refresh}})).json();
            if (answer["resultCode"] == 200) renewed[size_t(i)] = answer["data"]["accessToken"];
        });
    }
    for (auto& thread : threads) thread.join();
    // All eight refreshes succeed, but each new access token ends the one before it, so only the
    // last one issued is still accepted.
    int accepted = 0;
    for (const std::string& token : renewed) {
        ASSERT_FALSE(token.empty());
        if (api("GET", "v1/system/getacls", token).json()["resultCode"] == 200) ++accepted;
    }
    EXPECT_EQ(accepted, 1);
    // A lost update would leave this count below eight.
    EXPECT_EQ(service.auth().account(kAnn)->sessions.at(0).refreshes, kThreads);
}

}  // namespace
}  // namespace quenrak::testservice::selftest
