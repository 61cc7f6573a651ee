// The contacts page: our page with "AppInterceptor", whose requests reach
// the account's web container module as that module expects them and whose
// answers reach the page; the mail-filter page gets no object.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QTest>
#include <QUrl>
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

// One call of ajaxRequest as the module received it. The callback is kept with it, so a test can
// answer whenever it likes and more than once, and the page's function stays reachable for as long
// as the record lives.
struct Request {
    std::string module, method, params;
    std::shared_ptr<zorvel_gen::AjaxCallback> callback;
};

// Stands in for the account's module: it records page requests and never answers by itself. A test
// takes the callback out of the record and calls it, which lets it check the page before, between
// and after answers. The rest returns fixed values or does nothing.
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
        // The map holds strings only, so the aliases travel as the text of a JSON array. The page
        // must see a real array, which means the text is parsed on the way.
        return {{"displayName", "Demo User"}, {"email", "demo@quenrak.test"}, {"aliases", R"(["alias@quenrak.test"])"}};
    }
    void SetConfiguration(zorvel_gen::WebConfigurationKey, bool) override {}
    // This text is what the page gets from getEnvironment, as an object and not as a string.
    std::string GetConfiguration() override { return R"({"FavoriteEnable":true})"; }
    void AddNotificationListener(const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>&) override {}
    void RemoveNotificationListener(const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>&) override {}
    void RegisterLocalHandler(const std::shared_ptr<zorvel_gen::LocalOperationHandler>& handler) override {
        // Kept so that the tests can tell whether a handler was registered, and which one.
        localHandler = handler;
    }

    std::vector<Request> requests;
    std::shared_ptr<zorvel_gen::LocalOperationHandler> localHandler;
};

class WebContactPageTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    // A web engine profile must outlive its pages. The views that are locals of a test body are
    // destroyed before the fixture's members, which keeps that order.
    QWebEngineProfile profile_;
    // Shared with the wrapper handed to the controllers, so a test sees the requests that went
    // through them.
    std::shared_ptr<FakeContainerModule> module_ = std::make_shared<FakeContainerModule>();

    // Whatever account is asked for, the module is the same module_. The lambda holds this, so the
    // services must not be used after the fixture is gone.
    zorvel::WebContactServices services() {
        zorvel::WebContactServices out;
        out.firstAccount = [] { return std::optional<WANAccount>(WANMutableAccount()); };
        out.containerModule = [this](const WANAccount&) { return WANWebContainerModule::fromCore(module_); };
        out.openURL = [](const QString&) {};
        return out;
    }
    // Call it directly after the view is made, before events are processed: the spy sees only
    // signals emitted after its own creation, and a load that finished earlier would run into the
    // 20 second limit. The result says that the load ended, not that it succeeded.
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
    // The page's own script sends the first request, which may arrive after the load is reported
    // as finished, so it is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module_->requests.empty(); }, 10000));
    // Compares the objects themselves: the module must hold the very dispatcher of this view's
    // interceptor, not another one like it.
    EXPECT_EQ(module_->localHandler,
              WANLocalOperationHandler::coreOf(view.controller().interceptor()->localHandleDispatcher()));

    // A reference into the vector, valid only while no further request is recorded. A step added
    // before the last use of it that makes the page ask again would need a copy instead.
    const Request& request = module_->requests.front();
    EXPECT_EQ(request.module, "contact");
    EXPECT_EQ(request.method, "quenrak/openapi/contact/getList.txt");
    EXPECT_EQ(request.params, R"({"folderId":"all"})");

    // The profile reached the page with its parsed aliases and the language.
    ASSERT_TRUE(waitForScript(*page, QStringLiteral("document.getElementById('profile').textContent === 'Demo User'")));
    // The object answers through a callback some time later, so the script stores the value on
    // window and the next line waits for it. The closing "true" gives evaluate a simple result of
    // its own.
    evaluate(*page, QStringLiteral("AppInterceptor.getUserProfile(function (p) { window.profile = p; }); true"));
    ASSERT_TRUE(waitForScript(*page, QStringLiteral("!!window.profile")));
    // Checks two things in one answer: the expression yields the type of lang only if aliases is
    // an array, and otherwise false, which would read as "false" and not as "string".
    EXPECT_EQ(evaluate(*page, QStringLiteral("Array.isArray(profile.aliases) && typeof profile.lang")).toString(),
              QStringLiteral("string"));
    evaluate(*page, QStringLiteral("AppInterceptor.getEnvironment(function (e) { window.env = e; }); true"));
    ASSERT_TRUE(waitForScript(*page, QStringLiteral("!!window.env && env.FavoriteEnable === true")));

    // Each answer reaches the page's function, in order.
    request.callback->call(R"({"data":{"list":[{"name":"Ann","email":"ann@quenrak.test"}]}})");
    // The same callback is used a second time and carries the full list again. A page that
    // appended would go from one entry to three and never show two, so the wait below also proves
    // that the list is replaced.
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

