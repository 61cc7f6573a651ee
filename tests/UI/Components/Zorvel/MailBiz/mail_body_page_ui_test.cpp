// The reader's body page in the engine: the template with its padding, the
// body's height reported with the insets, the objects bound only in our
// world, hostile bodies that neither run script, navigate nor reach the
// network, the filtered menu and a copy that names its mail.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "Infrastructure/Shell/app_context_data.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/service/remote_hosts.h"

namespace mail_body_page_ui_test_cases {

const QString kAccount = QStringLiteral("demo@quenrak.test");

class MailBodyPageTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    void SetUp() override {
        ASSERT_TRUE(remote_.start());
        source_ = std::make_shared<readertest::FakeMailSource>();
        zorvel::readerSchemeHandler().setMailSource(source_);
        view_.setFrameLoadedCallback([this](double height) { heights_.push_back(height); });
        view_.resize(600, 500);
        view_.show();
    }

    void TearDown() override { zorvel::readerSchemeHandler().setMailSource(nullptr); }

    zorvel::ReaderMailAddress mail(const QString& itemId) const { return {kAccount, itemId}; }

    // Shows a mail with `body` until its height was reported.
    bool showBody(const QString& itemId, const QString& body) {
        zorvel::ReaderMail mail;
        mail.bodyHtml = body;
        source_->put(itemId, mail);
        heights_.clear();
        QSignalSpy rendered(&view_, &zorvel::KVMMailReaderView::frameLoaded);
        view_.showMail(this->mail(itemId));
        return rendered.wait(20000);
    }

    // Whether the body's height is reported as `height` within a while: on a
    // loaded machine the page-load wait can run out first and report the
    // template's height before the body's own report comes.
    bool reportedHeight(double height) {
        return quenrak::test::runEventsUntil(
            [&] { return std::find(heights_.begin(), heights_.end(), height) != heights_.end(); },
            std::chrono::seconds(10));
    }

    QVariant evaluate(const QString& script, quint32 world = QWebEngineScript::ApplicationWorld) {
        return quenrak::test::runScriptAndWait(view_.page(), script, world);
    }

    quenrak::testservice::RemoteHosts remote_;
    std::shared_ptr<readertest::FakeMailSource> source_;
    std::vector<double> heights_;
    zorvel::KVMMailReaderView view_;
};

TEST_F(MailBodyPageTest, TheTemplateHasThePaddingAndABodyOf300IsReportedAs322) {
    ASSERT_TRUE(showBody(QStringLiteral("tall"), QStringLiteral("<div style=\"height: 300px\"></div>")));
    EXPECT_TRUE(evaluate(QStringLiteral("document.head.innerHTML"))
                    .toString()
                    .contains(QStringLiteral("padding:14.000000px 24.000000px 8.000000px 60.000000px")));
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.body).paddingLeft")).toString(), QStringLiteral("60px"));
    EXPECT_TRUE(reportedHeight(322));
    // The page itself never scrolls: the column around it does.
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.body).overflowY")).toString(), QStringLiteral("hidden"));

    // Other insets reach the next page.
    view_.setBodyInset({0, 10, 0, 10});
    ASSERT_TRUE(showBody(QStringLiteral("tall2"), QStringLiteral("<div style=\"height: 300px\"></div>")));
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.body).paddingTop")).toString(), QStringLiteral("0px"));
    EXPECT_TRUE(reportedHeight(300));
    view_.setBodyInset({});

    // Made ready for another mail: the body is gone and nothing is stored.
    view_.prepareForReuse();
    EXPECT_FALSE(view_.body().content().has_value());
    EXPECT_TRUE(quenrak::test::runEventsUntil(
        [&] { return evaluate(QStringLiteral("document.getElementById('mailBody').innerHTML")).toString().isEmpty(); },
        std::chrono::seconds(5)));
}

