// The mail list of a chat view through the account's web-container module:
// service conversations ("hz_…", "pemolo-hz_…") go to the open API with
// the page's parameters, anything else is searched locally among the mails
// exchanged with that address; every request is answered once, on "main".
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "tests/web_container/web_world.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/module/web_container_module.h"

namespace {

using namespace webworld;
namespace faults = testservice::faults;
using mailworld::json;

constexpr const char* kMethod = "/quenrak/openapi/mail/queryMailList.txt";
constexpr const char* kPath = "mail/queryMailList.txt";
constexpr const char* kCounterpart = "a@example.com";

// The page's "query": URL-encoded JSON naming the chat strings.
std::string chatQuery(const std::vector<std::string>& chats) {
    json::array_t list(chats.begin(), chats.end());
    return zorvel::StringUtils::url_encode(json{{"chatStrings", list}}.dump());
}

std::string params(const std::vector<std::string>& chats, json more = json::object()) {
    more["query"] = chatQuery(chats);
    return more.dump();
}

// Held until released, then answered with a 500.
testservice::FaultScript stallThenFail() {
    testservice::FaultScript script = testservice::faults::serverError();
    script.stall = true;
    return script;
}

std::string paramValue(const testservice::RecordedRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.allParams()) {
        if (key == name) return value;
    }
    return "<missing>";
}

class QueryMailList : public ::testing::Test {
protected:
    QueryMailList() {
        // 45 mails from the counterpart, newest last, and a few with others.
        ids = w.module.seed("1", 45);
        for (int i = 0; i < 3; ++i) {
            w.module.world.file("1", mailworld::serverMail("other " + std::to_string(i), "zed@example.com",
                                                            1600000000000 + i));
        }
        EXPECT_TRUE(w.module.world.sync("1").ok);
        w.state([](testservice::StateData& d) {
            for (const char* chat : {"hz_1", "pemolo-hz_1"}) {
                json mails = json::array();
                for (int i = 0; i < 5; ++i) mails.push_back({{"mailId", std::string(chat) + "-" + std::to_string(i)}});
                d.chatMails[kEmail][chat] = mails;
            }
        });
        module = wan::WebContainerModule::Create(w.account());
    }

    // One request through the module, run until its first answer and a
    // while longer, so that a second answer would show.
    std::vector<PageAnswer> ask(const std::string& paramText) {
        auto page = std::make_shared<RecordingPage>();
        module->ajaxRequest(w.account(), "Contact", kMethod, paramText, page);
        EXPECT_TRUE(runMainUntil([&] { return page->count() > 0; }));
        runMainUntil([] { return false; }, std::chrono::milliseconds(200));
        return page->answers();
    }

    // Item ids of a local answer's summaries.
    static std::vector<std::string> mailIds(const json11::Json& answer) {
        std::vector<std::string> out;
        for (const auto& item : answer["dataList"].array_items()) out.push_back(item["mailId"].string_value());
        return out;
    }

    // The counterpart's mails as the search orders them, newest first.
    std::vector<std::string> newestFirst() const { return {ids.rbegin(), ids.rend()}; }

    WebWorld w;
    std::vector<std::string> ids;
    std::shared_ptr<wan::WebContainerModule> module;
};

TEST_F(QueryMailList, ServiceConversationsGoToTheOpenApiWithEveryParameter) {
    for (const std::string chat : {"hz_1", "pemolo-hz_1"}) {
        SCOPED_TRACE(chat);
        const size_t before = w.openApi(kPath).size();
        const auto answers = ask(params({chat, kCounterpart}, {{"offset", "1"}, {"length", 2}, {"folder", "x"}}));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].onMain);
        const json11::Json answer = answers[0].json();
        EXPECT_EQ(answer["resultCode"].string_value(), "success");
        EXPECT_EQ(mailIds(answer), (std::vector<std::string>{chat + "-1", chat + "-2"}));

        const auto sent = w.openApi(kPath);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(paramValue(sent.back(), "query"), chatQuery({chat, kCounterpart}));
        EXPECT_EQ(paramValue(sent.back(), "offset"), "1");
        EXPECT_EQ(paramValue(sent.back(), "length"), "2");
        EXPECT_EQ(paramValue(sent.back(), "folder"), "x");
    }
}

