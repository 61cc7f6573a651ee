// A reply in the assembled compose window, offscreen, over the real compose
// presenter and mail module against the local test service: the replied
// mail's text and its inline picture end up quoted in the editor's page,
// whether the mail's body was stored before (the reader showed it) or
// arrives by the detail load after the window opened.
#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "UI/Mail/Compose/compose_editor_view.h"
#include "UI/Mail/Compose/compose_header_view.h"
#include "UI/Mail/Compose/compose_window.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/presenters/compose/compose_world.h"

namespace compose::test {
namespace {

using composeworld::ComposeWorld;
using quenrak::test::evaluate;

constexpr const char* kQuotedText = "The numbers as a chart";
constexpr const char* kChartCid = "chart@reply";

class ComposeReplyQuoteTest : public ::testing::Test {
protected:
    ComposeReplyQuoteTest() {
        settings =
            std::make_shared<QSettings>(QDir(dir.path()).filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        ComposeProgram program;
        program.settings = settings;
        program.firstAccount = [this] { return c.w.world.account; };
        setComposeProgram(program);
    }
    ~ComposeReplyQuoteTest() override {
        if (window) window->controller().windowWillClose();
        delete window.data();
        setComposeProgram({});
    }

    // A synced inbox mail whose body holds a text and a picture by content
    // id; the sync stores no body.
    std::shared_ptr<wan::Mail> mailWithChart() {
        auto mail = mailworld::serverMail("Plan", "ben@partner.example", 1700000000000);
        mail["bodyHTML"] = std::string("<p>") + kQuotedText + ":</p><p><img src=\"cid:" + kChartCid +
                           "\" width=\"96\" height=\"96\" alt=\"chart\"></p><p>Ben</p>";
        return c.inboxMail(mail);
    }

    QString editorHtml() {
        return evaluate(*window->editor()->page(), QStringLiteral("document.getElementById('editor').innerHTML"))
            .toString();
    }

    // Opens the reply and waits for the quote in the page.
    bool quoteShows(const std::shared_ptr<wan::Mail>& mail) {
        window = ComposeWindow::open(ComposeSource::forReply(WANMail(mail), false, false));
        return QTest::qWaitFor(
            [&] {
                c.settle();
                return window && editorHtml().contains(QString::fromLatin1(kQuotedText));
            },
            20000);
    }

    quenrak::test::WebAppFirst app;
    ComposeWorld c;
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings;
    QPointer<ComposeWindow> window;
};

TEST_F(ComposeReplyQuoteTest, AQuoteFetchedAfterTheWindowOpenedReachesTheEditor) {
    auto mail = mailWithChart();
    ASSERT_NE(mail, nullptr);
    ASSERT_EQ(c.w.module->readMailBody(c.w.world.account, mail), nullptr) << "the sync stores no body";
    ASSERT_TRUE(quoteShows(mail)) << editorHtml().toStdString();
    const QString html = editorHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"cid:%1\"").arg(QString::fromLatin1(kChartCid))))
        << html.toStdString();
    // The loading placeholder made way for the quote, and the user's area
    // is there once, above it.
    EXPECT_FALSE(html.contains(QStringLiteral("quoted-loading"))) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("id=\"defaultArea\"")), 1) << html.toStdString();
    EXPECT_EQ(evaluate(*window->editor()->page(),
                       QStringLiteral("(function(){var a=document.getElementById('defaultArea');"
                                      "var q=document.getElementById('quoted');"
                                      "return !!a && !!q && !a.contains(q) && "
                                      "!!(a.compareDocumentPosition(q) & Node.DOCUMENT_POSITION_FOLLOWING);})()")),
              QVariant(true))
        << html.toStdString();
}

TEST_F(ComposeReplyQuoteTest, AStoredQuoteReachesTheEditor) {
    auto mail = mailWithChart();
    ASSERT_NE(mail, nullptr);
    mail = c.withStoredBody(mail, std::string("<p>") + kQuotedText + ":</p><p><img src=\"cid:" + kChartCid +
                                      "\" width=\"96\" height=\"96\"></p>");
    ASSERT_NE(c.w.module->readMailBody(c.w.world.account, mail), nullptr);
    ASSERT_TRUE(quoteShows(mail)) << editorHtml().toStdString();
    EXPECT_TRUE(editorHtml().contains(QStringLiteral("src=\"cid:%1\"").arg(QString::fromLatin1(kChartCid))));
}

}  // namespace
}  // namespace compose::test
