// The mail requests as the service records them: which parameters travel
// at the top level, what the "data" object holds and whether "fp" is sent;
// the parameters of a mail folder's sync; and the answers as the service
// gives them (plain and \u-escaped text alternate).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "src/mail/requests/api_load_mail_detail_request.h"
#include "src/mail/requests/mail_requests.h"
#include "src/mail_common/requests/api_content_requests.h"
#include "src/mail_common/requests/api_search_request.h"
#include "tests/src/mail/mail_world.h"
#include "tests/support/temp_dir.h"

namespace {

using mailworld::json;
using mailworld::kEmail;
using mailworld::serverMail;

// Sends a request and waits for its answer; answers the parsed response.
std::shared_ptr<wan::ApiBaseResponse> send(const std::shared_ptr<wan::ApiBaseRequest>& request) {
    auto answer = std::make_shared<std::shared_ptr<wan::ApiBaseResponse>>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    request->onSuccess = [answer, done](const std::shared_ptr<wan::ApiBaseResponse>& r) {
        *answer = r;
        *done = true;
    };
    request->onFailure = [answer, done](const std::shared_ptr<wan::ApiBaseResponse>& r) {
        *answer = r;
        *done = true;
    };
    wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->send(request, nullptr);
    EXPECT_TRUE(mailworld::runMainUntil([&] { return done->load(); }));
    return *answer;
}

std::set<std::string> topLevelKeys(const mailworld::testservice::RecordedRequest& recorded) {
    std::set<std::string> keys;
    for (const auto& [name, value] : recorded.allParams()) keys.insert(name);
    // The client's own parameters (token and signature), the same on every
    // request of a service; the content and preview services take the token
    // under their own names.
    for (const char* common : {"accessToken", "accesstoken", "token", "appName", "appVer", "clientId", "lang",
                               "nonce", "sdkVer", "sign", "signVer", "timestamp"}) {
        keys.erase(common);
    }
    return keys;
}

TEST(MailRequestsWire, EachRequestSendsItsParametersAndData) {
    mailworld::MailWorld w;
    const std::string stored = w.file("3", serverMail("sent one", kEmail, 1700000000000), "sent-1");
    auto sentRow = std::make_shared<wan::MutableMail>();
    sentRow->setItemID(stored);

    auto outgoing = std::make_shared<wan::MutableMail>();
    outgoing->setSubject("to send");
    outgoing->setFrom(std::make_shared<wan::MutableAttendee>());

    struct Case {
        const char* path;
        std::function<std::shared_ptr<wan::ApiBaseRequest>()> make;
        bool fp;
        json data;  // null: compared by `check`
        std::function<void(const json&)> check;
        const char* service = "api";
        // The top-level parameters besides "fp", with the values to compare
        // (empty: not compared).
        std::map<std::string, std::string> params = {{"data", ""}};
    };
    quenrak::test::TempDir dir;
    const std::string upload = dir.file("upload.bin");
    std::ofstream(upload, std::ios::binary) << "bytes";
    const Case cases[] = {
        {"v1/mail/scanvirus",
         [&] { return std::make_shared<wan::ApiMailScanVirusRequest>(stored); },
         true,
         {{"mailId", stored}},
         nullptr},
        {"v1/mail/count", [] { return std::make_shared<wan::ApiQueryMailCountRequest>(); }, true, json::object(),
         nullptr},
        {"v1/mail/sentstatusdetail",
         [&] { return std::make_shared<wan::ApiRefreshReceiverListRequest>(sentRow, "team@x.test"); },
         false,
         {{"mailId", stored}, {"maillist", "team@x.test"}},
         nullptr},
        {"v1/mail/sentstatusdetail",
         [&] { return std::make_shared<wan::ApiRefreshReceiverListRequest>(sentRow, ""); },
         false,
         {{"mailId", stored}},
         nullptr},
        {"v1/mail/detail",
         [&] {
             return std::make_shared<wan::ApiLoadMailDetailRequest>(
                 wan::LoadMailParams{stored, "mid", false, true, true});
         },
         true,
         {{"itemId", stored}, {"onlyBody", false}, {"processXss", true}, {"needTag", true}},
         nullptr},
        {"v1/mail/detail",
         [] {
             return std::make_shared<wan::ApiLoadMailDetailRequest>(
                 wan::LoadMailParams{"", "<m@x>", true, false, false});
         },
         true,
         {{"itemId", ""}, {"onlyBody", true}, {"processXss", false}, {"messageID", "<m@x>"}},
         nullptr},
        {"v1/items/search",
         [] { return std::make_shared<wan::ApiSearchRequest>("sent", 1, 0, 20, nullptr); },
         false,
         {{"keyword", "sent"}, {"type", 1}, {"offset", 0}, {"length", 20}},
         nullptr},
        {"v1/items/search",
         [] { return std::make_shared<wan::ApiSearchRequest>("", 1, 40, 20, nullptr); },
         false,
         {{"type", 1}, {"offset", 40}, {"length", 20}},
         nullptr},
        {"v1/items/update",
         [&] {
             return std::make_shared<wan::ApiSendMailRequest>(std::make_shared<wan::MailSyncEntity>(
                 outgoing, nullptr, std::vector<std::shared_ptr<wan::Attachment>>{}, false, false));
         },
         true, nullptr,
         [](const json& data) {
             ASSERT_EQ(data.size(), 1u);
             ASSERT_EQ(data["mails"].size(), 1u);
             EXPECT_EQ(data["mails"][0]["action"], 1);
             EXPECT_EQ(data["mails"][0]["subject"], "to send");
         }},
        {"v1/avatar4other", [] { return std::make_shared<wan::ApiAvatarRequest>("ann@x.test", 2); }, false,
         {{"email", "ann@x.test"}, {"avatarSpec", 2}}, nullptr, "content"},
        // A space id wins over a file type; "presentMethod" is always sent.
        {"v1/attachment",
         [&] {
             return std::make_shared<wan::ApiDownloadAttachmentRequest>(dir.file("a.out"), "a.txt", stored,
                                                                        kEmail, "f-1", "doc", "space-1");
         },
         true,
         {{"presentMethod", "inline"},
          {"originalFileName", "a.txt"},
          {"mailId", stored},
          {"ownerEmail", kEmail},
          {"fileId", "f-1"},
          {"spaceid", "space-1"}},
         nullptr, "content"},
        {"v1/attachment",
         [&] {
             return std::make_shared<wan::ApiDownloadAttachmentRequest>(dir.file("b.out"), "", "", "", "f-2",
                                                                        "doc", "");
         },
         true, {{"presentMethod", "inline"}, {"fileId", "f-2"}, {"fileType", "doc"}}, nullptr, "content"},
        {"v1/attachment", [&] { return std::make_shared<wan::ApiUploadAttachmentRequest>(upload); }, false,
         json::object(), nullptr, "content"},
        // The thumbnail's keys travel at the top level; its empty data key
        // goes out as an unnamed parameter.
        {"preview/img/single",
         [] { return std::make_shared<wan::ApiDownloadThumbnailRequest>("mail", "b-1", "a-1", "o-1", 120, 90); },
         true, nullptr, [](const json& data) { EXPECT_TRUE(data.is_null()) << data; }, "preview",
         {{"biztype", "mail"},
          {"bizid", "b-1"},
          {"attachid", "a-1"},
          {"objectid", "o-1"},
          {"rule", "&rule=120w_90h_90Q_1l_1o"},
          {"", ""}}},
        {"preview/img/single",
         [] { return std::make_shared<wan::ApiDownloadThumbnailRequest>("mail", "b-1", "", "", 120, 0); }, true,
         nullptr, [](const json& data) { EXPECT_TRUE(data.is_null()) << data; }, "preview",
         {{"biztype", "mail"}, {"bizid", "b-1"}, {"", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        w.world.service.clearRequests();
        auto request = c.make();
        send(request);
        const auto recorded = w.world.service.requestsTo(c.service, c.path);
        ASSERT_EQ(recorded.size(), 1u);
        std::set<std::string> expected;
        for (const auto& [name, value] : c.params) {
            expected.insert(name);
            if (!value.empty()) EXPECT_EQ(recorded[0].param(name).value_or(""), value) << name;
        }
        if (c.fp) expected.insert("fp");
        EXPECT_EQ(topLevelKeys(recorded[0]), expected);
        // Only the api service's requests are signed.
        EXPECT_EQ(recorded[0].signature.verdict == mailworld::testservice::SignatureVerdict::Unsigned,
                  std::string(c.service) != "api")
            << recorded[0].signature.detail;
        if (c.fp) EXPECT_EQ(recorded[0].param("fp").value_or(""), request->requestId);
        const json data = json::parse(recorded[0].param("data").value_or("null"));
        if (c.check) {
            c.check(data);
        } else {
            EXPECT_EQ(data, c.data);
        }
    }
}

TEST(MailRequestsWire, AMailFolderSyncAsksForSummariesStatesAndCounts) {
    mailworld::MailWorld w;
    ASSERT_TRUE(w.sync("3").ok);
    const std::string firstKey = w.value("SELECT syncKey FROM Folder WHERE folderID = '3'");
    w.file("3", serverMail("one", kEmail, 1700000000000));
    ASSERT_TRUE(w.sync("3").ok);
    const auto recorded = w.world.service.requestsTo("api", "v1/items/sync");
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(topLevelKeys(recorded[0]), (std::set<std::string>{"data", "fp"}));
    const json first = json::parse(recorded[0].param("data").value_or("{}"))["folders"][0];
    const json second = json::parse(recorded[1].param("data").value_or("{}"))["folders"][0];
    EXPECT_EQ(first, (json{{"folderId", "3"},
                           {"folderType", first["folderType"]},
                           {"filterType", 0},
                           {"windowSize", 500},
                           {"initTotal", wan::MailFolderSyncEntity::kInitialTotal},
                           {"getUnreadCount", 1},
                           {"support", 3},
                           {"summarySize", wan::MailFolderSyncEntity::kSummarySize}}));
    // The second carries the key of the first answer.
    EXPECT_EQ(second["syncKey"], firstKey);
    EXPECT_FALSE(first.contains("syncKey"));
}

TEST(MailRequestsWire, AnswersOfTheServiceParse) {
    mailworld::MailWorld w;
    const std::string id = w.file("3", serverMail("counted", kEmail, 1700000000000));
    w.state([&](mailworld::testservice::StateData& d) {
        return d.mailbox.change(d.items, kEmail, id, 2,
                                {{"attachList", json::array({{{"id", "a1"}, {"name", "x.exe"}}})}});
    });

    auto count = std::dynamic_pointer_cast<wan::ApiQueryMailCountResponse>(
        send(std::make_shared<wan::ApiQueryMailCountRequest>()));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->totalCount, 1);

    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(id);
    auto receivers = std::dynamic_pointer_cast<wan::ApiRefreshReceiverListResponse>(
        send(std::make_shared<wan::ApiRefreshReceiverListRequest>(row, "")));
    ASSERT_NE(receivers, nullptr);
    EXPECT_EQ(receivers->resultCode, 200);
    EXPECT_TRUE(receivers->shouldDetail);
    EXPECT_EQ(receivers->unreadCount, 1);
    EXPECT_EQ(receivers->recipientCount, 1);
    // The recipients come in one list per delivery state; the one recipient
    // has not read the mail yet.
    EXPECT_EQ(receivers->email["unread"].array_items().size(), 1u);
    EXPECT_TRUE(receivers->email["read"].array_items().empty());

    auto scan = std::dynamic_pointer_cast<wan::ApiMailScanVirusResponse>(
        send(std::make_shared<wan::ApiMailScanVirusRequest>(id)));
    ASSERT_NE(scan, nullptr);
    ASSERT_EQ(scan->results.size(), 1u);
    EXPECT_EQ(scan->results[0]->id, "a1");

    auto unknown =
        send(std::make_shared<wan::ApiLoadMailDetailRequest>(wan::LoadMailParams{"nobody", "", false, true, false}));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->resultCode, mailworld::testservice::MailboxStore::kUnknownMailCode);
    EXPECT_EQ(unknown->resultMsg, mailworld::testservice::MailboxStore::kUnknownMailError);
}

TEST(MailRequestsWire, AnUploadedFileIsSentAsAnAttachmentAndDownloadedByItsId) {
    mailworld::MailWorld w;
    quenrak::test::TempDir dir;
    std::string bytes = "report \x01\x02 with bytes\n";
    bytes.push_back('\0');
    bytes += std::string(3000, 'z');
    const std::string source = dir.file("report.bin");
    std::ofstream(source, std::ios::binary) << bytes;

    auto uploaded = std::dynamic_pointer_cast<wan::ApiUploadAttachmentResponse>(
        send(std::make_shared<wan::ApiUploadAttachmentRequest>(source)));
    ASSERT_NE(uploaded, nullptr);
    ASSERT_EQ(uploaded->resultCode, 200) << uploaded->resultMsg;
    ASSERT_FALSE(uploaded->tempLocation.empty());

    auto mail = std::make_shared<wan::MutableMail>();
    mail->setSubject("with a file");
    auto attachment = std::make_shared<wan::MutableAttachment>();
    attachment->setFileNameInServer("report.bin");
    attachment->setByteLength(static_cast<int64_t>(bytes.size()));
    attachment->setTempLocationAtServer(uploaded->tempLocation);
    auto sent = std::dynamic_pointer_cast<wan::ApiSendMailResponse>(
        send(std::make_shared<wan::ApiSendMailRequest>(std::make_shared<wan::MailSyncEntity>(
            mail, nullptr, std::vector<std::shared_ptr<wan::Attachment>>{attachment}, false, false))));
    ASSERT_NE(sent, nullptr);
    ASSERT_TRUE(sent->result);
    ASSERT_EQ(sent->result->attachList.size(), 1u);

    const std::string target = dir.file("download.bin");
    auto downloaded = send(std::make_shared<wan::ApiDownloadAttachmentRequest>(
        target, "report.bin", sent->result->itemId, "", sent->result->attachList[0], "", ""));
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(downloaded->resultCode, 200) << downloaded->resultMsg;
    std::ifstream in(target, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), bytes);
}

// Answers the service does not give: read from their JSON.
TEST(MailRequestsWire, AnswerFormsAndWrongKindsReadAsThePartsSay) {
    auto parse = [](const char* text) {
        std::string error;
        return json11::Json::parse(text, error);
    };
    struct SendCase {
        const char* answer;
        bool hasResult;
        const char* itemId;
        int64_t errorCode;
    };
    const SendCase sends[] = {
        {R"({"resultCode":200,"data":{"mails":[{"itemId":"9007199254740993","resultCode":200}]}})", true,
         "9007199254740993", 0},
        // Two results: the first is the mail's.
        {R"({"resultCode":"200","data":{"mails":[{"itemId":"a"},{"itemId":"b"}]}})", true, "a", 0},
        {R"({"resultCode":200,"data":{"mails":[{"itemId":"c","errorCode":18014398509481985}]}})", true, "c",
         18014398509481985LL},
        {R"({"resultCode":200,"data":{"mails":[]}})", false, "", 0},
        {R"({"resultCode":200,"data":{"mails":{"itemId":"x"}}})", false, "", 0},
        {R"({"resultCode":200,"data":[1]})", false, "", 0},
        {R"({"resultCode":200,"data":{"mails":[{"itemId":5,"errorCode":"7"}]}})", true, "", 0},
    };
    for (const auto& c : sends) {
        SCOPED_TRACE(c.answer);
        wan::ApiSendMailResponse response(parse(c.answer));
        ASSERT_EQ(response.result != nullptr, c.hasResult);
        if (!c.hasResult) continue;
        EXPECT_EQ(response.result->itemId, c.itemId);
        EXPECT_EQ(response.result->errorCode, c.errorCode);
    }

    struct CountCase {
        const char* answer;
        int32_t total;
    };
    for (const auto& c : {CountCase{R"({"resultCode":200,"data":{"totalCount":12}})", 12},
                          CountCase{R"({"resultCode":200})", 0}, CountCase{R"({"resultCode":200,"data":null})", 0},
                          CountCase{R"({"resultCode":200,"data":{"totalCount":"12"}})", 0}}) {
        EXPECT_EQ(wan::ApiQueryMailCountResponse(parse(c.answer)).totalCount, c.total) << c.answer;
    }

    wan::ApiMailScanVirusResponse scan(
        parse(R"({"resultCode":200,"data":{"attachList":[{"id":"a","result":1},{"id":"b","result":"2"}]}})"));
    ASSERT_EQ(scan.results.size(), 2u);
    EXPECT_EQ(scan.results[0]->result, 1);
    EXPECT_EQ(scan.results[1]->result, 0);
    EXPECT_TRUE(wan::ApiMailScanVirusResponse(parse(R"({"resultCode":200,"data":[{"id":"a"}]})")).results.empty());
    EXPECT_TRUE(wan::ApiMailScanVirusResponse(parse(R"({"resultCode":200,"data":{"attachList":{}}})")).results.empty());

    // "unreadCount" missing, null or 0 in a folder's result.
    struct UnreadCase {
        const char* folder;
        int32_t unread;
    };
    for (const auto& c :
         {UnreadCase{R"({"folderId":"1"})", -1}, UnreadCase{R"({"folderId":"1","unreadCount":null})", -1},
          UnreadCase{R"({"folderId":"1","unreadCount":0})", 0}, UnreadCase{R"({"folderId":"1","unreadCount":4})", 4}}) {
        EXPECT_EQ(wan::SyncV1Result(parse(c.folder)).unreadCount, c.unread) << c.folder;
    }
}

}  // namespace
