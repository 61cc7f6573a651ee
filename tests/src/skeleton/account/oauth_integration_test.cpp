// OAuth login with PKCE against the local test service: a test plays the
// browser at the sign-in page and hands the redirect back as the user
// interface would. The redirect checks, the token and account-information
// answers and the one-shot completion are each tested.
#include <cctype>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "tests/service/oauth_browser.h"
#include "tests/src/skeleton/account/account_world.h"

namespace quenrak::test {
namespace {

constexpr const char* kOauthAda = "ada@quenrak.test";

// Whether `text` is `size` characters, each one `allowed`.
bool madeOf(const std::string& text, size_t size, const std::function<bool(char)>& allowed) {
    if (text.size() != size) return false;
    for (char ch : text) {
        if (!allowed(ch)) return false;
    }
    return true;
}

class Output final : public zorvel_gen::LoginChallengeOutput {
public:
    Output(std::string result, int32_t code = 0, std::string message = "")
        : result_(std::move(result)), code_(code), message_(std::move(message)) {}
    std::string resultStr() override { return result_; }
    std::unordered_map<std::string, std::string> answers() override { return {}; }
    int32_t errorCode() override { return code_; }
    std::string errorMsg() override { return message_; }

private:
    std::string result_;
    int32_t code_;
    std::string message_;
};

// What the user interface does with the challenge: by default it shows the
// page, signs in and hands back the address the page redirected to.
class Browser final : public zorvel_gen::LoginChallengeBlock {
public:
    using Answer = std::function<void(const zorvel_gen::LoginChallengeInput&,
                                      const std::shared_ptr<zorvel_gen::LoginChallengeComplete>&)>;

    explicit Browser(Answer answer = nullptr) : answer_(std::move(answer)) {}

    void call(const zorvel_gen::LoginChallengeInput& given,
              const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) override {
        input = given;
        ++calls;
        if (answer_) {
            answer_(given, complete);
            return;
        }
        const auto outcome = testservice::signInAtPage(given.oauth2Url, AccountWorld::passwordOf(given.email));
        ASSERT_TRUE(outcome.redirected) << outcome.error << " " << outcome.status;
        redirect = outcome.location;
        complete->call(std::make_shared<Output>(redirect));
    }

    zorvel_gen::LoginChallengeInput input;
    std::string redirect;
    int calls = 0;

private:
    Answer answer_;
};

class OAuthLogin : public ::testing::Test {
protected:
    void SetUp() override {
        world.seed(kOauthAda);
        world.Start();
    }

    // Starts an OAuth login whose answers the result records.
    std::shared_ptr<LoginResult> start(const std::shared_ptr<zorvel_gen::LoginChallengeBlock>& browser,
                                       const std::string& email = kOauthAda) {
        auto result = std::make_shared<LoginResult>();
        world.module()->loginSubFlowOAuth(
            email, browser,
            [result](const std::shared_ptr<wan::Account>& a) {
                result->account = a;
                ++result->calls;
            },
            [result](const wan::ErrorPtr& e) {
                result->error = e;
                ++result->calls;
            });
        return result;
    }

    // Starts one and waits for its answer.
    std::shared_ptr<LoginResult> run(const std::shared_ptr<zorvel_gen::LoginChallengeBlock>& browser) {
        auto result = start(browser);
        EXPECT_TRUE(runMainUntil([&] { return result->calls > 0; })) << "the OAuth login did not answer";
        drainMain();
        return result;
    }

