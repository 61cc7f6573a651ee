// The version check against the local test service: the request carries
// the configured token and the application's values (no "masterAccount"
// when there is none), the record is read leniently, and the shell's check
// gives at most one notice, never fetching the offered file, and none on a
// failure.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assistant/system/system_module.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/service/auth_support.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;

constexpr const char* kVersionPath = "v1/system/appver";
const std::string kVersionOwner = "owner@quenrak.example";

struct VersionAnswer {
    int calls = 0;
    int failures = 0;
    zorvel_gen::AppVersionInfo info;
};

class VersionCheckTest : public ::testing::Test {
protected:
    VersionCheckTest() {
        world.Start();
        wan::SystemModule::SetVersionCheckAccessToken("vetrisk");
    }
    ~VersionCheckTest() override { wan::SystemModule::SetVersionCheckAccessToken(""); }

    void offer(const nlohmann::json& record) {
        world.service.state().with([&](quenrak::testservice::StateData& d) {
            d.assistant.appVersion = record;
            return 0;
        });
    }
    std::shared_ptr<VersionAnswer> check(const std::string& masterAccount) {
        auto answer = std::make_shared<VersionAnswer>();
        zorvel_gen::SystemModule::GetInstance()->CheckAppVersion(
            masterAccount,
            std::make_shared<wan::_cbwrapper<zorvel_gen::CheckAppVersionCallback, void,
                                             const zorvel_gen::AppVersionInfo&>>(
                [answer](const zorvel_gen::AppVersionInfo& info) {
                    answer->info = info;
                    ++answer->calls;
                }),
            [answer](const std::shared_ptr<zorvel_gen::Error>&) { ++answer->failures; });
        EXPECT_TRUE(runMainUntil([&] { return answer->calls + answer->failures > 0; }));
        drainMain();
        EXPECT_EQ(answer->calls + answer->failures, 1);
        return answer;
    }

    AccountWorld world;
};

TEST_F(VersionCheckTest, RequestCarriesTheConfiguredTokenAndTheRecordIsReadLeniently) {
    offer({{"appName", "Quenrak"}, {"version", "9.1.0"}, {"filePath", "downloads/quenrak.deb"}, {"fileSize", 1234},
           {"info", "fixes"}, {"updateStatus", 7}, {"originalName", 5}, {"fullVersion", "true"}});
    auto answer = check("");
    ASSERT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->info.appName, "Quenrak");
    EXPECT_EQ(answer->info.appVersion, "9.1.0");
    EXPECT_EQ(answer->info.fileSize, 1234);
    EXPECT_EQ(answer->info.updateStatus, 7);
    EXPECT_EQ(answer->info.originalName, "");
    EXPECT_FALSE(answer->info.isFullVersionForDesktop);

    auto requests = world.service.requestsTo("api", kVersionPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(quenrak::testservice::auth_support::param(requests[0], "accessToken"), "vetrisk");
    const auto data = quenrak::testservice::auth_support::dataObject(requests[0]);
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->contains("masterAccount"));
    EXPECT_EQ((*data)["appname"], "Quenrak");
    EXPECT_EQ((*data)["appkey"], "test-app-key");
    EXPECT_EQ((*data)["appversion"], "1.2.3");

    check(kVersionOwner);
    requests = world.service.requestsTo("api", kVersionPath);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ((*quenrak::testservice::auth_support::dataObject(requests[1]))["masterAccount"], kVersionOwner);

    // A reply without "data" still answers, with empty values.
    offer(nullptr);
    answer = check("");
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->info.appVersion, "");
}

TEST_F(VersionCheckTest, ShellCheckGivesOneNoticeFetchesNothingAndNoneOnFailure) {
    offer({{"version", "9.1.0"}, {"filePath", "downloads/quenrak.deb"}, {"updateStatus", 2}});
    std::vector<std::string> notices;
    int done = 0;
    wan::RunVersionCheck(kVersionOwner, {}, [&](const std::string& notice) { notices.push_back(notice); }, [&] { ++done; });
    ASSERT_TRUE(runMainUntil([&] { return done > 0; }));
    drainMain();
    EXPECT_EQ(notices, std::vector<std::string>{"Version 9.1.0 is available"});
    EXPECT_TRUE(world.service.requestsTo("api", "downloads/quenrak.deb").empty());
    for (const auto& request : world.service.requests()) EXPECT_EQ(request.path.find("quenrak.deb"), std::string::npos);

    // A wrong token is refused by the service: no notice, the check ends.
    wan::SystemModule::SetVersionCheckAccessToken("not-the-token");
    notices.clear();
    done = 0;
    wan::RunVersionCheck(kVersionOwner, {}, [&](const std::string& notice) { notices.push_back(notice); }, [&] { ++done; });
    ASSERT_TRUE(runMainUntil([&] { return done > 0; }));
    drainMain();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(notices.empty());
}

TEST(VersionNoticeText, OnlyAvailableVersionsNotSkipped) {
    struct Case {
        int32_t status;
        std::string version;
        bool notice;
    };
    const std::set<std::string> skipped = {"8.0.0"};
    for (const Case& c : std::vector<Case>{{0, "9.0.0", false},
                                           {1, "9.0.0", true},
                                           {2, "9.0.0", true},
                                           {3, "9.0.0", true},
                                           {4, "9.0.0", false},
                                           {1, "8.0.0", false},
                                           {3, "", false}}) {
        zorvel_gen::AppVersionInfo info;
        info.updateStatus = c.status;
        info.appVersion = c.version;
        EXPECT_EQ(!wan::VersionNoticeText(info, skipped).empty(), c.notice) << c.status << " " << c.version;
    }
}

}  // namespace