TEST_F(QueryMailList, OtherChatStringsAreSearchedLocallyAndPaged) {
    const auto newest = newestFirst();
    struct Case {
        const char* name;
        std::vector<std::string> chats;
        json page;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a page of 20 at a text offset", {kCounterpart}, {{"offset", "20"}, {"length", 20}},
         {newest.begin() + 20, newest.begin() + 40}},
        {"no length reads to the end", {kCounterpart}, {{"offset", 40}}, {newest.begin() + 40, newest.end()}},
        {"only the first chat string counts", {kCounterpart, "hz_1"}, {{"length", "3"}},
         {newest.begin(), newest.begin() + 3}},
        {"the prefix is case-sensitive", {"HZ_1"}, json::object(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answers = ask(params(c.chats, c.page));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].onMain);
        const json11::Json answer = answers[0].json();
        EXPECT_EQ(mailIds(answer), c.expected);
        EXPECT_EQ(answer["total"].int_value(), static_cast<int>(c.expected.size()));
        EXPECT_EQ(answer["email"].string_value(), kEmail);
        EXPECT_EQ(answer["resultCode"].string_value(), "success");
    }
    EXPECT_TRUE(w.openApi(kPath).empty()) << "the local path never asks the service";

    // A summary carries the mail's own fields.
    const json11::Json first = ask(params({kCounterpart}, {{"length", 1}}))[0].json()["dataList"][0];
    for (const char* member : {"clientExtraInfo", "encSubject", "encSummary", "folderId", "from", "id", "mailId",
                               "markedSubject", "owner", "read", "sessionId", "subject", "tagList", "timestamp",
                               "to"}) {
        EXPECT_FALSE(first[member].is_null()) << member;
    }
    EXPECT_EQ(first["from"].dump().find(kCounterpart) != std::string::npos, true) << first.dump();
}

TEST_F(QueryMailList, UnreadableQueriesAnswerTheEmptyList) {
    for (const std::string& text : {std::string("{}"), json{{"query", "%7Bnot json"}}.dump(),
                                   json{{"query", chatQuery({})}}.dump(),
                                   json{{"query", zorvel::StringUtils::url_encode(R"({"chatStrings": "hz_1"})")}}.dump()}) {
        SCOPED_TRACE(text);
        const auto answers = ask(text);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].onMain);
        EXPECT_EQ(answers[0].json(), wan::CommonAjaxUtil::EmptyListResult(w.account()));
    }
    EXPECT_TRUE(w.openApi(kPath).empty());
}

// Under each fault of the service, each request of both paths, and a
// signature save beside them, is answered exactly once, on "main"; a failed
// service request is the empty list.
TEST_F(QueryMailList, EveryRequestIsAnsweredOnceUnderEachFault) {
    struct Case {
        const char* name;
        testservice::FaultScript fault;
        bool release = false;
        bool emptyWeb = true;
    };
    const Case cases[] = {
        {"delay", faults::delay(std::chrono::milliseconds(300)), false, false},
        {"status 500", faults::serverError()},
        {"released stall", faults::stall(), true, false},
        {"released stall, then 500", stallThenFail(), true},
        {"drop", faults::drop()},
        {"not JSON", notJson()},
    };
    const json11::Json empty = wan::CommonAjaxUtil::EmptyListResult(w.account());
    w.module.world.exec("INSERT INTO ComposeSignature (rid, itemID, title, signature, isLocal) VALUES "
                        "(501, 'local_signature', 'Local', '', 1)");
    const std::string save = json{{"signature", json{{"mailId", "local_signature"}, {"subject", "S"}}.dump()}}.dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.script(kPath, faults::sticky(c.fault));
        const size_t sent = w.openApi(kPath).size();
        auto web = std::make_shared<RecordingPage>();
        auto local = std::make_shared<RecordingPage>();
        auto signature = std::make_shared<RecordingPage>();
        module->ajaxRequest(w.account(), "Contact", kMethod, params({"hz_1"}), web);
        module->ajaxRequest(w.account(), "Contact", kMethod, params({kCounterpart}, {{"length", 5}}), local);
        module->ajaxRequest(w.account(), "settingsGeneral", "saveSignature", save, signature);
        if (c.release) {
            ASSERT_TRUE(runMainUntil([&] { return w.openApi(kPath).size() > sent; }));
            EXPECT_EQ(web->count(), 0u) << "a stalled reply is waited for";
            w.service().releaseStalled();
        }
        ASSERT_TRUE(runMainUntil([&] { return web->count() > 0 && local->count() > 0 && signature->count() > 0; }));
        w.service().clearAllScripts();
        w.service().releaseStalled();
        runMainUntil([] { return false; }, std::chrono::milliseconds(300));
        ASSERT_EQ(web->count(), 1u);
        ASSERT_EQ(local->count(), 1u);
        ASSERT_EQ(signature->count(), 1u);
        EXPECT_TRUE(web->answers()[0].onMain);
        EXPECT_TRUE(signature->answers()[0].onMain);
        EXPECT_EQ(signature->answers()[0].json()["msg"].string_value(), "Save Signature Success");
        EXPECT_TRUE(local->answers()[0].onMain);
        if (c.emptyWeb) {
            EXPECT_EQ(web->answers()[0].json(), empty);
        } else {
            EXPECT_EQ(web->answers()[0].json()["dataList"].array_items().size(), 5u);
        }
        EXPECT_EQ(local->answers()[0].json()["total"].int_value(), 5);
    }
}

}  // namespace
