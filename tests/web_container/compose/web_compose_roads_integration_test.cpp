// The compose object's roads: handler or open API by the network's state,
// the open-API path it builds and refuses, the reply text the page gets and
// what the directory cache learns from recipient lists; one answer per
// request under the service's faults.
#include <set>
#include <string>
#include <vector>

#include "driver/rpc/open_api_path.h"
#include "tests/web_container/compose/compose_world.h"
#include "web_container/cache/company_contact_query_impl.h"
#include "web_container/handler/ajax_handler_rows.h"
#include "web_container/startup/web_startup_impl.h"

namespace {

using composeworld::failureText;
using composeworld::json;
using webworld::RecordingPage;
namespace faults = composeworld::faults;
namespace testservice = quenrak::testservice;

constexpr const char* kWebComposeRoadsEmail = webworld::kEmail;

// Records the requests it answers, and answers each at once.
class SpyHandler final : public wan::IAjaxHandler {
public:
    using IAjaxHandler::IAjaxHandler;
    void InterpectAjax(const std::string& method, const json11::Json& params, wan::AjaxAnswer answer) override {
        calls.push_back(method + " " + params.dump());
        answer(json11::Json::object{{"resultCode", "success"}, {"from", "handler"}});
    }
    std::vector<std::string> calls;
};

class WebComposeRoads : public ::testing::Test {
protected:
    std::shared_ptr<SpyHandler> spy(const std::string& module, const std::string& method) {
        auto handler = std::make_shared<SpyHandler>(w.account());
        w.compose->handlerFactory()->RegisterHandler(module, method, handler);
        return handler;
    }

    composeworld::ComposeWorld w;
};

std::set<std::string> keysOf(const std::string& text) {
    std::set<std::string> keys;
    const json map = json::parse(text);
    for (const auto& item : map.items()) keys.insert(item.key());
    return keys;
}

TEST_F(WebComposeRoads, RecipientListsGoToTheOpenApiAndFeedTheDirectoryCache) {
    using Store = testservice::WebDirectoryStore;
    w.state([](testservice::StateData& d) {
        d.webDirectory.setDirectory(kWebComposeRoadsEmail, {{Store::department("d1", "", "d1", "Company"),
                                              Store::department("d2", "d1", "d1", "Sales"),
                                              Store::department("d3", "d2", "d1", "North"),
                                              Store::department("d4", "d1", "d1", "Legal"),
                                              Store::department("d9", "", "d9", "Partner")},
                                             3,
                                             1});
        d.webDirectory.setRecipients(kWebComposeRoadsEmail, {Store::recipient("a@x.example", "A", "d3"),
                                              Store::recipient("b@x.example", "B", "d9"),
                                              Store::recipient("c@x.example", "C", "")});
    });
    // The cache follows recipients only once it holds the directory.
    auto directory = std::dynamic_pointer_cast<wan::CompanyContactQueryImpl>(
        wan::WebStartupImpl::ForEmail(kWebComposeRoadsEmail)->companyContactQuery());
    ASSERT_TRUE(directory);
    webworld::IntAnswers counts;
    directory->GetAccountNum(counts.make("accounts"));
    ASSERT_TRUE(webmodule::runMainUntil([&] { return counts.count() == 1; }));
    auto departmentMap = [&] {
        auto page = std::make_shared<RecordingPage>();
        directory->GetDepartmentMap(page);
        EXPECT_TRUE(webmodule::runMainUntil([&] { return page->count() == 1; }));
        return webmodule::firstText(page);
    };

    auto page = w.ask("recipient", "getRecentRecipientList", json{{"count", 20}, {"quib_event", "recent"}});
    auto sent = w.service().requestsTo("webmail", "quenrak/openapi/recipient/getRecentRecipientList.txt");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("count"), "20");
    EXPECT_EQ(sent[0].param("accessToken"), mailworld::kToken);
    EXPECT_EQ(sent[0].signature.verdict, testservice::SignatureVerdict::Valid) << sent[0].signature.detail;
    EXPECT_EQ(page->texts(), std::vector<std::string>{sent[0].replyBody});
    EXPECT_EQ(webmodule::onMain(page), std::vector<bool>{true});
    EXPECT_EQ(keysOf(departmentMap()), (std::set<std::string>{"d1", "d2", "d3", "d9"}))
        << "each recipient's department and its ancestors, nothing else";

    // A search adds its recipients' departments; a recent list replaces.
    w.state([](testservice::StateData& d) {
        d.webDirectory.setRecipients(kWebComposeRoadsEmail, {Store::recipient("l@x.example", "L", "d4")});
    });
    w.ask("recipient", "getRecipientResolveData", json{{"keyword", "l"}});
    EXPECT_EQ(keysOf(departmentMap()), (std::set<std::string>{"d1", "d2", "d3", "d4", "d9"}));