// What only the windows can do, the page asks the module for as its local
// operations, in the form the module reads them: a new contact, writing to
// and editing a contact, and reading, answering and forwarding a mail of
// the mails exchanged with the contact the user chose.
TEST_F(WebContactPageTest, ThePageAsksForTheWindowsOfItsContactsAndTheirMails) {
    zorvel::KVWebContactViewController view(services(), &profile_);
    view.resize(800, 500);
    view.show();
    QWebEnginePage* page = view.webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module_->requests.empty(); }, 10000));
    // The first name and address hold "&", "=" and "+", which have a meaning in request data and
    // must arrive unchanged. The second contact has no itemId, which decides whether it can be
    // edited.
    module_->requests.front().callback->call(
        R"({"data":{"list":[{"name":"Ann & Co = Lee","email":"ann+1@quenrak.test","itemId":"c-7"},)"
        R"({"name":"Bo","email":"bo@quenrak.test"}]}})");
    ASSERT_TRUE(waitForScript(*page, QStringLiteral("document.querySelectorAll('#contacts li').length === 2")));

    // Clears the records before the click, so what is found afterwards was caused by it. The last
    // record may be read only if this returned true, hence the ASSERT at each use. The selector is
    // placed in a script string with double quotes and must not contain any itself.
    const auto press = [&](const QString& selector) {
        module_->requests.clear();
        evaluate(*page, QStringLiteral("document.querySelector(\"%1\").click(); true").arg(selector));
        return QTest::qWaitFor([&] { return !module_->requests.empty(); }, 10000);
    };
    // Parses the latest request anew at each call, so it follows the last press without being
    // reset.
    const auto params = [&] {
        return QJsonDocument::fromJson(QByteArray::fromStdString(module_->requests.back().params)).object();
    };

    ASSERT_TRUE(press(QStringLiteral("#new-contact")));
    EXPECT_EQ(module_->requests.back().module, "Contact");
    EXPECT_EQ(module_->requests.back().method, "AddContact");

    ASSERT_TRUE(press(QStringLiteral("#contacts li:nth-child(1) .action:nth-child(1)")));
    EXPECT_EQ(module_->requests.back().module, "Mail");
    EXPECT_EQ(module_->requests.back().method, "WriteMail");
    // The module decodes the recipient's text once more before it reads it.
    const QJsonObject recipient = QJsonDocument::fromJson(
        QUrl::fromPercentEncoding(params().value(QStringLiteral("toRecipient")).toString().toUtf8()).toUtf8()).object();
    // The interceptor decodes the data before it splits it at "&". An "&" escaped once, as %26,
    // would cut the name there; escaped twice, as %2526, it is still %26 at the split and becomes
    // "&" only in the second decoding done above.
    EXPECT_EQ(recipient.value(QStringLiteral("name")).toString(), QStringLiteral("Ann & Co = Lee"));
    EXPECT_EQ(recipient.value(QStringLiteral("email")).toString(), QStringLiteral("ann+1@quenrak.test"));

    ASSERT_TRUE(press(QStringLiteral("#contacts li:nth-child(1) .action:nth-child(2)")));
    EXPECT_EQ(module_->requests.back().module, "Contact");
    EXPECT_EQ(module_->requests.back().method, "EditContact");
    // The service writes itemId and the module reads itemID, so the page has to translate the key.
    EXPECT_EQ(params().value(QStringLiteral("itemID")).toString(), QStringLiteral("c-7"));
    // A contact the service does not name cannot be edited from here.
    EXPECT_EQ(evaluate(*page, QStringLiteral("document.querySelectorAll('#contacts li:nth-child(2) .action').length"))
                  .toInt(),
              1);

    // Choosing the contact asks for the mails exchanged with it.
    ASSERT_TRUE(press(QStringLiteral("#contacts li:nth-child(1) .name")));
    // A copy, because the next press clears the records, while this callback is still needed for
    // the answer below.
    const Request mails = module_->requests.back();
    EXPECT_EQ(mails.module, "Contact");
    EXPECT_EQ(mails.method, "/quenrak/openapi/mail/queryMailList.txt");
    const QJsonObject query = QJsonDocument::fromJson(
        QUrl::fromPercentEncoding(params().value(QStringLiteral("query")).toString().toUtf8()).toUtf8()).object();
    // The query is JSON text inside a parameter and escaped like the recipient, so it is decoded
    // once more before parsing. The chosen address must be the only entry.
    EXPECT_EQ(query.value(QStringLiteral("chatStrings")).toArray(), QJsonArray{QStringLiteral("ann+1@quenrak.test")});
    // Parameters made from request data are text, so the number arrives as "10".
    EXPECT_EQ(params().value(QStringLiteral("length")).toString(), QStringLiteral("10"));
    // The answer puts one mail in the list; its buttons, used below, do not exist before that.
    mails.callback->call(R"({"dataList":[{"mailId":"m-1","subject":"Lunch"}],"total":1,"resultCode":"success"})");
    ASSERT_TRUE(waitForScript(*page, QStringLiteral("document.querySelectorAll('#mail-list li').length === 1")));
    quenrak::test::saveScreenshot(view.grab().toImage(), QStringLiteral("web-contacts-mails.png"));

    struct Case {
        int button;
        const char* method;
    };
    // The numbers are positions for nth-child, which counts from 1, so the order of a mail's
    // buttons in the page is part of what is tested.
    for (const Case& c : {Case{1, "ViewMail"}, Case{2, "ReplyMail"}, Case{3, "ForwardMail"}}) {
        // Names the button in each failure message, since the three rounds share the same checks.
        SCOPED_TRACE(c.method);
        ASSERT_TRUE(press(QStringLiteral("#mail-list li:nth-child(1) .action:nth-child(%1)").arg(c.button)));
        EXPECT_EQ(module_->requests.back().module, "Mail");
        EXPECT_EQ(module_->requests.back().method, c.method);
        EXPECT_EQ(params().value(QStringLiteral("mailId")).toString(), QStringLiteral("m-1"));
    }
}

