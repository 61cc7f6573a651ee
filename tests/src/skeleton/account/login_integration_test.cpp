// Password login, its variants and its challenges against the local test
// service, end to end: the password travels encrypted, the account is
// stored with its tokens, its user database is set up, the observers are
// told in order, and the next request of the account carries the new token.
// Every login answers exactly once.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/task/am_task_center.h"
#include "driver/util/clock.h"
#include "gem/sql_query.h"
#include "src/skeleton/biz/account_requests.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "tests/src/skeleton/account/account_world.h"
#include "tests/support/capture_logger.h"

namespace quenrak::test {
namespace {

using testservice::ChallengeKind;
using testservice::LoginVariant;

constexpr const char* kLoginAda = "ada@quenrak.test";
constexpr const char* kLoginBob = "bob@quenrak.test";

class PasswordLogin : public ::testing::Test {
protected:
    void SetUp() override {
        world.seed(kLoginAda);
        world.seed(kLoginBob, SeedOptions::named("Bob"));
        world.Start();
        observer = std::make_shared<RecordingObserver>();
        world.module()->AddLoginObserver(observer);
        world.module()->AddAccountDBObserver(observer);
    }

    // Sends a business request of the account and answers how it ended.
    int sendPersonalInfo(const std::shared_ptr<wan::Account>& account) {
        auto task = std::make_shared<wan::LiteBizTask>(wan::SDKContext::sharedInstance(), account,
                                                       std::make_shared<wan::ApiUpdatePersonalInfoRequest>("A. L."));
        std::atomic<int> done{0};
        task->successCallback = [&] { done = 1; };
        task->failureCallback = [&](const wan::ErrorPtr&) { done = 2; };
        world.root()->taskCenter()->addTask(task, "account_api_queue");
        EXPECT_TRUE(runMainUntil([&] { return done.load() != 0; }));
        return done.load();
    }

    AccountWorld world;
    std::shared_ptr<RecordingObserver> observer;
};

TEST_F(PasswordLogin, SignsInStoresTheTokensSetsUpTheUserDatabaseAndTellsTheObserversInOrder) {
    auto result = world.login(std::string("  ") + kLoginAda + " ", AccountWorld::passwordOf(kLoginAda));
    ASSERT_TRUE(result->account) << result->code() << " " << result->message();
    EXPECT_EQ(result->calls, 1);

    // The service decrypted the password with its key and accepted it.
    const auto sent = world.service.requestsTo("auth", "v1/system/login");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("authtype"), "1");
    EXPECT_EQ(sent[0].param("data")->find(AccountWorld::passwordOf(kLoginAda)), std::string::npos);

    auto stored = storedAccount(world.accountDatabase(), kLoginAda);
    ASSERT_TRUE(stored);
    const auto session = world.service.auth().account(kLoginAda)->sessions.back();
    EXPECT_EQ(stored->accessToken(), session.accessToken);
    EXPECT_EQ(stored->refreshToken(), session.refreshToken);
    EXPECT_EQ(stored->refreshTokenType(), 1);
    EXPECT_TRUE(stored->isMasterAccount());
    EXPECT_TRUE(stored->isCurAccount());
    EXPECT_EQ(stored->providerType(), 8);
    EXPECT_EQ(stored->retrievalStatus(), 0);
    EXPECT_EQ(stored->username(), "Ada");
    EXPECT_GT(stored->accessTokenDuration(), 0);
    EXPECT_EQ(result->account->rid(), stored->rid());
    EXPECT_EQ(world.keyChain->get("deviceId"), session.deviceId);

