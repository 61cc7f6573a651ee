/*
 * Checks where a link clicked in a mail goes: to the browser, to a question for the user, to the
 * composer, or nowhere. Dispatch looks at the scheme first; a web link's host is then matched
 * against a trusted host pattern, and a mailto link is taken apart into a compose request. Hooks
 * and pattern are global, so the fixture installs recording hooks before each test and clears both
 * afterwards. The last tests build the pattern from server addresses and run links through it.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"

#include <gtest/gtest.h>

#include "Infrastructure/Category/unset_seam.h"

namespace mail_link_dispatch_test {

// The service's own domains, as the settings give them: two names under a
// few endings and one single host.
const QString kPattern = QStringLiteral("(^|\\.)((quenrak|qmail)\\.(example|test)|help\\.service\\.example)$");

// Each hook writes to its own list, so a test can tell a link that was opened from one that was
// only asked about, and both from one that was ignored.
class MailLinkDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvm::MailLinkHooks hooks;
        hooks.openInBrowser = [this](const QUrl& url) { opened << url.toString(); };
        hooks.confirmUntrusted = [this](const kvm::UntrustedLinkQuestion& question) {
            asked << question.message;
            // Stands for the user's choice: true continues to the page, false stays.
            return answer;
        };
        hooks.compose = [this](const kvm::MailComposeRequest& request) { composed << request; };
        hooks.logError = [this](const QString& message) { logged << message; };
        kvm::setMailLinkHooks(hooks);
        kvm::setTrustedHostPattern(kPattern);
    }
    void TearDown() override {
        // The hooks capture this fixture and must not outlive it; the pattern goes as well, so
        // that no trust carries over into another test.
        kvm::setMailLinkHooks({});
        kvm::setTrustedHostPattern(QString());
    }

    bool answer = false;
    QStringList opened;
    QStringList asked;
    QStringList logged;
    QList<kvm::MailComposeRequest> composed;
};

TEST_F(MailLinkDispatchTest, WebLinksOpenAtOnceOnlyForTrustedHosts) {
    struct Case {
        const char* url;
        bool asks;
    };
    // The pattern is anchored at the end of the host and needs a dot or the start before the name.
    // So "a.b.qmail.test" matches, while "notquenrak.example" and "quenrak.example.evil.test" do
    // not.
    const Case cases[] = {
        {"https://quenrak.example/inbox", false},
        {"HTTPS://mail.quenrak.example/x", false},  // scheme in capitals, a sub-domain
        {"https://MAIL.Quenrak.EXAMPLE/x", false},  // a host in capitals is that host
        {"https://QUENRAK.EXAMPLE.EVIL.TEST/", true},
        {"http://a.b.qmail.test/", false},
        {"https://help.service.example/faq", false},
        {"https://service.example/", true},                  // only the single host is trusted
        {"https://quenrak.example.evil.test/", true},        // a trusted name followed by more labels
        {"https://notquenrak.example/", true},               // not after a dot
        {"https://quenrak.example@evil.test/", true},        // the host is evil.test
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        asked.clear();
        answer = false;
        // The result says that the link was taken, not that a page opened: it is true even when
        // the user declines.
        EXPECT_TRUE(kvm::dispatchMailLink(QUrl(QString::fromLatin1(c.url))));
        // Each link does exactly one of the two: it asks or it opens. As the answer is false here,
        // an asked link stays closed.
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
        EXPECT_EQ(opened.size(), c.asks ? 0 : 1);
    }
}

TEST_F(MailLinkDispatchTest, TheWarningNamesTheAddressAndOnlyContinueOpens) {
    const QUrl url(QStringLiteral("https://elsewhere.test/a?b=c"));
    EXPECT_TRUE(kvm::dispatchMailLink(url));
    ASSERT_EQ(asked.size(), 1);
    // The full address stands on the last line of the question, query included, so the user sees
    // where the link leads.
    EXPECT_TRUE(asked.first().endsWith(QStringLiteral("\nhttps://elsewhere.test/a?b=c")));
    EXPECT_TRUE(opened.isEmpty());

    answer = true;
    EXPECT_TRUE(kvm::dispatchMailLink(url));
    EXPECT_EQ(opened, QStringList{url.toString()});
}

TEST_F(MailLinkDispatchTest, OnlyHttpAndHttpsReachTheBrowser) {
    answer = true;  // even a user who would say yes is never asked
    // The first two only begin like a web scheme, so the scheme has to match as a whole. A trusted
    // host does not help a link whose scheme is another one.
    for (const char* text : {"httpx://quenrak.example/", "https-evil://quenrak.example/", "file:///etc/passwd",
                             "javascript:alert(1)", "ftp://quenrak.example/", "quenrak://mail/1", "data:text/html,x"}) {
        SCOPED_TRACE(text);
        // False means the link was not taken, in contrast to a declined web link.
        EXPECT_FALSE(kvm::dispatchMailLink(QUrl(QString::fromLatin1(text))));
    }
    // This function is called directly, past the dispatch, and must refuse other schemes by
    // itself.
    kvm::openMailWebLink(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(MailLinkDispatchTest, AHostlessWebLinkIsTakenAndDropped) {
    answer = true;
    // The scheme is http, so the link is taken, but without a host there is nothing to check or
    // open. Not even a willing user is asked.
    EXPECT_TRUE(kvm::dispatchMailLink(QUrl(QStringLiteral("http:///path"))));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(MailLinkDispatchTest, ABrokenPatternWarnsForEveryLinkAndLogsOnce) {
    // The second parenthesis is never closed, so the expression is invalid. It then trusts no
    // host: three links bring three questions, but the error is logged once.
    kvm::setTrustedHostPattern(QStringLiteral("(^|\\.)(quenrak\\.example$"));
    for (int i = 0; i < 3; ++i) kvm::dispatchMailLink(QUrl(QStringLiteral("https://quenrak.example/")));
    EXPECT_EQ(asked.size(), 3);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(logged.size(), 1);

    // A mended pattern trusts again; no pattern at all trusts nothing, quietly.
    kvm::setTrustedHostPattern(kPattern);
    kvm::dispatchMailLink(QUrl(QStringLiteral("https://quenrak.example/")));
    EXPECT_EQ(opened.size(), 1);
    kvm::setTrustedHostPattern(QString());
    // An empty pattern is not an error. The question count goes from 3 to 4 and the log stays at
    // one entry.
    kvm::dispatchMailLink(QUrl(QStringLiteral("https://quenrak.example/")));
    EXPECT_EQ(asked.size(), 4);
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(MailLinkDispatchTest, MailLinksAreReadAsRfc6068) {
    struct Case {
        const char* url;
        QStringList to, cc, bcc;
        QString subject, body;
    };
    const Case cases[] = {
        {"mailto:a@b.example", {"a@b.example"}, {}, {}, {}, {}},
        {"mailto:a@b.example?subject=Hi", {"a@b.example"}, {}, {}, "Hi", {}},
        {"mailto:a%40b.example", {"a@b.example"}, {}, {}, {}, {}},
        {"MAILTO:a@b.example,c@d.example?cc=e@f.example&bcc=g@h.example,i@j.example",
         {"a@b.example", "c@d.example"}, {"e@f.example"}, {"g@h.example", "i@j.example"}, {}, {}},
        {"mailto:?to=a@b.example&to=c@d.example", {"a@b.example", "c@d.example"}, {}, {}, {}, {}},
        {"mailto:a@b.example?Subject=%E4%BD%A0%E5%A5%BD%20there&BODY=line%0D%0Anext%26more+plus",
         {"a@b.example"}, {}, {}, QStringLiteral("你好 there"), "line\r\nnext&more+plus"},
        {"mailto:a@b.example?subject=first&subject=second&x-other=1", {"a@b.example"}, {}, {}, "first", {}},
        {"mailto:%22a%2Cb%22@c.example", {"\"a,b\"@c.example"}, {}, {}, {}, {}},
        {"mailto:", {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        composed.clear();
        // The second argument names the account and mail the link was clicked in; it must reach
        // the request unchanged.
        EXPECT_TRUE(kvm::dispatchMailLink(QUrl(QString::fromUtf8(c.url)), {"acc-1", "m-7"}));
        ASSERT_EQ(composed.size(), 1);
        const kvm::MailComposeRequest& got = composed.first();
        EXPECT_EQ(got.to, c.to);
        EXPECT_EQ(got.cc, c.cc);
        EXPECT_EQ(got.bcc, c.bcc);
        EXPECT_EQ(got.subject, c.subject);
        EXPECT_EQ(got.body, c.body);
        EXPECT_EQ(got.context.accountId, QStringLiteral("acc-1"));
        EXPECT_EQ(got.context.mailItemId, QStringLiteral("m-7"));
    }
    // Mail links never go through the browser hook.
    EXPECT_TRUE(opened.isEmpty());
}

// Without a compose hook a mail link opens nothing and the unset hook is
// reported, as every seam is.
TEST(MailLinkComposeUnset, AMailLinkWithoutComposeIsReportedAsAnUnsetSeam) {
    // A plain test without the fixture, so no recording hooks are present and the compose hook is
    // really unset.
    kvm::setMailLinkHooks({});
    // The link still counts as taken although nothing can be composed.
    EXPECT_TRUE(kvm::dispatchMailLink(QUrl(QStringLiteral("mailto:a@b.example?subject=S"))));
    EXPECT_TRUE(kvm::unsetSeamReported("MailLinkHooks::compose"));
}

// The pattern made at sign-in from the service's addresses trusts their
// domains and nothing else.
TEST_F(MailLinkDispatchTest, ThePatternOfTheServicesAddressesTrustsTheirDomains) {
    // The empty entry adds nothing, and both named servers lead to the domain quenrak.example. The
    // numeric address is trusted as it stands, without its port or path.
    kvm::setTrustedHostPattern(kvm::trustedHostPatternForServers(
        {QStringLiteral("https://mail.quenrak.example/api"), QStringLiteral("http://127.0.0.1:18080/webmail"),
         QString(), QStringLiteral("https://web.quenrak.example/")}));
    struct Case {
        const char* url;
        bool asks;
    };
    // Trust covers the whole domain, so "drive" matches although no server has that name.
    const Case cases[] = {
        {"https://quenrak.example/", false},
        {"https://drive.quenrak.example/f", false},
        {"http://127.0.0.1:18080/webmail/x", false},
        {"http://127.0.0.2/", true},          // only the address itself
        {"https://notquenrak.example/", true},
        {"https://quenrak.example.evil.test/", true},
        {"https://quenrakXexample/", true},   // the dot is no wildcard
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        asked.clear();
        EXPECT_TRUE(kvm::dispatchMailLink(QUrl(QString::fromLatin1(c.url))));
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
        EXPECT_EQ(opened.size(), c.asks ? 0 : 1);
    }
    // No address with a host: no pattern, so every web link asks.
    EXPECT_TRUE(kvm::trustedHostPatternForServers({QString(), QStringLiteral("https://")}).isEmpty());
}

// The service's own domain is the name registered under its public suffix,
// not its last two labels: under "com.cn" or "co.uk" those are a suffix
// that every other company's hosts share.
TEST_F(MailLinkDispatchTest, TheServicesDomainIsTheNameRegisteredUnderItsPublicSuffix) {
    struct Case {
        const char* server;
        const char* link;
        bool asks;
    };
    const Case cases[] = {
        {"https://mail.quenrak.com/api", "https://drive.quenrak.com/f", false},
        {"https://mail.quenrak.com/api", "https://quenrak.com/", false},
        {"https://mail.quenrak.com/api", "https://other.com/", true},
        {"https://mail.quenrak.com.cn/api", "https://web.mail.quenrak.com.cn/", false},
        {"https://mail.quenrak.com.cn/api", "https://quenrak.com.cn/", false},
        {"https://mail.quenrak.com.cn/api", "https://deals.com.cn/", true},
        {"https://mail.quenrak.com.cn/api", "https://com.cn/", true},
        {"https://mail.quenrak.co.uk/api", "https://help.quenrak.co.uk/", false},
        {"https://mail.quenrak.co.uk/api", "https://shop.co.uk/", true},
        {"https://MAIL.Quenrak.CO.UK/api", "https://help.quenrak.co.uk/", false},
        {"http://10.1.2.3:8080/api", "http://10.1.2.3/x", false},
        {"http://10.1.2.3:8080/api", "http://9.1.2.3/x", true},
        {"http://10.1.2.3:8080/api", "http://2.3/x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + c.link);
        // Each case replaces the pattern of the one before, so a link is judged by its own server
        // alone.
        kvm::setTrustedHostPattern(kvm::trustedHostPatternForServers({QString::fromLatin1(c.server)}));
        opened.clear();
        asked.clear();
        EXPECT_TRUE(kvm::dispatchMailLink(QUrl(QString::fromLatin1(c.link))));
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
        EXPECT_EQ(opened.size(), c.asks ? 0 : 1);
    }
}

}  // namespace mail_link_dispatch_test
