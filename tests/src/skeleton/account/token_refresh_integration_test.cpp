// Business tasks that meet an expired access token, against the local test
// service: the token is refreshed once for all of them and they are sent
// again with the new one; a refresh the service refuses expires that account
// alone; a refresh lost on the network keeps the tasks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "driver/task/am_task_center.h"
#include "driver/util/clock.h"
#include "src/skeleton/account/token/api_token_refresher.h"
#include "src/skeleton/account/token/auth_rpc_task_queue.h"
#include "src/skeleton/biz/account_requests.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/biz/get_preview_url_task.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "tests/service/oauth_browser.h"
#include "tests/src/skeleton/account/account_world.h"

namespace quenrak::test {
namespace {

constexpr const char* kTokenRefreshAda = "ada@quenrak.test";
constexpr const char* kTokenRefreshBob = "bob@quenrak.test";
constexpr const char* kRefresh = "v1/system/refreshtoken";
constexpr const char* kApi = "v1/user/personalinfo";

struct TaskEnd {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<int64_t> code{0};
    bool ended() const { return successes + failures > 0; }
};

class TokenRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        world.seed(kTokenRefreshAda);
        world.seed(kTokenRefreshBob, SeedOptions::named("Bob"));
        world.Start();
        ada = world.signIn(kTokenRefreshAda);
        ASSERT_TRUE(ada);
        expired = std::make_unique<NotificationCounter>("WANUserSessionExpired");
    }

    std::shared_ptr<TaskEnd> send(const std::shared_ptr<wan::Account>& account, const std::string& queue = "biz_queue") {
        auto end = std::make_shared<TaskEnd>();
        auto task = std::make_shared<wan::LiteBizTask>(wan::SDKContext::sharedInstance(), account,
                                                       std::make_shared<wan::ApiUpdatePersonalInfoRequest>("x"));
        task->successCallback = [end] { ++end->successes; };
        task->failureCallback = [end](const wan::ErrorPtr& e) {
            end->code = e ? e->error_code() : -1;
            ++end->failures;
        };
        tasks.push_back(task);
        world.root()->taskCenter()->addTask(task, queue);
        return end;
    }

    std::string currentToken(const std::string& email) {
        return world.service.auth().account(email)->sessions.back().accessToken;
    }

    AccountWorld world;
    std::shared_ptr<wan::Account> ada;
    std::unique_ptr<NotificationCounter> expired;
    std::vector<std::shared_ptr<wan::LiteBizTask>> tasks;
};

TEST_F(TokenRefresh, TwoTasksMeetingAnExpiryShareOneRefreshAndAreBothSentAgainWithTheNewToken) {
    const std::string old = currentToken(kTokenRefreshAda);
    world.service.auth().expireAccessTokens(kTokenRefreshAda);
    world.service.clearRequests();
    auto first = send(ada);
    auto second = send(ada);
    ASSERT_TRUE(runMainUntil([&] { return first->ended() && second->ended(); }));
    EXPECT_EQ(first->successes.load(), 1) << first->code.load();
    EXPECT_EQ(second->successes.load(), 1) << second->code.load();

    EXPECT_EQ(world.service.requestsTo("auth", kRefresh).size(), 1u);
    const std::string fresh = currentToken(kTokenRefreshAda);
    ASSERT_NE(fresh, old);
    size_t resent = 0;
    for (const auto& request : world.service.requestsTo("api", kApi)) {
        if (request.token.verdict == testservice::TokenVerdict::Accepted) ++resent;
    }
    EXPECT_EQ(resent, 2u);
    auto stored = storedAccount(world.accountDatabase(), kTokenRefreshAda);
    EXPECT_EQ(stored->accessToken(), fresh);
    // Milliseconds on every channel: about the token's two hours.
    const int64_t lifetime = world.service.auth().settings().accessLifetime.count() * 1000;
    EXPECT_GT(stored->accessTokenDuration(), lifetime - 60000);
    EXPECT_LE(stored->accessTokenDuration(), lifetime + 1000);
    EXPECT_EQ(expired->count.load(), 0);
}

