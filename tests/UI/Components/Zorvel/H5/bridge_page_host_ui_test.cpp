// A page of ours gets its bridge objects in the application world only, once
// its address is one the page policy grants; a page of the web gets none, a
// call that does not come from a granted page is refused, and leaving a
// granted page takes the objects away.
#include <gtest/gtest.h>

#include <QIODevice>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "UI/Components/Zorvel/H5/bridge_page_host.h"
#include "UI/Components/Zorvel/H5/quenrak_pages_scheme_handler.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "UI/Components/Zorvel/H5/wan_web_debugger.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace {

using quenrak::test::evaluate;
using quenrak::test::waitForScript;

// Counts the calls it lets through and the ones it refuses.
class ProbeObject : public zorvel::BridgeObject {
    Q_OBJECT
public:
    using BridgeObject::BridgeObject;
    QVariantMap callbackParameters() const override { return {{QStringLiteral("later"), 1}}; }

public slots:
    int ping(int value) {
        if (!mayCall()) {
            ++refused;
            return -1;
        }
        ++calls;
        return value + 1;
    }
    // Answers `times` times through the page function it was handed.
    void later(int times, int callback) {
        if (!mayCall()) return;
        for (int i = 0; i < times; ++i) answerCallback(this, callback, i);
    }

public:
    int calls = 0;
    int refused = 0;
};

const QUrl kContacts(QStringLiteral("quenrak://pages/contacts/index.html"));

class BridgePageHostTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    QWebEngineProfile profile_;
    zorvel::QuenrakPagesSchemeHandler pages_;
    QWebEnginePage page_{&profile_};
    ProbeObject interceptor_;
    ProbeObject compose_;
    zorvel::BridgePageHost host_{&page_, wan::PageView::ServicePage, *wan::PagePolicy::Make({}, "quenrak")};

    void SetUp() override {
        profile_.installUrlSchemeHandler(zorvel::kQuenrakScheme, &pages_);
        host_.bind(QStringLiteral("AppInterceptor"), &interceptor_, wan::kGrantWebContainerModule);
        host_.bind(QStringLiteral("client"), &compose_, wan::kGrantWebCompose);
    }
    void TearDown() override { profile_.removeAllUrlSchemeHandlers(); }

    bool loadContacts() {
        return quenrak::test::loadAndWait(page_, kContacts) &&
               waitForScript(page_, QStringLiteral("typeof AppInterceptor === 'object'"));
    }
};

TEST_F(BridgePageHostTest, AListedPageGetsItsGrantedObjectsInTheApplicationWorldOnly) {
    // The page's own world sees neither the objects nor the channel, even
    // with its scripts turned on.
    page_.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    ASSERT_TRUE(loadContacts());
    EXPECT_TRUE(host_.isAttached());
    EXPECT_EQ(evaluate(page_, QStringLiteral("typeof QSHBridgeUtil")).toString(), QStringLiteral("object"));
    // The compose object is not granted to a service page.
    EXPECT_EQ(evaluate(page_, QStringLiteral("typeof client")).toString(), QStringLiteral("undefined"));

    EXPECT_EQ(evaluate(page_, QStringLiteral("typeof qt"), QWebEngineScript::MainWorld).toString(),
              QStringLiteral("undefined"));
    EXPECT_EQ(evaluate(page_, QStringLiteral("typeof AppInterceptor + typeof QSHBridgeUtil"),
                       QWebEngineScript::MainWorld)
                  .toString(),
              QStringLiteral("undefinedundefined"));

    // A call goes through and its answer comes back to the page.
    ASSERT_TRUE(evaluate(page_, QStringLiteral("AppInterceptor.ping(41, function (v) { window.pong = v; }); true")).toBool());
    ASSERT_TRUE(waitForScript(page_, QStringLiteral("window.pong === 42")));
    EXPECT_EQ(interceptor_.calls, 1);
}

TEST_F(BridgePageHostTest, APageFunctionHearsEveryAnswerInOrder) {
    ASSERT_TRUE(loadContacts());
    evaluate(page_, QStringLiteral("window.heard = []; AppInterceptor.later(3, function (v) { heard.push(v); }); true"));
    ASSERT_TRUE(waitForScript(page_, QStringLiteral("window.heard.length === 3")));
    EXPECT_EQ(evaluate(page_, QStringLiteral("heard.join(',')")).toString(), QStringLiteral("0,1,2"));
}

TEST_F(BridgePageHostTest, APageOfTheWebGetsNoObjectAndLeavingAListedPageDetaches) {
    quenrak::test::LoopbackPageServer web("<html><body><p>remote</p></body></html>");
    ASSERT_TRUE(loadContacts());
    QSignalSpy detached(&host_, &zorvel::BridgePageHost::detached);

    page_.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    ASSERT_TRUE(quenrak::test::loadAndWait(page_, web.url()));
    EXPECT_GE(detached.count(), 1);
    EXPECT_EQ(evaluate(page_, QStringLiteral("typeof qt + typeof AppInterceptor"), QWebEngineScript::MainWorld).toString(),
              QStringLiteral("undefinedundefined"));
    EXPECT_FALSE(host_.isAttached());
    EXPECT_EQ(evaluate(page_, QStringLiteral("typeof AppInterceptor + typeof QSHBridgeUtil")).toString(),
              QStringLiteral("undefinedundefined"));

    // Even our own client script, run in that page's application world,
    // finds no object to call.
    evaluate(page_, zorvel::bridgeBootstrapScript() +
                        QStringLiteral(";QSHBridgeUtil.start(); QSHBridgeUtil.onReady(function () {"
                                       " window.seen = Object.keys(window).filter(function (k) {"
                                       " return k === 'AppInterceptor' || k === 'client'; }).length; }); true"));
    ASSERT_TRUE(waitForScript(page_, QStringLiteral("window.seen === 0")));

    // A call that reaches the object while a page of the web is shown (a
    // message that outlived its page, or a forged one) is refused.
    EXPECT_EQ(interceptor_.ping(1), -1);
    EXPECT_EQ(interceptor_.refused, 1);
    EXPECT_EQ(interceptor_.calls, 0);
}

