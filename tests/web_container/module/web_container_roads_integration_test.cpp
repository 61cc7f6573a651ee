// The three roads of a page request (local operation, handler, open API),
// the open-API fallback's path check and signing, and one answer per
// request under the service's faults.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/rpc/open_api_path.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "platform/linux/manual_network_reachability.h"
#include "tests/service/auth_support.h"
#include "tests/web_container/module/web_module_world.h"
#include "web_container/handler/ajax_handler_rows.h"
#include "web_container/handler/common_ajax_util.h"

namespace {

using webmodule::json;
using webworld::RecordingPage;
namespace faults = quenrak::testservice::faults;

// A handler that records which slot each request reached and answers a
// chosen number of times.
class WebContainerRoadsSpyHandler final : public wan::IAjaxHandler {
public:
    WebContainerRoadsSpyHandler(std::shared_ptr<wan::Account> account, bool eventPath, int answers)
        : IAjaxHandler(std::move(account)), eventPath_(eventPath), answers_(answers) {}
    void InterpectAjax(const std::string& method, const json11::Json& params, wan::AjaxAnswer answer) override {
        calls.push_back("ordinary " + method + " " + params.dump());
        for (int i = 0; i < answers_; ++i) answer(json11::Json::object{{"resultCode", "success"}, {"n", i}});
    }
    void InterpectAjax(int32_t& type, const std::string& method, const json11::Json&, const std::string& event,
                       const std::string& identifier, wan::AjaxAnswer answer) override {
        calls.push_back("event " + std::to_string(type) + " " + method + " " + event + " " + identifier);
        for (int i = 0; i < answers_; ++i) answer(json11::Json::object{{"resultCode", "success"}, {"n", i}});
    }
    bool IsEventRequest(int32_t& type, const json11::Json& params) override {
        return eventPath_ || wan::IAjaxHandler::IsEventRequest(type, params);
    }
    void unregisterModel(const std::string& identifier) override { calls.push_back("unregister " + identifier); }
    std::vector<std::string> calls;

private:
    const bool eventPath_;
    const int answers_;
};

class WebContainerRoads : public ::testing::Test {
protected:
    std::shared_ptr<WebContainerRoadsSpyHandler> spy(const std::string& module, const std::string& method, bool eventPath = false,
                                    int answers = 1) {
        auto handler = std::make_shared<WebContainerRoadsSpyHandler>(w.mail.world.account, eventPath, answers);
        w.web->handlers()->RegisterHandler(module, method, handler);
        return handler;
    }
    std::shared_ptr<RecordingPage> invoke(const std::string& module, const std::string& method, const json& params,
                                         const std::string& identifier, size_t answers = 1) {
        auto page = std::make_shared<RecordingPage>();
        w.web->invokeRequest(module, method, params.dump(), identifier, page);
        EXPECT_TRUE(webmodule::runMainUntil([&] { return page->count() >= answers; }));
        w.settle();
        return page;
    }
    // Paths of the web-mail requests sent since `from`.
    std::vector<std::string> sentPaths(size_t from = 0) {
        std::vector<std::string> paths;
        auto all = w.webmailRequests();
        for (size_t i = from; i < all.size(); ++i) paths.push_back(all[i].path);
        return paths;
    }