    // The user database: a folder of its own (named after the user id, as
    // no folder of the address existed), schema 5, a copy of the row without
    // any token.
    auto user = wan::SDKContext::sharedInstance()->GetContext(kLoginAda);
    ASSERT_TRUE(user);
    const std::string md5 = zorvel::StringUtils::md5(stored->userID());
    EXPECT_EQ(world.module()->UserDatabasePath(kLoginAda), world.folder.file("db") + "/SDKdb/" + md5 + "/" + md5 + ".sqlite");
    int32_t version = 0;
    user->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = c->query("PRAGMA user_version");
        if (q && q->next()) version = q->int32ValueAtIndex(0);
    });
    EXPECT_EQ(version, 5);
    auto copy = storedAccount(user, kLoginAda);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->userID(), stored->userID());
    EXPECT_EQ(copy->accessToken(), "");
    EXPECT_EQ(copy->refreshToken(), "");

    EXPECT_EQ(observer->events, (std::vector<std::string>{std::string("ready:") + kLoginAda, std::string("login:") + kLoginAda,
                                                          std::string("load:") + kLoginAda}));
    EXPECT_EQ(world.module()->getAllAccounts().size(), 1u);
    EXPECT_TRUE(world.module()->HasLogin(stored));
    EXPECT_FALSE(world.module()->loginInProgress());

    // The next request of the account goes out with the new token.
    world.service.clearRequests();
    EXPECT_EQ(sendPersonalInfo(stored), 1);
    const auto update = world.service.requestsTo("api", "v1/user/personalinfo");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].token.verdict, testservice::TokenVerdict::Accepted);
    EXPECT_EQ(update[0].token.account, kLoginAda);
}

TEST_F(PasswordLogin, IsRefusedBeforeAnythingIsSentWhenItCannotSucceed) {
    struct Case {
        const char* name;
        std::string email;
        bool withSecurityUtility;
        bool withCertificate;
        int64_t code;
    };
    const Case cases[] = {
        {"no domain", "ada", true, true, 104},
        {"empty address", "   ", true, true, 104},
        // Without a way to encrypt it, the password is never sent.
        {"no security utility", kLoginAda, false, true, 300},
        {"no certificate", kLoginAda, true, false, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.service.clearRequests();
        wan::PlatformImpHolder::sharedInstance()->security_util = c.withSecurityUtility ? world.security : nullptr;
        wan::AccountModule::SetPasswordCertificate(c.withCertificate ? world.service.auth().certificateBase64() : "");
        auto result = world.login(c.email, AccountWorld::passwordOf(kLoginAda), "", "", "", false);
        EXPECT_EQ(result->calls, 1);
        EXPECT_FALSE(result->account);
        EXPECT_EQ(result->code(), c.code) << result->message();
        EXPECT_TRUE(world.service.requestsTo("auth", "v1/system/login").empty());
        EXPECT_FALSE(world.module()->loginInProgress());
    }
    wan::PlatformImpHolder::sharedInstance()->security_util = world.security;
    wan::AccountModule::SetPasswordCertificate(world.service.auth().certificateBase64());
    EXPECT_TRUE(world.signIn(kLoginAda));
}

TEST_F(PasswordLogin, ALoginWhileAnotherRunsIsRefusedWithItsCodeAndTheFirstStillEnds) {
    world.service.script("auth", "v1/system/login", testservice::faults::stall());
    auto first = std::make_shared<LoginResult>();
    world.module()->login(
        kLoginAda, AccountWorld::passwordOf(kLoginAda), "", "", "", false,
        [first](const std::shared_ptr<wan::Account>& a) {
            first->account = a;
            ++first->calls;
        },
        std::make_shared<LoginFailureRecorder>(first));
    ASSERT_TRUE(world.service.waitForInFlight("auth", "v1/system/login", 1, std::chrono::seconds(10)));
    EXPECT_TRUE(world.module()->loginInProgress());

    auto second = world.login(kLoginBob, AccountWorld::passwordOf(kLoginBob), "", "", "", false);
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(second->code(), 100001);  // 1171, "Is logining now."
    EXPECT_EQ(second->message(), "Is logining now.");
    std::atomic<int64_t> oauthCode{0};
    world.module()->loginSubFlowOAuth(kLoginBob, nullptr, nullptr,
                                      [&](const wan::ErrorPtr& e) { oauthCode = e->error_code(); });
    EXPECT_EQ(oauthCode.load(), 100001);

    world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return first->calls > 0; }));
    EXPECT_TRUE(first->account);
    EXPECT_EQ(first->calls, 1);
    EXPECT_FALSE(world.module()->loginInProgress());
    EXPECT_TRUE(world.signIn(kLoginBob));
}

