// Which address is which shipped file, and what a page of ours may load.
#include <gtest/gtest.h>

#include <QUrl>

#include "UI/Components/Zorvel/H5/kv_web_container_interceptor.h"
#include "UI/Components/Zorvel/H5/quenrak_pages_scheme_handler.h"

namespace {

using zorvel::KVWebContainerResourceLoadInterceptor;
using zorvel::QuenrakPagesSchemeHandler;

// Each row pairs an address with the resource path expected for it, and an empty path means the
// address names no file of ours. The host must be exactly "pages", with no port or user, and the
// scheme must be our own. A query or fragment does not count towards the path. The last two rows
// climb out of the folder with escaped dots and escaped backslashes, so a check of the raw text
// alone would miss them.
TEST(PageServingTest, PageAddressesNameFilesOfThePageFolderOnly) {
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        {"quenrak://pages/contacts/index.html", ":/quenrak/pages/contacts/index.html"},
        {"quenrak://pages/contacts/contacts.css?v=2#x", ":/quenrak/pages/contacts/contacts.css"},
        {"quenrak://mail/a/b", ""},
        {"quenrak://pages:8080/contacts/index.html", ""},
        {"quenrak://user@pages/contacts/index.html", ""},
        {"https://pages/contacts/index.html", ""},
        {"quenrak://pages/contacts/%2E%2E/%2E%2E/etc", ""},
        {"quenrak://pages/contacts/..%5C..%5Cx", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuenrakPagesSchemeHandler::resourcePathFor(QUrl(QString::fromLatin1(c.url))),
                  QString::fromLatin1(c.path))
            << c.url;
    }
    // The type follows from the file's extension, and one without a known type falls back to plain
    // bytes.
    EXPECT_EQ(QuenrakPagesSchemeHandler::contentTypeFor(QStringLiteral("a/index.html")), "text/html");
    EXPECT_EQ(QuenrakPagesSchemeHandler::contentTypeFor(QStringLiteral("a/b.js")), "text/javascript");
    EXPECT_EQ(QuenrakPagesSchemeHandler::contentTypeFor(QStringLiteral("a/b.exe")), "application/octet-stream");
}

TEST(PageServingTest, APageOfOursLoadsOnlyWhatWeShip) {
    const QUrl ours(QStringLiteral("quenrak://pages/contacts/index.html"));
    const QUrl web(QStringLiteral("https://webmail.quenrak.test/"));
    // Both loops of judgement use the same addresses, so a row marked false shows that the asking
    // document decides, not the address alone.
    const struct {
        const char* url;
        bool fromOurs;
    } cases[] = {
        {"quenrak://pages/contacts/contacts.css", true},
        {"data:image/png;base64,AAAA", true},
        {"https://cdn.elsewhere.test/app.js", false},
        {"http://127.0.0.1:8080/x.js", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(KVWebContainerResourceLoadInterceptor::allows(url, ours), c.fromOurs) << c.url;
        // A document that is not ours is not this interceptor's to judge.
        EXPECT_TRUE(KVWebContainerResourceLoadInterceptor::allows(url, web)) << c.url;
    }
}

}  // namespace
