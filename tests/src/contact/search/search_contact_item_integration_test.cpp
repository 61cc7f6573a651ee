// The recipient search against the local test service: both open-API
// requests go out with the search's parameters and their merged hits come
// back once; a reply that is not JSON, or one failed request, fails the
// search, and two failed requests fail it once.
#include <gtest/gtest.h>

#include "driver/task/am_task_center.h"
#include "src/contact/search/search_contact_item_task.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tests/src/contact/contact_world.h"

namespace {

using namespace contacttest;
using Task = wan::SearchContactItemTask;

struct Ended {
    int successes = 0;
    int failures = 0;
    int64_t code = 0;
    std::shared_ptr<Task> task;
};

class RecipientSearch : public ::testing::Test {
protected:
    ContactWorld world;

    void SetUp() override {
        world.service().state().with([](testservice::StateData& d) {
            d.webDirectory.setRecipients(kEmail, {testservice::WebDirectoryStore::recipient("kim@example.com", "Kim", "d1"),
                                                  testservice::WebDirectoryStore::recipient("ann@example.com", "Ann", "d2"),
                                                  testservice::WebDirectoryStore::recipient("kimberly@example.com", "Kimberly", "d1")});
            return 0;
        });
    }

    std::shared_ptr<Ended> search(const std::string& keyword, bool settle = true) {
        auto ended = std::make_shared<Ended>();
        ended->task = std::make_shared<Task>(wan::SDKContext::sharedInstance(), kEmail, keyword, false, 3);
        // The record holds the task: the task's callbacks must not hold it.
        Ended* record = ended.get();
        ended->task->successCallback = [record] { ++record->successes; };
        ended->task->failureCallback = [record](const wan::ErrorPtr& e) {
            ++record->failures;
            record->code = e ? e->error_code() : 0;
        };
        wan::SDKRoot::GetTaskCenter()->addTask(ended->task, "normal_queue_id");
        if (settle) {
            EXPECT_TRUE(runMainUntil([&] { return ended->successes + ended->failures > 0; }));
            EXPECT_TRUE(world.service().waitForInFlight("webmail", Task::kResolvePath, 0, std::chrono::seconds(5)));
            EXPECT_TRUE(world.service().waitForInFlight("webmail", Task::kRecentPath, 0, std::chrono::seconds(5)));
            drainMain();
        }
        return ended;
    }
};

std::vector<std::string> emailsOf(const Task::Results& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r->getEmail());
    return out;
}

TEST_F(RecipientSearch, BothListsAreAskedAndMergedOnce) {
    auto ended = search("Kim");
    EXPECT_EQ(ended->successes, 1);
    EXPECT_EQ(ended->failures, 0);
    EXPECT_EQ(emailsOf(ended->task->getResults()),
              (std::vector<std::string>{"kim@example.com", "kimberly@example.com"}));
    const auto resolve = world.service().requestsTo("webmail", Task::kResolvePath);
    ASSERT_EQ(resolve.size(), 1u);
    EXPECT_EQ(resolve[0].param("keyword").value_or(""), "Kim");
    EXPECT_EQ(resolve[0].param("maxCount").value_or(""), "3");
    EXPECT_EQ(resolve[0].param("accountOnly").value_or(""), "0");
    EXPECT_EQ(resolve[0].param("needResolve").value_or(""), "1");
    EXPECT_EQ(world.service().requestsTo("webmail", Task::kRecentPath).size(), 1u);
}

// The web request takes only a JSON reply: one with text before its "{"
// or "&quot;" for its quotes fails the search, once.
TEST_F(RecipientSearch, AReplyThatIsNotJsonFailsTheSearchOnce) {
    for (const char* body : {"while(1);{\"resultCode\": 200, \"dataList\": []}",
                             "{&quot;resultCode&quot;: 200, &quot;dataList&quot;: []}"}) {
        world.service().clearAllScripts();
        testservice::FaultScript script;
        script.reply = testservice::Reply::text(200, body);
        world.service().script("webmail", Task::kRecentPath, script);
        auto ended = search("Ann");
        EXPECT_EQ(ended->failures, 1) << body;
        EXPECT_EQ(ended->code, wan::Error::TranslateCode(-2)) << body;
        EXPECT_EQ(ended->successes, 0);
    }
}

TEST_F(RecipientSearch, FailedRequestsFailTheSearchOnce) {
    struct Case {
        bool resolveFails;
        bool recentFails;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        world.service().clearAllScripts();
        // Sticky: the queue's retries of the search meet the same failures.
        auto sticky = [](testservice::FaultScript script) {
            script.sticky = true;
            return script;
        };
        if (c.resolveFails) world.service().script("webmail", Task::kResolvePath, sticky(testservice::faults::status(503)));
        if (c.recentFails) world.service().script("webmail", Task::kRecentPath, sticky(testservice::faults::resultCode(500)));
        auto ended = search("Kim");
        EXPECT_EQ(ended->failures, 1) << c.resolveFails << c.recentFails;
        EXPECT_EQ(ended->successes, 0);
        EXPECT_TRUE(ended->task->getResults().empty());
    }
}

}  // namespace