class CaptchaShown final : public zorvel_gen::CaptchaSuccessCallback {
public:
    void call(const std::string& text, const std::shared_ptr<zorvel_gen::Error>& e) override {
        image = text;
        error = e;
        ++calls;
    }
    std::string image;
    std::shared_ptr<zorvel_gen::Error> error;
    int calls = 0;
};

class CaptchaRefused final : public zorvel_gen::CaptchaFailedCallback {
public:
    void call(const std::shared_ptr<zorvel_gen::Error>& e, const std::string& next) override {
        error = e;
        nextSession = next;
        ++calls;
    }
    std::shared_ptr<zorvel_gen::Error> error;
    std::string nextSession;
    int calls = 0;
};

TEST_F(PasswordLogin, ACaptchaChallengeIsAnsweredWithTheCheckedCodeAndItsSession) {
    ASSERT_TRUE(world.service.auth().requireChallenge(kLoginAda, ChallengeKind::Captcha));
    auto challenged = world.login(kLoginAda);
    ASSERT_FALSE(challenged->account);
    EXPECT_EQ(challenged->code(), 113);  // 1119
    EXPECT_EQ(challenged->message(), "Please input the captcha.");
    ASSERT_FALSE(challenged->sessionId.empty());

    auto shown = std::make_shared<CaptchaShown>();
    auto refused = std::make_shared<CaptchaRefused>();
    auto handle = world.module()->getCaptcha(challenged->sessionId, 100, 60, shown, refused);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(runMainUntil([&] { return shown->calls + refused->calls > 0; }));
    ASSERT_EQ(shown->calls, 1) << (refused->error ? refused->error->error_msg() : "");
    EXPECT_FALSE(shown->image.empty());
    EXPECT_EQ(shown->error, nullptr);

    // A wrong code first: refused with the session to go on with.
    std::atomic<int> verified{0};
    world.module()->verifyCaptcha(challenged->sessionId, "0000x", [&] { verified = 1; }, refused);
    ASSERT_TRUE(runMainUntil([&] { return refused->calls > 0; }));
    EXPECT_EQ(refused->error->error_code(), 114);  // 1120
    EXPECT_EQ(refused->nextSession, challenged->sessionId);

    world.module()->getCaptcha(challenged->sessionId, 100, 60, shown, refused);
    ASSERT_TRUE(runMainUntil([&] { return shown->calls == 2; }));
    const std::string code = world.service.auth().captchaAnswer(challenged->sessionId);
    world.module()->verifyCaptcha(challenged->sessionId, code, [&] { verified = 1; }, refused);
    ASSERT_TRUE(runMainUntil([&] { return verified.load() == 1; }));

    auto answered = world.login(kLoginAda, AccountWorld::passwordOf(kLoginAda), challenged->sessionId);
    EXPECT_TRUE(answered->account) << answered->code() << " " << answered->message();
}

TEST_F(PasswordLogin, SecurityChallengesAreAnsweredByLoggingInAgainWithACodeOrTheAnswers) {
    struct Case {
        const char* name;
        ChallengeKind kind;
        const char* resultCode;
        const char* authtype;
    };
    const Case cases[] = {
        {"security phone", ChallengeKind::SecurityPhone, "3002", "9"},
        {"security questions", ChallengeKind::SecurityQuestions, "3003", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string email = std::string(c.resultCode) + "@quenrak.test";
        SeedOptions options = SeedOptions::named("Cy");
        if (c.kind == ChallengeKind::SecurityPhone) options.securityPhone = "13900001234";
        options.questions = {{"q1", "Favourite colour?", "blue-QSECRET"}};
        world.seed(email, options);
        ASSERT_TRUE(world.service.auth().requireChallenge(email, c.kind));

        auto challenged = world.login(email);
        ASSERT_FALSE(challenged->account);
        EXPECT_EQ(challenged->resultCode, c.resultCode);
        std::string error;
        EXPECT_EQ(json11::Json::parse(challenged->questions, error)[0]["id"].string_value(), "q1") << error;
        EXPECT_EQ(challenged->securityPhone.empty(), c.kind != ChallengeKind::SecurityPhone);
        EXPECT_FALSE(world.module()->loginInProgress());

        world.service.clearRequests();
        const bool byCode = c.kind == ChallengeKind::SecurityPhone;
        auto answered = world.login(email, AccountWorld::passwordOf(email), challenged->sessionId,
                                    byCode ? world.service.auth().securityCode(email) : "",
                                    byCode ? "" : R"([{"id":"q1","answer":"blue-QSECRET"}])");
        EXPECT_TRUE(answered->account) << answered->code() << " " << answered->message();
        const auto sent = world.service.requestsTo("auth", "v1/system/login");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().param("authtype"), c.authtype);
    }
}