    webmodule::ModuleWebWorld w;
};

TEST_F(WebContainerRoads, EachRequestTakesItsOneRoad) {
    auto mms = spy("mms", "callCommonMethod");
    auto contact = spy("Contact", "/quenrak/openapi/mms/callCommonMethod.txt");
    auto local = std::make_shared<webmodule::LocalOperations>();
    w.web->RegisterLocalHandler(local);

    EXPECT_EQ(w.ajax("mms", "callCommonMethod", {{"funcName", "f"}})->texts(),
              std::vector<std::string>{R"({"n": 0, "resultCode": "success"})"});
    w.ajax("Contact", "/quenrak/openapi/mms/callCommonMethod.txt", {{"funcName", "g"}});
    EXPECT_EQ(mms->calls, std::vector<std::string>{R"(ordinary callCommonMethod {"funcName": "f"})"});
    EXPECT_EQ(contact->calls,
              std::vector<std::string>{R"(ordinary /quenrak/openapi/mms/callCommonMethod.txt {"funcName": "g"})"});
    // Split elsewhere, the joined texts are the same key.
    w.ajax("mmscall", "CommonMethod", json::object());
    EXPECT_EQ(mms->calls.size(), 2u);

    // A table entry under a local operation's pair is never used.
    auto shadow = spy("Contact", "AddContact");
    EXPECT_EQ(w.ajax("Contact", "AddContact", json::object())->texts(), std::vector<std::string>{""});
    EXPECT_TRUE(shadow->calls.empty());
    ASSERT_EQ(local->calls().size(), 1u);
    EXPECT_EQ(local->calls()[0].op, "AddContact");
    EXPECT_TRUE(sentPaths().empty()) << "handlers and local operations send nothing";

    // Case matters: these have no entry and no local operation. A plain word
    // names no open-API route, so they are answered here and nothing leaves.
    EXPECT_EQ(webmodule::firstText(w.ajax("note", "getNoteList", {{"notebookId", "1"}})),
              R"({"message": "getNoteList not available", "resultCode": "failure"})");
    EXPECT_EQ(webmodule::firstText(w.ajax("mail", "ReplyMail", {{"mailId", "m1"}})),
              R"({"message": "ReplyMail not available", "resultCode": "failure"})");
    EXPECT_TRUE(sentPaths().empty());
    EXPECT_EQ(local->calls().size(), 1u);

    // The deletion handler takes only permanent deletions of personal
    // contacts; anything else on its path goes to the service as it came,
    // below the web mail's base like every open-API call.
    const json refused = {{"storageType", wan::kPersonalContactCjType}, {"op", "delete"}, {"opTarget", "x"}};
    auto out = w.ajax("Contact", "/quenrak/openapi/mms/operateItems.txt", refused);
    auto sent = w.webmailRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].hostRooted);
    EXPECT_EQ(sent[0].path, "quenrak/openapi/mms/operateItems.txt");
    EXPECT_EQ(sent[0].param("op"), "delete");
    EXPECT_EQ(sent[0].param("opTarget"), "x");
    EXPECT_EQ(json::parse(webmodule::firstText(out))["data"]["method"], "operateItems");
}

// The contacts kit is not built yet: its rows keep the page's own road to
// the service while it can be reached, and say "not available" only when it
// cannot.
TEST_F(WebContainerRoads, RowsOfKitsNotBuiltYetGoToTheirOpenApiRouteOnline) {
    auto network = zorvel::platform::ManualNetworkReachability::create();
    zorvel_gen::NetworkTools::injectNetworkMsg(network);
    struct Reset {
        ~Reset() { zorvel_gen::NetworkTools::injectNetworkMsg(nullptr); }
    } reset;
    const json taken = {{"storageType", wan::kPersonalContactCjType}, {"op", "delete_permanent"}};
    const json load = {{"itemId", "c1"}};

    network->setStatus(zorvel_gen::NetworkStatus::kReachableViaWiFi);
    quenrak::test::drainMain();
    auto deleted = w.ajax("Contact", "/quenrak/openapi/mms/operateItems.txt", taken);
    auto loaded = w.ajax("Contact", "/quenrak/openapi/mms/loadMimeItem.txt", load);
    EXPECT_EQ(sentPaths(), (std::vector<std::string>{"quenrak/openapi/mms/operateItems.txt",
                                                     "quenrak/openapi/mms/loadMimeItem.txt"}));
    EXPECT_EQ(json::parse(webmodule::firstText(deleted))["data"]["method"], "operateItems");
    EXPECT_EQ(json::parse(webmodule::firstText(loaded))["data"]["params"]["itemId"], "c1");
    EXPECT_EQ(w.webmailRequests().at(1).param("accessToken"), mailworld::kToken);
    // A row named by a plain word has no route to fall back to.
    EXPECT_EQ(webmodule::firstText(w.ajax("Contact", "syncContacts", json::object())),
              R"({"message": "contacts not available", "resultCode": "failure"})");
    EXPECT_EQ(w.webmailRequests().size(), 2u);

    network->setStatus(zorvel_gen::NetworkStatus::kNotReachable);
    quenrak::test::drainMain();
    EXPECT_EQ(webmodule::firstText(w.ajax("Contact", "/quenrak/openapi/mms/operateItems.txt", taken)),
              R"({"message": "contacts not available", "resultCode": "failure"})");
    EXPECT_EQ(webmodule::firstText(w.ajax("Contact", "/quenrak/openapi/mms/loadMimeItem.txt", load)),
              R"({"message": "contacts not available", "resultCode": "failure"})");
    EXPECT_EQ(w.webmailRequests().size(), 2u) << "nothing leaves offline";
}

