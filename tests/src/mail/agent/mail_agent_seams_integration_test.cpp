// The native agent without the tasks it hands its work to: a refresh and a
// server search still answer their caller, once, with 300.
#include <atomic>

#include <gtest/gtest.h>

#include "src/mail/agent/mail_agent.h"
#include "tests/src/mail/agent_answers.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::MailWorld;

using EmptySeams = mailworld::EmptyAgentSeams;

TEST(MailAgentSeams, ARefreshAndASearchWithoutTheirTasksFailOnce) {
    MailWorld world;
    EmptySeams empty;
    auto agent = std::make_shared<wan::QuenRakSyncAgent>(world.account);

    std::atomic<int> refreshed{0};
    std::atomic<int> refreshFailures{0};
    std::atomic<int64_t> refreshCode{0};
    agent->RefreshMails({world.folder("1")}, true, [&] { refreshed++; },
                        [&](const wan::ErrorPtr& error) {
                            refreshCode = error ? error->error_code() : -1;
                            refreshFailures++;
                        });

    std::atomic<int> found{0};
    std::atomic<int> searchFailures{0};
    std::atomic<int32_t> searchCode{0};
    agent->SearchMails(
        "plan", wan::MailSearchOption(), 0, 20, [&](auto&&...) { found++; },
        [&](const std::string&, int32_t code, const std::string&) {
            searchCode = code;
            searchFailures++;
        });

    EXPECT_TRUE(quenrak::test::runMainUntil([&] { return refreshFailures + searchFailures == 2; }));
    quenrak::test::drainMain();
    EXPECT_EQ(refreshed.load(), 0);
    EXPECT_EQ(refreshFailures.load(), 1);
    EXPECT_EQ(refreshCode.load(), wan::QuenRakSyncAgent::kUnavailableCode);
    EXPECT_EQ(found.load(), 0);
    EXPECT_EQ(searchFailures.load(), 1);
    EXPECT_EQ(searchCode.load(), wan::QuenRakSyncAgent::kUnavailableCode);
}

}  // namespace
