// The login presenter against the local test service: address proposals
// from the settings' domains, the router's configuration (OAuth domains go
// to the screen's OAuth flow, the configuration is asked again only for a
// changed user name; the service's own domains and the built-in fall-back
// log in, IMAP domains fail once, no router fails as not available), and the challenge cycle of the service's own login —
// the challenge shown with its questions and phone and a captcha fetched,
// an empty captcha refused without a request, a wrong one answered with a
// new image, a verified one retried with the session id — each login
// answering the screen once.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presenters/login/login_presenter.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/service/auth_support.h"
#include "tests/presenters/login/login_screens.h"

namespace presenterworld {
namespace {

using quenrak::test::AccountWorld;
using quenrak::test::SeedOptions;
using quenrak::testservice::ChallengeKind;

const std::string kLoginPresenterAlice = "alice@quenrak.example";
constexpr const char* kDomainInfoPath = "v1/retrieval/getsmtpdomaininfo";

class LoginPresenterTest : public ::testing::Test {
protected:
    LoginPresenterTest() {
        world.seed(kLoginPresenterAlice);
        presenter = std::static_pointer_cast<wan::LoginPresenter>(zorvel_gen::LoginUI::CreateInstance(nullptr, screen));
        presenter->AddCaptchaReceiver(captcha);
    }

    // Waits until the screen has heard `count` entries beginning with `prefix`.
    void waitFor(const std::string& prefix, size_t count = 1) {
        EXPECT_TRUE(runMainUntil([&] { return screen->log.count(prefix) >= count; }))
            << "waiting for " << prefix << "; heard: " << joined(screen->log.all());
        drainMain();
    }
    void waitForImages(size_t count) {
        EXPECT_TRUE(runMainUntil([&] { return captcha->log.count("image") >= count; }))
            << "captcha images: " << captcha->log.count("image");
    }
    // The "data" objects of the password logins the service got.
    std::vector<nlohmann::json> logins() {
        std::vector<nlohmann::json> out;
        for (const auto& r : world.service().requestsTo("auth", "v1/system/login")) {
            if (auto data = quenrak::testservice::auth_support::dataObject(r)) out.push_back(*data);
        }
        return out;
    }
    // A scripted router in slot 21; null leaves the slot without a router.
    void install(const std::shared_ptr<ScriptedRouter>& router) {
        if (router) {
            world.accounts.root()->Set(router);
        } else {
            world.accounts.root()->Set(std::make_shared<NoRouter>());
        }
    }
    // The service names the domain as its own.
    void ownDomain(const std::string& domain) {
        world.service().state().with([&](quenrak::testservice::StateData& d) {
            d.retrieval.domains[domain].operatorType = "NIMBRA";
            return 0;
        });
    }

