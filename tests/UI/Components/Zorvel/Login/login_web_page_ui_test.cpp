// The login's web step over the web engine against the local test service's
// sign-in pages, through the login window and a recording presenter: the
// organisation's page signs in with the token of its back redirect while the
// back host (a listening socket here) is never asked; a token a frame is
// sent with, or a redirect without one, signs nothing in; the OAuth page's
// redirect to the application's scheme answers the challenge, once; links
// that leave the sign-in page go to the browser; cookies do not outlive the
// page.
#include <gtest/gtest.h>

#include "bridge/presenters/wan_login_ui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "UI/Components/Zorvel/Login/login_web_page.h"
#include "UI/Login/kvm_login_window_controller.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/UI/Login/fake_login_presenter.h"
#include "tests/service/test_service.h"

namespace {

namespace ts = quenrak::testservice;
using quenrak::test::FakeLoginPresenter;
using quenrak::test::RecordingComplete;

constexpr char kAnn[] = "ann@corp.test";
// The space means that the password has to survive form encoding on its way to the service.
constexpr char kPassword[] = "pa ss";

// Events are processed on this thread, since the page's signals and script results arrive through
// its event loop. The condition is tested before the first turn, so one that already holds returns
// at once; false means the time ran out.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets the page's pending work (frames, redirects) run for a while.
void settle(int ms = 700) {
    // There is no condition to wait for: tests use this before checking that something did not
    // happen, so the full time always passes.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Base classes are constructed before members, so WebAppFirst comes ahead of the socket server and
// the other fixture members.
class LoginWebPageTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.start().ok);
        ts::AccountSeed seed;
        seed.email = kAnn;
        seed.password = kPassword;
        service.auth().seedAccount(seed);
        // No port is given, so the system picks a free one, and makeWindow() reads it back for the
        // settings.
        ASSERT_TRUE(back.listen(QHostAddress::LocalHost));
        watchBack();
    }

    // A bare connection already counts as asking the back host, even if no request follows. The
    // inner loop empties the queue, because several connections may be pending when the signal is
    // handled. Each socket is closed unanswered and deleted later, from the event loop.
    void watchBack() {
        QObject::connect(&back, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = back.nextPendingConnection()) {
                ++backAsked;
                socket->close();
                socket->deleteLater();
            }
        });
    }

    // The presenter must be in place before this call, because its single sign-on base is set
    // here. A test that wants a fresh presenter replaces the member first and then makes the
    // window. The hooks capture the fixture, so a window must not outlive it.
    std::unique_ptr<KVMLoginWindowController> makeWindow(int method = 0) {
        zorvel::LoginWebSettings settings;
        settings.ssoAppName = QStringLiteral("Quenrak");
        settings.backHost = QStringLiteral("127.0.0.1:%1").arg(back.serverPort());
        settings.language = QStringLiteral("en");
        presenter->ssoBase = service.baseUrl("sso");
        KVMLoginWindowController::Hooks hooks;
        // Registering the interface with the fake gives the tests presenter->ui, through which
        // they play the core's part.
        hooks.createPresenter = [this](const std::shared_ptr<zorvel_gen::LoginInterface>& ui) {
            presenter->AddInterface(ui);
            return WANLoginUI::fromCore(presenter);
        };
        // The same method is returned for every address: the single sign-on tests use 0 and the
        // OAuth ones 3.
        hooks.loginMethod = [method](const QString&) { return method; };
        // Addresses meant for the browser are collected in a list, so no real browser is started
        // and their order can be checked.
        hooks.webPage = zorvel::LoginWebPage::maker(settings, [this](const QUrl& url) { browser.push_back(url); });
        auto window = std::make_unique<KVMLoginWindowController>(hooks);
        window->resize(700, 700);
        return window;
    }

    // The cast is unchecked and relies on the webPage hook of makeWindow(), which makes pages of
    // this type. The result is null while the scene has no page.
    zorvel::LoginWebPage* pageOf(KVMLoginWindowController& window) {
        return static_cast<zorvel::LoginWebPage*>(window.scene3()->webPage());
    }

    // Locates `kAnn` as an address of the given type and waits for the page.
    void locate(KVMLoginWindowController& window, int type) {
        window.scene1()->userNameField()->setText(QString::fromLatin1(kAnn));
        // The fake checks no input, so the test itself reports a valid form before the click and a
        // successful locate after it. Events run in between to let the window act on each report.
        presenter->ui->OnFormValidStateUpdate(true, false);
        QCoreApplication::processEvents();
        window.scene1()->continueButton()->click();
        presenter->ui->OnLocateSuccess(static_cast<zorvel_gen::MailAccountType>(type));
        QCoreApplication::processEvents();
    }

    bool pageLoaded(KVMLoginWindowController& window) {
        return waitFor([&] { return !window.scene3()->isLoading(); });
    }

    // The script runs asynchronously and its result is dropped, so callers must wait for an effect
    // they can see.
    void run(QWebEnginePage* page, const QString& script) { page->runJavaScript(script); }

    // The texts go into single-quoted script strings as they are, so they must hold no quote or
    // backslash. The two-argument arg() fills both places in one pass, so a %2 inside the account
    // would not be replaced. submit() sends the form without a button's value.
    void signInAtForm(QWebEnginePage* page, const char* account = kAnn, const char* password = kPassword) {
        run(page, QStringLiteral("document.querySelector('input[name=account]').value = '%1';"
                                 "document.querySelector('input[name=password]').value = '%2';"
                                 "document.getElementById('signin').submit();")
                      .arg(QString::fromLatin1(account), QString::fromLatin1(password)));
    }

    std::vector<std::string> tokenCalls() const {
        std::vector<std::string> calls;
        for (const auto& call : presenter->calls) {
            if (call.rfind("token[", 0) == 0) calls.push_back(call);
        }
        return calls;
    }

    ts::TestService service;
    QTcpServer back;
    // Counts connections over the whole test; it is not reset between the cases of a loop.
    int backAsked = 0;
    std::vector<QUrl> browser;
    std::shared_ptr<FakeLoginPresenter> presenter = std::make_shared<FakeLoginPresenter>();
};

