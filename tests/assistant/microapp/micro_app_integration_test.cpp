// Micro apps against the local test service: the list comes back in reply
// order with each app's badge (0 where the app centre has none), the badge
// request carries every outer id in list order, a failing list or badge
// request fails the task without a list, and the app token carries the
// account's access token in "data" and the application's name, key and
// version beside it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "assistant/microapp/micro_app_service.h"
#include "driver/rpc/rpc_client_factory.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "tests/service/auth_support.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using nlohmann::json;
using quenrak::test::AccountWorld;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;

constexpr const char* kBadgePath = "v1/appcenter/badgenum";
constexpr const char* kListPath = "v1/cj/MMS/GetAccountAppList";
const std::string kAppOwner = "apps@quenrak.example";

json app(const std::string& outerId, const std::string& name) {
    return {{"Item", json::array({{{"Key", "AppOuterId"}, {"Val", outerId}}, {{"Key", "AppName"}, {"Val", name}}})}};
}

struct Answer {
    int calls = 0;
    int failures = 0;
    std::vector<std::shared_ptr<zorvel_gen::MicroApp>> apps;
    std::string text;
    int64_t code = 0;
    std::string message, domain;
};

class MicroAppTest : public ::testing::Test {
protected:
    MicroAppTest() {
        world.Start();
        world.seed(kAppOwner);
        account = world.signIn(kAppOwner);
        user = std::make_shared<wan::User>(account, wan::SDKContext::sharedInstance(), world.root());
    }

    void offer(const json& appInfos, const json& badges) {
        world.service.state().with([&](quenrak::testservice::StateData& d) {
            d.assistant.appInfos = appInfos;
            d.assistant.appBadges = badges;
            return 0;
        });
    }
    std::shared_ptr<zorvel_gen::BaseErrorCallback> failureOf(const std::shared_ptr<Answer>& answer) {
        return std::make_shared<
            wan::_cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&, const std::string&>>(
            [answer](int64_t code, const std::string& message, const std::string& domain) {
                answer->code = code;
                answer->message = message;
                answer->domain = domain;
                ++answer->failures;
            });
    }
    std::shared_ptr<Answer> list() {
        auto answer = std::make_shared<Answer>();
        zorvel_gen::MicroAppService::GetInstance(user)->GetAppList(
            std::make_shared<wan::_cbwrapper<zorvel_gen::MicroAppsCallback, void,
                                             const std::vector<std::shared_ptr<zorvel_gen::MicroApp>>&>>(
                [answer](const std::vector<std::shared_ptr<zorvel_gen::MicroApp>>& apps) {
                    answer->apps = apps;
                    ++answer->calls;
                }),
            failureOf(answer));
        settle(answer);
        return answer;
    }
    std::shared_ptr<Answer> token() {
        auto answer = std::make_shared<Answer>();
        zorvel_gen::MicroAppService::GetInstance(user)->GetAppToken(
            std::make_shared<wan::_cbwrapper<zorvel_gen::StringCallback, void, const std::string&>>(
                [answer](const std::string& text) {
                    answer->text = text;
                    ++answer->calls;
                }),
            failureOf(answer));
        settle(answer);
        return answer;
    }
    void settle(const std::shared_ptr<Answer>& answer) {
        EXPECT_TRUE(runMainUntil([&] { return answer->calls + answer->failures > 0; }));
        drainMain();
        EXPECT_EQ(answer->calls + answer->failures, 1);
    }
    std::vector<quenrak::testservice::RecordedRequest> sent(const char* service, const char* path) {
        return world.service.requestsTo(service, path);
    }
    json sentData(const quenrak::testservice::RecordedRequest& request) {
        auto data = quenrak::testservice::auth_support::dataObject(request);
        return data ? *data : json();
    }

    AccountWorld world;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<wan::User> user;
};

