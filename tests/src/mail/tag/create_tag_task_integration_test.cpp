// Tag creation against the local test service: the stored row, a tag the
// account already has, and answers that must not be stored.
#include <gtest/gtest.h>

#include "driver/error/error.h"
#include "src/mail/tag/create_tag_task.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::MailWorld;
namespace testservice = quenrak::testservice;

class CreateTag : public ::testing::Test {
protected:
    MailWorld::Outcome create(const std::string& name) {
        return world.run(std::make_shared<wan::CreateTagTask>(name, wan::SDKContext::sharedInstance(), world.account));
    }
    std::string tagRows() { return world.value("SELECT COUNT(*) FROM Tag"); }

    MailWorld world;
};

TEST_F(CreateTag, StoresTheAnsweredTagWithTheSentName) {
    const auto before = tagRows();
    const auto outcome = create("Projekt Ä");
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(world.rows("SELECT tagName, tagColor, isTop, tagType FROM Tag WHERE tagValue = 't1'"),
              (std::vector<std::vector<std::string>>{{"Projekt Ä", "#e5484d", "1", "0"}}));
    EXPECT_EQ(std::stoi(tagRows()), std::stoi(before) + 1);

    // Exactly "name" and "moxbin", no "fp".
    for (const auto& request : world.world.service.requests()) {
        if (request.path != "v1/tag/add") continue;
        EXPECT_EQ(testservice::auth_support::dataObject(request),
                  (json{{"name", "Projekt Ä"}, {"moxbin", false}}));
    }
}

TEST_F(CreateTag, ATagAlreadyStoredIsUpdatedNotDoubled) {
    world.exec("INSERT INTO Tag (rid, tagValue, tagName, tagColor, isTop, tagType) VALUES (900, 't1', 'old', '', 0, 3)");
    const auto before = tagRows();
    ASSERT_TRUE(create("new name").ok);
    EXPECT_EQ(tagRows(), before);
    EXPECT_EQ(world.rows("SELECT tagName, isTop, tagType FROM Tag WHERE tagValue = 't1'"),
              (std::vector<std::vector<std::string>>{{"new name", "1", "0"}}));
}

// A cancel (the health check's, of a task that runs too long) does not drop
// a creation already sent: the tag the service made is stored, instead of
// being left to the next tag sync.
TEST_F(CreateTag, ACancelWhileTheRequestIsOutStillStoresTheAnsweredTag) {
    auto task = std::make_shared<wan::CreateTagTask>("late", wan::SDKContext::sharedInstance(), world.account);
    int successes = 0;
    int failures = 0;
    task->successCallback = [&] { ++successes; };
    task->failureCallback = [&](const wan::ErrorPtr&) { ++failures; };
    task->process();
    task->cancel();
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return successes + failures > 0; }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(world.rows("SELECT tagName FROM Tag WHERE tagValue = 't1'"),
              (std::vector<std::vector<std::string>>{{"late"}}));
}

TEST_F(CreateTag, AnswersThatCannotBeStoredFailAndWriteNothing) {
    struct Case {
        const char* what;
        testservice::Reply reply;
        int64_t code;
    };
    const Case cases[] = {
        {"no id", testservice::Reply::success({{"color", "#fff"}}), wan::CreateTagTask::kNotStoredCode},
        {"no data", testservice::Reply::json({{"resultCode", 200}, {"resultMsg", "success"}}),
         wan::CreateTagTask::kNotStoredCode},
        // A refusal reports the answer's code as the SDK translates it.
        {"refused", testservice::Reply::result(1701, "tag exists"), wan::Error(1701, "tag exists", true).error_code()},
    };
    for (const auto& c : cases) {
        const auto before = tagRows();
        testservice::FaultScript script;
        script.reply = c.reply;
        world.world.service.script("api", "v1/tag/add", script);
        const auto outcome = create("x");
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_EQ(outcome.calls, 1) << c.what;
        EXPECT_EQ(outcome.code, c.code) << c.what;
        EXPECT_EQ(tagRows(), before) << c.what;
    }
}

}  // namespace