TEST_F(PasswordLogin, EveryVariantSignsInAndARepeatedLoginKeepsTheRowAndItsAddress) {
    auto first = world.signIn(kLoginAda);
    ASSERT_TRUE(first);
    struct Case {
        LoginVariant variant;
        const char* authtype;
    };
    const Case cases[] = {{LoginVariant::AuthCode, "6"},      {LoginVariant::SsoAuthCode, "8"},
                          {LoginVariant::OpenToken, "2"},     {LoginVariant::InternalToken, "3"},
                          {LoginVariant::SsoToken, "7"},      {LoginVariant::FaceCert, "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authtype);
        world.service.clearRequests();
        const std::string credential = world.service.auth().issueLoginCredential(kLoginAda, c.variant);
        auto result = std::make_shared<LoginResult>();
        auto success = [result](const std::shared_ptr<wan::Account>& a) {
            result->account = a;
            ++result->calls;
        };
        auto failure = std::make_shared<LoginFailureRecorder>(result);
        auto module = world.module();
        switch (c.variant) {
            case LoginVariant::AuthCode: module->loginWithAuthCode("ignored", credential, success, failure); break;
            case LoginVariant::SsoAuthCode: module->loginWithSSOAuthCode(kLoginAda, credential, success, failure); break;
            case LoginVariant::OpenToken: module->loginWithOpenToken(credential, success, failure); break;
            case LoginVariant::InternalToken: module->loginWithInternalToken(credential, success, failure); break;
            case LoginVariant::SsoToken: module->loginWithSSOToken(kLoginAda, credential, success, failure); break;
            case LoginVariant::FaceCert: module->loginWithFaceCert(credential, success, failure); break;
        }
        ASSERT_TRUE(runMainUntil([&] { return result->calls > 0; }));
        ASSERT_TRUE(result->account) << result->code() << " " << result->message();
        EXPECT_EQ(result->calls, 1);
        EXPECT_EQ(world.service.requestsTo("auth", "v1/system/login").back().param("authtype"), c.authtype);
        // The login named no address, yet the stored row keeps its own.
        const auto rows = storedAccounts(world.accountDatabase());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->email(), kLoginAda);
        EXPECT_EQ(rows[0]->rid(), first->rid());
        EXPECT_EQ(rows[0]->accessToken(), world.service.auth().account(kLoginAda)->sessions.back().accessToken);
        EXPECT_EQ(result->account->rid(), first->rid());
    }
}

TEST_F(PasswordLogin, AnAnswerWithoutAMasterAccountFailsAndTouchesNoOtherRow) {
    // A mailbox of another provider, stored without a master account.
    auto accounts = world.accountDatabase();
    accounts->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto other = std::make_shared<wan::MutableAccount>(accounts);
        other->setEmail("imap@elsewhere.test");
        other->setEmailProtocolType(1);
        other->setIncomingServer("imap.elsewhere.test");
        other->setIncomingPassword("imap-QSECRET");
        ASSERT_TRUE(other->insertObject(c));
    });
    SeedOptions options = SeedOptions::named("Nomaster");
    options.masterAccount = "";
    world.seed("nomaster@quenrak.test", options);
    auto result = world.login("nomaster@quenrak.test");
    EXPECT_FALSE(result->account);
    EXPECT_EQ(result->code(), 100142);
    EXPECT_EQ(result->message(), "rspMasterAccount is empty.");
    const auto rows = storedAccounts(accounts);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->email(), "imap@elsewhere.test");
    EXPECT_EQ(rows[0]->incomingPassword(), "imap-QSECRET");
    EXPECT_EQ(rows[0]->accessToken(), "");
    EXPECT_FALSE(world.module()->loginInProgress());
}