TEST_F(WebContainerRoads, RegisteredRequestsTakeTheEventFormOnlyWhereTheHandlerAsks) {
    auto plain = spy("navigate", "getMailNavData");
    auto live = spy("recipient", "getRecentRecipientList", true, 3);
    invoke("navigate", "getMailNavData", {{"quib_event", "e1"}}, "id-1");
    EXPECT_EQ(plain->calls, std::vector<std::string>{R"(ordinary getMailNavData {"quib_event": "e1"})"})
        << "the identifier is dropped";

    // Three answers of one request: three callbacks (and three cost lines).
    auto page = invoke("recipient", "getRecentRecipientList", {{"quib_event", "recent"}}, "id-2", 3);
    EXPECT_EQ(page->count(), 3u);
    EXPECT_EQ(live->calls, std::vector<std::string>{"event 1 getRecentRecipientList recent id-2"});
    // A non-text event name reads as empty; ajaxRequest never takes the event form.
    invoke("recipient", "getRecentRecipientList", {{"quib_event", 5}}, "id-3", 3);
    w.ajax("recipient", "getRecentRecipientList", {{"quib_event", "recent"}}, 3);
    EXPECT_EQ(live->calls.at(1), "event 1 getRecentRecipientList  id-3");
    EXPECT_EQ(live->calls.at(2), R"(ordinary getRecentRecipientList {"quib_event": "recent"})");

    w.web->unregisterModel("recipient", "getRecentRecipientList", "id-2");
    w.web->unregisterModel("recipient", "nothing", "id-2");
    EXPECT_EQ(live->calls.back(), "unregister id-2");
    EXPECT_EQ(live->calls.size(), 4u);
}

TEST_F(WebContainerRoads, FallbackSendsOnlyOpenApiPathsSignedWithTheParameters) {
    auto page = w.ajax("Contact", "/quenrak/openapi/x/y.txt", {{"a", "x"}, {"n", 5}});
    auto sent = w.webmailRequests();
    ASSERT_EQ(sent.size(), 1u);
    const auto& request = sent[0];
    EXPECT_EQ(request.path, "quenrak/openapi/x/y.txt");
    EXPECT_EQ(request.param("a"), "x");
    EXPECT_EQ(request.param("n"), "5");
    EXPECT_EQ(request.param("accessToken"), mailworld::kToken);
    EXPECT_TRUE(request.param("lang").has_value());
    EXPECT_EQ(request.signature.verdict, quenrak::testservice::SignatureVerdict::Valid) << request.signature.detail;
    // The page gets the service's reply text as it is, on "main".
    EXPECT_EQ(page->texts(), std::vector<std::string>{request.replyBody});
    EXPECT_EQ(webmodule::onMain(page), std::vector<bool>{true});
    const json echoed = json::parse(webmodule::firstText(page))["data"]["params"];
    EXPECT_EQ(echoed["a"], "x");
    EXPECT_EQ(echoed["n"], "5");

    // A reply without "resultCode" is a success too; a 500 gives only the
    // failure's message.
    w.service().script("webmail", "quenrak/openapi/x/plain.txt", faults::withoutResultCode({{"k", 1}}));
    EXPECT_EQ(json::parse(webmodule::firstText(w.ajax("m", "quenrak/openapi/x/plain.txt", json::object())))["data"]["k"],
              1);
    w.service().script("webmail", "quenrak/openapi/x/busy.txt", faults::resultCode(1001, "try later"));
    EXPECT_EQ(w.ajax("m", "quenrak/openapi/x/busy.txt", json::object())->texts(),
              std::vector<std::string>{"try later"});

    w.service().script("webmail", "quenrak/openapi/x/down.txt", faults::status(500));
    auto down = w.ajax("m", "quenrak/openapi/x/down.txt", json::object());
    EXPECT_EQ(down->count(), 1u);
    EXPECT_NE(webmodule::firstText(down).rfind("{", 0), 0u) << "the failure's message, not a body";

    // A request without an account goes out in the module's.
    auto anonymous = std::make_shared<RecordingPage>();
    w.web->ajaxRequest(nullptr, "note", "/quenrak/openapi/note/getNoteList.txt", "{}", anonymous);
    EXPECT_TRUE(webmodule::runMainUntil([&] { return anonymous->count() == 1; }));
    EXPECT_EQ(w.webmailRequests().back().path, "quenrak/openapi/note/getNoteList.txt");
    EXPECT_EQ(w.webmailRequests().back().param("accessToken"), mailworld::kToken);

    // Parameter text that is not JSON sends no parameters.
    w.ajaxText("m", "quenrak/openapi/x/text.txt", "not json");
    EXPECT_FALSE(w.webmailRequests().back().param("a").has_value());
}