TEST_F(MicroAppTest, EachAppGetsItsBadgeInListOrder) {
    struct Case {
        const char* name;
        json appInfos;
        json badges;
        std::vector<std::pair<std::string, int32_t>> expected;
        json sentIds;
    };
    const Case cases[] = {
        {"A and B, badge 3 for A", json::array({app("A", "Alpha"), app("B", "Beta")}), {{"A", 3}},
         {{"A", 3}, {"B", 0}}, json::array({"A", "B"})},
        {"one outer id twice", json::array({app("A", "Alpha"), app("A", "Again")}), {{"A", 5}},
         {{"A", 5}, {"A", 5}}, json::array({"A", "A"})},
        {"a badge that is no number", json::array({app("A", "Alpha")}), {{"A", "7"}}, {{"A", 0}},
         json::array({"A"})},
        {"no apps", json::array(), {{"A", 3}}, {}, json::array()},
        {"no AppInfos", json(), json::object(), {}, json::array()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.service.clearRequests();
        offer(c.appInfos, c.badges);
        auto answer = list();
        ASSERT_EQ(answer->calls, 1);
        std::vector<std::pair<std::string, int32_t>> got;
        for (const auto& item : answer->apps) got.emplace_back(item->appOuterId(), item->badge());
        EXPECT_EQ(got, c.expected);
        auto badgeRequests = sent("api", kBadgePath);
        ASSERT_EQ(badgeRequests.size(), 1u);
        EXPECT_EQ(sentData(badgeRequests[0])["appOuterIds"], c.sentIds);
    }
}

TEST_F(MicroAppTest, AFailingRequestFailsTheTaskWithoutAList) {
    offer(json::array({app("A", "Alpha")}), {{"A", 3}});
    for (const char* path : {kListPath, kBadgePath}) {
        SCOPED_TRACE(path);
        world.service.clearRequests();
        world.service.script("api", path, quenrak::testservice::faults::resultCode(1001, "refused"));
        auto answer = list();
        EXPECT_EQ(answer->calls, 0);
        EXPECT_EQ(answer->failures, 1);
        EXPECT_NE(answer->code, 0);
        EXPECT_EQ(answer->domain, "ZorvelSDKCommon");
        // A failed list asks for no badges.
        EXPECT_EQ(sent("api", kBadgePath).size(), std::string(path) == kBadgePath ? 1u : 0u);
    }
    // Nothing stays broken: the next list arrives.
    EXPECT_EQ(list()->apps.size(), 1u);
}

TEST_F(MicroAppTest, TheAppTokenCarriesTheAccessTokenAndTheApplication) {
    auto client = wan::RPCClientFactory::sharedInstance()->get_client(kAppOwner);
    ASSERT_TRUE(client);
    const std::string accessToken = client->getToken();
    ASSERT_FALSE(accessToken.empty());
    auto answer = token();
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->text, "authcode-1");
    auto requests = sent("auth", "v1/system/authcode");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(sentData(requests[0]).value("accessToken", ""), accessToken);
    // The application's fields travel beside "data", never in it; the
    // request is signed, and the signer sends them in its own spelling.
    EXPECT_EQ(sentData(requests[0]).size(), 1u);
    EXPECT_EQ(requests[0].param("appName"), wan::SDKContext::sharedInstance()->GetConfigValue(0));
    EXPECT_EQ(requests[0].param("appVer"), wan::SDKContext::sharedInstance()->GetConfigValue(2));

    // Without a token the member is left out; the service refuses, and its
    // code and message come back as sent.
    client->setToken("");
    world.service.clearRequests();
    answer = token();
    EXPECT_EQ(answer->failures, 1);
    EXPECT_EQ(answer->code, quenrak::testservice::auth_code::kInvalidRequest);
    EXPECT_EQ(answer->message, "no accessToken");
    EXPECT_EQ(answer->domain, "ZorvelSDKCommon");
    requests = sent("auth", "v1/system/authcode");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(sentData(requests[0]).contains("accessToken"));
    EXPECT_TRUE(requests[0].param("appVer").has_value());
    client->setToken(accessToken);
}

TEST_F(MicroAppTest, OneServicePerAddressAndNullCallbacksAreSkipped) {
    auto service = zorvel_gen::MicroAppService::GetInstance(user);
    EXPECT_EQ(zorvel_gen::MicroAppService::GetInstance(user), service);
    world.seed("other@quenrak.example");
    auto other = std::make_shared<wan::User>(world.signIn("other@quenrak.example"), wan::SDKContext::sharedInstance(),
                                             world.root());
    EXPECT_NE(zorvel_gen::MicroAppService::GetInstance(other), service);
    EXPECT_EQ(zorvel_gen::MicroAppService::GetInstance(nullptr), nullptr);

    offer(json::array({app("A", "Alpha")}), json::object());
    service->GetAppList(nullptr, nullptr);
    service->GetAppToken(nullptr, nullptr);
    ASSERT_TRUE(runMainUntil([&] {
        return !sent("api", kBadgePath).empty() && !sent("auth", "v1/system/authcode").empty();
    }));
    drainMain();
}

}  // namespace