TEST_F(PasswordLogin, ASecondAccountIsBoundUnderTheMasterBeforeItIsStored) {
    auto master = world.signIn(kLoginAda);
    ASSERT_TRUE(master);
    world.service.clearRequests();
    auto bob = world.signIn(kLoginBob);
    ASSERT_TRUE(bob);
    const auto binds = world.service.requestsTo("api", "v1/system/bindaccount");
    ASSERT_EQ(binds.size(), 1u);
    std::string error;
    const auto data = json11::Json::parse(*binds[0].param("data"), error);
    EXPECT_EQ(data["originEmail"].string_value(), world.service.auth().account(kLoginBob)->masterAccount());
    EXPECT_EQ(data["email"].string_value(), kLoginBob);
    EXPECT_EQ(binds[0].token.account, kLoginAda);

    auto stored = storedAccount(world.accountDatabase(), kLoginBob);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->isMasterAccount());
    EXPECT_EQ(stored->parentEmail(), kLoginAda);
    EXPECT_TRUE(stored->isCurAccount());
    EXPECT_FALSE(storedAccount(world.accountDatabase(), kLoginAda)->isCurAccount());
    EXPECT_EQ(world.module()->getAllAccounts().size(), 2u);
}

TEST_F(PasswordLogin, ARefusedBindFailsTheLoginAndStoresNothing) {
    ASSERT_TRUE(world.signIn(kLoginAda));
    struct Case {
        const char* name;
        testservice::Reply answer;
        int64_t code;
        const char* message;  // null: the code's own text, not checked here
    };
    const Case cases[] = {
        // The service gave no text: none is made up in its place.
        {"success false", testservice::Reply::success({{"success", false}}), 300, ""},
        {"a failure entry",
         testservice::Reply::success(
             {{"success", false}, {"fail", {{{"errorCode", "1101"}, {"errorMsg", "no"}}}}}),
         103, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.service.script("api", "v1/system/bindaccount", testservice::faults::answer(c.answer));
        auto result = world.login(kLoginBob);
        EXPECT_FALSE(result->account);
        EXPECT_EQ(result->code(), c.code) << result->message();
        if (c.message) EXPECT_EQ(result->message(), c.message);
        EXPECT_FALSE(storedAccount(world.accountDatabase(), kLoginBob));
        EXPECT_FALSE(world.module()->loginInProgress());
    }
    // Without auto-binding the same login stores the account without asking.
    world.service.clearRequests();
    world.module()->SetAccountAutoBinding(false);
    EXPECT_TRUE(world.signIn(kLoginBob));
    EXPECT_TRUE(world.service.requestsTo("api", "v1/system/bindaccount").empty());
}

TEST_F(PasswordLogin, LocationIsRememberedPerAddressAndRecordedForIt) {
    auto located = std::make_shared<std::atomic<int>>(-1);
    world.module()->locate(
        std::string(" ") + kLoginAda,
        std::make_shared<wan::_cbwrapper<zorvel_gen::LocateSuccessCallback, void, zorvel_gen::MailAccountType>>(
            [located](zorvel_gen::MailAccountType type) { *located = static_cast<int>(type); }),
        nullptr);
    ASSERT_TRUE(runMainUntil([&] { return located->load() >= 0; }));
    EXPECT_EQ(located->load(), 0);
    EXPECT_TRUE(world.module()->serviceLocated(kLoginAda));
    EXPECT_FALSE(world.module()->serviceLocated(kLoginBob));

    // Bob's login without a location of its own still locates Bob's servers.
    world.service.clearRequests();
    auto result = world.login(kLoginBob, AccountWorld::passwordOf(kLoginBob), "", "", "", false);
    ASSERT_TRUE(result->account) << result->message();
    const auto locates = world.service.requestsTo("Locate", "v1/system/apilocation");
    ASSERT_EQ(locates.size(), 1u);
    std::string error;
    EXPECT_EQ(json11::Json::parse(*locates[0].param("data"), error)["email"].string_value(), kLoginBob);
    // Both addresses have their recorded configuration, also on disk.
    std::ifstream file(world.folder.file("doc") + "/rpcConfig");
    std::stringstream text;
    text << file.rdbuf();
    const auto stored = json11::Json::parse(text.str(), error);
    EXPECT_TRUE(stored[kLoginAda]["auth"].is_string()) << text.str();
    EXPECT_TRUE(stored[kLoginBob]["auth"].is_string()) << text.str();
}

TEST_F(PasswordLogin, ALoginWhoseRowCannotBeWrittenFailsAndTheNextOneIsAccepted) {
    auto accounts = world.accountDatabase();
    const auto exec = [&](const std::string& sql) {
        accounts->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            EXPECT_TRUE(c->query(sql)->execute()) << sql;
        });
    };
    exec("CREATE TRIGGER refuse_accounts BEFORE INSERT ON Account BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    auto refused = world.login(kLoginAda);
    EXPECT_EQ(refused->calls, 1);
    EXPECT_FALSE(refused->account);
    EXPECT_EQ(refused->code(), 300) << refused->message();
    EXPECT_TRUE(storedAccounts(accounts).empty());
    EXPECT_FALSE(wan::SDKContext::sharedInstance()->HasDataContext(kLoginAda));
    EXPECT_TRUE(world.module()->getAllAccounts().empty());
    EXPECT_FALSE(world.module()->loginInProgress());
    exec("DROP TRIGGER refuse_accounts");
    EXPECT_TRUE(world.signIn(kLoginAda));
}