// The method text becomes the path of a request that carries the user's
// token: it leaves only as an open-API route, the same one with or without
// its leading "/", and the token goes nowhere else.
TEST_F(WebContainerRoads, FallbackMethodTextsLeaveOnlyAsOpenApiRoutes) {
    struct Case {
        const char* method;
        const char* sentPath;  // nullptr: answered here, nothing sent
        const char* answer;    // for what is answered here
    };
    const char* notAvailable = R"({"message": "getNoteList not available", "resultCode": "failure"})";
    const char* invalid = wan::WebContainerModule::kInvalidPath;
    const std::vector<Case> cases = {
        {"quenrak/openapi/x/y.txt", "quenrak/openapi/x/y.txt", nullptr},
        {"/quenrak/openapi/x/y.txt", "quenrak/openapi/x/y.txt", nullptr},
        {"quenrak/openapi/task/getTaskByType.txt?", "quenrak/openapi/task/getTaskByType.txt", nullptr},
        {"getNoteList", nullptr, notAvailable},
        {"../../v1/items/update", nullptr, invalid},
        {"quenrak/openapi/../../v1/items/update.txt", nullptr, invalid},
        {"%2e%2e/x", nullptr, invalid},
        {"quenrak%2Fopenapi%2Fx%2Fy.txt", nullptr, invalid},
        {"quenrak/openapi/x%2Fy.txt", nullptr, invalid},
        {"quenrak/openapi/a/b.txt?x=1", nullptr, invalid},
        {"quenrak/openapi/a/b.txt#f", nullptr, invalid},
        {"quenrak/openapi/a/b/c.txt", nullptr, invalid},
        {"//quenrak/openapi/a/b.txt", nullptr, invalid},
        {"https://evil.example/x", nullptr, invalid},
        {"//evil.example/x", nullptr, invalid},
        {"", nullptr, invalid},
    };
    for (const auto& c : cases) {
        const size_t before = w.webmailRequests().size();
        auto page = w.ajax("Contact", c.method, {{"a", "x"}});
        auto sent = w.webmailRequests();
        if (c.sentPath) {
            ASSERT_EQ(sent.size(), before + 1) << c.method;
            EXPECT_EQ(sent.back().path, c.sentPath) << c.method;
            EXPECT_FALSE(sent.back().hostRooted) << c.method;
        } else {
            EXPECT_EQ(sent.size(), before) << c.method;
            EXPECT_EQ(page->texts(), std::vector<std::string>{c.answer}) << c.method;
        }
    }
    // Whatever was sent went to an open-API route; the service saw the token
    // on nothing else.
    for (const auto& request : w.service().requests()) {
        if (request.param("accessToken") != mailworld::kToken) continue;
        EXPECT_EQ(request.service, "webmail") << request.path;
        EXPECT_TRUE(wan::IsOpenApiRoute(request.path)) << request.path;
    }
}

// Every row and the fallback answer each request exactly once, whatever the
// service does to the fallback.
TEST_F(WebContainerRoads, EveryRequestIsAnsweredExactlyOnceUnderEachFault) {
    const std::string route = "quenrak/openapi/x/faulty.txt";
    struct Fault {
        const char* name;
        quenrak::testservice::FaultScript script;
    };
    std::vector<Fault> scripted = {
        {"500", faults::status(500)},
        {"delay", faults::delay(std::chrono::milliseconds(300))},
        {"drop", faults::drop()},
        {"not JSON", faults::answer(quenrak::testservice::Reply::text(200, "<html>busy</html>", "text/html"))},
        {"resultCode failure", faults::resultCode("failure", "no")},
        {"resultCode 1001", faults::resultCode(1001, "no")},
        {"resultCode null", faults::resultCode(nullptr)},
        {"resultCode 200", faults::resultCode(200)},
        {"no resultCode", faults::withoutResultCode()},
        {"stall", faults::stall()},
    };
    for (auto& fault : scripted) {
        SCOPED_TRACE(fault.name);
        w.service().script("webmail", route, faults::sticky(fault.script));
        std::vector<std::shared_ptr<RecordingPage>> pages;
        auto send = [&](int32_t type, const std::string& module, const std::string& method) {
            auto page = std::make_shared<RecordingPage>();
            w.web->ajaxRequest(w.mail.world.account, type, module, method, "{}", "id", page);
            pages.push_back(page);
        };
        for (const auto& row : wan::AjaxHandlerRows()) {
            send(0, row.module, row.method);
            send(1, row.module, row.method);
        }
        send(0, "Contact", route);
        send(1, "Contact", route);
        if (fault.script.stall) {
            ASSERT_TRUE(w.service().waitForInFlight("webmail", route, 2, std::chrono::seconds(10)));
            w.service().releaseStalled();
        }
        EXPECT_TRUE(webmodule::runMainUntil([&] {
            for (const auto& page : pages) {
                if (page->count() == 0) return false;
            }
            return true;
        }));
        w.settle();
        for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i]->count(), 1u) << "request " << i;
        auto sent = w.service().requestsTo("webmail", route);
        ASSERT_GE(sent.size(), 2u);
        EXPECT_TRUE(sent[sent.size() - 1].scripted && sent[sent.size() - 2].scripted);
        // Besides the fallback only the open-API routes of rows whose kit is
        // not built yet went out.
        for (const auto& request : w.webmailRequests()) {
            if (request.path != route) EXPECT_TRUE(wan::IsOpenApiRoute(request.path)) << request.path;
        }
        w.service().clearScripts("webmail", route);
    }
}

}  // namespace
