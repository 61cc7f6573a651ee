// The collected mailboxes' wire records: settings written without empty
// texts and unset ports, the stored form without a password, lenient
// list replies, and the error of a failure reply.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "driver/rpc/json_serializer.h"
#include "retrieval/collect/retrieval_records.h"

namespace {

std::string recordText(const std::shared_ptr<wan::ISerializable>& object) {
    auto serializer = std::make_shared<wan::JSONSerializer>();
    object->serialize(serializer);
    return serializer->serialize();
}

json11::Json recordJson(const std::string& text) {
    std::string error;
    return json11::Json::parse(text, error);
}

TEST(RetrievalRecords, SettingsWriteOnlyTheirSetTextsAndPositivePorts) {
    EXPECT_EQ(recordText(std::make_shared<wan::ImapDetail>()), R"({"TransMethod": 0})");
    const struct {
        int32_t port;
        bool written;
    } ports[] = {{0, false}, {-1, false}, {1, true}};
    for (const auto& p : ports) {
        auto imap = std::make_shared<wan::ImapDetail>();
        imap->serverPort = p.port;
        EXPECT_EQ(recordText(imap).find("ReceiverServerPort") != std::string::npos, p.written) << p.port;
    }
    zorvel_gen::SenderAccountInfo sender{"ext@mail.example", "pw-QSECRET", "smtp.mail.example", "ext", 465, 1, 1};
    EXPECT_EQ(recordText(std::make_shared<wan::SmtpDetail>(sender)),
              R"({"SendType": 1, "SenderAccount": "ext@mail.example", "SenderPassword": "pw-QSECRET", )"
              R"("SenderServer": "smtp.mail.example", "SenderServerPort": 465, "SenderUserName": "ext", "TransMethod": 1})");
}

TEST(RetrievalRecords, TheStoredFormHasNoPasswordAndReadsBackWithoutOne) {
    zorvel_gen::ReceiverAccountInfo receiver{"ext@mail.example", "pw-QSECRET", "imap.mail.example", "ext", 993, 3};
    wan::ImapDetail imap(receiver);
    const std::string stored = imap.StoredText();
    EXPECT_EQ(stored.find("Password"), std::string::npos) << stored;
    EXPECT_EQ(imap.password, "pw-QSECRET") << "the request still sends it";
    const auto back = wan::ImapDetail(recordJson(stored)).ToInfo();
    EXPECT_EQ(back.accountEmail, "ext@mail.example");
    EXPECT_EQ(back.server, "imap.mail.example");
    EXPECT_EQ(back.serverPort, 993);
    EXPECT_EQ(back.transMethod, 3);
    EXPECT_EQ(back.password, "");
    EXPECT_EQ(wan::SmtpDetail(recordJson(R"({"SenderPassword": "pw-QSECRET"})")).StoredText(),
              R"({"SendType": 0, "TransMethod": 0})");
}

TEST(RetrievalRecords, AListIsReadOnlyFromAnArrayAndEachElementLeniently) {
    for (const char* reply : {R"({"resultCode": 200})", R"({"resultCode": 200, "data": "x"})",
                              R"({"resultCode": 200, "data": {"RespMultiAccountInfoList": {}}})"}) {
        wan::ApiListMultiAccountResponse list(recordJson(reply));
        EXPECT_FALSE(list.hasList) << reply;
        EXPECT_TRUE(list.accounts.empty()) << reply;
    }
    wan::ApiListMultiAccountResponse list(recordJson(R"({"resultCode": 200, "data": {"RespMultiAccountInfoList": [
        7, {"SlaveAccount": "s1", "OuterAccount": "ext@mail.example", "ReceiverStatus": "3", "SlaveType": 1,
            "ReceiverAccountInfo": {"ReceiverServer": "imap.mail.example", "ReceiverServerPort": "993"}}]}})"));
    ASSERT_TRUE(list.hasList);
    ASSERT_EQ(list.accounts.size(), 2u);
    const auto& odd = *list.accounts[0];
    EXPECT_EQ(odd.slaveAccount, "");
    ASSERT_TRUE(odd.receiver && odd.sender);
    EXPECT_EQ(odd.receiver->transMethod, 0);
    const auto& one = *list.accounts[1];
    EXPECT_EQ(one.outerAccount, "ext@mail.example");
    EXPECT_EQ(one.receiverStatus, "3");
    EXPECT_EQ(one.slaveType, 1);
    EXPECT_EQ(one.receiver->server, "imap.mail.example");
    EXPECT_EQ(one.receiver->serverPort, 0) << "a port sent as text";
    EXPECT_EQ(wan::ApiListMultiAccountResponse(recordJson(R"({"data": {"RespMultiAccountInfoList": []}})")).hasList, true);
}

TEST(RetrievalRecords, RequestsWriteTheirKeysAfterFp) {
    auto del = std::make_shared<wan::ApiDeleteMultiAccountRequest>("");
    del->requestId = "fp";
    EXPECT_EQ(recordText(del), R"({"fp": "fp"})");
    auto imap = std::make_shared<wan::ImapDetail>();
    imap->account = "ext@mail.example";
    auto smtp = std::make_shared<wan::SmtpDetail>();
    auto add = std::make_shared<wan::ApiAddMultiAccountRequest>(imap, smtp);
    add->requestId = "fp";
    EXPECT_EQ(recordText(add), R"({"ReceiverAccountDetail": {"ReceiverAccount": "ext@mail.example", "TransMethod": 0}, )"
                            R"("SenderAccountDetail": {"SendType": 0, "TransMethod": 0}, "fp": "fp"})");
    auto modify = std::make_shared<wan::ApiModifyMultiAccountRequest>("ext@mail.example", imap, smtp);
    modify->requestId = "fp";
    EXPECT_EQ(recordText(modify), R"({"OuterAccount": "ext@mail.example", "ReceiverAccountInfo": )"
                               R"({"ReceiverAccount": "ext@mail.example", "TransMethod": 0}, "SenderAccountInfo": )"
                               R"({"SendType": 0, "TransMethod": 0}, "fp": "fp"})");
}

TEST(RetrievalRecords, AFailureReplyBecomesARetrievalErrorForARetrievalStatus) {
    const struct {
        int32_t status;
        int64_t code;
        const char* domain;
    } cases[] = {
        {1, 501, "Retrieval"},          {10, 510, "Retrieval"},        {0x20100, 511, "Retrieval"},
        {0x20103, 514, "Retrieval"},    {0x20200, 515, "Retrieval"},   {0x20206, 521, "Retrieval"},
        {0x20207, 0, "Retrieval"},      {0x20208, 0, "Retrieval"},     {0x20209, 522, "Retrieval"},
        {0xF000064, 523, "Retrieval"},  {11, 300, "ZorvelSDKCommon"},  {0x20104, 300, "ZorvelSDKCommon"},
    };
    for (const auto& c : cases) {
        auto error = wan::RetrievalError::FromReply(std::make_shared<wan::ApiBaseResponse>(c.status, "said"));
        EXPECT_EQ(error->error_code(), c.code) << c.status;
        EXPECT_EQ(error->domain(), c.domain) << c.status;
        EXPECT_EQ(error->error_msg(), "said") << c.status;
    }
}

}  // namespace