TEST_F(LoginWebPageTest, TheOrganisationsPageSignsInWithItsTokenAndTheBackHostIsNeverAsked) {
    service.auth().changeSettings([](ts::AuthSettings& s) { s.ssoPage.token = "abc"; });
    auto window = makeWindow();
    window->show();
    locate(*window, 0);
    ASSERT_EQ(window->currentScene(), window->scene3());
    ASSERT_TRUE(pageLoaded(*window));
    zorvel::LoginWebPage* page = pageOf(*window);
    ASSERT_TRUE(page);
    const auto opened = service.requestsTo("sso", "verification/secondFactor.htm");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].param("APP_NAME").value_or(""), "Quenrak");
    // The port has to be part of BACK_URL, since the policy compares it when the back host names
    // one.
    EXPECT_EQ(opened[0].param("BACK_URL").value_or(""), "http://127.0.0.1:" + std::to_string(back.serverPort()));
    EXPECT_EQ(opened[0].param("CANCEL_CERT").value_or(""), "true");
    EXPECT_FALSE(page->widget()->isHidden());

    signInAtForm(page->page());
    ASSERT_TRUE(waitFor([&] { return !tokenCalls().empty(); }));
    EXPECT_EQ(tokenCalls(), std::vector<std::string>{"token[ann@corp.test|abc]"});
    // Once the token has been handed on, the scene is loading again while the sign-in goes on.
    EXPECT_TRUE(window->scene3()->isLoading());
    // A late connection would be counted only while events run, so zero means something only after
    // this wait.
    settle();
    EXPECT_EQ(backAsked, 0);
    quenrak::test::saveScreenshot(window->grab().toImage(), QStringLiteral("login-web-sso.png"));
}

TEST_F(LoginWebPageTest, AFramesTokenOrARedirectWithoutOneSignsNothingIn) {
    struct Case {
        ts::SsoPageScript::Kind kind;
        bool submit;
    };
    for (const Case c : {Case{ts::SsoPageScript::Kind::FromFrame, false}, Case{ts::SsoPageScript::Kind::NoToken, true}}) {
        // A new presenter starts with an empty call list, and clearing the requests makes the
        // count of two below belong to this case alone.
        presenter = std::make_shared<FakeLoginPresenter>();
        service.clearRequests();
        service.auth().changeSettings([&](ts::AuthSettings& s) { s.ssoPage = {c.kind, "chosen-by-the-frame"}; });
        auto window = makeWindow();
        window->show();
        locate(*window, 0);
        ASSERT_TRUE(pageLoaded(*window));
        if (c.kind == ts::SsoPageScript::Kind::FromFrame) {
            // The page and its frame.
            ASSERT_TRUE(waitFor([&] { return service.requestsTo("sso", "verification/secondFactor.htm").size() == 2; }));
        }
        if (c.submit) {
            signInAtForm(pageOf(*window)->page());
            // The page's own GET is already on record, so the wait looks at the method of the last
            // request: a POST shows that the form has reached the service.
            ASSERT_TRUE(waitFor([&] { return !service.requestsTo("sso", "verification/secondFactor.htm").empty() &&
                                             service.requestsTo("sso", "verification/secondFactor.htm").back().method ==
                                                 "POST"; }));
        }
        settle();
        EXPECT_TRUE(tokenCalls().empty()) << static_cast<int>(c.kind);
        EXPECT_EQ(backAsked, 0) << static_cast<int>(c.kind);
        EXPECT_EQ(window->currentScene(), window->scene3());
    }
}