// Nothing can be dragged out of the page: a drag that starts in it is
// called off as it starts; drops are refused.
TEST_F(WebContactPageTest, NothingIsDraggedOutOfOrIntoThePage) {
    zorvel::KVWebContactViewController view(services(), &profile_);
    view.resize(640, 400);
    view.show();
    QWebEnginePage* page = view.webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    // A made-up dragstart has to be cancelable, or preventDefault would have no effect.
    // dispatchEvent runs the listeners before it returns, so defaultPrevented can be read at once.
    // No list was answered here, so the body takes the place of a missing entry.
    const QString drag = QStringLiteral(
        "(function () { var e = new DragEvent('dragstart', {bubbles: true, cancelable: true});"
        " (document.querySelector('li') || document.body).dispatchEvent(e); return e.defaultPrevented; })()");
    EXPECT_EQ(evaluate(*page, drag), QVariant(true));
    // Drops are turned off at the widget, apart from the page's script, so both directions need
    // their own check.
    EXPECT_FALSE(view.webView()->acceptDrops());
}

TEST_F(WebContactPageTest, RequestsAreLoggedWithoutTheirDataAndRefusedOnceThePageIsLeft) {
    // Made before the view, so that lines logged while the page is set up are caught as well.
    auto log = std::make_unique<quenrak::test::LogCatcher>("quenrak.web.container");
    zorvel::KVWebContactViewController view(services(), &profile_);
    QWebEnginePage* page = view.webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module_->requests.empty(); }, 10000));
    // The word "secret" appears only in the data, never in the module or method, so finding it in
    // a log line means that data was logged.
    evaluate(*page, QStringLiteral("AppInterceptor.ajaxRequestWithModuleMethodDataCallback("
                                   "'contact', 'ajax/search', 'keyword=secret%40mail.test', function () {}); true"));
    // The first request is the page's own for its list; the second, at index 1, is the one sent
    // here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return module_->requests.size() == 2; }, 10000));
    EXPECT_EQ(module_->requests[1].params, R"({"keyword":"secret@mail.test"})");

    // Leaving our page: a request that still reaches the object is refused.
    quenrak::test::LoopbackPageServer web("<html><body>remote</body></html>");
    ASSERT_TRUE(quenrak::test::loadAndWait(*page, web.url()));
    // Called directly on the object, because the remote page is now loaded: this is the late
    // request of a page already left.
    view.controller().interceptor()->ajaxRequestWithModuleMethodDataCallback(
        QStringLiteral("contact"), QStringLiteral("ajax/getList"), QStringLiteral("a=1"), 0);
    // Still the two from before. The refusal happens ahead of the module, which hears nothing of
    // it.
    EXPECT_EQ(module_->requests.size(), 2u);
    // The user's profile is withheld in the same way: the answer is empty although the module
    // would still give one.
    EXPECT_TRUE(view.controller().interceptor()->getUserProfile().isEmpty());

    // Copied first, because the lines belong to the catcher, which the next statement destroys.
    const QStringList lines = log->lines;
    log.reset();
    // The log shows the method as the page wrote it, before "ajax" is turned into "openapi".
    EXPECT_TRUE(lines.contains(QStringLiteral("module contact method ajax/search")));
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
}

