#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "web_container/handler/ajax_handler_factory.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/handler/unavailable_handlers.h"

namespace {

struct Entry {
    const char* module;
    const char* method;
};

// The table the pages rely on, in registration order.
const std::vector<Entry> kRows = {
    {"mms", "callCommonMethod"},
    {"navigate", "getMailNavData"},
    {"settingsGeneral", "getSignatureList"},
    {"settingsGeneral", "getSignature"},
    {"mms", "saveMimeItem"},
    {"mms", "loadMimeItem"},
    {"mms", "queryMimeItems"},
    {"recipient", "getRecipientResolveData"},
    {"recipient", "getRecentRecipientList"},
    {"navigate", "getCompanyContactNavData"},
    {"settingsGeneral", "saveSignature"},
    {"Contact", "/quenrak/openapi/mail/queryMailList.txt"},
    {"Contact", "/quenrak/openapi/mms/callCommonMethod.txt"},
    {"Contact", "/quenrak/openapi/recipient/getRecentRecipientList.txt"},
    {"Contact", "/quenrak/openapi/mms/queryMimeItems.txt"},
    {"Contact", "/quenrak/openapi/mms/loadMimeItem.txt"},
    {"Contact", "/quenrak/openapi/mms/operateItems.txt"},
    {"Contact", "syncContacts"},
    {"Contact", "getDisplayName"},
    {"Contact", "queryAddressBook"},
    {"Contact", "getCompanyData"},
    {"Contact", "getRecipientResolveData"},
    {"Contact", "getJobInfo"},
    {"Note", "getNotebookList"},
    {"Note", "GetNoteList"},
    {"Note", "OperateNotebook"},
    {"Note", "OperateNote"},
};

std::shared_ptr<wan::Account> account() {
    auto row = std::make_shared<wan::MutableAccount>();
    row->setEmail("mia@example.com");
    return row;
}

TEST(AjaxHandlerTable, HoldsTwentySevenRowsEachWithItsOwnObject) {
    wan::AjaxHandlerFactory table(account());
    table.RegisterAllHandlers();
    EXPECT_EQ(table.size(), kRows.size());
    std::set<wan::IAjaxHandler*> objects;
    for (const auto& row : kRows) {
        const auto& handler = table.GetHandler(row.module, row.method);
        ASSERT_TRUE(handler) << row.module << row.method;
        EXPECT_EQ(handler->account(), table.account());
        objects.insert(handler.get());
    }
    EXPECT_EQ(objects.size(), kRows.size()) << "no two rows share a handler object";
    // Same class, two objects.
    EXPECT_NE(table.GetHandler("mms", "callCommonMethod"),
              table.GetHandler("Contact", "/quenrak/openapi/mms/callCommonMethod.txt"));
}

TEST(AjaxHandlerTable, KeysAreTheJoinedTextsCaseIncluded) {
    wan::AjaxHandlerFactory table(account());
    table.RegisterAllHandlers();
    const auto& common = table.GetHandler("mms", "callCommonMethod");
    EXPECT_EQ(table.GetHandler("mmscall", "CommonMethod"), common);
    EXPECT_EQ(table.GetHandler("", "mmscallCommonMethod"), common);
    for (const auto& [module, method] : std::vector<std::pair<std::string, std::string>>{
             {"note", "getNoteList"}, {"Note", "getNoteList"}, {"mail", "ReplyMail"}, {"Contact", "AddContact"},
             {"contact", "getDisplayName"}, {"", ""}}) {
        EXPECT_FALSE(table.GetHandler(module, method)) << module << method;
    }
    // A later registration under a key replaces the row.
    auto replacement = std::make_shared<wan::GetJobInfoHandler>(table.account());
    table.RegisterHandler("Note", "OperateNote", replacement);
    EXPECT_EQ(table.GetHandler("Note", "OperateNote"), replacement);
    EXPECT_EQ(table.size(), kRows.size());
}

TEST(AjaxHandlerTable, EventPathAndAcceptFollowEachClass) {
    wan::AjaxHandlerFactory table(account());
    table.RegisterAllHandlers();
    const std::set<std::string> eventRows = {"mmsqueryMimeItems", "recipientgetRecentRecipientList",
                                             "navigategetCompanyContactNavData",
                                             "Contact/quenrak/openapi/recipient/getRecentRecipientList.txt",
                                             "Contact/quenrak/openapi/mms/queryMimeItems.txt", "ContactgetCompanyData"};
    for (const auto& row : kRows) {
        const auto& handler = table.GetHandler(row.module, row.method);
        const std::string key = std::string(row.module) + row.method;
        int32_t registered = 1;
        int32_t ordinary = 0;
        EXPECT_EQ(handler->IsEventRequest(registered, json11::Json()), eventRows.count(key) == 1) << key;
        EXPECT_TRUE(handler->IsEventRequest(ordinary, json11::Json())) << key;
    }
    const auto& operate = table.GetHandler("Contact", "/quenrak/openapi/mms/operateItems.txt");
    struct Case {
        json11::Json params;
        bool accepted;
    };
    for (const auto& c : std::vector<Case>{
             {json11::Json::object{{"storageType", wan::kPersonalContactCjType}, {"op", "delete_permanent"}}, true},
             {json11::Json::object{{"storageType", wan::kPersonalContactCjType}, {"op", "delete"}}, false},
             {json11::Json::object{{"storageType", wan::kCalendarCjType}, {"op", "delete_permanent"}}, false},
             {json11::Json::object{{"op", "delete_permanent"}}, false},
             {json11::Json(), false}}) {
        EXPECT_EQ(operate->AcceptRequest(c.params), c.accepted) << c.params.dump();
    }
    EXPECT_TRUE(table.GetHandler("Note", "OperateNote")->AcceptRequest(json11::Json()));
}

TEST(AjaxHandlerTable, KitsNotBuiltAnswerAtOnceThatTheyAreNotAvailable) {
    wan::AjaxHandlerFactory table(account());
    table.RegisterAllHandlers();
    std::vector<std::string> answers;
    auto record = [&](const json11::Json& answer) { answers.push_back(answer.dump()); };
    // Without the notes kit installed no user has a notes service.
    for (const char* method : {"getNotebookList", "GetNoteList", "OperateNote", "OperateNotebook"}) {
        table.GetHandler("Note", method)->InterpectAjax(method, json11::Json(), record);
    }
    int32_t type = 1;
    table.GetHandler("mms", "queryMimeItems")->InterpectAjax(type, "queryMimeItems", json11::Json(), "e", "id", record);
    ASSERT_EQ(answers.size(), 5u) << "answered during the call";
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(answers[i], R"({"message": "notes not available", "resultCode": "failure"})") << i;
    }
    EXPECT_EQ(answers[4], R"({"message": "mime items not available", "resultCode": "failure"})");
}

