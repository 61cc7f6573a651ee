// The navigation data cache against the local test service: what a warm-up
// sends, which replies it stores, and that a stored reply never changes.
#include "web_container/cache/nav_data_query_impl.h"

#include <gtest/gtest.h>

#include "tests/web_container/web_world.h"

namespace {

using namespace webworld;
namespace faults = testservice::faults;

constexpr const char* kCommonPath = "mms/callCommonMethod.txt";
constexpr const char* kType = "quenrak_mt_personalcontact";
constexpr const char* kTags = "contactListTag";

// Each test gets a service world and an empty cache of its own. The service's replies are set per
// storage type and function name, the same pair that names an entry in the cache.
class NavDataQuery : public ::testing::Test {
protected:
    // Sets what the service answers for one pair. A second call for the same pair changes the
    // answer for later warm-ups, which TheFirstStoredReplyStays relies on.
    void serve(const nlohmann::json& reply, const std::string& type = kType, const std::string& func = kTags) {
        w.state([&](testservice::StateData& d) { d.webDirectory.setCommonReply(kEmail, type, func, reply); });
    }
    static nlohmann::json tags(const std::string& name) {
        return {{"resultCode", "success"}, {"resultMsg", ""}, {"data", nlohmann::json::array({{{"name", name}}})}};
    }
    // Warms the pair and waits until the service has answered and "main"
    // has run what the answer posted.
    void warmAndSettle(const std::string& type = kType, const std::string& func = kTags) {
        const size_t before = w.openApi(kCommonPath).size();
        cache->Warmup(type, func);
        // Exactly one more request is expected. A failed assertion leaves only this helper, not
        // the test that called it, so callers still check the cache themselves.
        ASSERT_TRUE(runMainUntil([&] { return w.openApi(kCommonPath).size() == before + 1; }));
        w.letRepliesLand(kCommonPath);
    }
    // The entry as text, to compare a whole reply at once; a missing entry reads "null".
    std::string stored(const std::string& type = kType, const std::string& func = kTags) {
        return cache->Query(type, func).dump();
    }

    WebWorld w;
    std::shared_ptr<wan::NavDataQueryImpl> cache = std::make_shared<wan::NavDataQueryImpl>("boss@example.com", kEmail);
};

TEST_F(NavDataQuery, AWarmUpSendsTheOwnerGivenAtConstructionAndStoresTheWholeReply) {
    serve(tags("Friends"));
    EXPECT_TRUE(cache->Query(kType, kTags).is_null());
    cache->Warmup(kType, kTags);
    // Warmup does not wait for its reply: the entry stays null until the main loop runs in the
    // next step.
    EXPECT_TRUE(cache->Query(kType, kTags).is_null());
    ASSERT_TRUE(runMainUntil([&] { return cache->Query(kType, kTags).is_object(); }));
    // json11 keeps object keys sorted, so the order in which the fields are written here does not
    // affect the text.
    EXPECT_EQ(stored(), json11::Json(json11::Json::object{
                            {"resultCode", "success"},
                            {"resultMsg", ""},
                            {"data", json11::Json::array{json11::Json::object{{"name", "Friends"}}}}})
                            .dump());
    const auto calls = w.state([](testservice::StateData& d) { return d.webDirectory.commonCalls(kEmail); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].storageOwner, "boss@example.com");
    EXPECT_EQ(calls[0].storageType, kType);
    EXPECT_EQ(calls[0].funcName, kTags);
    const auto sent = w.openApi(kCommonPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].param("accessToken").has_value());
    EXPECT_TRUE(sent[0].param("lang").has_value());
    // Another pair is a key of its own.
    EXPECT_TRUE(cache->Query(kType, "calendarListFolder").is_null());
    EXPECT_TRUE(cache->Query("quenrak_mt_calendar", kTags).is_null());
}

TEST_F(NavDataQuery, RepliesTheServiceCallsSuccessfulAreStored) {
    const std::pair<const char*, nlohmann::json> cases[] = {
        {"resultCode 200", {{"resultCode", 200}, {"resultMsg", ""}, {"data", 1}}},
        {"resultCode success", {{"resultCode", "success"}, {"data", 2}}},
        {"no resultCode", {{"data", 3}}},
    };
    int n = 0;
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        // Each case needs a function name of its own, because an entry that is already stored
        // would hide the next reply. Raising n here makes it equal to the case's data at the check
        // below: "f0" holds 1, "f1" holds 2 and "f2" holds 3.
        const std::string func = "f" + std::to_string(n++);
        serve(reply, kType, func);
        warmAndSettle(kType, func);
        ASSERT_TRUE(runMainUntil([&] { return cache->Query(kType, func).is_object(); }));
        EXPECT_EQ(cache->Query(kType, func)["data"].int_value(), n);
    }
}

// Every failure leaves the key empty: a later good reply is the one stored
// (a stored failure would have stayed, as the first value always does).
TEST_F(NavDataQuery, FailedRepliesStoreNothing) {
    serve(tags("Good"));
    const std::pair<const char*, testservice::FaultScript> cases[] = {
        {"status 500", faults::serverError()},
        {"status 403", faults::status(403)},
        {"dropped", faults::drop()},
        {"not JSON", notJson()},
        {"resultCode text", faults::resultCode("FA_INVALID_SESSION", "expired")},
        {"resultCode number", faults::resultCode(1001)},
        {"resultCode false", faults::resultCode(false)},
    };
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        // A new cache per case, since the good reply stored at the end of one case would break the
        // null check of the next.
        auto fresh = std::make_shared<wan::NavDataQueryImpl>("boss@example.com", kEmail);
        // Sticky: the client may try a dropped request again.
        w.script(kCommonPath, faults::sticky(fault));
        const size_t before = w.openApi(kCommonPath).size();
        fresh->Warmup(kType, kTags);
        // More than before, not exactly one more, as a dropped request may be sent again.
        ASSERT_TRUE(runMainUntil([&] { return w.openApi(kCommonPath).size() > before; }));
        // The null check means something only after the failed reply has been handled; before that
        // the entry would be null anyway.
        w.letRepliesLand(kCommonPath);
        EXPECT_TRUE(fresh->Query(kType, kTags).is_null());
        // A sticky fault would answer the second warm-up too, so it has to go first. The path is
        // spelled here with its "quenrak/openapi/" prefix, which w.script was not given.
        w.service().clearScripts("webmail", std::string("quenrak/openapi/") + kCommonPath);
        fresh->Warmup(kType, kTags);
        ASSERT_TRUE(runMainUntil([&] { return fresh->Query(kType, kTags).is_object(); }));
        EXPECT_EQ(fresh->Query(kType, kTags)["data"][0]["name"].string_value(), "Good");
    }
}

TEST_F(NavDataQuery, TheFirstStoredReplyStays) {
    serve(tags("First"));
    cache->Warmup(kType, kTags);
    ASSERT_TRUE(runMainUntil([&] { return cache->Query(kType, kTags).is_object(); }));
    // Query returns a reference, so the address can be kept: the later check shows that the entry
    // was neither moved nor replaced, not just that its text is equal.
    const json11::Json* first = &cache->Query(kType, kTags);
    serve(tags("Second"));
    warmAndSettle();
    EXPECT_EQ(&cache->Query(kType, kTags), first);
    EXPECT_EQ(cache->Query(kType, kTags)["data"][0]["name"].string_value(), "First");
    // Two requests prove that the second warm-up did ask the service, so "Second" was fetched and
    // not stored rather than never sent.
    EXPECT_EQ(w.openApi(kCommonPath).size(), 2u);
}

}  // namespace
