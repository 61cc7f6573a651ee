// The application's scheme serves our own pages, and a page of the web can
// neither load from it nor be given its addresses.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace {

// Answers every request with a small page and counts them.
class CountingHandler final : public QWebEngineUrlSchemeHandler {
public:
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        ++asked;
        auto* body = new QBuffer(job);
        body->setData("<html><body><p id='p'>ours</p></body></html>");
        job->reply("text/html", body);
    }
    int asked = 0;
};

class QuenrakUrlSchemeTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    QWebEngineProfile profile_;
    CountingHandler handler_;
    void SetUp() override { profile_.installUrlSchemeHandler(zorvel::kQuenrakScheme, &handler_); }
    void TearDown() override { profile_.removeAllUrlSchemeHandlers(); }
};

TEST_F(QuenrakUrlSchemeTest, ServesOurPagesAndRefusesThemToPagesOfTheWeb) {
    {
        QWebEnginePage page(&profile_);
        ASSERT_TRUE(quenrak::test::loadAndWait(page, QUrl(QStringLiteral("quenrak://pages/x/index.html"))));
        EXPECT_EQ(handler_.asked, 1);
        EXPECT_EQ(page.url().host(), QStringLiteral("pages"));
    }
    // A web page naming our address in an image and a frame reaches nothing.
    QWebEnginePage web(&profile_);
    const QString html = QStringLiteral(
        "<html><body><img src='quenrak://pages/x/a.png'><iframe src='quenrak://pages/x/index.html'>"
        "</iframe></body></html>");
    ASSERT_TRUE(quenrak::test::loadAndWait(web, QUrl(QStringLiteral("https://web.invalid/")), &html));
    QSignalSpy settle(&web, &QWebEnginePage::titleChanged);
    settle.wait(500);
    EXPECT_EQ(handler_.asked, 1);
}

}  // namespace