TEST_F(TokenRefresh, AnExpiryAnsweredAfterTheRefreshEndedIsSentAgainWithoutASecondRefresh) {
    world.service.auth().expireAccessTokens(kTokenRefreshAda);
    world.service.clearRequests();
    // Whichever request arrives first is answered late: by then the other
    // one has met the expiry, the token is refreshed and sent again.
    world.service.script("api", kApi, testservice::faults::delay(std::chrono::milliseconds(700)));
    auto first = send(ada);
    auto second = send(ada);
    ASSERT_TRUE(runMainUntil([&] { return first->ended() || second->ended(); }));
    ASSERT_EQ(world.service.requestsTo("auth", kRefresh).size(), 1u);
    ASSERT_TRUE(runMainUntil([&] { return first->ended() && second->ended(); }));
    EXPECT_EQ(first->successes.load(), 1) << first->code.load();
    EXPECT_EQ(second->successes.load(), 1) << second->code.load();
    EXPECT_EQ(world.service.requestsTo("auth", kRefresh).size(), 1u) << "the late expiry asked for a second refresh";
    size_t resent = 0;
    for (const auto& request : world.service.requestsTo("api", kApi)) {
        if (request.token.verdict == testservice::TokenVerdict::Accepted) ++resent;
    }
    EXPECT_EQ(resent, 2u);
    // Only the expiry that asked for the refresh counts against its task.
    EXPECT_EQ(tasks[0]->tokenRetryCount.load() + tasks[1]->tokenRetryCount.load(), 1);
    EXPECT_EQ(expired->count.load(), 0);
}

TEST_F(TokenRefresh, ARefreshTheServiceRefusesExpiresThatAccountAloneAndIsAnnouncedOnce) {
    auto bob = world.signIn(kTokenRefreshBob);
    ASSERT_TRUE(bob);
    world.service.auth().expireAccessTokens(kTokenRefreshAda);
    testservice::RefreshFailure refused;
    refused.code = 1101;
    refused.message = "no longer valid";
    refused.sticky = true;
    world.service.auth().failRefresh(kTokenRefreshAda, refused);
    world.service.script("auth", kRefresh, testservice::faults::stall());

    // Ada's tasks in two queues meet the expiry; the refresh is held.
    auto inFirst = send(ada, "biz_queue");
    auto inSecond = send(ada, "biz_queue_2");
    ASSERT_TRUE(runMainUntil([&] { return world.service.requestsTo("auth", kRefresh).size() == 1; }));
    ASSERT_TRUE(runMainUntil([&] {
        auto queue = std::dynamic_pointer_cast<wan::AuthRPCTaskQueue>(
            world.root()->taskCenter()->queueWithID("biz_queue_2", 3, false));
        return queue && queue->isRefreshing(kTokenRefreshAda);
    }));
    // Ada's next task waits for the refresh, and so does Bob's work.
    auto waiting = send(ada, "biz_queue");
    auto other = send(bob, "biz_queue");
    EXPECT_FALSE(runMainUntil([&] { return waiting->ended() || other->ended(); }, std::chrono::milliseconds(300)));

    // Only Ada's tasks end with the refused refresh; Bob's then runs.
    world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return inFirst->ended() && inSecond->ended() && waiting->ended(); }));
    ASSERT_TRUE(runMainUntil([&] { return other->ended(); }));
    EXPECT_EQ(other->successes.load(), 1) << other->code.load();
    for (const auto& end : {inFirst, inSecond, waiting}) {
        EXPECT_EQ(end->successes.load(), 0);
        EXPECT_EQ(end->code.load(), 213);
    }
    ASSERT_TRUE(runMainUntil([&] { return expired->count.load() > 0; }));
    drainMain();
    flushWrites(world.accountDatabase());
    drainMain();
    EXPECT_EQ(expired->count.load(), 1);
    EXPECT_EQ(expired->last["session"].string_value(), kTokenRefreshAda);
    EXPECT_EQ(world.service.requestsTo("auth", kRefresh).size(), 1u);
    EXPECT_EQ(storedAccount(world.accountDatabase(), kTokenRefreshAda)->retrievalStatus(), -2);
    EXPECT_EQ(storedAccount(world.accountDatabase(), kTokenRefreshBob)->retrievalStatus(), 0);
    // Bob goes on working.
    auto later = send(bob);
    ASSERT_TRUE(runMainUntil([&] { return later->ended(); }));
    EXPECT_EQ(later->successes.load(), 1);
}

