// The collected-mailbox service through the bridge, from Qt types, over a
// core service that records what reaches it: every operation converts its
// arguments (a null text crosses as ""), answers its receiver once on the
// GUI thread and hands back the core's cancel handle; a throw of the core
// answers (-1, what, "exception"). The two records keep their values both
// ways and their descriptions never show a password.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "bridge/retrieval/wan_retrieval_service.h"
#include "tests/bridge/bridge_test_support.h"

namespace bridge_retrieval_service {

using quenrak::test::Heard;
using Callback = std::shared_ptr<zorvel_gen::BaseErrorCallback>;

class CancelHandle final : public zorvel_gen::ICancel {
public:
    bool cancelled = false;
    void cancel() override { cancelled = true; }
    bool isCancel() override { return cancelled; }
};

class RecordingRetrieval final : public zorvel_gen::RetrievalService {
public:
    std::vector<std::string> texts;
    zorvel_gen::ReceiverAccountInfo receiver;
    zorvel_gen::SenderAccountInfo sender;
    std::shared_ptr<zorvel_gen::User> user;
    bool throwNext = false;
    std::shared_ptr<CancelHandle> handle = std::make_shared<CancelHandle>();

    // Answers twice: the screen must hear the first only.
    std::shared_ptr<zorvel_gen::ICancel> answer(const Callback& callback, std::vector<std::string> given) {
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("retrieval broke");
        }
        texts = std::move(given);
        callback->call(504, "refused", "Retrieval");
        callback->call(0, "", "");
        return handle;
    }
    std::shared_ptr<zorvel_gen::ICancel> AddUserWithName(const std::string& name, const std::string& email,
                                                         const std::string& password, const Callback& cb) override {
        return answer(cb, {name, email, password});
    }
    std::shared_ptr<zorvel_gen::ICancel> AddUserWithReceiveInfo(const zorvel_gen::ReceiverAccountInfo& r,
                                                                const zorvel_gen::SenderAccountInfo& s,
                                                                const Callback& cb) override {
        receiver = r;
        sender = s;
        return answer(cb, {});
    }
    std::shared_ptr<zorvel_gen::ICancel> UpdateUser(const std::string& email, const zorvel_gen::ReceiverAccountInfo& r,
                                                    const zorvel_gen::SenderAccountInfo& s,
                                                    const Callback& cb) override {
        receiver = r;
        sender = s;
        return answer(cb, {email});
    }
    std::shared_ptr<zorvel_gen::ICancel> UpdateUserPassword(const std::shared_ptr<zorvel_gen::User>& u,
                                                            const std::string& password, const Callback& cb) override {
        user = u;
        return answer(cb, {password});
    }
    std::shared_ptr<zorvel_gen::ICancel> UpdateUserPasswordByEmail(const std::string& email,
                                                                   const std::string& password,
                                                                   const Callback& cb) override {
        return answer(cb, {email, password});
    }
    std::shared_ptr<zorvel_gen::ICancel> RemoveUser(const std::string& email, const Callback& cb) override {
        return answer(cb, {email});
    }
    std::shared_ptr<zorvel_gen::ICancel> RefreshUsers(const Callback& cb) override { return answer(cb, {}); }
    zorvel_gen::ReceiverAccountInfo GetImapDetailForUser(const std::shared_ptr<zorvel_gen::User>&) override {
        if (throwNext) throw std::runtime_error("read broke");
        return receiver;
    }
    zorvel_gen::SenderAccountInfo GetSmtpDetailForUser(const std::shared_ptr<zorvel_gen::User>&) override {
        return sender;
    }
    int32_t GetRetrievalStatus(const std::shared_ptr<zorvel_gen::User>&) override { return 3; }
};

const WANReceiverAccountInfo kReceiver("ext@mail.example", "pw-imap-secret", "imap.mail.example", "ext", 993, 1);
const WANSenderAccountInfo kSender("ext@mail.example", "pw-smtp-secret", "smtp.mail.example", "ext", 465, 1, 2);

