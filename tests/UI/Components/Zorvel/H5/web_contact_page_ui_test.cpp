// The contacts page: our page with "AppInterceptor", whose requests reach
// the account's web container module as that module expects them and whose
// answers reach the page; the mail-filter page gets no object.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QPointer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "UI/Components/Zorvel/H5/kv_web_contact_view_controller.h"
#include "UI/Components/Zorvel/H5/wan_container_web_view_controller.h"
#include "bridge/records/wan_account.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "web_container/zorvel_gen/web_container_module.h"

namespace {

using quenrak::test::evaluate;
using quenrak::test::waitForScript;

struct Request {
    std::string module, method, params;
    std::shared_ptr<zorvel_gen::AjaxCallback> callback;
};

class FakeContainerModule final : public zorvel_gen::WebContainerModule {
public:
    void ajaxRequest(const std::shared_ptr<wan::Account>&, const std::string& module, const std::string& method,
                     const std::string& params, const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override {
        requests.push_back({module, method, params, callback});
    }
    void invokeRequest(const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::shared_ptr<zorvel_gen::AjaxCallback>&) override {}
    void unregisterModel(const std::string&, const std::string&, const std::string&) override {}
    std::map<std::string, std::string> GetUserProfile() override {
        return {{"displayName", "Demo User"}, {"email", "demo@quenrak.test"}, {"aliases", R"(["alias@quenrak.test"])"}};
    }
    void SetConfiguration(zorvel_gen::WebConfigurationKey, bool) override {}
    std::string GetConfiguration() override { return R"({"FavoriteEnable":true})"; }
    void AddNotificationListener(const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>&) override {}
    void RemoveNotificationListener(const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>&) override {}
    void RegisterLocalHandler(const std::shared_ptr<zorvel_gen::LocalOperationHandler>& handler) override {
        localHandler = handler;
    }

    std::vector<Request> requests;
    std::shared_ptr<zorvel_gen::LocalOperationHandler> localHandler;
};

class WebContactPageTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    QWebEngineProfile profile_;
    std::shared_ptr<FakeContainerModule> module_ = std::make_shared<FakeContainerModule>();

    zorvel::WebContactServices services() {
        zorvel::WebContactServices out;
        out.firstAccount = [] { return std::optional<WANAccount>(WANMutableAccount()); };
        out.containerModule = [this](const WANAccount&) { return WANWebContainerModule::fromCore(module_); };
        out.openURL = [](const QString&) {};
        return out;
    }
    bool waitForLoad(QWebEnginePage* page) {
        QSignalSpy finished(page, &QWebEnginePage::loadFinished);
        return finished.wait(20000);
    }
};

TEST_F(WebContactPageTest, PageRequestsReachTheModuleAndItsAnswersThePage) {
    zorvel::KVWebContactViewController view(services(), &profile_);
    view.resize(640, 400);
    view.show();
    QWebEnginePage* page = view.webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module_->requests.empty(); }, 10000));
    EXPECT_EQ(module_->localHandler,
              WANLocalOperationHandler::coreOf(view.controller().interceptor()->localHandleDispatcher()));

    const Request& request = module_->requests.front();
    EXPECT_EQ(request.module, "contact");
    EXPECT_EQ(request.method, "quenrak/openapi/contact/getList.txt");
    EXPECT_EQ(request.params, R"({"folderId":"all"})");

    // The profile reached the page with its parsed aliases and the language.
    ASSERT_TRUE(waitForScript(*page, QStringLiteral("document.getElementById('profile').textContent === 'Demo User'")));
    evaluate(*page, QStringLiteral("AppInterceptor.getUserProfile(function (p) { window.profile = p; }); true"));
    ASSERT_TRUE(waitForScript(*page, QStringLiteral("!!window.profile")));
    EXPECT_EQ(evaluate(*page, QStringLiteral("Array.isArray(profile.aliases) && typeof profile.lang")).toString(),
              QStringLiteral("string"));
    evaluate(*page, QStringLiteral("AppInterceptor.getEnvironment(function (e) { window.env = e; }); true"));
    ASSERT_TRUE(waitForScript(*page, QStringLiteral("!!window.env && env.FavoriteEnable === true")));

    // Each answer reaches the page's function, in order.
    request.callback->call(R"({"data":{"list":[{"name":"Ann","email":"ann@quenrak.test"}]}})");
    request.callback->call(
        R"({"data":{"list":[{"name":"Ann","email":"ann@quenrak.test"},{"name":"Bo","email":"bo@quenrak.test"}]}})");
    ASSERT_TRUE(waitForScript(*page, QStringLiteral("document.querySelectorAll('#contacts li').length === 2")));

    // Our style rule was added to our page.
    EXPECT_TRUE(evaluate(*page, QStringLiteral(
                                    "Array.prototype.some.call(document.querySelectorAll('style'), function (s) {"
                                    " return s.innerHTML.indexOf('.contact-navigation .btn') >= 0; })"))
                    .toBool());
    quenrak::test::saveScreenshot(view.grab().toImage(), QStringLiteral("web-contacts.png"));
}

