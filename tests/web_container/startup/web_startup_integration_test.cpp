/*
 * Checks the startup objects the web container keeps per mail address and the warm-up that fills
 * their caches. The first test compares object identity: one address gives the same startup object
 * again, and two addresses share neither their company contact query nor their navigation data
 * query. The second scripts a reply in the test service, runs Warmup and follows both requests
 * until their results can be seen in the cache and in the service's records.
 */
#include <string>

#include "account.h"
#include "tests/web_container/web_world.h"
#include "web_container/cache/nav_data_query_impl.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/startup/web_startup_impl.h"

namespace {

TEST(WebStartup, OneObjectPerAddressWithItsOwnCaches) {
    webworld::WebWorld w;
    auto startup = zorvel_gen::WebStartup::GetStartupInstance(webworld::kEmail);
    ASSERT_TRUE(startup);
    EXPECT_EQ(zorvel_gen::WebStartup::GetStartupInstance(webworld::kEmail), startup);
    auto other = zorvel_gen::WebStartup::GetStartupInstance("other@example.com");
    EXPECT_NE(other, startup);
    EXPECT_EQ(startup->companyContactQuery(), startup->companyContactQuery());
    EXPECT_NE(other->companyContactQuery(), startup->companyContactQuery());
    EXPECT_NE(wan::WebStartupImpl::ForEmail("other@example.com")->navDataQuery(),
              wan::WebStartupImpl::ForEmail(webworld::kEmail)->navDataQuery());
}

TEST(WebStartup, WarmupFillsBothCachesInTheAccountsName) {
    webworld::WebWorld w;
    const std::string owner = w.account()->masterAccount();
    const json11::Json tags = json11::Json::object{{"resultCode", "success"}, {"data", json11::Json::array{}}};
    // The reply must be in place before Warmup sends its request. It goes through text because the
    // service holds nlohmann values while the cache returns json11 ones.
    w.state([&](quenrak::testservice::StateData& d) {
        d.webDirectory.setCommonReply(webworld::kEmail, wan::kPersonalContactCjType, wan::kContactListTag,
                                      nlohmann::json::parse(tags.dump()));
    });
    auto startup = wan::WebStartupImpl::ForEmail(webworld::kEmail);
    startup->Warmup();
    // The warm-up sends its two requests side by side: either may end first.
    ASSERT_TRUE(webworld::runMainUntil([&] {
        // The first half turns true once the reply is stored; the second shows merely that the
        // directory request has arrived, so its answer is awaited separately below.
        return startup->navDataQuery()->Query(wan::kPersonalContactCjType, wan::kContactListTag).is_object() &&
               !w.openApi("navigate/getCompanyContactNavData.txt").empty();
    }));
    EXPECT_EQ(startup->navDataQuery()->Query(wan::kPersonalContactCjType, wan::kContactListTag), tags);
    EXPECT_EQ(w.openApi("navigate/getCompanyContactNavData.txt").size(), 1u);
    auto calls = w.state([](quenrak::testservice::StateData& d) { return d.webDirectory.commonCalls(webworld::kEmail); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].storageOwner, owner);
    EXPECT_EQ(calls[0].storageType, wan::kPersonalContactCjType);
    EXPECT_EQ(calls[0].funcName, wan::kContactListTag);
    EXPECT_TRUE(w.settled("navigate/getCompanyContactNavData.txt"));
    webworld::drainMain();
}

}  // namespace
