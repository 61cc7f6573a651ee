// Business tasks against the local test service: token expiry is retried
// after each refresh up to three times; the avatar upload stores the file
// id the service answers.
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "driver/rpc/rpc_task_queue.h"
#include "driver/task/am_task_center.h"
#include "src/skeleton/biz/account_requests.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/biz/upload_avatar_task.h"
#include "src/skeleton/sdk/sdk_task_queue_factory.h"
#include "src/skeleton/user/user_profile.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace quenrak::test {
namespace {

constexpr const char* kEmail = "ada@example.com";

// Stands in for the accounts kit's token-refreshing queue: a token expiry
// of a business task below its limit counts, "refreshes" and runs it again.
class FakeTokenRefreshingQueue : public wan::RPCTaskQueue {
public:
    static inline std::atomic<int> refreshes{0};
    using RPCTaskQueue::RPCTaskQueue;

    bool onTaskFailedWithError(const wan::AMTaskPtr& task, const wan::ErrorPtr& error,
                               wan::KVTaskRetryType retryType) override {
        auto biz = std::dynamic_pointer_cast<wan::BizBaseTask>(task);
        if (biz && wan::Error::IsTokenExpired(error) && biz->tokenRetryCount.load() < 3) {
            biz->tokenRetryCount++;
            refreshes++;
            return RPCTaskQueue::onTaskFailedWithError(task, error, wan::KVTaskRetryTypeRetry);
        }
        return RPCTaskQueue::onTaskFailedWithError(task, error, retryType);
    }
};

class BizTasks : public ::testing::Test {
protected:
    void SetUp() override {
        FakeTokenRefreshingQueue::refreshes = 0;
        wan::SDKTaskQueueFactory::SetAuthQueueMaker(
            [](const std::string& id, const std::shared_ptr<wan::AccountRepository>&) {
                return std::make_shared<FakeTokenRefreshingQueue>(id);
            });
        world = std::make_unique<SdkWorld>();
        world->Start();
        account = world->module->SignIn(kEmail);
    }
    void TearDown() override {
        world.reset();
        wan::SDKTaskQueueFactory::SetAuthQueueMaker(nullptr);
    }

    std::unique_ptr<SdkWorld> world;
    std::shared_ptr<wan::Account> account;
};

TEST_F(BizTasks, ThreeTokenExpiriesAreEachRetriedAfterARefreshAndTheFourthFailsTheTask) {
    world->service.script("api", "v1/user/personalinfo",
                          testservice::faults::sticky(testservice::faults::resultCode(421, "token expired")));
    auto task = std::make_shared<wan::LiteBizTask>(wan::SDKContext::sharedInstance(), account,
                                                   std::make_shared<wan::ApiUpdatePersonalInfoRequest>("Ada"));
    std::atomic<int64_t> failedWith{0};
    std::atomic<int> successes{0};
    task->successCallback = [&] { successes++; };
    task->failureCallback = [&](const wan::ErrorPtr& error) { failedWith = error ? error->error_code() : -1; };
    world->root()->taskCenter()->addTask(task, "biz_token_queue");
    ASSERT_TRUE(runMainUntil([&] { return failedWith.load() != 0; }));
    EXPECT_EQ(failedWith.load(), 101);
    EXPECT_EQ(successes.load(), 0);
    EXPECT_EQ(FakeTokenRefreshingQueue::refreshes.load(), 3);
    EXPECT_EQ(task->tokenRetryCount.load(), 3);
    EXPECT_EQ(world->service.requestsTo("api", "v1/user/personalinfo").size(), 4u);
    // Every attempt of one task carries the task's identifier.
    for (const auto& sent : world->service.requestsTo("api", "v1/user/personalinfo")) {
        EXPECT_EQ(sent.param("fp"), task->identifier());
    }
    EXPECT_EQ(task->identifier().rfind("QuenrakTest_1.2.3.dizu", 0), 0u) << task->identifier();
}

TEST_F(BizTasks, NetworkFailuresAreRetriedOnlyByTasksThatDoNotEndOnThem) {
    world->service.script("api", "v1/user/personalinfo", testservice::faults::sticky(testservice::faults::drop()));
    std::map<bool, size_t> sends;
    std::map<bool, int64_t> codes;
    for (const bool endOnNetworkError : {true, false}) {
        world->service.clearRequests();
        auto task = std::make_shared<wan::LiteBizTask>(wan::SDKContext::sharedInstance(), account,
                                                       std::make_shared<wan::ApiUpdatePersonalInfoRequest>("Ada"));
        task->endOnNetworkError = endOnNetworkError;
        std::atomic<int64_t> failedWith{0};
        task->failureCallback = [&](const wan::ErrorPtr& error) { failedWith = error ? error->error_code() : -1; };
        world->root()->taskCenter()->addTask(task, "biz_network_queue");
        ASSERT_TRUE(runMainUntil([&] { return failedWith.load() != 0; }));
        sends[endOnNetworkError] = world->service.requestsTo("api", "v1/user/personalinfo").size();
        codes[endOnNetworkError] = failedWith.load();
    }
    EXPECT_EQ(codes[true], codes[false]);
    // The task that waits out network failures is sent again up to its
    // retry limit; the other is not.
    EXPECT_EQ(sends[false], 1u + wan::RPCBaseTask::kRetryLimit) << "code " << codes[false];
    EXPECT_LT(sends[true], sends[false]);
}

class TaskAnswer : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t c, const std::string& m, const std::string&) override {
        code = c;
        message = m;
        calls++;
    }
    std::atomic<int64_t> code{-12345};
    std::string message;
    std::atomic<int> calls{0};
};

