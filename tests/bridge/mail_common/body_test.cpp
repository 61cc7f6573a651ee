// A mail body through the bridge, from Qt types: every operation; a
// "BodyLoaded" listener hears the load once, on the GUI thread, and a
// listener whose receiver is gone hears nothing.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>

#include "bridge/mail_common/wan_body.h"
#include "src/mail/item/body.h"
#include "tests/bridge/qt_test_app.h"

namespace bridge_body {

using quenrak::test::drainQt;
using quenrak::test::qtApp;

TEST(BridgeBody, EveryOperationFromQtTypes) {
    // The application object has to exist before anything is posted to the GUI thread, so this
    // comes first.
    qtApp();
    auto core = std::make_shared<wan::Body>();
    auto events = std::make_shared<wan::EventHandler>();
    core->SetEventHandler(events);
    // Set on the core object directly, so the matching getters prove that the bridge reads the
    // core and not a copy of its own.
    core->SetQuoted("<blockquote>q</blockquote>");
    core->SetQuotedHeader("On Monday");
    core->SetSignature("<p>sig</p>");
    WANBody body(core);
    QObject receiver;
    std::map<QString, std::function<void()>> cases;
    // Expects the untouched body, so it must run before set_body. The same goes for is_full_body
    // and is_html ahead of their setters, while is_content_fit needs its setter first; the loop
    // below follows the order of operationNames().
    cases["body"] = [&] { EXPECT_EQ(body.body(), ""); };
    cases["set_body"] = [&] {
        body.setBody(QString::fromUtf8("<p>你好</p>"));
        EXPECT_EQ(body.body(), QString::fromUtf8("<p>你好</p>"));
    };
    cases["set_content_fit"] = [&] { body.setContentFit(true); };
    cases["is_content_fit"] = [&] { EXPECT_TRUE(body.isContentFit()); };
    cases["quoted"] = [&] { EXPECT_EQ(body.quoted(), "<blockquote>q</blockquote>"); };
    cases["quoted_header"] = [&] { EXPECT_EQ(body.quotedHeader(), "On Monday"); };
    cases["is_quoted_loading"] = [&] { EXPECT_FALSE(body.isQuotedLoading()); };
    cases["is_full_body"] = [&] { EXPECT_FALSE(body.isFullBody()); };
    cases["set_is_full_body"] = [&] {
        body.setIsFullBody(true);
        EXPECT_TRUE(body.isFullBody());
    };
    cases["is_html"] = [&] { EXPECT_TRUE(body.isHtml()); };
    cases["set_is_html"] = [&] {
        body.setIsHtml(false);
        EXPECT_FALSE(body.isHtml());
    };
    cases["signature"] = [&] { EXPECT_EQ(body.signature(), "<p>sig</p>"); };
    // The listeners capture locals of this case. That is sound for the first because it is used up
    // before the case returns, and for the second because its receiver is already gone.
    cases["AddEventListener"] = [&] {
        int heard = 0;
        bool onGui = false;
        body.AddEventListener("BodyLoaded", &receiver, [&](qint64 code, const QString&, const QString&) {
            ++heard;
            onGui = QThread::currentThread() == qtApp().thread();
            EXPECT_EQ(code, 0);
        });
        auto gone = std::make_unique<QObject>();
        int unheard = 0;
        body.AddEventListener("BodyLoaded", gone.get(), [&](qint64, const QString&, const QString&) { ++unheard; });
        gone.reset();
        core->MarkLoaded(wan::Body::kComplete);
        EXPECT_EQ(heard, 0);  // never inside the core's call
        drainQt();
        // A listener that stayed registered would bring heard to 2 here; the expected total is 1.
        core->MarkLoaded(wan::Body::kComplete);  // one-shot: not again
        drainQt();
        EXPECT_EQ(heard, 1);
        EXPECT_TRUE(onGui);
        EXPECT_EQ(unheard, 0);
    };
    // Each case runs once and is then erased, so an operation without a case stops the test, and
    // so would a name listed twice. Whatever remains at the end is a case whose operation no
    // longer exists.
    for (const QString& operation : WANBody::operationNames()) {
        auto found = cases.find(operation);
        ASSERT_NE(found, cases.end()) << operation.toStdString() << " has no case";
        SCOPED_TRACE(operation.toStdString());
        found->second();
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty());
}

}  // namespace bridge_body