TEST_F(TokenRefresh, EveryTaskThatNeedsATokenWaitsForARefreshOfAnyAccountInItsQueue) {
    auto bob = world.signIn(kTokenRefreshBob);
    ASSERT_TRUE(bob);
    world.service.auth().expireAccessTokens(kTokenRefreshAda);
    world.service.script("auth", kRefresh, testservice::faults::stall());
    world.service.clearRequests();
    auto first = send(ada);
    ASSERT_TRUE(runMainUntil([&] { return world.service.requestsTo("auth", kRefresh).size() == 1; }));
    ASSERT_TRUE(runMainUntil([&] {
        auto queue = std::dynamic_pointer_cast<wan::AuthRPCTaskQueue>(
            world.root()->taskCenter()->queueWithID("biz_queue", 3, false));
        return queue && queue->isRefreshing();
    }));

    // A preview address is an RPC task, not a business one, but it carries
    // the token being replaced; Bob's business task waits beside it.
    auto preview = std::make_shared<wan::GetPreviewURLTask>(kTokenRefreshAda, "mail", "m1", "a1", "", "");
    auto previewEnd = std::make_shared<TaskEnd>();
    preview->successCallback = [previewEnd] { ++previewEnd->successes; };
    preview->failureCallback = [previewEnd](const wan::ErrorPtr& e) {
        previewEnd->code = e ? e->error_code() : -1;
        ++previewEnd->failures;
    };
    world.root()->taskCenter()->addTask(preview, "biz_queue");
    auto other = send(bob);
    EXPECT_FALSE(runMainUntil([&] { return previewEnd->ended() || other->ended(); }, std::chrono::milliseconds(300)));
    EXPECT_TRUE(world.service.requestsTo("preview", "preview/auth").empty());

    world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return first->ended() && previewEnd->ended() && other->ended(); }));
    EXPECT_EQ(first->successes.load(), 1) << first->code.load();
    EXPECT_EQ(previewEnd->successes.load(), 1) << previewEnd->code.load();
    EXPECT_EQ(other->successes.load(), 1) << other->code.load();
    EXPECT_FALSE(preview->url.empty());
    const auto asked = world.service.requestsTo("preview", "preview/auth");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().token.verdict, testservice::TokenVerdict::Accepted);
    EXPECT_EQ(expired->count.load(), 0);
}

TEST_F(TokenRefresh, ARefreshLostOnTheNetworkKeepsTheTasksUntilTheQueueRunsAgain) {
    world.service.auth().expireAccessTokens(kTokenRefreshAda);
    testservice::RefreshFailure lost;
    lost.kind = testservice::RefreshFailure::Kind::Network;
    // Sticky: the transport may send a request again on a fresh connection
    // when its connection drops, and that one must be lost too.
    lost.sticky = true;
    world.service.auth().failRefresh(kTokenRefreshAda, lost);
    auto held = send(ada);
    ASSERT_TRUE(runMainUntil([&] { return !world.service.requestsTo("auth", kRefresh).empty(); }));
    ASSERT_TRUE(runMainUntil([&] {
        auto queue = std::dynamic_pointer_cast<wan::AuthRPCTaskQueue>(
            world.root()->taskCenter()->queueWithID("biz_queue", 3, false));
        return queue && !queue->isRefreshing(kTokenRefreshAda);
    }));
    drainMain();
    EXPECT_FALSE(held->ended());
    EXPECT_EQ(expired->count.load(), 0);

    // The next pass of the queue sends it again; that expiry refreshes anew.
    world.service.auth().clearRefreshFailures(kTokenRefreshAda);
    auto next = send(ada);
    ASSERT_TRUE(runMainUntil([&] { return held->ended() && next->ended(); }));
    EXPECT_EQ(held->successes.load(), 1) << held->code.load();
    EXPECT_EQ(next->successes.load(), 1) << next->code.load();
    EXPECT_EQ(storedAccount(world.accountDatabase(), kTokenRefreshAda)->retrievalStatus(), 0);
}