// A host application's authentication: it signs in itself and the module
// reads the result.
class HostAuthentication final : public zorvel_gen::AuthProxy {
public:
    void Login(const std::string& address, const std::string&,
               const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback) override {
        logins.push_back(address);
        callback->call(code, code ? "refused by the host" : "", "");
    }
    void Logout(const std::string&) override {}
    void RefreshSession(const std::string&, const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback) override {
        ++refreshes;
        callback->call(0, "", "");
    }
    zorvel_gen::AuthResponse response() override {
        zorvel_gen::AuthResponse answer;
        answer.email = kLoginAda;
        answer.accessToken = "host-at-QSECRET";
        answer.refreshToken = "host-rt-QSECRET";
        answer.tokenExpirationTime = wan::NowMillis() + 3600 * 1000;
        answer.masterAccount = "ada-identity";
        answer.nickName = "Ada H.";
        return answer;
    }

    int64_t code = 0;
    std::vector<std::string> logins;
    int refreshes = 0;
};

TEST_F(PasswordLogin, AnAuthenticationProxySignsInItselfAndItsRefusalIsReported) {
    auto host = std::make_shared<HostAuthentication>();
    world.module()->SetAuthProxy(host);
    host->code = 1101;
    auto refused = world.login(kLoginAda);
    EXPECT_EQ(refused->calls, 1);
    EXPECT_EQ(refused->code(), 103);
    EXPECT_FALSE(world.module()->loginInProgress());

    host->code = 0;
    world.service.clearRequests();
    auto result = world.login(kLoginAda);
    ASSERT_TRUE(result->account) << result->message();
    EXPECT_EQ(host->logins, (std::vector<std::string>{kLoginAda, kLoginAda}));
    EXPECT_TRUE(world.service.requestsTo("auth", "v1/system/login").empty());
    auto stored = storedAccount(world.accountDatabase(), kLoginAda);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->accessToken(), "host-at-QSECRET");
    EXPECT_EQ(stored->masterAccount(), "ada-identity");
    EXPECT_EQ(stored->username(), "Ada H.");
    EXPECT_GT(stored->accessTokenDuration(), 0);
    EXPECT_FALSE(world.module()->loginInProgress());
}

