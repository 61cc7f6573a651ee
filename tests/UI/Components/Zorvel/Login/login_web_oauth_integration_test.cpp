// The OAuth sign-in end to end: the core's accounts kit opens its challenge,
// the login's web page shows the local service's sign-in page, the user's
// password goes into the page, and the page's redirect to the application's
// scheme, handed back to the core, signs the account in (the code exchanged
// with its PKCE verifier, the account stored).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>

#include "UI/Components/Zorvel/Login/login_web_page.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::LoginResult;

constexpr char kDemo[] = "demo@quenrak.test";

// Runs the core's main loop and the application's events in turns.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        zorvel::platform::MainLoop::instance()->runUntil(done, std::chrono::milliseconds(10));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class Output final : public zorvel_gen::LoginChallengeOutput {
public:
    explicit Output(std::string result) : result_(std::move(result)) {}
    std::string resultStr() override { return result_; }
    std::unordered_map<std::string, std::string> answers() override { return {}; }
    int32_t errorCode() override { return 0; }
    std::string errorMsg() override { return {}; }

private:
    std::string result_;
};

// The core's challenge, kept for the page to answer.
class Challenge final : public zorvel_gen::LoginChallengeBlock {
public:
    void call(const zorvel_gen::LoginChallengeInput& given,
              const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& done) override {
        input = given;
        complete = done;
    }
    zorvel_gen::LoginChallengeInput input;
    std::shared_ptr<zorvel_gen::LoginChallengeComplete> complete;
};

TEST(LoginWebOAuth, TheProvidersPageSignsTheDemoInThroughTheCore) {
    quenrak::test::webApp();
    AccountWorld world;
    world.seed(kDemo);
    world.service.auth().changeSettings([](quenrak::testservice::AuthSettings& s) {
        s.oauthRedirectUri = "quenrakclientmacv1://callback";
    });
    world.Start();

    auto challenge = std::make_shared<Challenge>();
    auto result = std::make_shared<LoginResult>();
    world.module()->loginSubFlowOAuth(
        kDemo, challenge,
        [result](const std::shared_ptr<wan::Account>& account) {
            result->account = account;
            ++result->calls;
        },
        [result](const wan::ErrorPtr& error) {
            result->error = error;
            ++result->calls;
        });
    ASSERT_TRUE(pumpUntil([&] { return challenge->complete != nullptr; }));

    int callbacks = 0;
    KVMLoginWebPage::Listener listener;
    listener.oauthCallback = [&](const QString& url) {
        ++callbacks;
        challenge->complete->call(std::make_shared<Output>(url.toStdString()));
    };
    bool loaded = false;
    listener.loaded = [&] { loaded = true; };
    zorvel::LoginWebPage page(zorvel::LoginWebSettings{}, std::move(listener), nullptr);
    page.loadOAuth2Page(QString::fromStdString(challenge->input.oauth2Url), QString::fromLatin1(kDemo));
    ASSERT_TRUE(pumpUntil([&] { return loaded; }));
    page.page()->runJavaScript(QStringLiteral("document.querySelector('input[name=password]').value = '%1';"
                                              "document.querySelector('button[value=signin]').click();")
                                   .arg(QString::fromStdString(AccountWorld::passwordOf(kDemo))));
    ASSERT_TRUE(pumpUntil([&] { return result->calls > 0; }));
    quenrak::test::drainMain();

    EXPECT_EQ(callbacks, 1);
    ASSERT_TRUE(result->account) << result->code() << " " << result->message();
    EXPECT_EQ(result->account->email(), kDemo);
    EXPECT_EQ(world.service.requestsTo("sso", "oauth2/v2.0/token.json").size(), 1u);
    EXPECT_TRUE(quenrak::test::storedAccount(world.accountDatabase(), kDemo));
}

}  // namespace