// Nothing can be dragged out of the page: a drag that starts in it is
// called off as it starts; drops are refused.
TEST_F(WebContactPageTest, NothingIsDraggedOutOfOrIntoThePage) {
    zorvel::KVWebContactViewController view(services(), &profile_);
    view.resize(640, 400);
    view.show();
    QWebEnginePage* page = view.webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    const QString drag = QStringLiteral(
        "(function () { var e = new DragEvent('dragstart', {bubbles: true, cancelable: true});"
        " (document.querySelector('li') || document.body).dispatchEvent(e); return e.defaultPrevented; })()");
    EXPECT_EQ(evaluate(*page, drag), QVariant(true));
    EXPECT_FALSE(view.webView()->acceptDrops());
}

TEST_F(WebContactPageTest, RequestsAreLoggedWithoutTheirDataAndRefusedOnceThePageIsLeft) {
    auto log = std::make_unique<quenrak::test::LogCatcher>("quenrak.web.container");
    zorvel::KVWebContactViewController view(services(), &profile_);
    QWebEnginePage* page = view.webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module_->requests.empty(); }, 10000));
    evaluate(*page, QStringLiteral("AppInterceptor.ajaxRequestWithModuleMethodDataCallback("
                                   "'contact', 'ajax/search', 'keyword=secret%40mail.test', function () {}); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return module_->requests.size() == 2; }, 10000));
    EXPECT_EQ(module_->requests[1].params, R"({"keyword":"secret@mail.test"})");

    // Leaving our page: a request that still reaches the object is refused.
    quenrak::test::LoopbackPageServer web("<html><body>remote</body></html>");
    ASSERT_TRUE(quenrak::test::loadAndWait(*page, web.url()));
    view.controller().interceptor()->ajaxRequestWithModuleMethodDataCallback(
        QStringLiteral("contact"), QStringLiteral("ajax/getList"), QStringLiteral("a=1"), 0);
    EXPECT_EQ(module_->requests.size(), 2u);
    EXPECT_TRUE(view.controller().interceptor()->getUserProfile().isEmpty());

    const QStringList lines = log->lines;
    log.reset();
    EXPECT_TRUE(lines.contains(QStringLiteral("module contact method ajax/search")));
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
}

TEST_F(WebContactPageTest, TheMailFilterPageLoadsFromUsWithNoObject) {
    zorvel::WANContainerWebViewController view(services(), &profile_);
    QWebEnginePage* page = view.webview()->page();
    ASSERT_TRUE(waitForLoad(page));
    EXPECT_EQ(page->url().toString(), QStringLiteral("quenrak://pages/mail_filter/index.html"));
    EXPECT_EQ(page->title(), QStringLiteral("Mail filters"));
    EXPECT_FALSE(view.bridgeHost()->isAttached());
    EXPECT_EQ(evaluate(*page, QStringLiteral("typeof AppInterceptor + typeof QSHBridgeUtil")).toString(),
              QStringLiteral("undefinedundefined"));
    EXPECT_TRUE(module_->localHandler);
}

TEST_F(WebContactPageTest, TheMailFilterPageShowsInAWindowOfItsOwnUntilItCloses) {
    QPointer<zorvel::WANContainerWebViewController> view =
        zorvel::WANContainerWebViewController::showInWindow(services(), &profile_);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isWindow());
    EXPECT_TRUE(view->isVisible());
    ASSERT_TRUE(waitForLoad(view->webview()->page()));
    EXPECT_EQ(view->webview()->page()->url().toString(), QStringLiteral("quenrak://pages/mail_filter/index.html"));
    view->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 2000)) << "the closed window stayed";
}

}  // namespace