    // The page gets a reply from its first "{" with escaped quotes
    // restored; the cache reads the body as it came.
    testservice::Reply reply;
    reply.contentType = "text/plain";
    reply.body = "\n {\"resultCode\": \"success\", \"note\": \"&quot;A&quot;\", "
                 "\"dataList\": [{\"departmentId\": \"d9\"}]}";
    w.service().script("webmail", "quenrak/openapi/recipient/getRecentRecipientList.txt", faults::answer(reply));
    page = w.ask("recipient", "getRecentRecipientList");
    EXPECT_EQ(page->texts(), std::vector<std::string>{
                                 R"({"resultCode": "success", "note": ""A"", "dataList": [{"departmentId": "d9"}]})"});
    EXPECT_EQ(keysOf(departmentMap()), (std::set<std::string>{"d9"}));
    for (const auto& path : w.sentPaths()) EXPECT_EQ(path.rfind("quenrak/openapi/", 0), 0u) << path;
}

TEST_F(WebComposeRoads, TheNetworkChoosesTheRoadOfPairsWithAHandler) {
    auto common = spy("mms", "callCommonMethod");
    auto recent = spy("recipient", "getRecentRecipientList");

    // Reachable: only the common method stays inside.
    EXPECT_EQ(json::parse(webmodule::firstText(w.ask("mms", "callCommonMethod", json{{"funcName", "f"}})))["from"],
              "handler");
    w.ask("recipient", "getRecentRecipientList");
    EXPECT_EQ(w.sentPaths(), std::vector<std::string>{"quenrak/openapi/recipient/getRecentRecipientList.txt"});
    EXPECT_EQ(common->calls, std::vector<std::string>{R"(callCommonMethod {"funcName": "f"})"});
    EXPECT_TRUE(recent->calls.empty());

    // Unreachable: every handler answers; data that is not JSON reaches it
    // as null.
    w.setReachable(false);
    auto page = w.askText("recipient", "getRecentRecipientList", "not json");
    EXPECT_EQ(recent->calls, std::vector<std::string>{"getRecentRecipientList null"});
    EXPECT_EQ(json::parse(webmodule::firstText(page))["from"], "handler");
    w.ask("mms", "callCommonMethod", json{{"funcName", "g"}});
    EXPECT_EQ(common->calls.size(), 2u);
    EXPECT_EQ(w.sentPaths().size(), 1u) << "nothing more went out";

    // The table's own handlers answer offline too: a kit not built says so.
    const json table = json::parse(webmodule::firstText(w.ask("navigate", "getCompanyContactNavData")));
    EXPECT_EQ(table["resultCode"], "failure");
    EXPECT_EQ(table["message"], "company directory not available");

    // A pair without a handler goes out whatever the network says, and the
    // page gets the reply text.
    page = w.ask("compose", "echoThis", json{{"a", "x"}});
    auto sent = w.service().requestsTo("webmail", "quenrak/openapi/compose/echoThis.txt");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("a"), "x");
    EXPECT_EQ(json::parse(webmodule::firstText(page))["data"]["params"]["a"], "x");
    w.setReachable(true);
    w.ask("compose", "echoThis");
    EXPECT_EQ(w.service().requestsTo("webmail", "quenrak/openapi/compose/echoThis.txt").size(), 2u);
}

TEST_F(WebComposeRoads, OnlyOneWordModulesAndMethodsLeaveAsAPath) {
    struct Case {
        const char* module;
        const char* method;
    };
    // The last is a table row whose method is a path: it has a handler, so
    // offline it would be answered inside, but it never leaves as a path.
    const Case refused[] = {
        {"..", "x"},         {"a", "b.txt"},    {"a/b", "c"},     {"", "m"},     {"m", ""},
        {"a", "b?c=1"},      {"mail%2f", "x"},  {"a", "b#c"},     {"a\n", "b"}, {"recipient ", "x"},
        {"a", "../../v1"},   {"Contact", "/quenrak/openapi/mms/queryMimeItems.txt"},
    };
    for (const Case& c : refused) {
        auto page = w.ask(c.module, c.method);
        EXPECT_EQ(page->texts(), std::vector<std::string>{failureText(400, "invalid open-API path")})
            << c.module << " " << c.method;
    }
    EXPECT_TRUE(w.sentPaths().empty());
    w.ask("Mail_2", "get_Item9");
    EXPECT_EQ(w.sentPaths(), std::vector<std::string>{"quenrak/openapi/Mail_2/get_Item9.txt"});
}