class BridgeRetrievalService : public quenrak::test::BridgeTest {
protected:
    std::shared_ptr<RecordingRetrieval> core = std::make_shared<RecordingRetrieval>();

    // Runs a request and checks its one answer and its cancel handle.
    void expectRequest(const char* operation, const std::function<std::shared_ptr<WANICancel>(Heard&)>& start) {
        Heard heard;
        auto handle = start(heard);
        heard.expectOnce(operation);
        EXPECT_EQ(heard.code, 504) << operation;
        EXPECT_EQ(heard.text, "refused") << operation;
        ASSERT_NE(handle, nullptr) << operation;
        core->handle->cancelled = false;
        handle->cancel();
        EXPECT_TRUE(core->handle->cancelled) << operation;
    }
};

TEST_F(BridgeRetrievalService, EveryOperationReachesTheCoreFromQtTypesAndAnswersOnceOnTheGuiThread) {
    auto service = WANRetrievalService::fromCore(core);
    std::map<QString, std::function<void()>> cases;
    cases["AddUserWithName"] = [&] {
        expectRequest("AddUserWithName", [&](Heard& s) {
            return service->AddUserWithName(QString(), "ext@mail.example", "pw-1", &receiver, s.status());
        });
        EXPECT_EQ(core->texts, (std::vector<std::string>{"", "ext@mail.example", "pw-1"}));
        // A throw of the core answers once, with no handle.
        core->throwNext = true;
        Heard thrown;
        EXPECT_EQ(service->AddUserWithName("n", "ext@mail.example", "pw-1", &receiver, thrown.status()), nullptr);
        thrown.expectOnce("AddUserWithName throwing");
        EXPECT_EQ(thrown.code, -1);
        EXPECT_EQ(thrown.text, "retrieval broke");
    };
    cases["AddUserWithReceiveInfo"] = [&] {
        expectRequest("AddUserWithReceiveInfo", [&](Heard& s) {
            return service->AddUserWithReceiveInfo(kReceiver, kSender, &receiver, s.status());
        });
        EXPECT_EQ(WANReceiverAccountInfo::fromCore(core->receiver), kReceiver);
        EXPECT_EQ(WANSenderAccountInfo::fromCore(core->sender), kSender);
    };
    cases["UpdateUser"] = [&] {
        const WANReceiverAccountInfo blank;
        expectRequest("UpdateUser", [&](Heard& s) {
            return service->UpdateUser("ext@mail.example", blank, kSender, &receiver, s.status());
        });
        EXPECT_EQ(core->texts, std::vector<std::string>{"ext@mail.example"});
        EXPECT_EQ(core->receiver.accountEmail, "");
        EXPECT_EQ(core->sender.sendType, 2);
    };
    cases["UpdateUserPassword"] = [&] {
        expectRequest("UpdateUserPassword",
                      [&](Heard& s) { return service->UpdateUserPassword(WANUser(), "pw-2", &receiver, s.status()); });
        EXPECT_EQ(core->user, nullptr);
        EXPECT_EQ(core->texts, std::vector<std::string>{"pw-2"});
    };
    cases["UpdateUserPasswordByEmail"] = [&] {
        expectRequest("UpdateUserPasswordByEmail", [&](Heard& s) {
            return service->UpdateUserPasswordByEmail("ext@mail.example", QString(), &receiver, s.status());
        });
        EXPECT_EQ(core->texts, (std::vector<std::string>{"ext@mail.example", ""}));
    };
    cases["RemoveUser"] = [&] {
        expectRequest("RemoveUser",
                      [&](Heard& s) { return service->RemoveUser("ext@mail.example", &receiver, s.status()); });
        EXPECT_EQ(core->texts, std::vector<std::string>{"ext@mail.example"});
    };
    cases["RefreshUsers"] = [&] {
        expectRequest("RefreshUsers", [&](Heard& s) { return service->RefreshUsers(&receiver, s.status()); });
    };
    cases["GetImapDetailForUser"] = [&] {
        core->receiver = kReceiver.toCore();
        EXPECT_EQ(service->GetImapDetailForUser(WANUser()), kReceiver);
        // A throw gives the empty record.
        core->throwNext = true;
        EXPECT_EQ(service->GetImapDetailForUser(WANUser()), WANReceiverAccountInfo());
        core->throwNext = false;
    };
    cases["GetSmtpDetailForUser"] = [&] {
        core->sender = kSender.toCore();
        EXPECT_EQ(service->GetSmtpDetailForUser(WANUser()), kSender);
    };
    cases["GetRetrievalStatus"] = [&] { EXPECT_EQ(service->GetRetrievalStatus(WANUser()), 3); };
    quenrak::test::runTable(WANRetrievalService::operationNames(), std::move(cases));
}

