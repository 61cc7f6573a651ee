// The login router against the local test service: the standard-protocol
// factory puts one router in slot 21; a domain the service names as its
// own logs in (the router's own `Login`), a reply without a configuration
// is a failure and the built-in rule takes over, the service's servers
// come back as configurations, a submission goes through the first master
// account's client, and a router released before the configuration
// arrives answers nothing.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quenrak_test_paths.h"
#include "retrieval/login/builtin_server_config.h"
#include "retrieval/login/login_router_impl.h"
#include "retrieval/login/std_protocol_service_factory.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/startup_settings.h"
#include "tests/service/auth_support.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using namespace std::chrono_literals;
using quenrak::test::AccountWorld;
using quenrak::test::drainMain;
using quenrak::test::LoginFailureRecorder;
using quenrak::test::LoginResult;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;

constexpr const char* kRouterDomainInfo = "v1/retrieval/getsmtpdomaininfo";
constexpr const char* kRouterSaveDomainInfo = "v1/retrieval/savesmtpdomaininfo";

using ConfigsAnswer =
    wan::_cbwrapper<zorvel_gen::ServerConfigsCallback, void, const std::vector<zorvel_gen::ServerConfig>&>;
using ConfigAnswer = wan::_cbwrapper<zorvel_gen::ServerConfigCallback, void, const zorvel_gen::ServerConfig&>;

class LoginRouterTest : public ::testing::Test {
protected:
    LoginRouterTest() {
        std::string error;
        auto settings = wan::StartupSettings::Load(QUENRAK_SOURCE_DIR + "/config/quenrak-settings.json", error);
        auto data = settings ? wan::RoutingData::Parse(settings->loginRouting, error) : std::nullopt;
        EXPECT_TRUE(data) << error;
        if (data) wan::RoutingData::Install(*data);
        zorvel_gen::LoginRouter::InstallIMAPSMTPSupport();
        zorvel_gen::LoginRouter::InstallIMAPSMTPSupport();
    }
    ~LoginRouterTest() override { wan::RoutingData::Install({}); }

    void start() {
        world.Start();
        router = std::dynamic_pointer_cast<wan::LoginRouterImpl>(zorvel_gen::LoginRouter::GetInstance());
        ASSERT_TRUE(router);
    }
    void serviceDomain(const std::string& domain, const std::string& operatorType, const nlohmann::json& servers = {}) {
        world.service.state().with([&](quenrak::testservice::StateData& d) {
            auto& info = d.retrieval.domains[domain];
            info.operatorType = operatorType;
            if (!servers.is_null()) info.servers = servers;
            return 0;
        });
    }
    std::shared_ptr<LoginResult> routerLogin(const std::string& email) {
        auto result = std::make_shared<LoginResult>();
        router->Login(
            email, AccountWorld::passwordOf(email), "", true,
            [result](const std::shared_ptr<wan::Account>& account) {
                result->account = account;
                ++result->calls;
            },
            std::make_shared<LoginFailureRecorder>(result));
        EXPECT_TRUE(runMainUntil([&] { return result->calls > 0; })) << "the login did not answer";
        drainMain();
        return result;
    }
    struct Configs {
        std::vector<std::vector<zorvel_gen::ServerConfig>> lists;
        std::vector<std::shared_ptr<zorvel_gen::Error>> errors;
        size_t answers() const { return lists.size() + errors.size(); }
    };
    std::shared_ptr<Configs> getConfigs(const std::string& domain) {
        auto out = std::make_shared<Configs>();
        router->GetLoginConfigs(
            domain,
            std::make_shared<ConfigsAnswer>(
                [out](const std::vector<zorvel_gen::ServerConfig>& list) { out->lists.push_back(list); }),
            [out](const std::shared_ptr<zorvel_gen::Error>& error) { out->errors.push_back(error); });
        EXPECT_TRUE(runMainUntil([&] { return out->answers() > 0; }));
        drainMain();
        return out;
    }

    AccountWorld world;
    std::shared_ptr<wan::LoginRouterImpl> router;
};

