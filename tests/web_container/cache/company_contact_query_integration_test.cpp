// The company directory cache against the local test service: one request
// for any number of early callers, the full map before and the min map
// after the summary, department chains followed to the top (and stopped
// where they loop), and failed warm-ups that answer their waiters and let
// the next call try again.
#include "web_container/cache/company_contact_query_impl.h"

#include <gtest/gtest.h>

#include "tests/web_container/web_world.h"

namespace {

using namespace webworld;
namespace faults = testservice::faults;
using testservice::WebDirectoryStore;

constexpr const char* kNavPath = "navigate/getCompanyContactNavData.txt";

class CompanyContactQuery : public ::testing::Test {
protected:
    // Company "t" with division "d" and team "e" below it; "x" stands alone.
    void serveDirectory(std::optional<int> accounts = 12, std::optional<int> groups = 3) {
        w.state([&](testservice::StateData& d) {
            d.webDirectory.setDirectory(kEmail, {{WebDirectoryStore::department("t", "0", "t", "Company"),
                                                  WebDirectoryStore::department("d", "t", "t", "Division"),
                                                  WebDirectoryStore::department("e", "d", "t", "Team"),
                                                  WebDirectoryStore::department("x", "0", "x", "Other")},
                                                 accounts,
                                                 groups});
        });
    }
    int requests() { return w.state([](testservice::StateData& d) { return d.webDirectory.directoryRequests(kEmail); }); }
    std::vector<std::string> keysOf(const std::string& text) {
        std::string error;
        std::vector<std::string> keys;
        const json11::Json parsed = json11::Json::parse(text, error);
        for (const auto& [key, value] : parsed.object_items()) keys.push_back(key);
        return keys;
    }
    static std::string recipients(const std::vector<std::string>& departments) {
        json11::Json::array list;
        for (const auto& id : departments) list.push_back(json11::Json::object{{"departmentId", id}});
        return json11::Json(json11::Json::object{{"dataList", list}}).dump();
    }

    WebWorld w;
    std::shared_ptr<wan::CompanyContactQueryImpl> cache = std::make_shared<wan::CompanyContactQueryImpl>(kEmail);
    IntAnswers ints;
};

TEST_F(CompanyContactQuery, EarlyCallersShareOneRequestAndAreAnsweredInCallOrder) {
    serveDirectory();
    cache->GetAccountNum(ints.make("a1"));
    cache->GetAccountNum(ints.make("a2"));
    cache->GetMailGroupNum(ints.make("g1"));
    cache->GetAccountNum(ints.make("a3"));
    ASSERT_TRUE(runMainUntil([&] { return ints.count() == 4; }));
    EXPECT_EQ(ints.all(), (std::vector<std::pair<std::string, int32_t>>{{"a1", 12}, {"a2", 12}, {"a3", 12}, {"g1", 3}}));
    EXPECT_EQ(requests(), 1);
    const auto sent = w.openApi(kNavPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].param("accessToken").has_value());

    // Loaded: answered at once, on the caller's thread, with no request.
    cache->GetMailGroupNum(ints.make("g2"));
    cache->Warmup();
    ASSERT_EQ(ints.count(), 5u);
    EXPECT_EQ(ints.all().back(), (std::pair<std::string, int32_t>{"g2", 3}));
    drainMain();
    EXPECT_EQ(requests(), 1);
}

TEST_F(CompanyContactQuery, MissingCountsReadAsZero) {
    serveDirectory(std::nullopt, std::nullopt);
    cache->GetAccountNum(ints.make("a"));
    cache->GetMailGroupNum(ints.make("g"));
    ASSERT_TRUE(runMainUntil([&] { return ints.count() == 2; }));
    EXPECT_EQ(ints.all(), (std::vector<std::pair<std::string, int32_t>>{{"a", 0}, {"g", 0}}));
}

TEST_F(CompanyContactQuery, TheMapIsFullBeforeTheSummaryAndMinAfter) {
    serveDirectory();
    auto early = std::make_shared<RecordingPage>();
    cache->GetDepartmentMap(early);
    ASSERT_TRUE(runMainUntil([&] { return early->count() == 1; }));
    EXPECT_EQ(keysOf(early->texts()[0]), (std::vector<std::string>{"d", "e", "t", "x"}));
    std::string error;
    EXPECT_EQ(json11::Json::parse(early->texts()[0], error)["e"]["name"].string_value(), "Team");

    auto page = std::make_shared<RecordingPage>();
    cache->GetDepartmentMap(page);
    ASSERT_EQ(page->count(), 1u);
    EXPECT_EQ(page->texts()[0], "{}");

    // A recipient of the team brings the team and every ancestor, once
    // however many recipients share it; unknown and empty ids add nothing.
    cache->OnRecipientSearchFinish(recipients({"e", "e", "nope", ""}));
    cache->GetDepartmentMap(page);
    EXPECT_EQ(keysOf(page->texts().back()), (std::vector<std::string>{"d", "e", "t"}));
    cache->OnRecipientSearchFinish(recipients({"x"}));
    cache->GetDepartmentMap(page);
    EXPECT_EQ(keysOf(page->texts().back()), (std::vector<std::string>{"d", "e", "t", "x"}));

    // A recent-recipient list replaces what came before; one that is not
    // JSON still empties the map.
    cache->OnRecentRecipientsLoad(recipients({"d"}));
    cache->GetDepartmentMap(page);
    EXPECT_EQ(keysOf(page->texts().back()), (std::vector<std::string>{"d", "t"}));
    cache->OnRecentRecipientsLoad("not json");
    cache->GetDepartmentMap(page);
    EXPECT_EQ(page->texts().back(), "{}");
    EXPECT_EQ(requests(), 1);
}