TEST_F(BridgeRetrievalService, OneProxyPerServiceAndNoneForAnAddressNobodyIsSignedInWith) {
    auto first = WANRetrievalService::fromCore(core);
    EXPECT_EQ(WANRetrievalService::fromCore(core), first);
    EXPECT_EQ(WANRetrievalService::fromCore(nullptr), nullptr);
    EXPECT_EQ(WANRetrievalService::GetService("nobody@mail.example"), nullptr);
}

TEST(BridgeRetrievalRecords, KeepTheirValuesBothWaysAndNeverDescribeThePassword) {
    EXPECT_EQ(WANReceiverAccountInfo::fromCore(kReceiver.toCore()), kReceiver);
    EXPECT_EQ(WANSenderAccountInfo::fromCore(kSender.toCore()), kSender);
    EXPECT_EQ(WANReceiverAccountInfo::ReceiverAccountInfoWithAccountEmail("a@x.example", "p", "s", "u", 110, 0),
              WANReceiverAccountInfo("a@x.example", "p", "s", "u", 110, 0));
    EXPECT_EQ(WANSenderAccountInfo::SenderAccountInfoWithAccountEmail("a@x.example", "p", "s", "u", 25, 0, 1),
              WANSenderAccountInfo("a@x.example", "p", "s", "u", 25, 0, 1));

    const QString receiving = kReceiver.description();
    EXPECT_FALSE(receiving.contains("pw-imap-secret")) << receiving.toStdString();
    EXPECT_TRUE(receiving.startsWith("<WANReceiverAccountInfo 0x"));
    EXPECT_TRUE(receiving.endsWith(" accountEmail:ext@mail.example password:****** server:imap.mail.example "
                                   "userName:ext serverPort:993 transMethod:1>"))
        << receiving.toStdString();
    const QString sending = kSender.description();
    EXPECT_FALSE(sending.contains("pw-smtp-secret")) << sending.toStdString();
    EXPECT_TRUE(sending.endsWith(" accountEmail:ext@mail.example password:****** server:smtp.mail.example "
                                 "userName:ext serverPort:465 transMethod:1 sendType:2>"))
        << sending.toStdString();
    // A password equal to another value is still masked in its place.
    const WANSenderAccountInfo same("ext", "ext", "ext", "ext", 1, 1, 1);
    EXPECT_TRUE(same.description().contains(" password:****** ")) << same.description().toStdString();
    // A text that looks like a placeholder is shown as it stands, the
    // numbers after it in their own places.
    const WANReceiverAccountInfo marked("a%1@x.example", "p", "imap%2.example", "u%1", 993, 1);
    EXPECT_TRUE(marked.description().endsWith(" accountEmail:a%1@x.example password:****** server:imap%2.example "
                                              "userName:u%1 serverPort:993 transMethod:1>"))
        << marked.description().toStdString();
    const WANSenderAccountInfo markedSender("a@x.example", "p", "smtp.example", "u%1", 465, 1, 2);
    EXPECT_TRUE(markedSender.description().endsWith(" userName:u%1 serverPort:465 transMethod:1 sendType:2>"))
        << markedSender.description().toStdString();

    EXPECT_TRUE(WANRetrievalErrorCode::RetrievalErrorCode().description().startsWith("<WANRetrievalErrorCode 0x"));
    EXPECT_EQ(WANRetrievalErrorCode::kLast - WANRetrievalErrorCode::kFirst + 1, 23);
}

}  // namespace bridge_retrieval_service