TEST_F(BridgePageHostTest, AMissingFileOfAPageIsNotFoundAndAttachesNothing) {
    EXPECT_FALSE(quenrak::test::loadAndWait(page_, QUrl(QStringLiteral("quenrak://pages/contacts/missing.html"))));
    EXPECT_FALSE(host_.isAttached());
    // A page we ship that the policy does not list gets nothing either.
    EXPECT_TRUE(quenrak::test::loadAndWait(page_, QUrl(QStringLiteral("quenrak://pages/mail_filter/index.html"))));
    EXPECT_FALSE(host_.isAttached());
    EXPECT_EQ(interceptor_.ping(1), -1);
}

TEST_F(BridgePageHostTest, PageScriptsRunOncePerDocument) {
    host_.addPageScript(QStringLiteral("window.runs = (window.runs || 0) + 1;"));
    ASSERT_TRUE(loadContacts());
    ASSERT_TRUE(waitForScript(page_, QStringLiteral("window.runs === 1")));
    // Binding again, or a move within the document, keeps the document.
    host_.bind(QStringLiteral("AppInterceptor"), &interceptor_, wan::kGrantWebContainerModule);
    page_.runJavaScript(QStringLiteral("location.hash = 'x'"), QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page_.url().fragment() == QStringLiteral("x"); }, 10000));
    ASSERT_TRUE(waitForScript(page_, QStringLiteral("typeof AppInterceptor === 'object'")));
    EXPECT_EQ(evaluate(page_, QStringLiteral("window.runs")).toInt(), 1);
    // A new document runs them again.
    ASSERT_TRUE(loadContacts());
    ASSERT_TRUE(waitForScript(page_, QStringLiteral("window.runs === 1")));
}

// A page body that arrives in two parts: the second only once released.
class TwoPartBody : public QIODevice {
public:
    explicit TwoPartBody(QByteArray first, QObject* parent) : QIODevice(parent), buffer_(std::move(first)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return buffer_.size() + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return finished_ && buffer_.isEmpty(); }
    void finish(const QByteArray& rest) {
        buffer_ += rest;
        finished_ = true;
        emit readyRead();
        emit readChannelFinished();
    }

protected:
    qint64 readData(char* data, qint64 size) override {
        if (buffer_.isEmpty()) return finished_ ? -1 : 0;
        const qint64 n = qMin<qint64>(size, buffer_.size());
        memcpy(data, buffer_.constData(), size_t(n));
        buffer_.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray buffer_;
    bool finished_ = false;
};

class TwoPartPageHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        body = new TwoPartBody("<!DOCTYPE html><html><body><p id=\"first\">first</p>", job);
        job->reply("text/html", body);
    }
    QPointer<TwoPartBody> body;
};

TEST_F(BridgePageHostTest, PageScriptsWaitForTheDocumentAFinishedLoadStillParses) {
    // The engine may report a load finished before the document is parsed:
    // the page's scripts then run once the rest of it is there.
    QWebEngineProfile profile;
    TwoPartPageHandler handler;
    profile.installUrlSchemeHandler(zorvel::kQuenrakScheme, &handler);
    QWebEnginePage page(&profile);
    zorvel::BridgePageHost host(&page, wan::PageView::ServicePage, *wan::PagePolicy::Make({}, "quenrak"));
    host.addPageScript(QStringLiteral("window.sawLast = document.getElementById('last') !== null;"));

    page.load(kContacts);
    ASSERT_TRUE(waitForScript(page, QStringLiteral("document.getElementById('first') !== null")));
    ASSERT_EQ(evaluate(page, QStringLiteral("document.readyState")).toString(), QStringLiteral("loading"));
    emit page.loadFinished(true);
    ASSERT_TRUE(host.isAttached());
    ASSERT_TRUE(waitForScript(page, QStringLiteral("typeof QSHBridgeUtil === 'object'")));

    ASSERT_TRUE(handler.body);
    handler.body->finish("<p id=\"last\">last</p></body></html>");
    ASSERT_TRUE(waitForScript(page, QStringLiteral("window.sawLast === true")));
    profile.removeAllUrlSchemeHandlers();
}

TEST_F(BridgePageHostTest, UnbindingTakesTheNameAway) {
    ASSERT_TRUE(loadContacts());
    host_.unbind(QStringLiteral("AppInterceptor"));
    EXPECT_EQ(interceptor_.ping(1), -1);
    ASSERT_TRUE(waitForScript(page_, QStringLiteral("typeof AppInterceptor === 'undefined'")));
}

TEST_F(BridgePageHostTest, TheDebugObjectLogsTextsAndElements) {
    zorvel::WANWebDebugger debugger;
    host_.bind(QStringLiteral("debug"), &debugger, wan::kGrantWebContainerModule);
    quenrak::test::LogCatcher log("quenrak.web.debugger");
    ASSERT_TRUE(loadContacts());
    evaluate(page_, QStringLiteral("document.getElementById('profile').innerHTML = '<b>me</b>';"
                                   "debug.print('abc'); debug.print(document.getElementById('profile')); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.lines.size() >= 2; }, 10000));
    EXPECT_EQ(log.lines, (QStringList{QStringLiteral("<WebDebugger> log: abc"),
                                  QStringLiteral("<WebDebugger> element id profile, innerHtml = <b>me</b>")}));
}

}  // namespace

#include "bridge_page_host_ui_test.moc"