TEST_F(WebContactPageTest, TheMailFilterPageLoadsFromUsWithNoObject) {
    zorvel::WANContainerWebViewController view(services(), &profile_);
    QWebEnginePage* page = view.webview()->page();
    ASSERT_TRUE(waitForLoad(page));
    EXPECT_EQ(page->url().toString(), QStringLiteral("quenrak://pages/mail_filter/index.html"));
    EXPECT_EQ(page->title(), QStringLiteral("Mail filters"));
    // The bridge host exists but is not attached, and the script check below confirms the same
    // from inside the page.
    EXPECT_FALSE(view.bridgeHost()->isAttached());
    // typeof does not throw for an unknown name but gives "undefined", so two missing objects make
    // the joined text expected here.
    EXPECT_EQ(evaluate(*page, QStringLiteral("typeof AppInterceptor + typeof QSHBridgeUtil")).toString(),
              QStringLiteral("undefinedundefined"));
    // The local handler is registered with the module all the same: it does not depend on the page
    // having an object.
    EXPECT_TRUE(module_->localHandler);
}

TEST_F(WebContactPageTest, TheMailFilterPageShowsInAWindowOfItsOwnUntilItCloses) {
    // The window deletes itself when closed, so it is held by a QPointer, which turns null at that
    // moment and never dangles.
    QPointer<zorvel::WANContainerWebViewController> view =
        zorvel::WANContainerWebViewController::showInWindow(services(), &profile_);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isWindow());
    EXPECT_TRUE(view->isVisible());
    ASSERT_TRUE(waitForLoad(view->webview()->page()));
    EXPECT_EQ(view->webview()->page()->url().toString(), QStringLiteral("quenrak://pages/mail_filter/index.html"));
    view->close();
    // The wait runs the event loop, which a deferred deletion needs, so the pointer need not be
    // null straight after close().
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 2000)) << "the closed window stayed";
}

}  // namespace