// The body comes in the page itself: the page's script folds its quote
// once with the labels it was given, whatever number of times it is told.
TEST_F(MailBodyPageTest, ABodyServedInThePageKeepsItsClassesAndIsFoldedOnce) {
    zorvel::ReaderMail served;
    served.bodyHtml = QStringLiteral("<p>Answer</p><blockquote><p>Earlier</p></blockquote>");
    served.hasReferMail = true;
    served.contentType = 0;  // a plain-text mail
    served.hideBigAttachment = true;
    source_->put(QStringLiteral("served"), served);
    QSignalSpy rendered(&view_, &zorvel::KVMMailReaderView::frameLoaded);
    view_.showMail(mail(QStringLiteral("served")));
    ASSERT_TRUE(rendered.wait(20000));
    ASSERT_TRUE(view_.body().content().has_value());
    EXPECT_TRUE(view_.body().content()->servedInPage);
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('mailBody').className")).toString(),
              QStringLiteral("plain-text hide-big-attachment"));
    const QString toggles = QStringLiteral("document.querySelectorAll('#mailBody .quote-toggle').length");
    for (int told = 0; told < 2; ++told) {
        evaluate(QStringLiteral("showServedBody(0); true"));
        EXPECT_EQ(evaluate(toggles).toInt(), 1) << told;
    }
    EXPECT_TRUE(evaluate(QStringLiteral("document.querySelector('#mailBody > blockquote').classList.contains('quote-folded')"))
                    .toBool());
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('#mailBody .quote-toggle').textContent")).toString(),
              zorvel::MailBodyController::labels().value(QStringLiteral("body.show.quote")).toString());
    // A body with a "%@" or "%%" in it is the mail's text, not the template's.
    ASSERT_TRUE(showBody(QStringLiteral("percent"), QStringLiteral("<p>100%% %@ sure</p>")));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('mailBody').textContent")).toString(),
              QStringLiteral("100%% %@ sure"));
}