TEST_F(TokenRefresh, AnAnswerWithoutANewTokenIsARefreshFailure) {
    world.service.auth().expireAccessTokens(kTokenRefreshAda);
    world.service.script("auth", kRefresh, testservice::faults::answer(testservice::Reply::success({{"expiredTime", 1}})));
    auto end = send(ada);
    ASSERT_TRUE(runMainUntil([&] { return end->ended(); }));
    EXPECT_EQ(end->code.load(), 213);
    ASSERT_TRUE(runMainUntil([&] { return expired->count.load() == 1; }));
    // Nothing empty was stored in place of the token.
    EXPECT_FALSE(storedAccount(world.accountDatabase(), kTokenRefreshAda)->accessToken().empty());
}

TEST_F(TokenRefresh, ATaskThatKeepsMeetingExpiredTokensFailsOnItsFourthExpiry) {
    world.service.script("api", kApi, testservice::faults::sticky(testservice::faults::resultCode(421, "expired")));
    world.service.clearRequests();
    auto end = send(ada);
    ASSERT_TRUE(runMainUntil([&] { return end->ended(); }));
    EXPECT_EQ(end->code.load(), 101);
    EXPECT_EQ(world.service.requestsTo("api", kApi).size(), 4u);
    EXPECT_EQ(world.service.requestsTo("auth", kRefresh).size(), 3u);
    EXPECT_EQ(tasks.back()->tokenRetryCount.load(), 3);
}

TEST_F(TokenRefresh, AnOfflineTaskThatKeepsMeetingExpiredTokensAlsoFailsOnItsFourthExpiry) {
    // The offline task hands its retry decisions to its executor, which
    // never counts expiries itself.
    world.service.script("api", kApi, testservice::faults::sticky(testservice::faults::resultCode(421, "expired")));
    world.service.clearRequests();
    auto end = std::make_shared<TaskEnd>();
    auto executor = std::make_shared<wan::LiteBizTask>(wan::SDKContext::sharedInstance(), ada,
                                                       std::make_shared<wan::ApiUpdatePersonalInfoRequest>("x"));
    executor->successCallback = [end] { ++end->successes; };
    executor->failureCallback = [end](const wan::ErrorPtr& e) {
        end->code = e ? e->error_code() : -1;
        ++end->failures;
    };
    wan::OfflineTaskManager::ScheduleOfflineTask(executor, ada, "biz_queue");
    const auto sent = [&] { return world.service.requestsTo("api", kApi).size(); };
    ASSERT_TRUE(runMainUntil([&] { return end->ended() || sent() > 4; }));
    EXPECT_TRUE(end->ended());
    EXPECT_EQ(end->code.load(), 101);
    EXPECT_EQ(sent(), 4u);
    EXPECT_EQ(world.service.requestsTo("auth", kRefresh).size(), 3u);
}