TEST_F(WebComposeRoads, AWebFailureAnswersItsCodeAndMessageOnMain) {
    w.service().script("webmail", "quenrak/openapi/compose/fails.txt", faults::resultCode(500, "x"));
    auto page = w.ask("compose", "fails");
    EXPECT_EQ(page->texts(), std::vector<std::string>{failureText(500, "x")});
    EXPECT_EQ(page->texts().front(), R"({"code": 500, "msg": "x"})");
    EXPECT_EQ(webmodule::onMain(page), std::vector<bool>{true});

    // A transport failure has the same shape.
    w.service().script("webmail", "quenrak/openapi/compose/fails.txt", faults::status(500));
    const json failure = json::parse(webmodule::firstText(w.ask("compose", "fails")));
    EXPECT_TRUE(failure["code"].is_number_integer());
    EXPECT_TRUE(failure["msg"].is_string());
    EXPECT_EQ(failure.size(), 2u);
}

TEST(WebComposeWithoutAccount, AnswersEveryRequestNoAccountAndHasNoLists) {
    composeworld::ComposeWorld w;
    auto stranger = wan::WebCompose::Create("nobody@elsewhere.example", 0);
    EXPECT_FALSE(stranger->attachmentManager());
    EXPECT_FALSE(stranger->handlerFactory());
    EXPECT_TRUE(stranger->GetUserProfile().empty());
    stranger->setSignatureEditing(true);
    EXPECT_TRUE(stranger->isSignatureEditing());
    EXPECT_FALSE(stranger->signatureAttachmentManager());
    for (const auto& [module, method] : std::vector<std::pair<std::string, std::string>>{
             {"mms", "callCommonMethod"}, {"mms", "saveMimeItem"}, {"compose", "echoThis"}, {"..", "x"}}) {
        auto page = std::make_shared<RecordingPage>();
        stranger->AjaxRequest(module, method, "{}", page);
        w.module.settle();
        EXPECT_EQ(page->texts(), std::vector<std::string>{failureText(400, "no account")}) << module << method;
    }
    EXPECT_TRUE(w.delegate->heard.empty());
    EXPECT_TRUE(w.sentPaths().empty());
}

// Every row of the table, and a pair without one, answer each request
// exactly once on either road, whatever the service does.
TEST_F(WebComposeRoads, EveryRequestIsAnsweredExactlyOnceUnderEachFault) {
    std::vector<std::string> paths = {"quenrak/openapi/compose/echoThis.txt"};
    for (const auto& row : wan::AjaxHandlerRows()) {
        if (wan::IsOpenApiWord(row.module) && wan::IsOpenApiWord(row.method)) {
            paths.push_back(std::string("quenrak/openapi/") + row.module + "/" + row.method + ".txt");
        }
    }
    testservice::Reply prefixed;
    prefixed.contentType = "text/plain";
    prefixed.body = "junk {&quot;resultCode&quot;: &quot;success&quot;}";
    struct Fault {
        const char* name;
        testservice::FaultScript script;
    };
    const std::vector<Fault> scripted = {
        {"500", faults::status(500)},
        {"delay", faults::delay(std::chrono::milliseconds(200))},
        {"stall", faults::stall()},
        {"drop", faults::drop()},
        {"prefixed", faults::answer(prefixed)},
        {"not JSON", webworld::notJson()},
    };
    for (const bool reachable : {true, false}) {
        w.setReachable(reachable);
        for (const auto& fault : scripted) {
            SCOPED_TRACE(std::string(fault.name) + (reachable ? " online" : " offline"));
            for (const auto& path : paths) w.service().script("webmail", path, faults::sticky(fault.script));
            std::vector<std::shared_ptr<RecordingPage>> pages;
            auto send = [&](const std::string& module, const std::string& method) {
                pages.push_back(std::make_shared<RecordingPage>());
                w.compose->AjaxRequest(module, method, "{}", pages.back());
            };
            for (const auto& row : wan::AjaxHandlerRows()) send(row.module, row.method);
            send("compose", "echoThis");
            EXPECT_TRUE(webmodule::runMainUntil(
                [&] {
                    // A stall holds each request until released; later ones
                    // arrive after an earlier release.
                    if (fault.script.stall) w.service().releaseStalled();
                    for (const auto& page : pages) {
                        if (page->count() == 0) return false;
                    }
                    return true;
                },
                std::chrono::seconds(40)));
            for (const auto& path : paths) {
                EXPECT_TRUE(w.service().waitForInFlight("webmail", path, 0, std::chrono::seconds(20))) << path;
            }
            w.module.settle();
            for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i]->count(), 1u) << "request " << i;
            for (const auto& path : paths) w.service().clearScripts("webmail", path);
        }
    }
    EXPECT_FALSE(w.service().requestsTo("webmail", "quenrak/openapi/compose/echoThis.txt").empty());
}

}  // namespace