TEST_F(LoginRouterTest, TheFactoryPutsOneRouterInItsSlotAtSetUpHoweverOftenItIsInstalled) {
    EXPECT_FALSE(zorvel_gen::LoginRouter::GetInstance()) << "nothing before the SDK is set up";
    size_t named = 0;
    for (auto* factory : wan::ServiceManager::Factories()) {
        if (factory->GetName() == wan::StdProtocolServiceFactory::kName) ++named;
    }
    EXPECT_EQ(named, 1u);
    start();
    EXPECT_EQ(router->GetObjectID(), 21);
    EXPECT_EQ(router->accountModule(), world.entrance()->GetAccountModule());
    EXPECT_TRUE(router->autoBinding());
}

TEST_F(LoginRouterTest, ADomainTheServiceNamesItsOwnLogsInWithTheLoweredDomainAsked) {
    start();
    const std::string email = "alice@Own.Example";
    world.seed(email);
    serviceDomain("own.example", "NIMBRA");
    auto result = routerLogin(email);
    ASSERT_TRUE(result->account) << result->code() << " " << result->message();
    EXPECT_EQ(result->calls, 1);
    const auto lookups = world.service.requestsTo("api", kRouterDomainInfo);
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ((*quenrak::testservice::auth_support::dataObject(lookups[0]))["domain"], "own.example");
    EXPECT_EQ(world.service.requestsTo("Locate", "v1/system/apilocation").size(), 1u);
}

TEST_F(LoginRouterTest, ASuccessWithoutAConfigurationFailsAndTheQueryFallsBackToTheBuiltInRule) {
    start();
    world.service.script("api", kRouterDomainInfo,
                         faults::sticky(faults::answer(quenrak::testservice::Reply::json({{"resultCode", 200}}))));
    auto out = getConfigs("quenrak.example");
    ASSERT_EQ(out->errors.size(), 1u);
    EXPECT_TRUE(out->lists.empty());
    EXPECT_EQ(out->errors[0]->error_code(), 300);

    std::vector<zorvel_gen::ServerConfig> heard;
    router->QueryServerConfig("bob@quenrak.example", std::make_shared<ConfigAnswer>([&](const zorvel_gen::ServerConfig& c) {
                                  heard.push_back(c);
                              }));
    EXPECT_TRUE(runMainUntil([&] { return !heard.empty(); }));
    drainMain();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], wan::BuiltinServerConfig("quenrak.example"));
    EXPECT_EQ(heard[0].proto, 0);

    // With the built-in configuration the login goes on.
    world.seed("bob@quenrak.example");
    EXPECT_TRUE(routerLogin("bob@quenrak.example")->account);
}

TEST_F(LoginRouterTest, TheServicesServersComeBackAsConfigurationsAndAnErrorReplyAsTheTranslatedError) {
    start();
    serviceDomain("ext.example", "GMAIL",
                  {{"ImapServerSSL", {{"ip", "imap.ext.example"}, {"port", 993}}},
                   {"PopServer", {{"ip", "pop.ext.example"}, {"port", "110"}}},
                   {"SmtpServerSSL", {{"ip", "smtp.ext.example"}, {"port", 465}}},
                   {"SmtpServer", {{"ip", "smtp.ext.example"}, {"port", 25}}}});
    auto out = getConfigs("ext.example");
    ASSERT_EQ(out->lists.size(), 1u);
    const auto& list = out->lists[0];
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].proto, 1);
    EXPECT_EQ(list[0].mailProvider, 7);
    EXPECT_TRUE(list[0].incomingServerSsl && list[0].outgoingServerSsl);
    EXPECT_EQ(list[1].outgoingServerPort, 25);
    EXPECT_EQ(list[2].proto, 2);
    EXPECT_EQ(list[2].incomingServerPort, 0) << "a port sent as text";
    EXPECT_FALSE(list[3].incomingServerSsl || list[3].outgoingServerSsl);

    auto unknown = getConfigs("nowhere.example");
    ASSERT_EQ(unknown->errors.size(), 1u);
    EXPECT_EQ(unknown->errors[0]->error_code(), 300) << "an unlisted code is translated";
    EXPECT_EQ(unknown->errors[0]->error_msg(), "unknown domain");
}

