// The HTML preview in the engine: the content rendered with its style, again
// on every load, and hostile markup that neither runs script, navigates
// nor reaches the network; a clicked link goes to the dispatch.
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/html_preview_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/service/remote_hosts.h"

namespace html_preview_ui_test {

// WebAppFirst is a base class so that it is built before the fixture's members. The local service
// in remote_ counts the requests it gets, which lets a test prove that a preview fetched nothing.
class HtmlPreviewTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test can pass merely
    // because the service was not there to be asked.
    void SetUp() override { ASSERT_TRUE(remote_.start()); }

    // Loads the preview and waits for its rendering.
    bool show(kvm::KVMHtmlPreviewController& preview) {
        // wait() reports only signals that arrive while it runs, so this relies on the rendering
        // being announced from the event loop after loadHtml() has returned. After 20 seconds
        // without one it gives false.
        QSignalSpy rendered(&preview, &kvm::KVMHtmlPreviewController::rendered);
        preview.loadHtml();
        return rendered.wait(20000);
    }
    // Runs the script in a world of its own: it sees the same document as the page, but shares no
    // JavaScript variables with it.
    QVariant evaluate(kvm::KVMHtmlPreviewController& preview, const QString& script) {
        return quenrak::test::runScriptAndWait(*preview.htmlView()->page(), script,
                                               QWebEngineScript::ApplicationWorld);
    }

    quenrak::testservice::RemoteHosts remote_;
};

TEST_F(HtmlPreviewTest, RendersTheContentWithItsStyleOnEveryLoad) {
    // An invalid QVariant stands for a preview without a style, for which style() must give an
    // empty string.
    struct Case {
        QVariant style;
        QString expectedStyle;
    };
    const Case cases[] = {{QStringLiteral("p{color:rgb(200, 0, 0)}"), QStringLiteral("p{color:rgb(200, 0, 0)}")},
                          {QVariant(), QString()}};
    for (const Case& c : cases) {
        kvm::KVMHtmlPreviewController preview(QSizeF(500, 400), QStringLiteral("<p>A table of numbers</p>"),
                                              c.style);
        // This is the widget's own show(); show(preview) on the next line is the fixture's method
        // that loads and waits.
        preview.show();
        ASSERT_TRUE(show(preview));
        // The style is followed in three steps: the text the controller holds, the text in the
        // document's style element, and the colour the engine computes from it.
        EXPECT_EQ(preview.style(), c.expectedStyle);
        EXPECT_EQ(evaluate(preview, QStringLiteral("document.getElementById('quenrak-preview-style').textContent"))
                      .toString(),
                  c.expectedStyle);
        EXPECT_EQ(evaluate(preview, QStringLiteral("document.querySelector('#quenrak-preview p').textContent")).toString(),
                  QStringLiteral("A table of numbers"));
        // Without a style the colour is the engine's own default, so there is nothing to compare.
        if (!c.expectedStyle.isEmpty()) {
            EXPECT_EQ(evaluate(preview, QStringLiteral("getComputedStyle(document.querySelector('#quenrak-preview p')).color"))
                          .toString(),
                      QStringLiteral("rgb(200, 0, 0)"));
        }
        // A second load renders anew: one copy of the content, two renderings.
        ASSERT_TRUE(show(preview));
        // The counter belongs to this preview, and each case creates a new one, so the second case
        // ends at 2 as well.
        EXPECT_EQ(preview.renderCount(), 2);
        EXPECT_EQ(evaluate(preview, QStringLiteral("document.querySelectorAll('#quenrak-preview p').length")).toInt(), 1);
    }
}

