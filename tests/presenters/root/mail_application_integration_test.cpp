// The application root against the local test service: it takes the first
// loaded account over as current without telling anyone, asks for the login
// of an account that is not logged in and completes that switch once the
// account has logged in and its mail root is set up, switches to a
// logged-in account directly, keeps the current account (and asks for a
// login again) when the new account's mail root cannot be set up, and logs
// accounts out through the router.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presenters/root/mail_application_impl.h"
#include "src/skeleton/registry/service_factory.h"
#include "src/skeleton/registry/service_manager.h"
#include "tests/presenters/login/login_screens.h"

namespace presenterworld {
namespace {

using quenrak::test::AccountWorld;
using quenrak::testservice::faults::serverError;
using quenrak::testservice::faults::sticky;

const std::string kMailApplicationAlice = "alice@quenrak.example";
const std::string kMailApplicationBob = "bob@quenrak.example";

class Delegate final : public zorvel_gen::MailApplicationDelegate {
public:
    void OnSwitchAccountSuccess(const std::shared_ptr<wan::Account>& a) override { log.add("switched:" + a->email()); }
    void OnAccountNeedLogin(const std::string& email) override { log.add("needLogin:" + email); }
    void OnAccountLogout(const std::shared_ptr<wan::Account>& a) override { log.add("logout:" + a->email()); }
    Journal log;
};

class MailApplicationTest : public ::testing::Test {
protected:
    MailApplicationTest()
        : world([this] {
              app = std::make_shared<wan::MailApplicationImpl>();
              app->Install();
          }) {
        app->setDelegate(delegate);
        world.seed(kMailApplicationAlice);
        world.seed(kMailApplicationBob);
    }
    ~MailApplicationTest() override {
        // The module holds its observers and the root's login presenter holds
        // the module: a cycle a process-long root never needs to break.
        if (auto module = world.accounts.module()) module->RemoveAccountDBObserver(app);
    }

    // Logs the address in through the root's login presenter.
    void login(const std::string& email) {
        auto ui = app->loginUi();
        ui->AddInterface(screen);
        const size_t before = screen->log.count("loginSuccess:");
        ui->DoLogin(email, AccountWorld::passwordOf(email), "", "", "", true);
        ASSERT_TRUE(runMainUntil([&] { return screen->log.count("loginSuccess:") > before; }))
            << joined(screen->log.all());
        ServiceWorld::settle(email);
    }
    // Lets the account database's writes (and the reloads they start) end.
    void settleAccounts() {
        for (int i = 0; i < 3; ++i) {
            flushWrites(world.accounts.accountDatabase());
            drainMain();
        }
    }
    void waitForDelegate(const std::string& entry) {
        EXPECT_TRUE(runMainUntil([&] { return delegate->log.count(entry) > 0; })) << joined(delegate->log.all());
        drainMain();
    }
    std::string current() { return app->currentAccount() ? app->currentAccount()->email() : "null"; }

