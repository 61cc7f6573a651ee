// A mail's page under its own address: the body cleaned, every image
// source pointed at the mail's own inline or remote addresses (or kept as
// an inline data image, or dropped), under a policy that loads nothing
// else; and the three address forms read back exactly.
#include <gtest/gtest.h>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_page.h"

namespace reader_mail_page_test_cases {

using zorvel::ReaderMailAddress;
using zorvel::ReaderMailRequest;

// The account holds an at sign and the item id a slash, so an address must percent-encode both to
// keep each in one path segment. The refused addresses in the last test spell this same pair as
// a%40b.example/item%2F1.
const ReaderMailAddress kMail{QStringLiteral("a@b.example"), QStringLiteral("item/1")};

TEST(ReaderMailPageTest, PointsEveryImageAtTheMailsOwnAddresses) {
    // Some sources are repeated and some oddly spelled on purpose: " CID:two%40x" has a leading
    // space, a capital prefix and an encoded at sign, and must still be read as two@x.
    const QString body = QStringLiteral(
        "<p>Hi</p>"
        "<img src=\"cid:one@x\"><img src=\" CID:two%40x\"><img src=\"cid:one@x\">"
        "<img src=\"http://t.example/p.gif?u=1&amp;v=2\"><img src=\"HTTPS://t.example/q.png\">"
        "<img src=\"http://t.example/p.gif?u=1&amp;v=2\">"
        "<img src=\"data:image/png;base64,iVBORw0KGgo=\"><img src=\"relative/x.png\">"
        "<img src=\"javascript:alert(1)\"><img src=\"file:///etc/passwd\">"
        "<table background=\"http://t.example/bg.jpg\"><tr><td background=\"cid:one@x\">x</td></tr></table>"
        "<a href=\"http://t.example/link\">link</a>"
        "<img src=\"x\" onerror=\"alert(1)\"><script>alert(2)</script>");
    const auto page = zorvel::buildReaderMailPage(kMail, body);

    // Each source is listed once, in order of first use: four cid uses give two ids, and four
    // remote uses give three addresses. The entity in "u=1&amp;v=2" is decoded before the address
    // is listed.
    EXPECT_EQ(page.contentIds, (QList<QString>{QStringLiteral("one@x"), QStringLiteral("two@x")}));
    EXPECT_EQ(page.remoteImages, (QList<QUrl>{QUrl(QStringLiteral("http://t.example/p.gif?u=1&v=2")),
                                              QUrl(QStringLiteral("https://t.example/q.png")),
                                              QUrl(QStringLiteral("http://t.example/bg.jpg"))}));
    const QString one = kMail.cidUrl(QStringLiteral("one@x")).toString(QUrl::FullyEncoded);
    // Two images show one@x. The table cell that shows it too is not counted here, because it
    // names it in a background attribute.
    EXPECT_EQ(page.html.count(QStringLiteral("src=\"") + one + QLatin1Char('"')), 2);
    EXPECT_TRUE(page.html.contains(QStringLiteral("background=\"") + one + QLatin1Char('"')));
    EXPECT_TRUE(page.html.contains(kMail.remoteUrl(0).toString(QUrl::FullyEncoded)));
    // The number in a remote address is the position in remoteImages: p.gif is 0, q.png 1 and
    // bg.jpg 2. Changing the order of that list changes which image an address means.
    EXPECT_TRUE(page.html.contains(QStringLiteral("background=\"") +
                                   kMail.remoteUrl(2).toString(QUrl::FullyEncoded) + QLatin1Char('"')));
    EXPECT_TRUE(page.html.contains(QStringLiteral("src=\"data:image/png;base64,iVBORw0KGgo=\"")));
    // Links stay links (the reader dispatches them).
    EXPECT_TRUE(page.html.contains(QStringLiteral("href=\"http://t.example/link\"")));
    // The remote needles include a path because the kept link still names the host t.example.
    // Finding no "cid:" also shows that the rewritten addresses do not contain that text.
    for (const char* gone : {"t.example/p.gif", "t.example/q.png", "relative/x.png", "javascript:", "file:",
                             "onerror", "<script", "cid:"}) {
        EXPECT_FALSE(page.html.contains(QLatin1String(gone))) << gone;
    }
    // The policy is looked for in the HTML itself, so the page carries it along wherever it is
    // loaded.
    EXPECT_TRUE(page.html.contains(QStringLiteral("img-src quenrak: data:")));
    EXPECT_TRUE(page.html.contains(QStringLiteral("script-src 'none'")));
    EXPECT_TRUE(page.html.contains(QStringLiteral("<meta name=\"referrer\" content=\"no-referrer\">")));
}

TEST(ReaderMailPageTest, ReadsBackExactlyTheThreeAddressForms) {
    struct Case {
        QUrl url;
        // Empty when the address must be refused.
        std::optional<ReaderMailRequest::Kind> kind;
    };
    // The content id with a slash, an at sign and a space must survive the round trip. The refused
    // rows each break one thing: no item, an index written 07 or -1, an unknown word, an empty
    // content id, a query, another host, another scheme, an empty account. Refusing 07 leaves
    // image 7 a single spelling.
    const Case cases[] = {
        {kMail.pageUrl(), ReaderMailRequest::Kind::Page},
        {kMail.cidUrl(QStringLiteral("a/b@c d")), ReaderMailRequest::Kind::Cid},
        {kMail.remoteUrl(7), ReaderMailRequest::Kind::Remote},
        {QUrl(QStringLiteral("quenrak://mail/a%40b.example")), std::nullopt},
        {QUrl(QStringLiteral("quenrak://mail/a%40b.example/item%2F1/remote/07")), std::nullopt},
        {QUrl(QStringLiteral("quenrak://mail/a%40b.example/item%2F1/remote/-1")), std::nullopt},
        {QUrl(QStringLiteral("quenrak://mail/a%40b.example/item%2F1/other/1")), std::nullopt},
        {QUrl(QStringLiteral("quenrak://mail/a%40b.example/item%2F1/cid/")), std::nullopt},
        {QUrl(QStringLiteral("quenrak://mail/a%40b.example/item%2F1?x=1")), std::nullopt},
        {QUrl(QStringLiteral("quenrak://pages/a%40b.example/item%2F1")), std::nullopt},
        {QUrl(QStringLiteral("https://mail/a%40b.example/item%2F1")), std::nullopt},
        {QUrl(QStringLiteral("quenrak://mail//item%2F1")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        const auto request = zorvel::parseReaderMailUrl(c.url);
        // A mismatch ends the whole test here, before an empty request could be dereferenced
        // below.
        ASSERT_EQ(request.has_value(), c.kind.has_value());
        if (!request) continue;
        EXPECT_EQ(request->kind, *c.kind);
        EXPECT_EQ(request->mail, kMail);
        if (request->kind == ReaderMailRequest::Kind::Cid) EXPECT_EQ(request->contentId, QStringLiteral("a/b@c d"));
        // No page is built in this test, so reading an address checks its form only, not whether
        // the mail has an eighth remote image.
        if (request->kind == ReaderMailRequest::Kind::Remote) EXPECT_EQ(request->remoteIndex, 7);
    }
}

}  // namespace reader_mail_page_test_cases