TEST_F(CompanyContactQuery, ALoopingParentChainEnds) {
    // "a" and "b" name each other as parent and a top that is never reached;
    // "s" is its own parent under another top.
    w.state([&](testservice::StateData& d) {
        d.webDirectory.setDirectory(kEmail, {{WebDirectoryStore::department("a", "b", "top", "A"),
                                              WebDirectoryStore::department("b", "a", "top", "B"),
                                              WebDirectoryStore::department("s", "s", "other", "S"),
                                              WebDirectoryStore::department("c", "a", "top", "C")},
                                             1,
                                             1});
    });
    cache->GetAccountNum(ints.make("a"));
    ASSERT_TRUE(runMainUntil([&] { return ints.count() == 1; }));

    cache->OnRecipientSearchFinish(recipients({"c", "s"}));
    auto page = std::make_shared<RecordingPage>();
    cache->GetDepartmentMap(page);
    ASSERT_EQ(page->count(), 1u);
    EXPECT_EQ(keysOf(page->texts()[0]), (std::vector<std::string>{"a", "b", "c", "s"}));
}

// Each fault of the summary request answers every waiter with the empty
// values; the next call sends a new request and gets the summary.
TEST_F(CompanyContactQuery, AFailedWarmUpAnswersItsWaitersAndTheNextCallTriesAgain) {
    serveDirectory();
    struct Case {
        const char* name;
        testservice::FaultScript fault;
    };
    const Case cases[] = {
        {"status 500", faults::serverError()},
        {"status 404", faults::status(404)},
        {"dropped", faults::drop()},
        {"not JSON", notJson()},
        {"a JSON array", faults::answer(testservice::Reply::json(nlohmann::json::array({1, 2})))},
        {"resultCode text", faults::resultCode("FA_SECURITY")},
        {"resultCode number", faults::resultCode(500, "busy")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_shared<wan::CompanyContactQueryImpl>(kEmail);
        IntAnswers answers;
        auto page = std::make_shared<RecordingPage>();
        // Sticky: the client may try a dropped request again.
        w.script(kNavPath, faults::sticky(c.fault));
        const int before = static_cast<int>(w.openApi(kNavPath).size());
        fresh->GetAccountNum(answers.make("a"));
        fresh->GetDepartmentMap(page);
        fresh->GetMailGroupNum(answers.make("g"));
        ASSERT_TRUE(runMainUntil([&] { return answers.count() == 2 && page->count() == 1; }));
        EXPECT_EQ(answers.all(), (std::vector<std::pair<std::string, int32_t>>{{"a", 0}, {"g", 0}}));
        EXPECT_EQ(page->texts()[0], "{}");
        ASSERT_TRUE(w.settled(kNavPath));
        const int failed = static_cast<int>(w.openApi(kNavPath).size());
        EXPECT_GE(failed, before + 1);
        w.service().clearScripts("webmail", std::string("quenrak/openapi/") + kNavPath);

        fresh->GetAccountNum(answers.make("again"));
        ASSERT_TRUE(runMainUntil([&] { return answers.count() == 3; }));
        EXPECT_EQ(answers.all().back(), (std::pair<std::string, int32_t>{"again", 12}));
        EXPECT_EQ(static_cast<int>(w.openApi(kNavPath).size()), failed + 1);
    }
}

// A slow summary (delayed, or held until released) is one request however
// many callers ask meanwhile.
TEST_F(CompanyContactQuery, ASlowWarmUpIsNotSentTwice) {
    serveDirectory();
    w.script(kNavPath, faults::delay(std::chrono::milliseconds(300)));
    w.script(kNavPath, faults::stall());
    auto first = std::make_shared<wan::CompanyContactQueryImpl>(kEmail);
    IntAnswers slow;
    first->GetAccountNum(slow.make("d1"));
    first->GetAccountNum(slow.make("d2"));
    ASSERT_TRUE(runMainUntil([&] { return slow.count() == 2; }));
    EXPECT_EQ(slow.all(), (std::vector<std::pair<std::string, int32_t>>{{"d1", 12}, {"d2", 12}}));
    cache->GetAccountNum(ints.make("a1"));
    ASSERT_TRUE(w.service().waitForInFlight("webmail", std::string("quenrak/openapi/") + kNavPath, 1,
                                            std::chrono::seconds(20)));
    cache->GetAccountNum(ints.make("a2"));
    cache->Warmup();
    drainMain();
    EXPECT_EQ(ints.count(), 0u);
    w.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return ints.count() == 2; }));
    EXPECT_EQ(ints.all(), (std::vector<std::pair<std::string, int32_t>>{{"a1", 12}, {"a2", 12}}));
    EXPECT_EQ(w.openApi(kNavPath).size(), 2u);
}

}  // namespace