// A host application's authentication that keeps the callback and never
// answers, until the test does.
class SilentHost final : public zorvel_gen::AuthProxy {
public:
    void Login(const std::string&, const std::string&,
               const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback) override {
        held = callback;
    }
    void Logout(const std::string&) override {}
    void RefreshSession(const std::string&, const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback) override {
        callback->call(0, "", "");
    }
    zorvel_gen::AuthResponse response() override {
        zorvel_gen::AuthResponse answer;
        answer.email = kLoginAda;
        answer.accessToken = "late-at-QSECRET";
        answer.refreshToken = "late-rt-QSECRET";
        answer.tokenExpirationTime = wan::NowMillis() + 3600 * 1000;
        answer.masterAccount = "ada-identity";
        return answer;
    }

    std::shared_ptr<zorvel_gen::UnivseralCallback> held;
};

TEST_F(PasswordLogin, AProxyThatNeverAnswersEndsTheLoginAfterTheTimeoutAndALateAnswerStoresNothing) {
    struct Case {
        const char* name;
        int64_t set;  // 0: left as it is
        int64_t seconds;
    };
    const Case cases[] = {{"ten minutes unless set", 0, 600}, {"as set", 30, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = std::make_shared<SilentHost>();
        world.module()->SetAuthProxy(host);
        if (c.set) world.module()->SetLoginTimeout(c.set);
        ManualMainClock clock;
        auto result = std::make_shared<LoginResult>();
        world.module()->login(
            kLoginAda, AccountWorld::passwordOf(kLoginAda), "", "", "", true,
            [result](const std::shared_ptr<wan::Account>& a) {
                result->account = a;
                ++result->calls;
            },
            std::make_shared<LoginFailureRecorder>(result));
        ASSERT_TRUE(host->held);
        clock.runFor(std::chrono::seconds(c.seconds - 1));
        EXPECT_EQ(result->calls, 0);
        EXPECT_TRUE(world.module()->loginInProgress());
        clock.runFor(std::chrono::seconds(2));
        EXPECT_EQ(result->calls, 1);
        EXPECT_EQ(result->code(), 25) << result->message();
        EXPECT_FALSE(world.module()->loginInProgress());

        host->held->call(0, "", "");
        host->held.reset();
        drainMain();
        EXPECT_EQ(result->calls, 1);
        EXPECT_TRUE(storedAccounts(world.accountDatabase()).empty());
    }
    world.module()->SetAuthProxy(nullptr);
    EXPECT_TRUE(world.signIn(kLoginAda));
}

// The number of database files below the database folder.
size_t databaseFiles(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".sqlite") ++count;
    }
    return count;
}

TEST_F(PasswordLogin, ALoginOverAUserDatabaseThatCannotBeUsedFailsWithItsCode) {
    struct NoKey final : zorvel_gen::DatabaseEncryptCallback {
        std::string call(int32_t) override { return ""; }
    };
    const std::string databases = world.folder.file("db") + "/SDKdb";
    const std::string folder = databases + "/" + zorvel::StringUtils::md5(kLoginAda);
    const std::string blocked = folder + "/" + zorvel::StringUtils::md5(kLoginAda) + ".sqlite";
    const auto key = world.entrance()->keyCallback();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;
        size_t files;  // database files afterwards, the account database's among them
    };
    const Case cases[] = {
        {"set-up refused", [&] {
             std::filesystem::create_directories(folder);
             writeUserDatabaseThatCannotBeSetUp(blocked, key->call(0));
         },
         "The user database cannot be set up.", 2},
        // Never a plain file in place of an encrypted one.
        {"no key callback", [&] { world.module()->setDatabaseEncryptCallback(nullptr); },
         "The user database cannot be opened: no database key callback.", 1},
        {"no key", [&] { world.module()->setDatabaseEncryptCallback(std::make_shared<NoKey>()); },
         "The user database cannot be opened: no database key available.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        observer->events.clear();
        auto result = world.login(kLoginAda);
        EXPECT_EQ(result->calls, 1);
        EXPECT_FALSE(result->account);
        EXPECT_EQ(result->code(), 300);
        EXPECT_EQ(result->message(), c.message);
        EXPECT_FALSE(world.module()->loginInProgress());
        EXPECT_FALSE(wan::SDKContext::sharedInstance()->HasDataContext(kLoginAda));
        EXPECT_TRUE(observer->events.empty()) << "the observers heard of a login over an unusable database";
        EXPECT_EQ(databaseFiles(databases), c.files);
        world.module()->setDatabaseEncryptCallback(key);
        std::filesystem::remove_all(folder);
    }
    EXPECT_TRUE(world.signIn(kLoginAda));
}