TEST(CommonAjaxUtil, ReadsIntegersFromNumbersAndLeadingDigitsOfTexts) {
    struct Case {
        json11::Json value;
        int32_t expected;
    };
    for (const auto& c : std::vector<Case>{{42, 42},
                                           {-7, -7},
                                           {"42", 42},
                                           {"  -12abc", -12},
                                           {"+5", 5},
                                           {"abc", -1},
                                           {"", -1},
                                           {"99999999999", -1},
                                           {json11::Json(int64_t{4294967299}), -1},
                                           {1e12, -1},
                                           {-1e12, -1},
                                           {2147483647, 2147483647},
                                           {-2147483648.0, INT32_MIN},
                                           {2.9, 2},
                                           {true, -1},
                                           {json11::Json(), -1},
                                           {json11::Json::array{1}, -1}}) {
        EXPECT_EQ(wan::CommonAjaxUtil::JsonIntValue(c.value), c.expected) << c.value.dump();
    }
}

TEST(CommonAjaxUtil, EmptyListCarriesTheAccountsAddress) {
    EXPECT_EQ(wan::CommonAjaxUtil::EmptyListResult(account()).dump(),
              R"({"dataList": [], "email": "mia@example.com", "resultCode": "success", "total": 0})");
}

}  // namespace