    AccountWorld world;
};

TEST_F(OAuthLogin, SignsInThroughTheSignInPageWithAS256CodeChallenge) {
    auto browser = std::make_shared<Browser>();
    auto result = run(browser);
    ASSERT_TRUE(result->account) << result->code() << " " << result->message();
    EXPECT_EQ(result->calls, 1);

    std::unordered_map<std::string, std::string> params;
    zorvel::StringUtils::getUrlParams(browser->input.oauth2Url, params);
    EXPECT_EQ(browser->input.challengeType, 3);
    EXPECT_EQ(params["code_challenge_method"], "S256");
    EXPECT_EQ(params["response_type"], "code");
    EXPECT_EQ(params["client_id"], "Quenrak");
    EXPECT_EQ(params["code_challenge"].size(), 43u);
    EXPECT_EQ(params["code_challenge"].find('='), std::string::npos);
    const std::string& state = params["state"];
    EXPECT_TRUE(madeOf(state, 36, [](char ch) { return ch == '-' || std::isdigit(ch) || (ch >= 'a' && ch <= 'f'); }))
        << state;
    EXPECT_EQ(state[8], '-');
    EXPECT_EQ(state[23], '-');
    const auto tokens = world.service.requestsTo("sso", "oauth2/v2.0/token.json");
    ASSERT_EQ(tokens.size(), 1u);
    // The verifier the service checked against the challenge.
    EXPECT_TRUE(madeOf(*tokens[0].param("code_verifier"), 32,
                       [](char ch) { return std::isdigit(ch) || (ch >= 'A' && ch <= 'F'); }));

    auto stored = storedAccount(world.accountDatabase(), kOauthAda);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->refreshTokenType(), 2);
    // The account information's "expires_in", in milliseconds.
    const int64_t lifetime = world.service.auth().settings().accessLifetime.count() * 1000;
    EXPECT_EQ(stored->accessTokenDuration() % 1000, 0);
    EXPECT_LE(stored->accessTokenDuration(), lifetime);
    EXPECT_GT(stored->accessTokenDuration(), lifetime - 60000);
    EXPECT_EQ(stored->accessToken(), world.service.auth().account(kOauthAda)->sessions.back().accessToken);
    EXPECT_TRUE(stored->isMasterAccount());
    EXPECT_TRUE(wan::SDKContext::sharedInstance()->GetContext(kOauthAda));
    EXPECT_EQ(world.keyChain->get("deviceId"), world.service.auth().account(kOauthAda)->sessions.back().deviceId);
    EXPECT_FALSE(world.module()->loginInProgress());
}

TEST_F(OAuthLogin, ARedirectThatDoesNotCheckOutEndsTheLoginWithItsCode) {
    struct Case {
        const char* name;
        // The redirect, made from the state the page was opened with.
        std::function<std::string(const std::string& state)> redirect;
        int32_t uiCode;
        int64_t code;
        const char* message;
    };
    const Case cases[] = {
        {"no query", [](const std::string&) { return std::string("https://x/cb"); }, 0, 100111,
         "Miss state param when oauth challenge."},
        {"state in other case",
         [](const std::string& s) { return "https://x/cb?auth_code=c&state=" + zorvel::StringUtils::to_uppercase(s); },
         0, 100112, "State param mismatch when oauth challenge."},
        {"error before the state",
         [](const std::string&) { return std::string("https://x/cb?error=access_denied&state=wrong"); }, 0, 100131,
         "Can't get accessToken.(access_denied)"},
        {"no code", [](const std::string& s) { return "https://x/cb?error=&state=" + s; }, 0, 100121,
         "Miss auth_code in oauth challenge callback."},
        {"page closed", [](const std::string&) { return std::string(); }, 77, 77, "closed by the user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto browser = std::make_shared<Browser>(
            [&c](const zorvel_gen::LoginChallengeInput& input,
                 const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) {
                std::unordered_map<std::string, std::string> params;
                zorvel::StringUtils::getUrlParams(input.oauth2Url, params);
                complete->call(std::make_shared<Output>(c.redirect(params["state"]), c.uiCode,
                                                        c.uiCode ? "closed by the user" : ""));
            });
        auto result = run(browser);
        EXPECT_FALSE(result->account);
        EXPECT_EQ(result->code(), c.code);
        EXPECT_EQ(result->message(), c.message);
        EXPECT_FALSE(world.module()->loginInProgress());
    }
    EXPECT_TRUE(world.service.requestsTo("sso", "oauth2/v2.0/token.json").empty());
}

TEST_F(OAuthLogin, TheCompletionIsHeardOnceAndAnAbandonedOneEndsTheLogin) {
    // A page that redirects twice: one exchange of the code, one account.
    auto twice = std::make_shared<Browser>([](const zorvel_gen::LoginChallengeInput& input,
                                              const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) {
        const auto outcome = testservice::signInAtPage(input.oauth2Url, AccountWorld::passwordOf(input.email));
        complete->call(std::make_shared<Output>(outcome.location));
        complete->call(std::make_shared<Output>(outcome.location));
    });
    auto result = run(twice);
    EXPECT_TRUE(result->account) << result->message();
    EXPECT_EQ(result->calls, 1);
    EXPECT_EQ(world.service.requestsTo("sso", "oauth2/v2.0/token.json").size(), 1u);

    // A user interface that lets go of the completion without answering.
    auto dropped = std::make_shared<Browser>(
        [](const zorvel_gen::LoginChallengeInput&, const std::shared_ptr<zorvel_gen::LoginChallengeComplete>&) {});
    auto abandoned = run(dropped);
    EXPECT_FALSE(abandoned->account);
    EXPECT_EQ(abandoned->code(), 100001);
    EXPECT_FALSE(world.module()->loginInProgress());

    auto nothing = run(std::make_shared<Browser>([](const zorvel_gen::LoginChallengeInput&,
                                                   const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) {
        complete->call(nullptr);
    }));
    EXPECT_EQ(nothing->code(), 100001);
    EXPECT_EQ(nothing->message(), "Challenge output is null.");
}

TEST_F(OAuthLogin, TokenAndAccountAnswersThatLackAValueFailAndStoreNothing) {
    struct Case {
        const char* name;
        const char* path;
        testservice::Reply answer;
        int64_t code;
        const char* message;
    };
    const Case cases[] = {
        {"no refresh token", "oauth2/v2.0/token.json",
         testservice::Reply::json({{"access_token", "at-QSECRET-x"}, {"error", "e"}, {"error_description", "d"}}),
         100133, "OAuth getRefreshToken empty(e:d)"},
        {"no access token", "oauth2/v2.0/token.json", testservice::Reply::json({{"error", "invalid_grant"}}), 100132,
         "OAuth getAccessToken empty(invalid_grant:)"},
        {"token request refused", "oauth2/v2.0/token.json", testservice::Reply::result(1001, "bad"), 100131,
         "OAuth getAccessToken request failed(1001:bad)"},
        {"account info without a device", "oauth2/ajax/GetAccountInfoForClient.json",
         testservice::Reply::json({{"email", kOauthAda}, {"masterAccount", kOauthAda}, {"deviceId", ""}}), 100142,
         "rspDeviceId is empty."},
        {"account info not an object", "oauth2/ajax/GetAccountInfoForClient.json", testservice::Reply::json({1, 2}),
         100141, "content is not object."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.service.script("sso", c.path, testservice::faults::answer(c.answer));
        auto result = run(std::make_shared<Browser>());
        EXPECT_FALSE(result->account);
        EXPECT_EQ(result->code(), c.code);
        EXPECT_EQ(result->message(), c.message);
        EXPECT_TRUE(storedAccounts(world.accountDatabase()).empty());
        EXPECT_FALSE(world.module()->loginInProgress());
    }
}


TEST_F(OAuthLogin, ALoginWhileTheSignInPageIsOpenIsRefusedAndTheOpenOneStillEnds) {
    std::shared_ptr<zorvel_gen::LoginChallengeComplete> held;
    std::string page;
    auto waiting = std::make_shared<Browser>([&](const zorvel_gen::LoginChallengeInput& input,
                                                 const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) {
        held = complete;
        page = input.oauth2Url;
    });
    auto first = start(waiting);
    drainMain();
    ASSERT_TRUE(held);

    // Refused at once, by either kind of login; the open page keeps the
    // login flag.
    auto second = run(std::make_shared<Browser>());
    EXPECT_EQ(second->code(), 100001);
    EXPECT_EQ(second->message(), "Is logining now.");
    EXPECT_EQ(world.login(kOauthAda)->code(), 100001);
    EXPECT_TRUE(world.module()->loginInProgress());
    EXPECT_EQ(first->calls, 0);

    const auto outcome = testservice::signInAtPage(page, AccountWorld::passwordOf(kOauthAda));
    held->call(std::make_shared<Output>(outcome.location));
    ASSERT_TRUE(runMainUntil([&] { return first->calls > 0; }));
    drainMain();
    EXPECT_TRUE(first->account) << first->code() << " " << first->message();
    EXPECT_EQ(first->calls, 1);
    EXPECT_FALSE(world.module()->loginInProgress());
}

TEST_F(OAuthLogin, ASignInPageLeftOpenEndsTheLoginAfterTheTimeoutAndALateAnswerStoresNothing) {
    std::shared_ptr<zorvel_gen::LoginChallengeComplete> held;
    std::string page;
    auto open = std::make_shared<Browser>([&](const zorvel_gen::LoginChallengeInput& input,
                                              const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) {
        held = complete;
        page = input.oauth2Url;
    });
    world.module()->SetLoginTimeout(120);
    ManualMainClock clock;
    auto result = start(open);
    ASSERT_TRUE(held);
    clock.runFor(std::chrono::seconds(119));
    EXPECT_EQ(result->calls, 0);
    EXPECT_TRUE(world.module()->loginInProgress());
    clock.runFor(std::chrono::seconds(2));
    EXPECT_EQ(result->calls, 1);
    EXPECT_EQ(result->code(), 25) << result->message();
    EXPECT_FALSE(world.module()->loginInProgress());

    // The user signs in at the forgotten page after all.
    const auto outcome = testservice::signInAtPage(page, AccountWorld::passwordOf(kOauthAda));
    ASSERT_TRUE(outcome.redirected) << outcome.error;
    held->call(std::make_shared<Output>(outcome.location));
    drainMain();
    EXPECT_EQ(result->calls, 1);
    EXPECT_TRUE(world.service.requestsTo("sso", "oauth2/v2.0/token.json").empty()) << "a late code was exchanged";
    EXPECT_TRUE(storedAccounts(world.accountDatabase()).empty());
}

TEST_F(OAuthLogin, AnAnsweredAddressOfOtherCaseIsStoredWithItsOwnServersAndTheDeviceIsKept) {
    constexpr const char* kCleo = "Cleo@Quenrak.test";
    world.seed(kCleo);
    auto login = [&] {
        auto browser = std::make_shared<Browser>(
            [&](const zorvel_gen::LoginChallengeInput& input,
                const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) {
                const auto outcome = testservice::signInAtPage(input.oauth2Url, AccountWorld::passwordOf(kCleo));
                complete->call(std::make_shared<Output>(outcome.location));
            });
        auto result = start(browser, "cleo@quenrak.test");
        EXPECT_TRUE(runMainUntil([&] { return result->calls > 0; }));
        drainMain();
        return result;
    };

    auto first = login();
    ASSERT_TRUE(first->account) << first->code() << " " << first->message();
    EXPECT_EQ(first->account->email(), kCleo);
    EXPECT_TRUE(storedAccount(world.accountDatabase(), kCleo));
    EXPECT_FALSE(storedAccount(world.accountDatabase(), "cleo@quenrak.test"));
    // The answered address has the login address's servers, on disk too.
    EXPECT_EQ(wan::RPCClientFactory::sharedInstance()->GetConfig(kCleo)->getUrl("sso"),
              wan::RPCClientFactory::sharedInstance()->GetConfig("cleo@quenrak.test")->getUrl("sso"));
    std::ifstream file(world.folder.file("doc") + "/rpcConfig");
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find(kCleo), std::string::npos);

    // No device id is sent before the service has named one; afterwards the
    // named one is kept and sent.
    auto infos = world.service.requestsTo("sso", "oauth2/ajax/GetAccountInfoForClient.json");
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_FALSE(infos[0].param("deviceId"));
    const std::string device = world.keyChain->get("deviceId");
    EXPECT_FALSE(device.empty());
    ASSERT_TRUE(login()->account);
    infos = world.service.requestsTo("sso", "oauth2/ajax/GetAccountInfoForClient.json");
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[1].param("deviceId").value_or(""), device);
}

}  // namespace
}  // namespace quenrak::test