TEST_F(PasswordLogin, LocalFailuresThatShareCode300SayWhatFailed) {
    std::vector<std::pair<std::string, wan::ErrorPtr>> failures;
    auto heard = [&](const char* what) {
        return [&failures, what](const wan::ErrorPtr& error) { failures.emplace_back(what, error); };
    };
    auto wait = [&](size_t count) { EXPECT_TRUE(runMainUntil([&] { return failures.size() >= count; })); };
    auto row = [] {
        auto account = std::make_shared<wan::MutableAccount>();
        account->setEmail("new@quenrak.test");
        account->setMasterAccount("new-identity");
        return account;
    };
    auto exec = [&](const std::string& sql) {
        world.accountDatabase()->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            EXPECT_TRUE(c->query(sql)->execute()) << sql;
        });
    };

    world.module()->SaveLoggedInAccount(nullptr, kLoginAda, nullptr, heard("account"));
    wait(1);
    exec("CREATE TRIGGER refuse_accounts BEFORE INSERT ON Account BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    world.module()->SaveLoggedInAccount(row(), "new@quenrak.test", nullptr, heard("row"));
    wait(2);
    exec("DROP TRIGGER refuse_accounts");
    world.module()->logout(nullptr, true, nullptr, heard("log out"));
    wait(3);
    wan::PlatformImpHolder::sharedInstance()->security_util = nullptr;
    auto unprotected = world.login(kLoginAda, AccountWorld::passwordOf(kLoginAda), "", "", "", false);
    failures.emplace_back("password", unprotected->error);
    wan::PlatformImpHolder::sharedInstance()->security_util = world.security;
    world.module()->setDatabaseEncryptCallback(nullptr);
    failures.emplace_back("key", world.login(kLoginAda)->error);
    world.module()->setDatabaseEncryptCallback(world.entrance()->keyCallback());
    // Last: without an account database nothing else can be stored.
    bool created = false;
    wan::SDKContext::sharedInstance()->InitializeRootContext(world.folder.file("none"), nullptr, created);
    world.module()->SaveLoggedInAccount(row(), "new@quenrak.test", nullptr, heard("account database"));
    wait(6);

    ASSERT_EQ(failures.size(), 6u);
    std::set<std::string> messages;
    for (const auto& [what, error] : failures) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->error_code(), 300);
        EXPECT_NE(error->error_msg().find(what), std::string::npos) << error->error_msg();
        messages.insert(error->error_msg());
    }
    EXPECT_EQ(messages.size(), failures.size()) << "two failures cannot be told apart";
}

TEST_F(PasswordLogin, NoTokenOrPasswordReachesALogLine) {
    ScopedCaptureLogger logs;
    auto ada = world.signIn(kLoginAda);
    ASSERT_TRUE(ada);
    ASSERT_TRUE(world.signIn(kLoginBob));
    world.service.auth().expireAccessTokens(kLoginAda);
    EXPECT_EQ(sendPersonalInfo(ada), 1);
    std::atomic<bool> out{false};
    world.module()->logout(storedAccount(world.accountDatabase(), kLoginBob), true, [&] { out = true; },
                           [&](const wan::ErrorPtr&) { out = true; });
    ASSERT_TRUE(runMainUntil([&] { return out.load(); }));
    drainMain();
    const auto lines = logs->lines();
    ASSERT_FALSE(lines.empty());
    const auto secrets = world.service.auth().secrets();
    ASSERT_GT(secrets.size(), 4u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.message.find("QSECRET"), std::string::npos) << line.message;
        for (const auto& secret : secrets) {
            if (secret.size() < 8) continue;
            EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
        }
    }
}

}  // namespace
}  // namespace quenrak::test
