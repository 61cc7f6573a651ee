// The log upload a push asks for, against the local test service: the
// push's "logFile" only triggers it; what is uploaded is the application's
// own log archive, never the file the push names (here the key-chain file),
// and only for a signed-in account; an empty or unreadable "logFile" sends
// nothing. The feedback service lives in slot 7 once an account has loaded.
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "assistant/feedback/feedback.h"
#include "tests/service/auth_support.h"
#include "tests/src/skeleton/account/account_world.h"
#include "tests/support/capture_logger.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;

constexpr const char* kUploadPath = "v1/system/feedback";
const std::string kLogOwner = "owner@quenrak.example";
const std::string kOurArchive = "PK our own log archive";

class LogUploadTest : public ::testing::Test {
protected:
    LogUploadTest() {
        zorvel_gen::Feedback::Install();
        EXPECT_EQ(zorvel_gen::Feedback::shared(), nullptr);
        world.Start();
        world.seed(kLogOwner);
        world.signIn(kLogOwner);
        archive = world.folder.file("logs-archive.zip");
        std::ofstream(archive) << kOurArchive;
        logger->archive_ = archive;
    }

    std::shared_ptr<zorvel_gen::SystemInstruction> instruction() {
        auto feedback = zorvel_gen::Feedback::shared();
        EXPECT_TRUE(feedback);
        return feedback ? feedback->getFeedbackInstruction() : nullptr;
    }

    AccountWorld world;
    quenrak::test::ScopedCaptureLogger logger;
    std::string archive;
};

TEST_F(LogUploadTest, PushNamingAnotherFileUploadsOurOwnArchive) {
    auto push = instruction();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->type(), 0);
    EXPECT_EQ(zorvel_gen::Feedback::shared(), zorvel_gen::Feedback::shared());

    const std::string keyChain = world.folder.file("keys");
    push->ExecuteInstruction(kLogOwner, json11::Json(json11::Json::object{{"logFile", keyChain}}).dump());
    ASSERT_TRUE(runMainUntil([&] { return !world.service.requestsTo("api", kUploadPath).empty(); }));
    ASSERT_TRUE(world.service.waitForInFlight("api", kUploadPath, 0, std::chrono::seconds(10)));
    drainMain();
    const auto requests = world.service.requestsTo("api", kUploadPath);
    ASSERT_EQ(requests.size(), 1u);
    const auto* part = requests[0].part("logFile");
    ASSERT_TRUE(part && part->bytes);
    EXPECT_EQ(*part->bytes, kOurArchive);
    const auto data = quenrak::testservice::auth_support::dataObject(requests[0]);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->value("content", ""), kLogOwner) << data->dump();
    EXPECT_EQ(requests[0].replyStatus, 200);
}

TEST_F(LogUploadTest, NothingIsSentWithoutALogFileOrForAnAccountNotSignedIn) {
    auto push = instruction();
    ASSERT_TRUE(push);
    for (const std::string& params : {std::string(R"({"logFile": ""})"), std::string("{}"), std::string("not json"),
                                      std::string(R"({"logFile": 7})")}) {
        push->ExecuteInstruction(kLogOwner, params);
    }
    push->ExecuteInstruction("stranger@quenrak.example", R"({"logFile": "/etc/passwd"})");
    drainMain();
    EXPECT_TRUE(world.service.requestsTo("api", kUploadPath).empty());
}

}  // namespace