// The page's script alone, in a shown page that renders frame after frame
// before the native side tells it what to show: it reports no height until
// then, and then the shown body's, folded. A report of the unfolded quote
// or of the empty template would size the cell for a moment wrongly.
TEST_F(MailBodyPageTest, ThePageReportsNoHeightUntilItsBodyIsShown) {
    QFile file(QStringLiteral(":/quenrak/pages/reader/reader2.js"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString pageScript = QString::fromUtf8(file.readAll());
    const QString body =
        QStringLiteral("<p>Answer</p><blockquote><div style=\"height: 900px\">Earlier</div></blockquote>");
    struct Case {
        const char* name;
        bool served;
        QString show;
    };
    const Case cases[] = {
        {"served", true, QStringLiteral("showServedBody(0)")},
        {"handed over", false,
         QStringLiteral("loadBody('<p>Answer</p><blockquote><div style=\"height: 900px\">Earlier</div>"
                        "</blockquote>', 0, false, false)")},
    };
    for (const Case& c : cases) {
        zorvel::MailBodyContent content;
        content.body = body;
        const QString html = c.served ? zorvel::readerPageHtml(QStringLiteral("padding:0"), content)
                                      : zorvel::readerPageHtml(QStringLiteral("padding:0"));
        QWebEngineView page;
        page.resize(600, 500);
        page.show();
        QSignalSpy loaded(&page, &QWebEngineView::loadFinished);
        page.setHtml(html);
        ASSERT_TRUE(loaded.wait(20000)) << c.name;
        // "App" and the bridge's readiness as the native side gives them.
        quenrak::test::evaluate(*page.page(),
                                QStringLiteral("window.reports = [];"
                                               "window.QSHBridgeUtil = { onReady: function (f) { f(); } };"
                                               "window.App = { contentHeightDidChange: function (h, key) {"
                                               " reports.push(h); } }; (function () {\n") +
                                    pageScript + QStringLiteral("\n})(); true"));
        // Frames go by, the page's resize observer among them.
        QTest::qWait(400);
        EXPECT_EQ(quenrak::test::evaluate(*page.page(), QStringLiteral("JSON.stringify(reports)")).toString(),
                  QStringLiteral("[]"))
            << c.name;
        quenrak::test::evaluate(*page.page(), c.show + QStringLiteral("; true"));
        QTest::qWait(200);
        const QVariantList reports = quenrak::test::evaluate(*page.page(), QStringLiteral("reports")).toList();
        ASSERT_FALSE(reports.isEmpty()) << c.name;
        for (const QVariant& height : reports) EXPECT_LT(height.toDouble(), 900) << c.name;
    }
}

// A cell is sized by the heights the page reports: the first one must
// already be the folded body's, or the mails below would jump when the
// quote folds. Later changes of the shown body are still reported, and so
// is a body handed over to a page again.
TEST_F(MailBodyPageTest, AServedBodyIsReportedOnlyFoldedAndLaterChangesStillCome) {
    const QString tallQuote =
        QStringLiteral("<p>Answer</p><blockquote><div style=\"height: 900px\">Earlier</div></blockquote>");
    // A height under this is the folded body's.
    constexpr double kUnfolded = 900;
    const auto allFolded = [&] {
        return !heights_.empty() && std::all_of(heights_.begin(), heights_.end(), [](double h) { return h < kUnfolded; });
    };
    const auto settle = [] { QTest::qWait(400); };
    const auto heightAfter = [&](const QString& change) {
        heights_.clear();
        evaluate(change + QStringLiteral("; true"));
        quenrak::test::runEventsUntil([&] { return !heights_.empty(); }, std::chrono::seconds(10));
        settle();
        return heights_.empty() ? -1.0 : heights_.back();
    };

    zorvel::ReaderMail quoted;
    quoted.bodyHtml = tallQuote;
    quoted.hasReferMail = true;
    // A reader's first mail, then the same reader made ready for another.
    for (int round = 0; round < 2; ++round) {
        const QString itemId = QStringLiteral("quoted-%1").arg(round);
        source_->put(itemId, quoted);
        heights_.clear();
        QSignalSpy rendered(&view_, &zorvel::KVMMailReaderView::frameLoaded);
        if (round == 1) view_.prepareForReuse();
        view_.showMail(mail(itemId));
        ASSERT_TRUE(rendered.wait(20000)) << round;
        settle();
        ASSERT_TRUE(view_.body().content().has_value());
        ASSERT_TRUE(view_.body().content()->servedInPage);
        EXPECT_TRUE(allFolded()) << round << ": first of " << heights_.size() << " is " << heights_.front();
    }
    const double folded = heights_.back();

    // The reader shows the quote, then folds it again.
    const QString toggle = QStringLiteral("document.querySelector('#mailBody .quote-toggle').click()");
    EXPECT_GE(heightAfter(toggle), kUnfolded);
    EXPECT_EQ(heightAfter(toggle), folded);
    // The body grows later, as when a picture arrives.
    EXPECT_EQ(heightAfter(QStringLiteral("var d = document.createElement('div'); d.style.height = '200px';"
                                         "document.getElementById('mailBody').appendChild(d)")),
              folded + 200);
    // A narrower column wraps the text into more lines.
    heights_.clear();
    evaluate(QStringLiteral("document.getElementById('mailBody').insertAdjacentHTML('afterbegin', '<p>' +"
                            "'word '.repeat(300) + '</p>'); true"));
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !heights_.empty(); }, std::chrono::seconds(10)));
    settle();
    const double wide = heights_.back();
    heights_.clear();
    view_.resize(300, 500);
    EXPECT_TRUE(quenrak::test::runEventsUntil([&] { return !heights_.empty() && heights_.back() > wide; },
                                              std::chrono::seconds(10)));
    view_.resize(600, 500);

    // The body handed over to the same page ("loadBody") is folded and
    // reported as the served one was.
    heights_.clear();
    view_.reload();
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !heights_.empty(); }, std::chrono::seconds(10)));
    settle();
    EXPECT_TRUE(allFolded());
    EXPECT_EQ(heights_.back(), folded);
}

