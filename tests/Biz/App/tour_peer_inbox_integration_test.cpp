// The tour's look into another mailbox of the service: a listing signed with
// the signed-in account's client identity and carrying the other mailbox's
// token passes the service's signature and token checks and answers that
// mailbox's mails; a token the service never issued, or a configuration
// without a signing identity, gives no mails and says why.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Biz/App/tour_peer_inbox.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "platform/linux/linux_security_util.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/service/mailbox_seed.h"
#include "tests/service/test_service.h"
#include "tests/support/temp_dir.h"

namespace biz_tour_peer_test {

namespace ts = quenrak::testservice;

// The address the client configuration is filed under and the one ask() passes. The fixture
// registers no service account for it: only the peer has one.
constexpr const char* kSignedIn = "peer-lister@quenrak.test";
constexpr const char* kPeer = "bob@quenrak.test";
constexpr const char* kPeerToken = "peer-token-4f1e";

struct PeerInbox : ::testing::Test {
    void SetUp() override {
        quenrak::test::bizApp();
        wan::PlatformImpHolder::sharedInstance()->security_util =
            std::make_shared<zorvel::platform::LinuxSecurityUtil>();
        // The peer's inbox folder is made and named as its inbox before the deliveries below put
        // mail in it.
        service.state().with([](ts::StateData& d) {
            d.items.addFolder(kPeer, ts::MailboxSeed::kInboxId);
            d.mailbox.setInboxFolder(kPeer, ts::MailboxSeed::kInboxId);
        });
        service.addAccount(kPeer, kPeerToken);
        ASSERT_TRUE(service.start().ok);
        // Two of the three mails share a subject and one of those has an attachment, so the counts
        // by mailbox, subject and attachment name all differ: 3, 2 and 1.
        service.deliverMail(kPeer, ts::MailboxSeed::kInboxId,
                            {{"subject", "Re: Quarterly plan"},
                             {"date", 1000},
                             {"attachList", nlohmann::json::array({{{"id", "a1"}, {"name", "plan-notes.txt"}}})}});
        service.deliverMail(kPeer, ts::MailboxSeed::kInboxId, {{"subject", "Re: Quarterly plan"}, {"date", 2000}});
        service.deliverMail(kPeer, ts::MailboxSeed::kInboxId, {{"subject", "Lunch"}, {"date", 3000}});
    }
    void TearDown() override { wan::RPCClientFactory::sharedInstance()->ClearConfig(folder.path()); }

    // Files a configuration for the signed-in address with the running service's base addresses,
    // so it is called after SetUp has started the service. Without an identity the addresses are
    // still there, which leaves signing as the one thing that can fail.
    void configure(bool withIdentity) {
        const auto bases = service.baseUrls();
        auto config = std::make_shared<wan::RPCConfig>(wan::RPCStringMap(bases.begin(), bases.end()), wan::RPCStringMap{});
        wan::RPCClientFactory::sharedInstance()->SetConfig(kSignedIn, config);
        // The factory gives a new configuration the environment's identity
        // (none in a test): the service's client is set after it.
        config->setIdentity(withIdentity ? wan::RPCIdentity{service.clientId(), service.clientSecret(), "quenrak", "", "1.0"}
                                         : wan::RPCIdentity{});
    }

    // Turns the callback into a return value: the event loop runs until the answer is there or 20
    // seconds have passed. On a timeout the expectation fails and a default answer is returned, so
    // the caller's own checks still run without reading an empty optional.
    biz::PeerInboxAnswer ask(const QString& token) {
        QObject receiver;
        std::optional<biz::PeerInboxAnswer> answer;
        biz::askPeerInbox(QString::fromLatin1(kSignedIn), token, &receiver,
                          [&](const biz::PeerInboxAnswer& a) { answer = a; });
        EXPECT_TRUE(quenrak::test::runBizUntil([&] { return answer.has_value(); }, 20000)) << "no answer";
        return answer.value_or(biz::PeerInboxAnswer{});
    }

    quenrak::test::TempDir folder;
    ts::TestService service;
};

TEST_F(PeerInbox, ASignedListingWithThePeersTokenAnswersItsMails) {
    configure(true);
    const biz::PeerInboxAnswer answer = ask(QString::fromLatin1(kPeerToken));
    ASSERT_TRUE(answer.mails.has_value()) << answer.error.toStdString();
    // All the mails of the inbox are listed, "Lunch" too; narrowing by subject is left to
    // countPeerMails.
    EXPECT_EQ(answer.mails->size(), 3);
    const QString plan = QStringLiteral("Re: Quarterly plan");
    EXPECT_EQ(biz::countPeerMails(*answer.mails, plan), 2);
    // The attachment name narrows the match: of the two mails with this subject only the one dated
    // 1000 carries plan-notes.txt.
    EXPECT_EQ(biz::countPeerMails(*answer.mails, plan, QStringLiteral("plan-notes.txt")), 1);
    EXPECT_EQ(biz::countPeerMails(*answer.mails, plan, QStringLiteral("other.txt")), 0);
    // The subject has to match from its start: "Quarterly plan" is contained in two subjects, but
    // without the "Re: " it counts none.
    EXPECT_EQ(biz::countPeerMails(*answer.mails, QStringLiteral("Quarterly plan")), 0);
    // Signed and with a token: the service's checks let it through.
    bool checked = false;
    for (const auto& request : service.requestsTo("api", "v1/items/search")) {
        checked = true;
        EXPECT_EQ(request.signature.verdict, ts::SignatureVerdict::Valid);
        // The token decides whose mailbox is read: the request is made for the signed-in address,
        // yet the service ties it to the peer.
        EXPECT_EQ(request.token.account, kPeer);
    }
    // The loop passes over an empty list without a failure, so this makes sure that at least one
    // listing reached the service.
    EXPECT_TRUE(checked);
}

TEST_F(PeerInbox, NoMailsWithoutAKnownTokenOrASigningIdentity) {
    // Each case takes away one thing the listing needs: the first two can sign but lack a good
    // token, the third has the peer's good token but nothing to sign with.
    const struct {
        const char* name;
        bool identity;
        QString token;
        const char* error;
    } cases[] = {
        {"a token the service never issued", true, QStringLiteral("not-issued"), "refused: "},
        {"no token", true, QString(), "no api address or no token"},
        {"no signing identity", false, QString::fromLatin1(kPeerToken), "the listing could not be signed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Configured anew for each case, so the last one does not keep the identity of those
        // before it.
        configure(c.identity);
        const biz::PeerInboxAnswer answer = ask(c.token);
        // A failure leaves the mails unset instead of giving an empty list, so a caller can tell
        // it from an inbox with no mail.
        EXPECT_FALSE(answer.mails.has_value());
        // Only the start is compared, as a refusal goes on after "refused: " with its own details.
        EXPECT_TRUE(answer.error.startsWith(QString::fromLatin1(c.error))) << answer.error.toStdString();
    }
}

}  // namespace biz_tour_peer_test
