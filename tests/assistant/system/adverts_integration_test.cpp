// Adverts against the local test service: the cached version goes with the
// request ("" with no cache), a reply of the cached version keeps the
// cached pictures, "picturestay" 2500 reads 2 and is written back 2000,
// other accounts' adverts survive, a reply without "anchors" empties the
// account's list, and an address of no signed-in account answers null once.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "account.h"
#include "assistant/system/adverts.h"
#include "assistant/system/system_module.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/service/auth_support.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;
using nlohmann::json;

constexpr const char* kAdvertPath = "v1/system/getadvertisement";
const std::string kAdvertOwner = "owner@quenrak.example";

struct AdvertAnswer {
    int calls = 0;
    std::shared_ptr<zorvel_gen::ADData> data;
};

class AdvertsTest : public ::testing::Test {
protected:
    AdvertsTest() {
        world.Start();
        world.seed(kAdvertOwner);
        account = world.signIn(kAdvertOwner);
        cacheFile = wan::SDKContext::sharedInstance()->GetConfigValue(3) + "/advertise.json";
    }

    void offer(const json& anchors) {
        world.service.state().with([&](quenrak::testservice::StateData& d) {
            d.assistant.advertAnchors = anchors;
            return 0;
        });
    }
    std::shared_ptr<AdvertAnswer> fetch(zorvel_gen::ADPosition position, const std::string& email = kAdvertOwner) {
        auto answer = std::make_shared<AdvertAnswer>();
        zorvel_gen::SystemModule::GetInstance()->GetAdvertisementWithAnchors(
            position, 1920, 1080, email,
            std::make_shared<wan::_cbwrapper<zorvel_gen::ADDataCallback, void,
                                             const std::shared_ptr<zorvel_gen::ADData>&>>(
                [answer](const std::shared_ptr<zorvel_gen::ADData>& data) {
                    answer->data = data;
                    ++answer->calls;
                }));
        EXPECT_TRUE(runMainUntil([&] { return answer->calls > 0; }));
        drainMain();
        EXPECT_EQ(answer->calls, 1);
        return answer;
    }
    json lastRequestData() {
        auto requests = world.service.requestsTo("api", kAdvertPath);
        if (requests.empty()) return nullptr;
        auto data = quenrak::testservice::auth_support::dataObject(requests.back());
        return data ? *data : json();
    }
    json cache() {
        std::ifstream in(cacheFile);
        std::stringstream text;
        text << in.rdbuf();
        return json::parse(text.str(), nullptr, false);
    }

    AccountWorld world;
    std::shared_ptr<wan::Account> account;
    std::string cacheFile;
};

const json kFirstScreen = {{"anchorName", "firstscreen"},
                           {"version", "v1"},
                           {"picturestay", 2500},
                           {"generalAdPicRedirect", {{"redirectType", "web"}}},
                           {"adPictures", json::array({{{"adPicture", "https://ads.example/1.png"},
                                                        {"redirectParams", "p1"},
                                                        {"redirectType", "app"},
                                                        {"needJump", true}}})}};

TEST_F(AdvertsTest, CachedVersionIsSentAndKeptAndOtherAccountsSurvive) {
    // Another account's adverts already in the file.
    {
        std::ofstream(cacheFile) << R"({"other-user": [{"anchorName": "firstscreen", "version": "x"}], "bad": 5})";
    }
    offer(json::array({kFirstScreen}));
    auto answer = fetch(zorvel_gen::ADPosition::FirstScreen);
    ASSERT_TRUE(answer->data);
    EXPECT_EQ(lastRequestData()["anchors"], json::parse(R"([{"anchor": "firstscreen", "version": ""}])"));
    EXPECT_EQ(lastRequestData()["deviceWidth"], 1920);
    EXPECT_EQ(answer->data->stayTime(), 2);
    ASSERT_EQ(answer->data->images().size(), 1u);
    EXPECT_EQ(answer->data->images()[0]->redirectType(), "web");
    EXPECT_EQ(answer->data->images()[0]->redirectParams(), "p1");
    EXPECT_TRUE(answer->data->images()[0]->canSkip());

    json stored = cache();
    ASSERT_TRUE(stored.is_object());
    EXPECT_TRUE(stored.contains("other-user"));
    EXPECT_FALSE(stored.contains("bad"));
    EXPECT_EQ(stored[account->userID()][0]["picturestay"], 2000);

    // The same version without pictures: the cached pictures stay.
    offer(json::array({{{"anchorName", "firstscreen"}, {"version", "v1"}}}));
    answer = fetch(zorvel_gen::ADPosition::FirstScreen);
    EXPECT_EQ(lastRequestData()["anchors"][0]["version"], "v1");
    ASSERT_TRUE(answer->data);
    EXPECT_EQ(answer->data->images().size(), 1u);

    // Another place asks for the empty anchor, which the account lacks.
    answer = fetch(static_cast<zorvel_gen::ADPosition>(3));
    EXPECT_EQ(lastRequestData()["anchors"][0]["anchor"], "");
    EXPECT_EQ(answer->data, nullptr);
}

// A stay past 64 bits is read saturated, not cast out of range.
TEST_F(AdvertsTest, AStayPast64BitsIsReadAsTheLongestStay) {
    json advert = kFirstScreen;
    advert["picturestay"] = 1e30;
    offer(json::array({advert}));
    auto answer = fetch(zorvel_gen::ADPosition::FirstScreen);
    ASSERT_TRUE(answer->data);
    EXPECT_EQ(answer->data->stayTime(), INT64_MAX / 1000);
}

TEST_F(AdvertsTest, ReplyWithoutAnchorsEmptiesTheListAndUnknownAddressesGetNull) {
    offer(json::array({kFirstScreen}));
    ASSERT_TRUE(fetch(zorvel_gen::ADPosition::FirstScreen)->data);
    offer(nullptr);
    EXPECT_EQ(fetch(zorvel_gen::ADPosition::FirstScreen)->data, nullptr);
    EXPECT_EQ(cache()[account->userID()], json::array());

    const size_t asked = world.service.requestsTo("api", kAdvertPath).size();
    EXPECT_EQ(fetch(zorvel_gen::ADPosition::FirstScreen, "stranger@quenrak.example")->data, nullptr);
    EXPECT_EQ(world.service.requestsTo("api", kAdvertPath).size(), asked);
}

}  // namespace