// A draft's quoted mail, kept apart from its body, shows below the body
// as the sent mail will carry it: the header, then the quote with the
// toggle, revealed at first; folding it is reported as a lower body. The
// forwarded markup is sanitised like the body.
TEST_F(MailBodyPageTest, ADraftShowsTheQuotedMailItKeepsApartBehindTheToggle) {
    zorvel::ReaderMail draft;
    draft.bodyHtml = QStringLiteral("<p>My answer</p>");
    draft.isDraft = true;
    draft.forwardHeader = QStringLiteral("<div>On Monday, Ann wrote:</div>");
    draft.forwardedBody = QStringLiteral("<div style=\"height: 400px\">Earlier words</div>"
                                         "<img src=x onerror=\"document.documentElement.setAttribute('data-ran','1')\">");
    source_->put(QStringLiteral("draft"), draft);
    QSignalSpy rendered(&view_, &zorvel::KVMMailReaderView::frameLoaded);
    view_.showMail(mail(QStringLiteral("draft")));
    ASSERT_TRUE(rendered.wait(20000));
    const QString hide = zorvel::MailBodyController::labels().value(QStringLiteral("body.hide.quote")).toString();
    ASSERT_TRUE(quenrak::test::runEventsUntil(
        [&] {
            return evaluate(QStringLiteral("document.querySelector('#forwarded > .quote-toggle') ? "
                                           "document.querySelector('#forwarded > .quote-toggle').textContent : ''"))
                       .toString() == hide;
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('#forwarded > .forward-header').textContent")).toString(),
              QStringLiteral("On Monday, Ann wrote:"));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('#forwarded > blockquote').innerText.trim()")).toString(),
              QStringLiteral("Earlier words"));
    EXPECT_FALSE(evaluate(QStringLiteral("document.documentElement.hasAttribute('data-ran')")).toBool());
    // The mail's own body is plain HTML: not laid out as plain text.
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('mailBody').className")).toString(), QString());
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !heights_.empty() && heights_.back() > 400; },
                                              std::chrono::seconds(10)));
    heights_.clear();
    evaluate(QStringLiteral("document.querySelector('#forwarded > .quote-toggle').click(); true"));
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !heights_.empty() && heights_.back() < 400; },
                                              std::chrono::seconds(10)));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('#forwarded > .quote-toggle').textContent")).toString(),
              zorvel::MailBodyController::labels().value(QStringLiteral("body.show.quote")).toString());
}

TEST_F(MailBodyPageTest, TheObjectsAreInOurWorldOnlyAndTheDebugObjectLogsNoMarkup) {
    ASSERT_TRUE(showBody(QStringLiteral("objects"), QStringLiteral("<p>Secret words</p>")));
    EXPECT_EQ(evaluate(QStringLiteral("typeof App + ',' + typeof debug")).toString(), QStringLiteral("object,object"));
    EXPECT_FALSE(evaluate(QStringLiteral("typeof App"), QWebEngineScript::MainWorld).isValid());

    quenrak::test::LogCatcher log("quenrak.reader.page");
    evaluate(QStringLiteral("debug.print(document.getElementById('mailBody')); debug.print('Secret words'); true"));
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return log.lines.size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("<WebDebugger> element id mailBody, innerHtml length 19")))
        << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.lines.contains(QStringLiteral("<WebDebugger> log: text of length 12")));
    for (const QString& line : log.lines) EXPECT_FALSE(line.contains(QStringLiteral("Secret"))) << line.toStdString();
}

// Hostile bodies after the sanitiser and the page's policy: nothing of
// them runs in the main world (each would mark the document), the page
// stays where it is, and the remote host hears nothing.
TEST_F(MailBodyPageTest, HostileBodiesRunNoScriptNavigateNowhereAndRequestNothing) {
    const QString remote = QString::fromStdString(remote_.baseUrl());
    const QString mark = QStringLiteral("document.documentElement.setAttribute('data-ran','1')");
    const QStringList bodies = {
        QStringLiteral("<script>%1</script>ok").arg(mark),
        QStringLiteral("<img src=x onerror=\"%1\">").arg(mark),
        QStringLiteral("<img/src=x/onerror=%1>").arg(mark),
        QStringLiteral("<svg onload=\"%1\"></svg>").arg(mark),
        QStringLiteral("<body onload=\"%1\">ok</body>").arg(mark),
        QStringLiteral("<details open ontoggle=\"%1\">ok</details>").arg(mark),
        QStringLiteral("<noscript><p title=\"</noscript><img src=x onerror=%1>\"></noscript>").arg(mark),
        QStringLiteral("<a id=\"go\" href=\"javascript:%1\">go</a>").arg(mark),
        QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=%1/refresh\">ok").arg(remote),
        QStringLiteral("<iframe src=\"%1/frame\"></iframe><iframe srcdoc=\"<script>%2</script>\"></iframe>")
            .arg(remote, mark),
        QStringLiteral("<form action=\"%1/form\"><input type=submit id=\"go\"></form>").arg(remote),
        QStringLiteral("<img src=\"%1/img/photo.jpeg\"><div style=\"background:url(%1/bg.png)\">x</div>").arg(remote),
        QStringLiteral("<link rel=\"stylesheet\" href=\"%1/s.css\"><style>@import url(%1/i.css);</style>").arg(remote),
        QStringLiteral("<object data=\"%1/o\"></object><embed src=\"%1/e\"><video src=\"%1/v.mp4\" autoplay></video>")
            .arg(remote),
        QStringLiteral("<base href=\"%1/\"><img src=\"relative.png\">").arg(remote),
        QStringLiteral("<svg><a xlink:href=\"javascript:%1\"><text id=\"go\">x</text></a></svg>").arg(mark),
    };
    int n = 0;
    for (const QString& body : bodies) {
        const QString itemId = QStringLiteral("hostile-%1").arg(n++);
        ASSERT_TRUE(showBody(itemId, body)) << body.toStdString();
        const QUrl page = view_.page().url();
        // Whatever can be clicked is clicked.
        evaluate(QStringLiteral("document.querySelectorAll('#mailBody a, #mailBody input, #mailBody text')"
                                ".forEach(function (e) { if (e.click) e.click(); else e.dispatchEvent(new MouseEvent('click')); }); true"));
        QTest::qWait(150);
        EXPECT_FALSE(evaluate(QStringLiteral("document.documentElement.hasAttribute('data-ran')")).toBool())
            << body.toStdString();
        EXPECT_EQ(view_.page().url(), page) << body.toStdString();
        EXPECT_EQ(remote_.requestCount(), 0u) << body.toStdString();
    }
}