TEST_F(HtmlPreviewTest, HostileMarkupRunsLoadsAndNavigatesNothing) {
    const QString remote = QString::fromStdString(remote_.baseUrl());
    // Each script in the bodies below would set this attribute on the root element. Script worlds
    // share the document, so evaluate() can see the mark although it runs in another world.
    const QString mark = QStringLiteral("document.documentElement.setAttribute('data-ran','1')");
    // The bodies try script in elements, event handlers and links, then navigation by refresh,
    // frame and form, then fetches by image, style sheet and base address. The placeholder takes
    // the marking script in some rows and the service's address in others.
    const QStringList bodies = {
        QStringLiteral("<script>%1</script>ok").arg(mark),
        QStringLiteral("<img src=x onerror=\"%1\">").arg(mark),
        QStringLiteral("<svg onload=\"%1\"></svg>").arg(mark),
        QStringLiteral("<details open ontoggle=\"%1\">ok</details>").arg(mark),
        QStringLiteral("<a id=\"go\" href=\"javascript:%1\">go</a>").arg(mark),
        QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=%1/refresh\">ok").arg(remote),
        QStringLiteral("<iframe src=\"%1/frame\"></iframe><iframe srcdoc=\"<script>%2</script>\"></iframe>")
            .arg(remote, mark),
        QStringLiteral("<form action=\"%1/form\"><input type=submit id=\"go\"></form>").arg(remote),
        QStringLiteral("<img src=\"%1/img/photo.jpeg\"><div style=\"background:url(%1/bg.png)\">x</div>").arg(remote),
        QStringLiteral("<link rel=\"stylesheet\" href=\"%1/s.css\"><style>@import url(%1/i.css);</style>").arg(remote),
        QStringLiteral("<base href=\"%1/\"><img src=\"relative.png\">").arg(remote),
    };
    for (const QString& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        QStringList links;
        // A new controller for each body, so the render count starts at zero and one body cannot
        // influence the next.
        kvm::KVMHtmlPreviewController preview(QSizeF(500, 400), body, QVariant());
        // links is declared before preview and so outlives it, which the callback's reference
        // needs.
        preview.linkClicked = [&links](const QUrl& url) { links << url.toString(); };
        preview.show();
        ASSERT_TRUE(show(preview));
        // Taken after the rendering as the value to compare with: a navigation caused by the
        // clicks or during the wait would change it.
        const QUrl page = preview.htmlView()->page()->url();
        // Clicks each link and input of the content, which sets off the script link and the form's
        // submit button. The closing true gives the script a plain result to return.
        evaluate(preview, QStringLiteral("document.querySelectorAll('#quenrak-preview a, #quenrak-preview input')"
                                         ".forEach(function (e) { e.click(); }); true"));
        // No signal tells that something did not happen, so requests and navigations get 200 ms to
        // show up before the checks.
        QTest::qWait(200);
        EXPECT_FALSE(evaluate(preview, QStringLiteral("document.documentElement.hasAttribute('data-ran')")).toBool());
        EXPECT_EQ(preview.htmlView()->page()->url(), page);
        EXPECT_EQ(preview.renderCount(), 1);
        EXPECT_EQ(remote_.requestCount(), 0u);
        // The clicks may pass links to the dispatch, and an empty list is fine too; what must not
        // arrive there is a script address.
        for (const QString& link : links) EXPECT_FALSE(link.startsWith(QStringLiteral("javascript:"))) << link.toStdString();
    }
}

TEST_F(HtmlPreviewTest, AClickedLinkGoesToTheDispatchAndThePreviewStays) {
    // Once as a plain link and once with a target that asks for a new window; both must end in the
    // same callback.
    for (const char* target : {"", " target=\"_blank\""}) {
        SCOPED_TRACE(target);
        QStringList links;
        kvm::KVMHtmlPreviewController preview(
            QSizeF(500, 400),
            QStringLiteral("<a href=\"https://www.example.com/plan\"%1>plan</a>").arg(QLatin1String(target)),
            QVariant());
        preview.linkClicked = [&links](const QUrl& url) { links << url.toString(); };
        preview.show();
        ASSERT_TRUE(show(preview));
        const QUrl page = preview.htmlView()->page()->url();
        // A user's click: a page's own click on a new-window link would be
        // a pop-up, which no page may open.
        const QVariantList at = evaluate(preview, QStringLiteral("var r = document.querySelector('#quenrak-preview "
                                                                 "a').getBoundingClientRect(); [r.left + 3, r.top + 3]"))
                                    .toList();
        // The script returns a point 3 pixels inside the link's top left corner. Anything but two
        // numbers means the link was not found, and reading at[0] and at[1] would run past the
        // list.
        ASSERT_EQ(at.size(), 2);
        // The web view does not take mouse input itself; its focus proxy is the inner widget that
        // draws the page and receives the events.
        QWidget* surface = preview.htmlView()->focusProxy();
        ASSERT_NE(surface, nullptr);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(at[0].toInt(), at[1].toInt()));
        // The engine handles the click outside this process's call, so the callback arrives later
        // through the event loop.
        ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !links.isEmpty(); }, std::chrono::seconds(5)));
        EXPECT_EQ(links, QStringList{QStringLiteral("https://www.example.com/plan")});
        // Waits on after the first callback, so that a second dispatch of the same click or a late
        // navigation would still be noticed.
        QTest::qWait(200);
        EXPECT_EQ(links.size(), 1);
        EXPECT_EQ(preview.htmlView()->page()->url(), page);
        EXPECT_EQ(evaluate(preview, QStringLiteral("document.querySelector('#quenrak-preview a').textContent"))
                      .toString(),
                  QStringLiteral("plan"));
        EXPECT_EQ(remote_.requestCount(), 0u);
    }
}

}  // namespace html_preview_ui_test
