// The mail JSON of the wire: what a send or a draft save writes, and how a
// mail object of the service is read (without a database).
#include <gtest/gtest.h>

#include "attachment.h"
#include "attendee.h"
#include "big_attachment.h"
#include "driver/rpc/json_serializer.h"
#include "mail.h"
#include "mail_body.h"
#include "src/mail/codec/mail_sync_entity.h"

namespace {

using json11::Json;

std::shared_ptr<wan::Attendee> person(const std::string& email, const std::string& name = "") {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail(email);
    row->setName(name.empty() ? "Name " + email : name);
    return row;
}

std::shared_ptr<wan::MutableMail> outgoing() {
    auto mail = std::make_shared<wan::MutableMail>();
    mail->setSubject("Quarterly numbers");
    mail->setSendDate(1700000000);
    mail->setPriority(3);
    mail->setFrom(person("mia@example.com", "Mia"));
    mail->setToRecipients({person("a@x.test")});
    mail->setSessionID("s-1");
    mail->setBrief("brief");
    return mail;
}

Json write(const std::shared_ptr<wan::Mail>& mail, bool draft = false,
           std::vector<std::shared_ptr<wan::Attachment>> attachments = {}, bool withBody = true) {
    std::shared_ptr<wan::MailBody> body;
    if (withBody) {
        auto b = std::make_shared<wan::MutableMailBody>();
        b->setBody("<p>body</p>");
        body = b;
    }
    auto entity = std::make_shared<wan::MailSyncEntity>(mail, body, std::move(attachments), draft, false);
    auto serializer = std::make_shared<wan::JSONSerializer>();
    entity->Serialize(serializer);
    return Json(serializer->map());
}

std::vector<std::string> addresses(const Json& list) {
    std::vector<std::string> out;
    for (const auto& item : list.array_items()) out.push_back(item["address"].string_value());
    return out;
}

TEST(MailCodecWrite, ADraftAndASendDifferOnlyInActionAndClientId) {
    auto mail = outgoing();
    mail->setTags({"1", "6"});
    mail->setAtRecipients({person("b@x.test")});
    auto sent = write(mail, false).object_items();
    auto draft = write(mail, true).object_items();
    EXPECT_EQ(sent["action"].int_value(), 1);
    EXPECT_EQ(draft["action"].int_value(), 2);
    EXPECT_NE(sent["clientId"].string_value(), draft["clientId"].string_value());
    EXPECT_EQ(sent["clientId"].string_value().size(), 36u);
    for (auto* object : {&sent, &draft}) {
        object->erase("action");
        object->erase("clientId");
    }
    EXPECT_EQ(Json(sent).dump(), Json(draft).dump());

    EXPECT_EQ(sent["date"].longLong_value(), 1700000000000LL);
    EXPECT_EQ(sent["bodyHTML"].string_value(), "<p>body</p>");
    EXPECT_EQ(addresses(sent["cc"]), std::vector<std::string>{});  // written empty
    EXPECT_TRUE(sent["cc"].is_array());
    EXPECT_TRUE(sent["replyTos"].is_array());
    EXPECT_EQ(sent["from"]["alias"].string_value(), "Mia");
    EXPECT_EQ(sent["extData"]["x-nimbra-message-at"].string_value(), "b@x.test");
    EXPECT_EQ(Json(sent["tags"]).dump(), R"(["1", "6"])");
    for (const char* absent : {"separatedSend", "replyTo", "messageId", "attachList", "resourceList", "bigAttachList",
                               "referItemId", "proxySend", "timingSend", "receipt", "moxbins"}) {
        EXPECT_EQ(sent.count(absent), 0u) << absent;
    }
}

TEST(MailCodecWrite, SeparateSendingFoldsCcAndBccIntoToOnce) {
    auto mail = outgoing();
    mail->setSeparatedSend(true);
    mail->setToRecipients({person("a"), person("a")});
    mail->setCcRecipients({person("a"), person("b")});
    mail->setBccRecipients({person("b"), person("c")});
    mail->setAtRecipients({person("a"), person("c")});
    auto object = write(mail).object_items();
    EXPECT_EQ(addresses(object["to"]), (std::vector<std::string>{"a", "a", "b", "c"}));
    EXPECT_EQ(object.count("cc"), 0u);
    EXPECT_EQ(object.count("bcc"), 0u);
    EXPECT_TRUE(object["separatedSend"].bool_value());
    EXPECT_EQ(object["extData"]["x-nimbra-message-at"].string_value(), "a,c");
}

TEST(MailCodecWrite, ReferTypesReceiptsAndBodiesAsTheServiceWantsThem) {
    const std::vector<std::pair<int32_t, int32_t>> referTypes = {{0, 1}, {1, 2}, {2, 2}, {3, 3},
                                                                 {4, 1}, {5, 4}, {7, 1}};
    for (const auto& [local, wire] : referTypes) {
        auto mail = outgoing();
        mail->setReferType(local);
        EXPECT_EQ(write(mail)["referType"].int_value(), wire) << local;
    }
    struct ReceiptCase {
        const char* stored;
        const char* written;  // null: no "receipt"
    };
    const ReceiptCase receipts[] = {
        {"[]", nullptr},
        {"{\"address\":\"x\"}", nullptr},
        {"not json", nullptr},
        {R"([{"address":"r@x.test","alias":"R"},{"address":"second"}])", R"([{"address": "r@x.test", "alias": "R"}])"},
        {R"([{"address":5}])", R"([{"address": "", "alias": ""}])"},
    };
    for (const auto& c : receipts) {
        auto mail = outgoing();
        mail->setReceipt(c.stored);
        auto object = write(mail).object_items();
        if (!c.written) {
            EXPECT_EQ(object.count("receipt"), 0u) << c.stored;
        } else {
            EXPECT_EQ(object["receipt"].dump(), c.written) << c.stored;
        }
    }
    EXPECT_EQ(write(outgoing(), false, {}, false).object_items().count("bodyHTML"), 0u);
}

TEST(MailCodecWrite, AttachmentsResourcesAndBigAttachmentsKeepTheirKeys) {
    auto plain = std::make_shared<wan::MutableAttachment>();
    plain->setFileNameInServer("a.pdf");
    plain->setByteLength(int64_t{5} << 32);
    plain->setWidth(0);
    plain->setLocalID("L1");
    auto inline_ = std::make_shared<wan::MutableAttachment>();
    inline_->setIsInline(true);
    inline_->setAttachmentID("r1");
    inline_->setContentID("cid1");
    inline_->setTempLocationAtServer("tmp/1");
    inline_->setItemId("m1");
    auto big = std::make_shared<wan::MutableBigAttachment>();
    big->setParentType(1);
    big->setName("movie.mp4");
    big->setSize(int64_t{7} << 32);
    auto mail = outgoing();
    mail->setBigAttachList({big});

    auto object = write(mail, false, {plain, inline_}).object_items();
    const auto& attach = object["attachList"].array_items();
    ASSERT_EQ(attach.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : attach[0].object_items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"height", "localID", "name", "size", "width"}));
    EXPECT_EQ(attach[0]["size"].longLong_value(), int64_t{5} << 32);
    const auto& resource = object["resourceList"][0];
    EXPECT_EQ(resource["tempLocation"].string_value(), "tmp/1");
    EXPECT_EQ(resource["contentId"].string_value(), "cid1");
    EXPECT_EQ(resource["objectId"].string_value(), "m1");
    EXPECT_EQ(resource["objectType"].string_value(), "mail");
    EXPECT_EQ(object["bigAttachList"][0]["objectType"].string_value(), "calendar");
    EXPECT_EQ(object["bigAttachList"][0]["fileSize"].longLong_value(), int64_t{7} << 32);

    auto onlyInline = write(outgoing(), false, {inline_}).object_items();
    EXPECT_EQ(onlyInline.count("attachList"), 0u);
    EXPECT_EQ(onlyInline["resourceList"].array_items().size(), 1u);
}

