// The anti-spam list tasks against the local test service: batches go from
// the last address to the first and answer once; single changes and pages.
#include <gtest/gtest.h>

#include "driver/error/error.h"
#include "src/mail/antispam/anti_spam_tasks.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::MailWorld;
namespace testservice = quenrak::testservice;

class AntiSpam : public ::testing::Test {
protected:
    std::vector<json> sent(const std::string& path) {
        std::vector<json> out;
        for (const auto& request : world.world.service.requests()) {
            if (request.path == path) out.push_back(testservice::auth_support::dataObject(request).value_or(json()));
        }
        return out;
    }
    std::vector<std::string> listed(bool black) {
        return world.state([&](testservice::StateData& d) { return d.antiSpam.list(mailworld::kEmail, black); });
    }
    void prefill(bool black, const std::string& address) {
        world.state([&](testservice::StateData& d) { d.antiSpam.add(mailworld::kEmail, black, address, false); });
    }
    template <class Task, class... Args>
    std::shared_ptr<Task> task(Args&&... args) {
        return std::make_shared<Task>(std::forward<Args>(args)..., wan::SDKContext::sharedInstance(), world.account);
    }

    MailWorld world;
};

TEST_F(AntiSpam, ABatchGoesLastToFirstAndSucceedsOnceWhenAnyAddressIsTaken) {
    prefill(true, "first@example.com");
    // The first is listed already and the third is no address: only the
    // middle one is taken.
    auto batch = task<wan::AddAntiSpamListForBatchTask>(
        true, wan::AddressList{"first@example.com", "middle@example.com", "third"}, true);
    const auto outcome = world.run(batch);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.calls, 1);
    const auto requests = sent("v1/blacklist/add");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], (json{{"blackAddress", "third"}, {"removeFromWhite", true}}));
    EXPECT_EQ(requests[1]["blackAddress"], "middle@example.com");
    EXPECT_EQ(requests[2]["blackAddress"], "first@example.com");
    EXPECT_EQ(listed(true), (std::vector<std::string>{"first@example.com", "middle@example.com"}));

    // A run again sends every address again, from its own copy of the list.
    const auto again = world.run(batch);
    EXPECT_EQ(again.calls, 1);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(sent("v1/blacklist/add").size(), 6u);
}

TEST_F(AntiSpam, ABatchWithEveryAddressRefusedFailsWithTheLastRefusal) {
    prefill(false, "one@example.com");
    const auto outcome =
        world.run(task<wan::AddAntiSpamListForBatchTask>(false, wan::AddressList{"one@example.com", "two"}, false));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.calls, 1);
    // "one" went out last; its refusal is the answer.
    EXPECT_EQ(outcome.code, wan::Error(testservice::AntiSpamStore::kListedCode, "", true).error_code());
    const auto requests = sent("v1/whitelist/add");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], (json{{"whiteAddress", "two"}, {"removeFromBlack", false}}));
}

TEST_F(AntiSpam, AnEmptyBatchSucceedsAtOnce) {
    for (bool add : {true, false}) {
        std::shared_ptr<wan::BizBaseTask> batch;
        if (add) {
            batch = task<wan::AddAntiSpamListForBatchTask>(true, wan::AddressList{}, false);
        } else {
            batch = task<wan::DelAntiSpamListForBatchTask>(true, wan::AddressList{});
        }
        const auto outcome = world.run(batch);
        EXPECT_TRUE(outcome.ok) << add;
        EXPECT_EQ(outcome.calls, 1) << add;
    }
    EXPECT_TRUE(sent("v1/blacklist/add").empty());
    EXPECT_TRUE(sent("v1/blacklist/del").empty());
}

TEST_F(AntiSpam, SingleChangesMoveAnAddressBetweenTheLists) {
    prefill(false, "spam@example.com");
    ASSERT_TRUE(world.run(task<wan::AddAntiSpamListTask>(true, "spam@example.com", true)).ok);
    EXPECT_EQ(listed(true), (std::vector<std::string>{"spam@example.com"}));
    EXPECT_TRUE(listed(false).empty());

    ASSERT_TRUE(world.run(task<wan::DelAntiSpamListTask>(true, "spam@example.com")).ok);
    EXPECT_TRUE(listed(true).empty());
    EXPECT_EQ(sent("v1/blacklist/del"), (std::vector<json>{{{"blackAddress", "spam@example.com"}}}));

    const auto refused = world.run(task<wan::DelAntiSpamListTask>(true, "spam@example.com"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.calls, 1);

    // A batch delete of two, one listed.
    prefill(true, "b@example.com");
    EXPECT_TRUE(world.run(task<wan::DelAntiSpamListForBatchTask>(true, wan::AddressList{"b@example.com", "c@x"})).ok);
    EXPECT_TRUE(listed(true).empty());
}

TEST_F(AntiSpam, APageKeepsOnlyTheAddressTexts) {
    for (const char* address : {"a@example.com", "b@example.com", "c@example.com"}) prefill(true, address);
    auto page = task<wan::LoadAntiSpamListTask>(true, 1, 5);
    ASSERT_TRUE(world.run(page).ok);
    ASSERT_NE(page->addressList(), nullptr);
    EXPECT_EQ(*page->addressList(), (wan::AddressList{"b@example.com", "c@example.com"}));
    EXPECT_EQ(sent("v1/blacklist/load"), (std::vector<json>{{{"offset", 1}, {"length", 5}}}));

    struct Case {
        const char* what;
        json data;
        wan::AddressList expected;
    };
    const Case cases[] = {
        // The black-list key is read whichever list was asked for.
        {"black key for the white list", {{"blackListAddress", {"x@example.com"}}}, {"x@example.com"}},
        {"mixed values", {{"whiteListAddress", json::array({"y@example.com", 7, nullptr, "z@example.com"})}},
         {"y@example.com", "z@example.com"}},
        {"neither key", json::object(), {}},
        {"not a list", {{"whiteListAddress", "w@example.com"}}, {}},
    };
    for (const auto& c : cases) {
        world.world.service.script("api", "v1/whitelist/load",
                                   testservice::faults::answer(testservice::Reply::success(c.data)));
        auto white = task<wan::LoadAntiSpamListTask>(false, 0, 10);
        const auto outcome = world.run(white);
        ASSERT_TRUE(outcome.ok) << c.what;
        ASSERT_NE(white->addressList(), nullptr) << c.what;
        EXPECT_EQ(*white->addressList(), c.expected) << c.what;
    }
}

}  // namespace