TEST_F(MailBodyPageTest, ACopyNamesItsMailAndTheMenuOffersNoWindowDownloadOrNavigation) {
    ASSERT_TRUE(showBody(QStringLiteral("copied"),
                         QStringLiteral("<p><a href=\"https://www.example.com/\">a link to copy</a></p>")));
    // The shell's installed store, as every reader in the program finds it.
    biz::AppContextData context;
    biz::installAppContextData(&context);
    struct Uninstall {
        ~Uninstall() { biz::installAppContextData(nullptr); }
    } uninstall;
    view_.page().triggerAction(QWebEnginePage::SelectAll);
    view_.recordCopiedMail();
    view_.page().triggerAction(QWebEnginePage::Copy);
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(quenrak::test::runEventsUntil(
        [&] {
            const QMimeData* data = clipboard->mimeData();
            return data && data->hasFormat(QLatin1String(zorvel::kReaderMailIdMimeType));
        },
        std::chrono::seconds(5)));
    EXPECT_EQ(clipboard->mimeData()->data(QLatin1String(zorvel::kReaderMailIdMimeType)), QByteArray("copied"));
    EXPECT_TRUE(clipboard->mimeData()->text().contains(QStringLiteral("a link to copy")));
    EXPECT_EQ(context.readString(QStringLiteral("mailId")), QStringLiteral("copied"));

    // A right click on the link.
    const QVariant rect = evaluate(QStringLiteral(
        "var r = document.querySelector('a').getBoundingClientRect(); [r.left + 5, r.top + 5]"));
    const QVariantList at = rect.toList();
    ASSERT_EQ(at.size(), 2);
    QWidget* surface = view_.webView().focusProxy();
    ASSERT_NE(surface, nullptr);
    const QPoint point(at[0].toInt(), at[1].toInt());
    QTest::mousePress(surface, Qt::RightButton, {}, point);
    QTest::mouseRelease(surface, Qt::RightButton, {}, point);
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return view_.webView().lastContextMenuRequest() != nullptr; },
                                              std::chrono::seconds(5)));
    std::unique_ptr<QMenu> menu(view_.createContextMenu());
    ASSERT_NE(menu, nullptr);
    const auto offered = [&](QWebEnginePage::WebAction action) {
        return menu->actions().contains(view_.page().action(action));
    };
    EXPECT_TRUE(offered(QWebEnginePage::CopyLinkToClipboard));
    for (auto action : {QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
                        QWebEnginePage::OpenLinkInThisWindow, QWebEnginePage::DownloadLinkToDisk,
                        QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload,
                        QWebEnginePage::ViewSource, QWebEnginePage::SavePage, QWebEnginePage::InspectElement}) {
        EXPECT_FALSE(offered(action)) << action;
    }
    for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget()) {
        popup->close();
    }
}

}  // namespace mail_body_page_ui_test_cases