    ServiceWorld world;
    std::shared_ptr<LoginScreen> screen = std::make_shared<LoginScreen>();
    std::shared_ptr<CaptchaView> captcha = std::make_shared<CaptchaView>();
    std::shared_ptr<wan::LoginPresenter> presenter;
};

TEST_F(LoginPresenterTest, ABareNameProposesTheSettingsDomainsInOrderAndAnAddressProposesNone) {
    const auto domains = shippedLoginDomains();
    ASSERT_EQ(domains.size(), 3u);

    presenter->UpdateUsername("alice");
    EXPECT_EQ(screen->log.all(), (std::vector<std::string>{
                                     "valid:00", "suggests:alice@" + domains[0] + ",alice@" + domains[1] + ",alice@" +
                                                     domains[2]}));
    EXPECT_FALSE(presenter->isFormValid());
    // A name that already holds "@" but is no address is proposed as typed.
    presenter->UpdateUsername("al@");
    EXPECT_EQ(presenter->usernameSuggests().front(), "al@@" + domains[0]);

    screen->log.clear();
    presenter->UpdateUsername("alice@corp.example");
    EXPECT_EQ(screen->log.all(), (std::vector<std::string>{"valid:10", "suggests:"}));
    EXPECT_TRUE(presenter->isFormValid());
    presenter->UpdatePassword("pw");
    EXPECT_EQ(screen->log.all().back(), "valid:11");

    // The mailbox name (the domain's first label) goes with the login.
    auto router = std::make_shared<ScriptedRouter>();
    install(router);
    presenter->Login("alice@corp.example", "pw", "", "", "", true);
    waitFor("loginFailure:");
    EXPECT_EQ(router->log.starting("login:"), (std::vector<std::string>{"login:alice@corp.example|corp||proto0"}));

    // Switching accounts empties the form but keeps what it knew.
    presenter->SwitchAccount();
    EXPECT_FALSE(presenter->isFormValid());
    EXPECT_TRUE(presenter->usernameSuggests().empty());
}

TEST_F(LoginPresenterTest, AnOAuthDomainGoesToTheOAuthFlowWithoutALogin) {
    auto router = std::make_shared<ScriptedRouter>();
    zorvel_gen::ServerConfig oauth;
    oauth.authType = 1;
    router->domains["oauth.example"] = oauth;
    install(router);

    presenter->UpdateUsername("bo@oauth.example");
    presenter->DoLogin("bo@oauth.example", "pw", "", "", "", true);
    drainMain();
    EXPECT_EQ(screen->log.starting("oauth:"), (std::vector<std::string>{"oauth:0"}));
    EXPECT_TRUE(router->log.starting("login:").empty());
    EXPECT_TRUE(logins().empty());
    EXPECT_EQ(screen->log.count("login"), 0u);
}

TEST_F(LoginPresenterTest, TheConfigurationIsAskedAgainOnlyForAChangedUserName) {
    auto router = std::make_shared<ScriptedRouter>();
    install(router);
    auto heard = std::make_shared<int>(0);
    auto callback = std::make_shared<wan::_cbwrapper<zorvel_gen::ServerConfigCallback, void, const zorvel_gen::ServerConfig&>>(
        [heard](const zorvel_gen::ServerConfig&) { ++*heard; });

    presenter->UpdateUsername(kLoginPresenterAlice);
    presenter->QueryServerConfig(kLoginPresenterAlice, callback);
    presenter->UpdateUsername(kLoginPresenterAlice);
    presenter->QueryServerConfig(kLoginPresenterAlice, callback);
    EXPECT_EQ(*heard, 2);
    EXPECT_EQ(router->log.count("query:"), 1u) << "the same text keeps the known configuration";

    presenter->UpdateUsername("other@quenrak.example");
    presenter->QueryServerConfig("other@quenrak.example", callback);
    EXPECT_EQ(router->log.count("query:"), 2u);
}

TEST_F(LoginPresenterTest, WithoutARouterALoginFailsOnceAsNotAvailable) {
    install(nullptr);
    zorvel_gen::ServerConfig imap;
    imap.proto = 1;
    presenter->DoLoginWithConfig(kLoginPresenterAlice, AccountWorld::passwordOf(kLoginPresenterAlice), "", "", "", true, imap);
    presenter->DoLogin(kLoginPresenterAlice, AccountWorld::passwordOf(kLoginPresenterAlice), "", "", "", true);
    drainMain();
    EXPECT_EQ(screen->log.starting("login"), (std::vector<std::string>{"loginFailure:400", "loginFailure:400"}));
    EXPECT_EQ(screen->lastError->error_msg(), "not available");
    EXPECT_TRUE(logins().empty());
    EXPECT_TRUE(world.service().requestsTo("api", kDomainInfoPath).empty());
}

// The service names the domain its own: the login goes to the account
// module located first (relocate) and, with auto-binding off, the second
// account is not bound to the first.
TEST_F(LoginPresenterTest, AServiceDomainLogsInThroughTheRouterLocatedAndWithTheCurrentAutoBinding) {
    const std::string bob = "bob@own.example";
    world.seed(bob);
    ownDomain("own.example");
    auto router = zorvel_gen::LoginRouter::GetInstance();
    ASSERT_TRUE(router);

    presenter->DoLogin(kLoginPresenterAlice, AccountWorld::passwordOf(kLoginPresenterAlice), "", "", "", true);
    waitFor("loginSuccess:");
    router->SetAccountAutoBinding(false);
    presenter->UpdateUsername(bob);
    presenter->DoLogin(bob, AccountWorld::passwordOf(bob), "", "", "", true);
    waitFor("loginSuccess:", 2);

    EXPECT_EQ(screen->log.starting("login"),
              (std::vector<std::string>{"loginSuccess:" + kLoginPresenterAlice, "loginSuccess:" + bob}));
    const auto lookups = world.service().requestsTo("api", kDomainInfoPath);
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ((*quenrak::testservice::auth_support::dataObject(lookups[1]))["domain"], "own.example");
    EXPECT_EQ(world.service().requestsTo("Locate", "v1/system/apilocation").size(), 2u) << "each login is located";
    EXPECT_TRUE(world.service().requestsTo("api", "v1/system/bindaccount").empty()) << "auto-binding was off";
}

// The service does not know "quenrak.example" (or fails): the built-in rule
// makes it the service's own and the login goes on.
TEST_F(LoginPresenterTest, AFailingLookupFallsBackToTheBuiltInRuleAndLogsIn) {
    world.service().script("api", kDomainInfoPath, quenrak::testservice::faults::serverError());
    presenter->DoLogin(kLoginPresenterAlice, AccountWorld::passwordOf(kLoginPresenterAlice), "", "", "", true);
    waitFor("loginSuccess:");
    EXPECT_EQ(screen->log.starting("login"), (std::vector<std::string>{"loginSuccess:" + kLoginPresenterAlice}));
    EXPECT_EQ(presenter->serverConfig().proto, 0);
    EXPECT_EQ(presenter->serverConfig().incomingServer, "imap.quenrak.example");
    EXPECT_EQ(logins().size(), 1u);
}

TEST_F(LoginPresenterTest, AnImapDomainFailsOnceWithOrWithoutAccountsAndSendsNoLogin) {
    const std::string external = "ext@hostedmail.example";
    presenter->UpdateUsername(external);
    presenter->DoLogin(external, "pw-QSECRET-ext", "", "", "", true);
    waitFor("loginFailure:");
    EXPECT_EQ(screen->log.starting("login"), (std::vector<std::string>{"loginFailure:300"}));
    EXPECT_EQ(screen->lastError->error_msg(), "Should Login Master Account First");
    EXPECT_EQ(presenter->serverConfig().proto, 1);
    EXPECT_EQ(presenter->serverConfig().outgoingServerPort, 587);
    EXPECT_TRUE(logins().empty());

    world.signIn(kLoginPresenterAlice);
    const size_t before = logins().size();
    screen->log.clear();
    presenter->DoLogin(external, "pw-QSECRET-ext", "", "", "", true);
    waitFor("loginFailure:");
    EXPECT_EQ(screen->log.starting("login"), (std::vector<std::string>{"loginFailure:300"}));
    EXPECT_EQ(screen->lastError->error_msg(), "IMAP and POP mailboxes cannot be signed in");
    EXPECT_EQ(logins().size(), before);
}

TEST_F(LoginPresenterTest, AnEmptyPasswordArgumentIsTheOneSentAndTheServiceAnswersIt) {
    // A password typed before is kept, but the login goes with the empty
    // argument it was given: to the service, which refuses it.
    presenter->UpdateUsername(kAlice);
    presenter->UpdatePassword(AccountWorld::passwordOf(kAlice));
    presenter->DoLogin(kAlice, "", "", "", "", true);
    waitFor("loginFailure:");
    EXPECT_EQ(screen->log.count("loginSuccess:" + kAlice), 0u);
    EXPECT_EQ(logins().size(), 1u);
    // Nothing typed at all goes the same way.
    auto fresh = zorvel_gen::LoginUI::CreateInstance(nullptr, screen);
    fresh->DoLoginWithConfig(kAlice, "", "", "", "", true, zorvel_gen::ServerConfig{});
    waitFor("loginFailure:", 2);
    EXPECT_EQ(logins().size(), 2u);
    presenter->DoLogin(kAlice, AccountWorld::passwordOf(kAlice), "", "", "", true);
    waitFor("loginSuccess:");
    EXPECT_EQ(screen->log.count("loginSuccess:" + kAlice), 1u);
    EXPECT_EQ(logins().size(), 3u);
}

TEST_F(LoginPresenterTest, ASecurityChallengeShowsItsQuestionsAndPhoneFetchesACaptchaAndTakesTheCode) {
    const std::string email = "phone@quenrak.example";
    SeedOptions options;
    options.securityPhone = "13900001234";
    options.questions = {{"q1", "Favourite colour?", "blue-QSECRET"}};
    world.seed(email, options);
    ASSERT_TRUE(world.service().auth().requireChallenge(email, ChallengeKind::SecurityPhone));

    presenter->DoLogin(email, AccountWorld::passwordOf(email), "", "", "", true);
    waitFor("session:");
    waitForImages(1);
    const auto shown = screen->log.starting("session:");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("session:1|", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("Favourite colour?"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("1234"), std::string::npos) << "the masked phone: " << shown[0];
    const std::string session = presenter->sessionId();
    ASSERT_FALSE(session.empty());

    // With a dynamic code the login goes again at once, with the session.
    presenter->DoLogin(email, AccountWorld::passwordOf(email), "", world.service().auth().securityCode(email), "", true);
    waitFor("loginSuccess:");
    EXPECT_EQ(screen->log.count("loginSuccess:" + email), 1u);
    ASSERT_EQ(logins().size(), 2u);
    EXPECT_EQ(logins()[1]["sessionId"], session);
}

TEST_F(LoginPresenterTest, ACaptchaIsRefusedEmptyRefetchedWhenWrongAndRetriesTheLoginOnceVerified) {
    ASSERT_TRUE(world.service().auth().requireChallenge(kLoginPresenterAlice, ChallengeKind::Captcha));
    presenter->UpdateUsername(kLoginPresenterAlice);
    presenter->DoLogin(kLoginPresenterAlice, AccountWorld::passwordOf(kLoginPresenterAlice), "", "", "", true);
    waitFor("session:");
    waitForImages(1);
    EXPECT_EQ(screen->log.starting("session:"), (std::vector<std::string>{"session:1||"}));
    EXPECT_EQ(screen->log.count("loginFailure:"), 0u) << "a challenge is not a failure";
    const std::string session = presenter->sessionId();
    ASSERT_FALSE(session.empty());

    // Empty: refused here, nothing sent.
    presenter->DoLogin("", "", "", "", "", true);
    EXPECT_EQ(screen->log.starting("loginFailure:"), (std::vector<std::string>{"loginFailure:501"}));
    EXPECT_EQ(screen->lastError->error_msg(), "Please input the verification code");
    EXPECT_TRUE(world.service().requestsTo("auth", "v1/edusystem/imagecheckcode").size() == 1u)
        << "only the image was asked for";

    // Wrong: the failure, and a new image for the session.
    presenter->DoLogin("", "", "0000x", "", "", true);
    waitFor("loginFailure:", 2);
    waitForImages(2);
    EXPECT_EQ(screen->log.starting("loginFailure:").back(), "loginFailure:114");
    EXPECT_EQ(logins().size(), 1u);

    // Right: the challenge ends and the login goes once more, with the session.
    presenter->DoLogin("", "", world.service().auth().captchaAnswer(presenter->sessionId()), "", "", true);
    waitFor("loginSuccess:");
    drainMain();
    EXPECT_EQ(screen->log.starting("session:"), (std::vector<std::string>{"session:1||", "session:0||"}));
    EXPECT_EQ(screen->log.count("loginSuccess:" + kLoginPresenterAlice), 1u);
    ASSERT_EQ(logins().size(), 2u);
    EXPECT_EQ(logins()[1]["sessionId"], session);
    EXPECT_TRUE(presenter->sessionId().empty());
    EXPECT_FALSE(screen->log.offMain());
}

}  // namespace
}  // namespace presenterworld