std::string avatarIdOf(const std::string& email) {
    std::string id;
    auto accounts = wan::SDKContext::sharedInstance()->rootContext();
    flushWrites(accounts);
    accounts->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto query = wan::Account::queryWithCondition("email = ?", connection);
        query->bind(email);
        auto rows = wan::Account::objectsFromQuery(query);
        if (!rows.empty()) id = rows.front()->avatarID();
    });
    return id;
}

TEST_F(BizTasks, AnAvatarUploadSendsThePartAndStoresTheAnsweredFileId) {
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3, 4};
    auto profile = std::make_shared<wan::UserProfile>(account, nullptr);
    auto answer = std::make_shared<TaskAnswer>();
    profile->UploadAvatar(png, 120.0f, answer);
    ASSERT_TRUE(runMainUntil([&] { return answer->calls.load() > 0; }));
    EXPECT_EQ(answer->code.load(), 0) << answer->message;
    EXPECT_EQ(answer->message, "");

    const auto sent = world->service.requestsTo("content", "v1/avatar");
    ASSERT_EQ(sent.size(), 1u);
    const testservice::RecordedPart* part = nullptr;
    for (const auto& p : sent[0].parts) {
        if (p.name == "avatar") part = &p;
    }
    ASSERT_NE(part, nullptr) << "no multipart part \"avatar\"";
    EXPECT_EQ(part->filename, "my_avatar.png");
    ASSERT_TRUE(part->bytes.has_value());
    EXPECT_EQ(*part->bytes, std::string(png.begin(), png.end()));
    std::string error;
    const auto data = json11::Json::parse(sent[0].param("data").value_or(""), error);
    EXPECT_EQ(data["x"].int_value(), 0);
    EXPECT_EQ(data["y"].int_value(), 0);
    EXPECT_DOUBLE_EQ(data["sideLen"].number_value(), 120.0);
    EXPECT_EQ(avatarIdOf(kEmail), "file-4711");

    // The picture's file is this upload's own and does not outlive it.
    drainMain();
    const std::string cache = wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigCachePath);
    for (const auto& entry : std::filesystem::directory_iterator(cache)) {
        EXPECT_EQ(entry.path().filename().string().rfind("my_avatar", 0), std::string::npos) << entry.path();
    }
}

TEST_F(BizTasks, AFailedUploadAnswersOnceWithTheServicesCodeAndStoresNothing) {
    world->service.script("content", "v1/avatar",
                          testservice::faults::sticky(testservice::faults::resultCode(1001, "busy")));
    auto profile = std::make_shared<wan::UserProfile>(account, nullptr);
    auto answer = std::make_shared<TaskAnswer>();
    profile->UploadAvatar({0xFF, 0xD8, 0xFF}, 64.0f, answer);
    ASSERT_TRUE(runMainUntil([&] { return answer->calls.load() > 0; }));
    drainMain();
    EXPECT_EQ(answer->calls.load(), 1);
    EXPECT_NE(answer->code.load(), 0);
    EXPECT_EQ(answer->message, "busy");
    EXPECT_EQ(avatarIdOf(kEmail), "");
}

TEST_F(BizTasks, APictureThatCannotBeWrittenIsNeverUploaded) {
    // The cache folder lies below a plain file: nothing can be written there.
    const std::string plain = world->folder.file("plain");
    { std::ofstream(plain) << "x"; }
    wan::SDKContext::sharedInstance()->SetConfigValue(wan::kConfigCachePath, plain + "/cache");
    auto profile = std::make_shared<wan::UserProfile>(account, nullptr);
    auto answer = std::make_shared<TaskAnswer>();
    profile->UploadAvatar({0x47, 'I', 'F'}, 64.0f, answer);
    ASSERT_TRUE(runMainUntil([&] { return answer->calls.load() > 0; }));
    EXPECT_NE(answer->code.load(), 0);
    EXPECT_TRUE(world->service.requestsTo("content", "v1/avatar").empty());
}

TEST(AvatarExtension, IsChosenByTheFirstByte) {
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        {{0x89}, "png"}, {{0xFF}, "jpg"}, {{'M'}, "tiff"}, {{'I'}, "tiff"},
        {{'G'}, "gif"},  {{'B'}, "bmp"},  {{0x00}, "bmp"}, {{0x7F}, "bmp"},
    };
    for (const auto& [image, extension] : cases) EXPECT_EQ(wan::UploadAvatarTask::ExtensionFor(image), extension);
}

}  // namespace
}  // namespace quenrak::test