TEST_F(LoginWebPageTest, TheOAuthPagesRedirectAnswersTheChallengeOnce) {
    service.auth().changeSettings([](ts::AuthSettings& s) { s.oauthRedirectUri = "quenrakclientmacv1://callback"; });
    auto window = makeWindow(3);
    window->show();
    // With method 3 the fake holds a challenge after this step, and the page's address comes from
    // the challenge input, not from the single sign-on base.
    locate(*window, 1);
    ASSERT_TRUE(presenter->challenge);
    auto complete = std::make_shared<RecordingComplete>();
    zorvel_gen::LoginChallengeInput input;
    input.oauth2Url = service.baseUrl("sso") +
                      "/oauth2/v2.0/login.json?response_type=code&client_id=Quenrak&state=s1"
                      "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"
                      "&email=ann%40corp.test";
    presenter->challenge->call(input, complete);
    // The request is awaited first, so the loading state read next belongs to a page the service
    // was really asked for.
    ASSERT_TRUE(waitFor([&] { return !service.requestsTo("sso", "oauth2/v2.0/login.json").empty(); }));
    ASSERT_TRUE(pageLoaded(*window));
    QWebEnginePage* page = pageOf(*window)->page();
    // Only the password is filled in, as the address travels in the email parameter. Clicking the
    // button, unlike submit(), sends the button's value with the form.
    run(page, QStringLiteral("document.querySelector('input[name=password]').value = '%1';"
                             "document.querySelector('button[value=signin]').click();")
                  .arg(QString::fromLatin1(kPassword)));
    ASSERT_TRUE(waitFor([&] { return !complete->outputs.empty(); }));
    const QUrl callback(QString::fromStdString(complete->outputs[0]->resultStr()));
    EXPECT_EQ(callback.scheme(), QStringLiteral("quenrakclientmacv1"));
    EXPECT_EQ(complete->outputs[0]->errorCode(), 0);
    // The answer is the whole callback address, so the code is cut out of its query. A missing
    // parameter would give an empty string, and the lookup at the service below would then fail
    // the test.
    const QString code = zorvel::loginUrlParams(callback.query())[QStringLiteral("auth_code")];
    const auto issued = service.auth().oauthCode(code.toStdString());
    ASSERT_TRUE(issued) << callback.toString().toStdString();
    EXPECT_EQ(issued->account, kAnn);

    // The provider sending the callback again answers nothing more.
    run(page, QStringLiteral("location.href = 'quenrakclientmacv1://callback?auth_code=again&state=s1';"));
    settle();
    EXPECT_EQ(complete->outputs.size(), 1u);
}

TEST_F(LoginWebPageTest, LinksAndNewWindowsLeavingTheSignInPageOpenInTheBrowser) {
    auto window = makeWindow();
    window->show();
    locate(*window, 0);
    ASSERT_TRUE(pageLoaded(*window));
    zorvel::LoginWebPage* page = pageOf(*window);
    // A click made by script on a link in the main frame is enough here, because the link leads to
    // another origin.
    run(page->page(), QStringLiteral("var a = document.createElement('a'); a.href = 'https://help.elsewhere.test/faq';"
                                     "document.body.appendChild(a); a.click();"));
    ASSERT_TRUE(waitFor([&] { return browser.size() == 1; }));
    // A page's own popup stays shut; a new window the user opens goes to
    // the browser.
    run(page->page(), QStringLiteral("window.open('https://popup.elsewhere.test/');"));
    settle();
    EXPECT_EQ(browser.size(), 1u);
    // The link covers the whole view, so the mouse click below hits it wherever it lands. A real
    // click is needed because a script's own click would not count as the user opening a window.
    run(page->page(), QStringLiteral("var a = document.createElement('a'); a.href = 'https://news.elsewhere.test/';"
                                     "a.target = '_blank'; a.textContent = 'news';"
                                     "a.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%;"
                                     "display:block;z-index:99;background:#fff';"
                                     "document.body.appendChild(a);"));
    // Gives the script time to add the link and the page time to draw it, as run() does not report
    // when it is done.
    settle(300);
    // The web view may hand its input to a child widget, its focus proxy; mouse events have to go
    // there when there is one.
    QWidget* input = page->widget()->focusProxy() ? page->widget()->focusProxy() : page->widget();
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(waitFor([&] { return browser.size() == 2; }));
    EXPECT_EQ(browser, (std::vector<QUrl>{QUrl(QStringLiteral("https://help.elsewhere.test/faq")),
                                          QUrl(QStringLiteral("https://news.elsewhere.test/"))}));
    // The sign-in page is still shown: the links left for the browser without moving it.
    EXPECT_EQ(page->page()->url().path(), QStringLiteral("/sso/verification/secondFactor.htm"));
}