TEST_F(LoginRouterTest, ASubmissionGoesThroughTheFirstMasterAccountsClientOrTheRootOne) {
    start();
    auto submit = [&](const std::string& domain) {
        zorvel_gen::ServerConfig config = wan::BuiltinServerConfig(domain);
        int ended = 0;
        router->SubmitLoginConfig(domain, config, [&] { ++ended; }, [&](const std::shared_ptr<zorvel_gen::Error>&) {
            ++ended;
        });
        EXPECT_TRUE(runMainUntil([&] { return ended > 0; }));
        drainMain();
    };
    submit("first.example");
    for (const char* email : {"a@quenrak.example", "b@quenrak.example", "c@quenrak.example"}) world.seed(email);
    router->SetAccountAutoBinding(false);
    for (const char* email : {"a@quenrak.example", "b@quenrak.example", "c@quenrak.example"}) {
        ASSERT_TRUE(routerLogin(email)->account) << email;
    }
    // Two masters in the module's list, behind the first one a sub-account:
    // the module lists the first master and the rows under it.
    const std::map<std::string, std::pair<bool, std::string>> rows{
        {"a@quenrak.example", {false, "b@quenrak.example"}},
        {"b@quenrak.example", {true, ""}},
        {"c@quenrak.example", {true, "b@quenrak.example"}}};
    world.accountDatabase()->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (const auto& row : wan::Account::allObjects(c)) {
            auto copy = row->mutableCopy();
            copy->setIsMasterAccount(rows.at(row->email()).first);
            copy->setParentEmail(rows.at(row->email()).second);
            copy->updateObject(c);
        }
    });
    world.module()->LoadStoredAccounts();
    auto accounts = world.module()->getAllAccounts();
    ASSERT_EQ(accounts.size(), 3u);
    ASSERT_EQ(accounts[0]->email(), "b@quenrak.example");
    ASSERT_TRUE(accounts[0]->isMasterAccount());
    ASSERT_EQ(accounts[2]->email(), "c@quenrak.example");
    ASSERT_TRUE(accounts[2]->isMasterAccount());
    EXPECT_EQ(router->FindMasterAccount(), accounts[0]);
    submit("second.example");

    const auto submissions = world.service.state().with(
        [](const quenrak::testservice::StateData& d) { return d.retrieval.submissions; });
    ASSERT_EQ(submissions.size(), 2u);
    EXPECT_EQ(submissions[0]["account"], "") << "no master account: the root client";
    EXPECT_EQ(submissions[1]["account"], "b@quenrak.example");
    EXPECT_EQ(submissions[1]["domainInfos"]["ImapServerSSL"]["ip"], "imap.second.example");
    EXPECT_EQ(world.service.requestsTo("api", kRouterSaveDomainInfo).size(), 2u);
}

TEST_F(LoginRouterTest, ALoginWhoseRouterWentBeforeTheConfigurationAnswersNothing) {
    start();
    world.seed("gone@quenrak.example");
    auto released = std::make_shared<wan::LoginRouterImpl>();
    released->SetAccountModule(world.entrance()->GetAccountModule());
    auto result = std::make_shared<LoginResult>();
    world.service.script("api", kRouterDomainInfo, faults::stall());
    released->Login(
        "gone@quenrak.example", AccountWorld::passwordOf("gone@quenrak.example"), "", true,
        [result](const std::shared_ptr<wan::Account>&) { ++result->calls; },
        std::make_shared<LoginFailureRecorder>(result));
    ASSERT_TRUE(runMainUntil([&] { return world.service.waitForInFlight("api", kRouterDomainInfo, 1, 0ms); }));
    released.reset();
    world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return world.service.waitForInFlight("api", kRouterDomainInfo, 0, 0ms); }));
    for (int i = 0; i < 3; ++i) drainMain();
    EXPECT_EQ(result->calls, 0);
    EXPECT_TRUE(world.service.requestsTo("auth", "v1/system/login").empty());
}

}  // namespace
