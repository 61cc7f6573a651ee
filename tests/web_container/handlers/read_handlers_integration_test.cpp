// The read handlers of the web pages against the account's database and the
// local test service: the mail navigation data, the compose signatures and
// the common method's calendar folders and cached replies.
#include <gtest/gtest.h>

#include "src/mail_common/signature/signature_sync_entity.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "tests/web_container/web_world.h"
#include "web_container/handlers/call_common_method_handler.h"
#include "web_container/handlers/get_mail_nav_data_handler.h"
#include "web_container/handlers/signature_handlers.h"

namespace {

using namespace webworld;

class ReadHandlers : public ::testing::Test {
protected:
    ReadHandlers() {
        static auto* signatureEntities = new wan::SignatureSyncEntityFactory();
        wan::ISyncEntityFactory::Register("signature", signatureEntities);
    }
    void exec(const std::string& sql) { w.module.world.exec(sql); }

    WebWorld w;
};

// ---- mail navigation data

TEST_F(ReadHandlers, NavigationDataWithoutQueryFolderIsNullAtOnce) {
    auto handler = std::make_shared<wan::GetMailNavDataHandler>(w.account());
    AnswerLog log;
    const json11::Json cases[] = {json11::Json(), json11::Json::object{}, json11::Json::object{{"queryFolder", 0}},
                                  json11::Json::object{{"queryTag", 1}, {"queryStack", 1}}};
    for (const auto& params : cases) handler->InterpectAjax("getMailNavData", params, log.fn());
    ASSERT_EQ(log.count(), 4u);
    for (const auto& answer : log.answers()) {
        EXPECT_EQ(answer.text, "null");
        EXPECT_EQ(answer.thread, std::this_thread::get_id());
    }
}

TEST_F(ReadHandlers, NavigationDataListsTheMailFoldersWithTheirCounts) {
    // "Projects" sits inside the inbox; a calendar folder is no mail folder.
    exec("UPDATE Folder SET parentID = '1', unreadCount = 4, mailsCount = 9, pop = 1, \"order\" = 6000000000 "
         "WHERE folderID = '5'");
    exec("INSERT INTO Folder (rid, folderID, type, name) VALUES (900, 'cal', 200, 'Calendar')");
    auto handler = std::make_shared<wan::GetMailNavDataHandler>(w.account());
    AnswerLog log;
    handler->InterpectAjax("getMailNavData", json11::Json::object{{"queryFolder", 1}}, log.fn());
    handler->InterpectAjax("getMailNavData", json11::Json::object{{"queryFolder", 2}}, log.fn());
    ASSERT_TRUE(log.waitFor(2));
    for (const auto& answer : log.answers()) EXPECT_TRUE(answer.onMain);
    EXPECT_EQ(log.answers()[0].text, log.answers()[1].text);

    const json11::Json answer = log.last();
    EXPECT_EQ(answer["email"].string_value(), kEmail);
    std::map<std::string, json11::Json> byId;
    for (const auto& folder : answer["folders"].array_items()) byId[folder["id"].string_value()] = folder;
    const size_t mailFolders =
        std::stoul(w.module.world.value("SELECT COUNT(*) FROM Folder WHERE type BETWEEN 0 AND 8"));
    EXPECT_EQ(answer["folders"].array_items().size(), mailFolders);
    EXPECT_EQ(byId.count("cal"), 0u);
    ASSERT_EQ(byId.count("5"), 1u);
    EXPECT_EQ(byId["5"].dump(), json11::Json(json11::Json::object{{"encName", "Projects"},
                                                                   {"id", "5"},
                                                                   {"name", "Projects"},
                                                                   {"order", 6000000000LL},
                                                                   {"parentId", "1"},
                                                                   {"pop", true},
                                                                   {"system", false},
                                                                   {"topParentId", "1"},
                                                                   {"total", 9},
                                                                   {"unread", 4}})
                                    .dump());
    for (const auto& [id, folder] : byId) {
        if (id != "5") EXPECT_TRUE(folder["system"].bool_value()) << id;
        EXPECT_EQ(folder["encName"], folder["name"]) << id;
        EXPECT_EQ(folder["topParentId"], folder["parentId"]) << id;
    }
}

TEST_F(ReadHandlers, NavigationDataOfAnAccountWithoutMailFoldersIsAnEmptyList) {
    exec("DELETE FROM Folder WHERE type BETWEEN 0 AND 8");
    auto handler = std::make_shared<wan::GetMailNavDataHandler>(w.account());
    AnswerLog log;
    handler->InterpectAjax("", json11::Json::object{{"queryFolder", 1}}, log.fn());
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(log.answers()[0].text, std::string("{\"email\": \"") + kEmail + "\", \"folders\": []}");
}

// ---- signatures

class SignatureHandlers : public ReadHandlers {
protected:
    std::string serve(const std::string& title, std::vector<std::string> tags, int64_t dateMs) {
        return w.state([&](testservice::StateData& d) {
            return d.signatures.put(d.items, kEmail,
                                    {{"signatureTitle", title},
                                     {"bodyHTML", "<p>" + title + "</p>"},
                                     {"date", dateMs},
                                     {"tags", tags}});
        });
    }
};

TEST_F(SignatureHandlers, TheListFollowsTheRefreshAndMarksTheDefaultForNewMails) {
    const std::string forNew = serve("New", {"TagsignatureIdForNew"}, 1700000001000);
    const std::string forReplies = serve("Replies", {"TagsignatureIdForResponse"}, 1700000002000);
    const std::string both = serve("Both", {"TagsignatureIdForNew", "TagsignatureIdForResponse"}, 1700000003000);
    const std::string plain = serve("Plain", {}, 1700000004000);
    // The local signature counts as the default whatever its tags say.
    w.module.module->updateSignature(w.account(), "<p>Local</p>", {});
    quenrak::test::flushWrites(w.module.world.database);

    auto handler = std::make_shared<wan::GetSignatureListHandler>(w.account());
    AnswerLog log;
    handler->InterpectAjax("getSignatureList", json11::Json(), log.fn());
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_TRUE(log.answers()[0].onMain);
    const json11::Json answer = log.last();
    EXPECT_EQ(answer["email"].string_value(), kEmail);
    EXPECT_TRUE(answer["resultCode"].is_null());
    std::map<std::string, json11::Json> byTitle;
    for (const auto& item : answer["dataList"].array_items()) byTitle[item["subject"].string_value()] = item;
    ASSERT_EQ(byTitle.size(), 5u) << answer.dump();

    const json11::Json forNewMark = json11::Json::object{{"TagsignatureIdForNew", true}};
    const json11::Json none = json11::Json::object{};
    EXPECT_EQ(byTitle["New"]["defaultTypeSet"], forNewMark);
    EXPECT_EQ(byTitle["Both"]["defaultTypeSet"], forNewMark);
    EXPECT_EQ(byTitle["Replies"]["defaultTypeSet"], none);
    EXPECT_EQ(byTitle["Plain"]["defaultTypeSet"], none);
    EXPECT_EQ(byTitle["Local"]["defaultTypeSet"], forNewMark);

    const json11::Json& item = byTitle["Replies"];
    EXPECT_EQ(item["id"].string_value(), forReplies);
    EXPECT_EQ(item["mailId"].string_value(), forReplies);
    EXPECT_EQ(item["encSubject"].string_value(), "Replies");
    EXPECT_TRUE(item["timestamp"].is_number());
    EXPECT_EQ(item["timestamp"].longLong_value(), std::stoll(w.module.world.value(
                                                  "SELECT date FROM ComposeSignature WHERE title = 'Replies'")));
    EXPECT_EQ(item["type"].string_value(), "signature");
    EXPECT_EQ(item["folderId"].string_value(), "8");
    EXPECT_EQ(item["owner"].string_value(), kEmail);
    EXPECT_EQ(item["encSummary"].string_value(), "fasdfasfasfasf");
    EXPECT_EQ(item["saveToSendFolder"], json11::Json(true));
    EXPECT_EQ(item["separatedSend"], json11::Json(false));
    EXPECT_EQ(item["clientExtraInfo"], json11::Json(json11::Json::object{{"displaySize", "1KB"}}));
    (void)forNew;
    (void)both;
    (void)plain;
}

TEST_F(SignatureHandlers, AFailedRefreshStillListsTheLocalRows) {
    w.module.module->updateSignature(w.account(), "<p>Local</p>", {});
    quenrak::test::flushWrites(w.module.world.database);
    w.service().script("api", "v1/items/sync", testservice::faults::serverError());
    auto handler = std::make_shared<wan::GetSignatureListHandler>(w.account());
    AnswerLog log;
    handler->InterpectAjax("getSignatureList", json11::Json(), log.fn());
    ASSERT_TRUE(log.waitFor(1));
    ASSERT_EQ(log.last()["dataList"].array_items().size(), 1u) << log.last().dump();
    EXPECT_EQ(log.last()["dataList"][0]["subject"].string_value(), "Local");
}

TEST_F(SignatureHandlers, OneSignatureByItsIdAndAFailureForAnUnknownOne) {
    const std::string id = serve("Work", {}, 1700000005000);
    auto list = std::make_shared<wan::GetSignatureListHandler>(w.account());
    AnswerLog refreshed;
    list->InterpectAjax("getSignatureList", json11::Json(), refreshed.fn());
    ASSERT_TRUE(refreshed.waitFor(1));

    auto handler = std::make_shared<wan::GetSignatureHandler>(w.account());
    AnswerLog log;
    handler->InterpectAjax("getSignature", json11::Json::object{{"signatureId", id}}, log.fn());
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_TRUE(log.answers()[0].onMain);
    const json11::Json data = log.last()["data"];
    EXPECT_EQ(data["mailId"].string_value(), id);
    EXPECT_EQ(data["owner"].string_value(), kEmail);
    EXPECT_EQ(data["body"].string_value(), "<p>Work</p>");
    EXPECT_EQ(data["html"], json11::Json(true));
    EXPECT_EQ(data["full"], json11::Json(true));
    EXPECT_EQ(data["type"].string_value(), "signature");
    EXPECT_TRUE(data["timestamp"].is_number());

    const json11::Json unknown[] = {json11::Json::object{{"signatureId", "nope"}}, json11::Json::object{},
                                    json11::Json(), json11::Json::object{{"signatureId", 42}}};
    AnswerLog missing;
    for (const auto& params : unknown) handler->InterpectAjax("getSignature", params, missing.fn());
    ASSERT_TRUE(missing.waitFor(4));
    for (const auto& answer : missing.answers()) {
        EXPECT_EQ(answer.text, R"({"message": "signature not found", "resultCode": "failure"})");
    }
}

// ---- the common method

TEST_F(ReadHandlers, CalendarFoldersTakeTheirColourByTypeAndRowId) {
    exec("DELETE FROM Folder WHERE type IN (200, 203)");
    exec("INSERT INTO Folder (rid, folderID, parentID, type, name) VALUES "
         "(100, 'own', '0', 200, 'Mine'), (104, 's4', 'own', 203, 'Four'), (105, 's5', 'own', 203, 'Five'), "
         "(106, 's6', 'own', 203, 'Six'), (107, 's7', 'own', 203, 'Seven'), (300, 'x', '0', 201, 'Other')");
    auto handler = std::make_shared<wan::CallCommonMethodHandler>(w.account());
    AnswerLog log;
    // The storage type plays no part in choosing the calendar list.
    handler->InterpectAjax("callCommonMethod",
                           json11::Json::object{{"funcName", "calendarListFolder"},
                                                {"storageType", "quenrak_mt_personalcontact"}},
                           log.fn());
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_TRUE(log.answers()[0].onMain);
    const json11::Json answer = log.last();
    EXPECT_TRUE(answer["resultCode"].is_null());
    EXPECT_TRUE(answer["email"].is_null());
    std::map<std::string, json11::Json> byId;
    for (const auto& folder : answer["data"].array_items()) byId[folder["id"].string_value()] = folder;
    ASSERT_EQ(byId.size(), 5u) << answer.dump();
    const std::pair<const char*, const char*> colours[] = {
        {"own", "#0086e0"}, {"s4", "#e74936"}, {"s5", "#9473d6"}, {"s6", "#01b2b4"}, {"s7", "#65ac16"}};
    for (const auto& [id, colour] : colours) EXPECT_EQ(byId[id]["color"].string_value(), colour) << id;
    EXPECT_EQ(byId["own"]["system"], json11::Json(true));
    for (const char* id : {"s4", "s5", "s6", "s7"}) EXPECT_TRUE(byId[id]["system"].is_null()) << id;
    EXPECT_EQ(byId["s5"].dump(), json11::Json(json11::Json::object{
                                                 {"encName", "Five"},
                                                 {"name", "Five"},
                                                 {"id", "s5"},
                                                 {"parentId", "own"},
                                                 {"selected", false},
                                                 {"topParentId", "0"},
                                                 {"color", "#9473d6"},
                                                 {"shareInfo", json11::Json::object{{"aclList", json11::Json::array()}}},
                                             })
                                     .dump());
}

TEST_F(ReadHandlers, EveryCommonMethodRequestIsAnswered) {
    auto handler = std::make_shared<wan::CallCommonMethodHandler>(w.account());
    AnswerLog log;
    handler->InterpectAjax("callCommonMethod", json11::Json::object{{"funcName", "noSuchFunction"}}, log.fn());
    handler->InterpectAjax("callCommonMethod", json11::Json(), log.fn());
    handler->InterpectAjax("callCommonMethod",
                           json11::Json::object{{"funcName", "contactListTag"}, {"storageType", "quenrak_mt_calendar"}},
                           log.fn());
    ASSERT_EQ(log.count(), 3u);
    EXPECT_EQ(log.answers()[0].text, R"({"message": "unknown function", "resultCode": "failure"})");
    EXPECT_EQ(log.answers()[1].text, R"({"message": "unknown function", "resultCode": "failure"})");
    EXPECT_EQ(log.answers()[2].text, R"({"message": "contacts not available", "resultCode": "failure"})");
}

}  // namespace