    std::shared_ptr<wan::MailApplicationImpl> app;
    ServiceWorld world;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<LoginScreen> screen = std::make_shared<LoginScreen>();
};

TEST_F(MailApplicationTest, InstallRegistersTheFactoryOfEveryKitInTheKitsOrder) {
    // The fixture's root has installed; the registry keeps factories in the
    // order they were first registered and sets the kits up in it.
    std::vector<std::string> names;
    for (auto* factory : wan::ServiceManager::Factories()) names.push_back(factory->GetName());
    const std::vector<std::string> kits = {"mail", "netdisk", "contact", "calendar", "display_name", "feedback",
                                           "bigattachment"};
    std::vector<ptrdiff_t> places;
    for (const auto& kit : kits) {
        auto found = std::find(names.begin(), names.end(), kit);
        EXPECT_NE(found, names.end()) << kit << " in " << joined(names);
        places.push_back(found - names.begin());
    }
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << joined(names);
}

TEST_F(MailApplicationTest, ASwitchToAnAccountNotLoggedInAsksForItsLoginAndCompletesAfterIt) {
    login(kMailApplicationAlice);
    EXPECT_EQ(current(), kMailApplicationAlice);
    ASSERT_TRUE(app->masterAccount());
    EXPECT_EQ(app->masterAccount()->email(), kMailApplicationAlice);
    EXPECT_TRUE(delegate->log.all().empty()) << "the first account is taken over silently";
    EXPECT_EQ(app->loginUi(), app->loginUi());

    app->SwitchAccount(quenrak::test::makeAccount(kMailApplicationBob));
    EXPECT_EQ(delegate->log.all(), (std::vector<std::string>{"needLogin:" + kMailApplicationBob}));
    EXPECT_EQ(app->pendingLoginEmail(), kMailApplicationBob);
    EXPECT_EQ(current(), kMailApplicationAlice);

    login(kMailApplicationBob);
    waitForDelegate("switched:");
    EXPECT_EQ(delegate->log.all(), (std::vector<std::string>{"needLogin:" + kMailApplicationBob, "switched:" + kMailApplicationBob}));
    EXPECT_EQ(current(), kMailApplicationBob);
    EXPECT_EQ(app->pendingLoginEmail(), "");
    // Bob's mail root was set up: his folder list is here.
    EXPECT_FALSE(world.service().requestsTo("api", "v1/folders/sync").empty());
    ASSERT_TRUE(app->GetAccount(kMailApplicationBob));

    // A logged-in account is switched to directly.
    app->SwitchAccount(app->GetAccount(kMailApplicationAlice) ? app->GetAccount(kMailApplicationAlice) : quenrak::test::makeAccount(kMailApplicationAlice));
    waitForDelegate("switched:" + kMailApplicationAlice);
    EXPECT_EQ(current(), kMailApplicationAlice);
    EXPECT_EQ(delegate->log.count("needLogin:"), 1u);
    EXPECT_FALSE(delegate->log.offMain());
}

TEST_F(MailApplicationTest, AFailedMailRootSetUpKeepsTheCurrentAccountAndAsksForALoginAgain) {
    login(kMailApplicationAlice);
    world.service().script("api", "v1/folders/sync", sticky(serverError()));
    login(kMailApplicationBob);
    waitForDelegate("needLogin:" + kMailApplicationBob);
    EXPECT_EQ(delegate->log.all(), (std::vector<std::string>{"needLogin:" + kMailApplicationBob}));
    EXPECT_EQ(current(), kMailApplicationAlice);
    EXPECT_EQ(app->pendingLoginEmail(), kMailApplicationBob);

    // Once the mailbox can be set up the switch goes through.
    world.service().clearScripts("api", "v1/folders/sync");
    auto bob = app->GetAccount(kMailApplicationBob);
    ASSERT_TRUE(bob);
    app->SwitchAccount(bob);
    waitForDelegate("switched:" + kMailApplicationBob);
    EXPECT_EQ(current(), kMailApplicationBob);
    EXPECT_EQ(app->pendingLoginEmail(), "");
}

TEST_F(MailApplicationTest, LogoutGoesThroughTheRouterAndAnUnknownAddressOnlyLogs) {
    auto router = std::make_shared<ScriptedRouter>();
    world.accounts.root()->Set(router);
    login(kMailApplicationAlice);

    app->LogoutAccount("nobody@quenrak.example");
    app->LogoutAccount("");
    drainMain();
    EXPECT_TRUE(router->log.starting("logout:").empty());
    EXPECT_TRUE(delegate->log.all().empty());

    app->LogoutAccount(kMailApplicationAlice);
    waitForDelegate("logout:" + kMailApplicationAlice);
    EXPECT_EQ(router->log.starting("logout:"), (std::vector<std::string>{"logout:" + kMailApplicationAlice}));
    // The master went: no current account; the master itself stays known.
    EXPECT_EQ(current(), "null");
    ASSERT_TRUE(app->masterAccount());
    EXPECT_EQ(app->masterAccount()->email(), kMailApplicationAlice);
    EXPECT_TRUE(app->CreateFolderList(app->masterAccount(), nullptr));
    EXPECT_EQ(app->CreateSessionList(app->masterAccount(), nullptr), nullptr);
}

// A signed-in account of another protocol than the service's own, and a
// logout without an account, each end once on "main"; the former is
// signed out on this device.
TEST_F(MailApplicationTest, ARouterLogoutOfAnotherProtocolSignsOutLocallyAndEndsOnce) {
    login(kMailApplicationAlice);
    settleAccounts();
    auto router = zorvel_gen::LoginRouter::GetInstance();
    ASSERT_TRUE(router);
    auto other = std::make_shared<wan::MutableAccount>();
    other->setEmail(kMailApplicationAlice);
    other->setEmailProtocolType(1);
    Journal ended;
    auto count = [&](const char* what) { return [&ended, what] { ended.add(what); }; };
    router->Logout(other, count("other protocol"));
    router->Logout(nullptr, count("no account"));
    EXPECT_TRUE(runMainUntil([&] { return ended.all().size() == 2; }));
    drainMain();
    auto heard = ended.all();
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"no account", "other protocol"}));
    EXPECT_FALSE(ended.offMain());
    EXPECT_FALSE(world.accounts.module()->HasLogin(app->GetAccount(kMailApplicationAlice))) << "signed out on this device";
    EXPECT_TRUE(world.service().requestsTo("auth", "v1/system/logout").empty()) << "the service is not asked";
}

TEST_F(MailApplicationTest, WithoutARouterALogoutSignsOutLocally) {
    login(kMailApplicationAlice);
    settleAccounts();
    world.accounts.root()->Set(std::make_shared<NoRouter>());
    ASSERT_FALSE(zorvel_gen::LoginRouter::GetInstance());

    app->LogoutAccount(kMailApplicationAlice);
    waitForDelegate("logout:" + kMailApplicationAlice);
    EXPECT_EQ(delegate->log.count("logout:"), 1u);
    EXPECT_FALSE(world.accounts.module()->HasLogin(app->GetAccount(kMailApplicationAlice)));
    EXPECT_TRUE(world.service().requestsTo("auth", "v1/system/logout").empty());
}

}  // namespace
}  // namespace presenterworld
