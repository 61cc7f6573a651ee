// Collected mailboxes through the bridge over a started SDK and the local
// test service: the signed-in owner's service is one proxy (none for an
// address nobody is signed in with), a refused password answers the
// retrieval error once on the GUI thread, an added mailbox reads back its
// servers without a password, and a removal answers success.
#include <gtest/gtest.h>

#include <string>

#include "bridge/retrieval/wan_retrieval_service.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/src/skeleton/account/account_world.h"

namespace bridge_retrieval_world {

using quenrak::test::AccountWorld;
using quenrak::test::Heard;

const std::string kOwner = "owner@quenrak.example";
const QString kExternal = "ext@mail.example";
const QString kExternalPassword = "pw-QSECRET-ext";

class BridgeRetrievalWorld : public ::testing::Test {
protected:
    void SetUp() override {
        quenrak::test::qtApp();
        WANRetrievalService::Install();
        world.Start();
        world.seed(kOwner);
        ASSERT_TRUE(world.signIn(kOwner));
        world.service.state().with([](quenrak::testservice::StateData& d) {
            quenrak::testservice::ExternalMailbox box;
            box.host = "imap.mail.example";
            box.port = 993;
            box.user = "ext";
            box.password = kExternalPassword.toStdString();
            box.mails.push_back({{"subject", "collected"}});
            d.retrieval.external[kExternal.toStdString()] = box;
            return 0;
        });
        bridge::Start();
    }
    void TearDown() override {
        quenrak::test::drainQt();
        bridge::Stop();
    }
    Heard add(WANRetrievalService& service, const QString& password) {
        Heard heard;
        service.AddUserWithReceiveInfo(
            WANReceiverAccountInfo(kExternal, password, "imap.mail.example", "ext", 993, 3),
            WANSenderAccountInfo(kExternal, password, "smtp.mail.example", "ext", 465, 1, 1), &receiver,
            heard.status());
        heard.expectOnce("AddUserWithReceiveInfo");
        return heard;
    }

    AccountWorld world;
    QObject receiver;
};

TEST_F(BridgeRetrievalWorld, TheOwnersServiceAddsReadsAndRemovesACollectedMailboxFromQtTypes) {
    auto service = WANRetrievalService::GetService(QString::fromStdString(kOwner));
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(WANRetrievalService::GetService(QString::fromStdString(kOwner)), service);
    EXPECT_EQ(WANRetrievalService::GetService("nobody@quenrak.example"), nullptr);

    Heard refused = add(*service, "wrong");
    // The service's wrong-password status for the receiving settings.
    EXPECT_EQ(refused.code, 503) << refused.text.toStdString();

    Heard added = add(*service, kExternalPassword);
    ASSERT_EQ(added.code, 0) << added.text.toStdString();
    auto cache = wan::SDKRoot::GetUserCache();
    ASSERT_TRUE(cache);
    const WANUser collected(cache->GetUser(kExternal.toStdString(), false));
    ASSERT_FALSE(collected.isNull());
    const WANReceiverAccountInfo imap = service->GetImapDetailForUser(collected);
    EXPECT_EQ(imap.server(), "imap.mail.example");
    EXPECT_TRUE(imap.password().isEmpty());
    const WANSenderAccountInfo smtp = service->GetSmtpDetailForUser(collected);
    EXPECT_EQ(smtp.server(), "smtp.mail.example");
    EXPECT_TRUE(smtp.password().isEmpty());

    Heard removed;
    service->RemoveUser(kExternal, &receiver, removed.status());
    removed.expectOnce("RemoveUser");
    EXPECT_EQ(removed.code, 0) << removed.text.toStdString();
}

}  // namespace bridge_retrieval_world