std::shared_ptr<wan::MailSyncEntity> read(const std::string& text) {
    std::string error;
    auto json = Json::parse(text, error);
    auto entity = std::make_shared<wan::MailSyncEntity>();
    entity->Unserialize(json);
    return entity;
}

TEST(MailCodecRead, ServerValuesLandInTheirColumns) {
    struct Case {
        const char* json;
        std::function<void(const wan::MailSyncEntity&, const wan::MutableMail&)> check;
    };
    const Case cases[] = {
        {R"({"subject":"Q\tR"})", [](auto&, auto& m) { EXPECT_EQ(m.subject(), "QR"); }},
        {R"({"date":1700000000999})", [](auto&, auto& m) { EXPECT_EQ(m.sendDate(), 1700000000); }},
        {R"({"flagList":[5,2,1]})",
         [](auto&, auto& m) {
             EXPECT_EQ(m.flagType(), 2);
             EXPECT_EQ(m.tags(), (std::set<std::string>{"1", "2", "5"}));
         }},
        {R"({"flagList":[-1,7]})",
         [](auto&, auto& m) {
             EXPECT_EQ(m.flagType(), 0);
             EXPECT_EQ(m.tags(), (std::set<std::string>{"-1", "7"}));
         }},
        {R"({"tags":["1","2"]})", [](auto&, auto& m) { EXPECT_EQ(m.flagType(), 1); }},
        {R"({"tags":[],"flagList":[1]})",
         [](auto&, auto& m) {
             EXPECT_EQ(m.flagType(), 1);
             EXPECT_EQ(m.tags(), (std::set<std::string>{"1"}));
         }},
        {R"({"tags":["11"]})",
         [](auto&, auto& m) {
             EXPECT_EQ(m.bizType(), 3);
             EXPECT_EQ(m.generatedCalendarRID(), 0);
         }},
        {R"({"calendar":{"method":"REQUEST","itemId":"cal-1"}})",
         [](auto& e, auto& m) {
             EXPECT_EQ(m.bizType(), 1);
             EXPECT_EQ(m.bizKey(), "cal-1");
             EXPECT_EQ(m.generatedCalendarRID(), 1);
             EXPECT_FALSE(e.isCalendarReply());
         }},
        {R"({"calendar":{"method":"REPLY"}})",
         [](auto& e, auto& m) {
             EXPECT_EQ(m.bizType(), 2);
             EXPECT_EQ(m.bizKey(), "");
             EXPECT_TRUE(e.isCalendarReply());
         }},
        {R"({"extData":{"receipt_list":[{"address":"r"}]}})",
         [](auto&, auto& m) {
             EXPECT_EQ(m.receipt(), R"([{"address": "r"}])");
             EXPECT_EQ(m.extData(), "");
         }},
        {R"({"from":{"address":"f@x","alias":"F"},"mailfrom":null})",
         [](auto& e, auto& m) {
             EXPECT_EQ(e.mailfrom(), "NULL");
             (void)m;
         }},
        {R"({"sentStatus":{"shouldDetail":true,"unreadCount":2,"recipientCount":3},"unReadNoticeReplyCount":9})",
         [](auto&, auto& m) {
             EXPECT_TRUE(m.shouldDetail());
             EXPECT_EQ(m.unReadReceiverCount(), 2);
             EXPECT_EQ(m.totoalReceiverCount(), 3);
         }},
        // Values of the wrong kind read as defaults; typed keys are ignored.
        {R"({"subject":5,"read":"yes","date":"soon","messageId":7,"to":{"address":"x"},"attachList":{}})",
         [](auto& e, auto& m) {
             EXPECT_EQ(m.subject(), "");
             EXPECT_FALSE(m.isRead());
             EXPECT_EQ(m.sendDate(), 0);
             EXPECT_EQ(m.messageID(), "");
             EXPECT_TRUE(e.attachments().empty());
             EXPECT_FALSE(m.hasAttachment());
         }},
        {R"([1,2])",
         [](auto& e, auto& m) {
             EXPECT_EQ(e.mailfrom(), "NULL");
             EXPECT_EQ(m.receipt(), "");
             EXPECT_EQ(m.bizType(), 0);
             EXPECT_FALSE(m.hasBigAttachment());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto entity = read(c.json);
        ASSERT_TRUE(entity->workingMail());
        c.check(*entity, *entity->workingMail());
    }
}

TEST(MailCodecRead, AMailIsParsedOnce) {
    auto entity = read(R"({"itemId":"first"})");
    entity->Unserialize(Json(Json::object{{"itemId", "second"}}));
    EXPECT_EQ(entity->itemID(), "first");
}

}  // namespace