TEST_F(TokenRefresh, ATaskStillRunningWhenTheRefreshIsRefusedAsksForNoSecondRefresh) {
    world.service.auth().expireAccessTokens(kTokenRefreshAda);
    testservice::RefreshFailure refused;
    refused.code = 1101;
    refused.sticky = true;
    world.service.auth().failRefresh(kTokenRefreshAda, refused);
    world.service.script("api", kApi, testservice::faults::stall());
    world.service.clearRequests();

    // The first task's request is held; the second one's expiry is refused a
    // refresh, which ends the first task too, though it is still running.
    auto running = send(ada);
    ASSERT_TRUE(runMainUntil([&] { return world.service.requestsTo("api", kApi).size() == 1; }));
    auto refusedTask = send(ada);
    ASSERT_TRUE(runMainUntil([&] { return refusedTask->ended() && expired->count.load() > 0; }));
    EXPECT_EQ(refusedTask->code.load(), 213);
    EXPECT_FALSE(running->ended());

    // Its answer, an expiry too, ends it.
    world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return running->ended(); }));
    EXPECT_EQ(running->successes.load(), 0);
    drainMain();
    flushWrites(world.accountDatabase());
    drainMain();
    EXPECT_EQ(world.service.requestsTo("auth", kRefresh).size(), 1u);
    EXPECT_EQ(expired->count.load(), 1);
}

TEST_F(TokenRefresh, AnAccountSignedInByOAuthRefreshesAtTheTokenEndpoint) {
    class Browser final : public zorvel_gen::LoginChallengeBlock {
    public:
        void call(const zorvel_gen::LoginChallengeInput& input,
                  const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) override {
            const auto outcome = testservice::signInAtPage(input.oauth2Url, AccountWorld::passwordOf(input.email));
            struct Output final : zorvel_gen::LoginChallengeOutput {
                std::string location;
                std::string resultStr() override { return location; }
                std::unordered_map<std::string, std::string> answers() override { return {}; }
                int32_t errorCode() override { return 0; }
                std::string errorMsg() override { return ""; }
            };
            auto output = std::make_shared<Output>();
            output->location = outcome.location;
            complete->call(output);
        }
    };
    std::shared_ptr<wan::Account> bob;
    world.module()->SetAccountAutoBinding(false);
    world.module()->loginSubFlowOAuth(
        kTokenRefreshBob, std::make_shared<Browser>(), [&](const std::shared_ptr<wan::Account>& a) { bob = a; }, nullptr);
    ASSERT_TRUE(runMainUntil([&] { return bob != nullptr; }));
    world.service.auth().expireAccessTokens(kTokenRefreshBob);
    world.service.clearRequests();
    auto end = send(bob);
    ASSERT_TRUE(runMainUntil([&] { return end->ended(); }));
    EXPECT_EQ(end->successes.load(), 1) << end->code.load();
    const auto grants = world.service.requestsTo("sso", "oauth2/v2.0/token.json");
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].param("grant_type"), "refresh_token");
    EXPECT_TRUE(world.service.requestsTo("auth", kRefresh).empty());
    auto stored = storedAccount(world.accountDatabase(), kTokenRefreshBob);
    EXPECT_EQ(stored->accessToken(), currentToken(kTokenRefreshBob));
    EXPECT_EQ(stored->accessTokenDuration(), world.service.auth().settings().accessLifetime.count() * 1000);
}

// A host application's authentication that hands out tokens the service
// accepts and answers refreshes from a thread of its own.
class TokenRefreshHostAuthentication final : public zorvel_gen::AuthProxy {
public:
    ~TokenRefreshHostAuthentication() override {
        if (worker.joinable()) worker.join();
    }
    void Login(const std::string&, const std::string&,
               const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback) override {
        callback->call(0, "", "");
    }
    void Logout(const std::string&) override {}
    void RefreshSession(const std::string&, const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback) override {
        ++refreshes;
        token = next;
        if (worker.joinable()) worker.join();
        worker = std::thread([callback] { callback->call(0, "", ""); });
    }
    zorvel_gen::AuthResponse response() override {
        zorvel_gen::AuthResponse answer;
        answer.email = "ada@quenrak.test";
        answer.accessToken = token;
        answer.refreshToken = "host-rt-QSECRET";
        answer.tokenExpirationTime = wan::NowMillis() + 600000;
        answer.masterAccount = "ada-identity";
        return answer;
    }