TEST_F(LoginWebPageTest, EachSignInStartsWithoutTheCookiesOfAnother) {
    const auto cookieOf = [&](KVMLoginWindowController& window) {
        // The placeholder tells a script that has not answered yet from one that answered with no
        // cookies, which is an empty string.
        QString cookie = QStringLiteral("(none)");
        pageOf(window)->page()->runJavaScript(QStringLiteral("document.cookie"),
                                              [&](const QVariant& value) { cookie = value.toString(); });
        waitFor([&] { return cookie != QStringLiteral("(none)"); });
        return cookie;
    };
    auto first = makeWindow();
    first->show();
    locate(*first, 0);
    ASSERT_TRUE(pageLoaded(*first));
    EXPECT_TRUE(pageOf(*first)->profile()->isOffTheRecord());
    // The max-age makes this more than a session cookie, so its absence later cannot be put down
    // to a session ending.
    run(pageOf(*first)->page(), QStringLiteral("document.cookie = 'provider=remembered; max-age=3600';"));
    // Shows that the cookie was really set; without this the empty result of the second window
    // would prove nothing.
    EXPECT_EQ(cookieOf(*first), QStringLiteral("provider=remembered"));

    presenter = std::make_shared<FakeLoginPresenter>();
    // The first window is still open here, so the two pages are kept apart even while both exist.
    auto second = makeWindow();
    second->show();
    locate(*second, 0);
    ASSERT_TRUE(pageLoaded(*second));
    EXPECT_EQ(cookieOf(*second), QString());
}

TEST_F(LoginWebPageTest, PagesOffTheAllowedOriginsAreNotLoaded) {
    struct Case {
        int method;
        std::string address;
    };
    // Plain http off the loopback host, for the single-sign-on base and for
    // the OAuth page.
    for (const Case& c : {Case{0, "http://sso.remote.invalid"}, Case{3, "http://idp.remote.invalid/authorize"}}) {
        presenter = std::make_shared<FakeLoginPresenter>();
        auto window = makeWindow(c.method);
        if (c.method == 0) {
            window->show();
            window->scene1()->userNameField()->setText(QString::fromLatin1(kAnn));
            presenter->ui->OnFormValidStateUpdate(true, false);
            QCoreApplication::processEvents();
            window->scene1()->continueButton()->click();
            // makeWindow() has set the service's own address, so it is replaced before the locate
            // succeeds, the step that leads to the page. This is why the steps of locate() are
            // written out here.
            presenter->ssoBase = c.address;
            presenter->ui->OnLocateSuccess(static_cast<zorvel_gen::MailAccountType>(0));
            QCoreApplication::processEvents();
        } else {
            window->show();
            locate(*window, 1);
            zorvel_gen::LoginChallengeInput input;
            input.oauth2Url = c.address;
            presenter->challenge->call(input, std::make_shared<RecordingComplete>());
        }
        // The page is checked as well as the loading state, since a scene that has not begun may
        // also not be loading, and the next line uses the page.
        ASSERT_TRUE(waitFor([&] { return window->scene3()->webPage() && !window->scene3()->isLoading(); }))
            << c.address;
        const QUrl shown = pageOf(*window)->page()->url();
        // Only the host is compared, which leaves open what the page shows in place of the refused
        // address.
        EXPECT_NE(shown.host(), QUrl(QString::fromStdString(c.address)).host()) << c.address;
    }
}

}  // namespace
