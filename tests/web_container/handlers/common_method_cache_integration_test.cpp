// The common method after the account's web start-up has warmed up: the
// contact tag list comes from the navigation-data cache, on the caller's
// thread, and the warm-up named the account that owns the storage. A file
// of its own: the start-up registry lives as long as the process, and the
// first look-up fixes the owner its cache sends.
#include <gtest/gtest.h>

#include "account.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/web_container/web_world.h"
#include "web_container/cache/nav_data_query_impl.h"
#include "web_container/handlers/call_common_method_handler.h"
#include "web_container/startup/web_startup_impl.h"

namespace {

using namespace webworld;

TEST(CommonMethodCache, AfterTheWarmUpTheContactTagsComeFromTheCacheOnTheCallersThread) {
    WebWorld w;
    const nlohmann::json tags = {{"resultCode", "success"},
                                 {"resultMsg", ""},
                                 {"data", nlohmann::json::array({{{"id", "t1"}, {"name", "Friends"}}})},
                                 {"email", kEmail}};
    w.state([&](testservice::StateData& d) {
        d.webDirectory.setCommonReply(kEmail, "quenrak_mt_personalcontact", "contactListTag", tags);
    });
    // The signed-in user's row names the account that owns the storage.
    auto user = wan::SDKRoot::GetUserCache()->AddUserIfNotExist(w.account(), wan::SDKRoot::Process());
    ASSERT_TRUE(user);
    auto row = std::dynamic_pointer_cast<wan::MutableAccount>(user->account());
    ASSERT_TRUE(row);
    row->setMasterAccount("boss@example.com");
    auto startup = wan::WebStartupImpl::ForEmail(kEmail);
    ASSERT_TRUE(startup);
    startup->Warmup();
    ASSERT_TRUE(runMainUntil([&] {
        return startup->navDataQuery()->Query("quenrak_mt_personalcontact", "contactListTag").is_object();
    }));
    const auto calls = w.state([](testservice::StateData& d) { return d.webDirectory.commonCalls(kEmail); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].storageOwner, "boss@example.com");

    auto handler = std::make_shared<wan::CallCommonMethodHandler>(w.account());
    AnswerLog log;
    handler->InterpectAjax("callCommonMethod",
                           json11::Json::object{{"funcName", "contactListTag"},
                                                {"storageType", "quenrak_mt_personalcontact"},
                                                {"storageOwner", "someone@else.example"}},
                           log.fn());
    ASSERT_EQ(log.count(), 1u);
    std::string error;
    EXPECT_EQ(log.answers()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(log.answers()[0].text, json11::Json::parse(tags.dump(), error).dump());
    // Another storage type misses the cache.
    handler->InterpectAjax("callCommonMethod",
                           json11::Json::object{{"funcName", "contactListTag"}, {"storageType", "other"}}, log.fn());
    ASSERT_EQ(log.count(), 2u);
    EXPECT_EQ(log.answers()[1].text, R"({"message": "contacts not available", "resultCode": "failure"})");
}

}  // namespace