    std::string token;
    std::string next;
    std::atomic<int> refreshes{0};
    std::thread worker;
};

TEST(TokenRefreshThroughAProxy, TheHostRefreshesTheSessionAndTheTaskRunsWithItsNewToken) {
    AccountWorld world;
    world.Start();
    auto host = std::make_shared<TokenRefreshHostAuthentication>();
    host->token = "host-at-1-QSECRET";
    host->next = "host-at-2-QSECRET";
    world.service.addAccount(kTokenRefreshAda, host->token);
    world.service.addAccount(kTokenRefreshAda, host->next);
    world.module()->SetAuthProxy(host);
    auto account = world.login(kTokenRefreshAda, "unused-QSECRET")->account;
    ASSERT_TRUE(account);
    world.service.expireToken("host-at-1-QSECRET");

    std::atomic<int> done{0};
    auto task = std::make_shared<wan::LiteBizTask>(wan::SDKContext::sharedInstance(), account,
                                                   std::make_shared<wan::ApiUpdatePersonalInfoRequest>("x"));
    task->successCallback = [&] { done = 1; };
    task->failureCallback = [&](const wan::ErrorPtr&) { done = 2; };
    world.root()->taskCenter()->addTask(task, "biz_queue");
    ASSERT_TRUE(runMainUntil([&] { return done.load() != 0; }));
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(host->refreshes.load(), 1);
    EXPECT_TRUE(world.service.requestsTo("auth", kRefresh).empty());
    EXPECT_EQ(storedAccount(world.accountDatabase(), kTokenRefreshAda)->accessToken(), "host-at-2-QSECRET");
    // The address's refresher outlives the world: later tests of the
    // process must not refresh through this host.
    world.module()->SetAuthProxy(nullptr);
    wan::ApiTokenRefresher::GetInstance(kTokenRefreshAda, nullptr)->SetAuthProxy(nullptr);
    if (host->worker.joinable()) host->worker.join();
}

// A plain task that ends when it runs, unless told to hold. A queue that
// keeps starting it while paused fails it again and again; after a few such
// failures it cancels itself, so that the loop ends and the test can fail.
class PlainTask final : public wan::AMBaseTask {
public:
    void process() override {
        ++runs;
        if (!hold) complete(nullptr);
    }
    void complete(const wan::ErrorPtr& error) override {
        if (error && ++failures >= 5) cancelWithError(wan::MakeError(wan::kErrorCanceled));
        AMBaseTask::complete(error);
    }
    bool hold = false;
    int runs = 0;
    int failures = 0;
};

TEST(TokenRefreshingQueue, APausedPlainTaskWaitsUntilItIsResumed) {
    auto queue = std::make_shared<wan::AuthRPCTaskQueue>("plain_pause_queue", nullptr);
    queue->Setup();
    queue->maxConcurrentCount = 1;
    auto first = std::make_shared<PlainTask>();
    first->hold = true;
    auto paused = std::make_shared<PlainTask>();
    int done = 0;
    paused->successCallback = [&] { ++done; };
    queue->addTask(first);
    queue->addTask(paused);
    queue->pauseTask(paused->taskID);
    first->complete(nullptr);

    // Nothing may start it, or fail and retry it, while it is paused.
    EXPECT_FALSE(runMainUntil([&] { return paused->runs > 0 || paused->failures > 0; },
                              std::chrono::milliseconds(200)));
    EXPECT_TRUE(paused->isPaused());
    EXPECT_TRUE(queue->containsTask(paused));

    queue->resumeTask(paused->taskID);
    ASSERT_TRUE(runMainUntil([&] { return done == 1; }));
    EXPECT_EQ(paused->runs, 1);
}

}  // namespace
}  // namespace quenrak::test
