// Every operation of the account module's interface, called from Qt types
// and lambdas against the local test service: each asynchronous one answers
// exactly once, on the GUI thread. The table of cases must name every
// operation of the interface; one without a case fails the test.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "bridge/account/wan_account_module.h"
#include "bridge/sdk/wan_sdk_entrance.h"
#include "bridge/start.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/skeleton/account/account_world.h"

namespace bridge_account_operations {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

constexpr char kAda[] = "ada@quenrak.test";
constexpr char kBob[] = "bob@quenrak.test";
constexpr char kCarol[] = "carol@quenrak.test";

// Counts the answers of one operation and whether each came on the GUI
// thread.
struct Heard {
    int count = 0;
    bool offGui = false;
    WANError error;
    void note() {
        ++count;
        if (QThread::currentThread() != qtApp().thread()) offGui = true;
    }
    std::function<void()> done() {
        return [this] { note(); };
    }
    std::function<void(const WANError&)> failed() {
        return [this](const WANError& e) {
            error = e;
            note();
        };
    }
};

class HostSignIn final : public WANAuthProxy {
public:
    void Login(const QString& address, const QString& password, Complete complete) override {
        logins.push_back(address + " " + password);
        onGui = QThread::currentThread() == qtApp().thread();
        complete(7, "refused by the host", "host");
    }
    void Logout(const QString&) override {}
    void RefreshSession(const QString&, Complete complete) override { complete(7, "no", "host"); }
    WANAuthResponse response() override { return {}; }
    QStringList logins;
    bool onGui = false;
};

class BridgeAccountModuleOperations : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        for (const char* email : {kAda, kBob, kCarol}) world.seed(email);
        world.Start();
        bridge::Start();
        module = WANSDKEntrance::CreateEntrance()->accountModule();
        ASSERT_TRUE(module);
        ada = signIn(kAda);
        ASSERT_FALSE(ada.isNull());
    }
    void TearDown() override {
        drainQt();
        bridge::Stop();
    }

    WANAccount signIn(const QString& email, const QString& sessionId = "") {
        WANAccount account;
        Heard heard;
        module->login(
            email, QString::fromStdString(world.passwordOf(email.toStdString())), sessionId, "", "", true, &receiver,
            [&](const WANAccount& a) {
                account = a;
                heard.note();
            },
            [&](const WANLoginFailure& f) {
                heard.error = f.error;
                lastFailure = f;
                heard.note();
            });
        EXPECT_TRUE(runQtUntil([&] { return heard.count > 0; }));
        return account;
    }

    // Waits for the first answer, then lets the queue run dry: exactly one,
    // on the GUI thread.
    static void expectOnce(Heard& heard, const char* operation) {
        ASSERT_TRUE(runQtUntil([&] { return heard.count > 0; })) << operation << " did not answer";
        drainQt();
        EXPECT_EQ(heard.count, 1) << operation;
        EXPECT_FALSE(heard.offGui) << operation;
    }

    // A login variant given a token the service does not know: it fails,
    // once, with an error.
    template <class Start>
    void expectLoginRefused(const char* operation, Start start) {
        Heard heard;
        start([&](const WANAccount&) { heard.note(); },
              [&](const WANLoginFailure& f) {
                  heard.error = f.error;
                  heard.note();
              });
        expectOnce(heard, operation);
        EXPECT_TRUE(heard.error.isValid()) << operation;
        EXPECT_NE(heard.error.code(), 0) << operation;
    }

    quenrak::test::AccountWorld world;
    std::shared_ptr<WANAccountModule> module;
    WANAccount ada;
    WANLoginFailure lastFailure;
    QString captchaSession;
    QObject receiver;
};

TEST_F(BridgeAccountModuleOperations, EveryOperationAnswersOnceOnTheGuiThread) {
    using Block = WANAccountModule::AccountBlock;
    using Failure = WANAccountModule::LoginFailureBlock;
    std::map<QString, std::function<void()>> cases;

    cases["SetAuthProxy"] = [&] {
        auto host = std::make_shared<HostSignIn>();
        module->SetAuthProxy(host);
        // The core keeps the hooks it was given alive.
        const std::weak_ptr<HostSignIn> given = host;
        host.reset();
        ASSERT_FALSE(given.expired());
        host = given.lock();
        const WANAccount refused = signIn(kBob);
        EXPECT_TRUE(refused.isNull());
        ASSERT_EQ(host->logins.size(), 1);
        EXPECT_TRUE(host->logins[0].startsWith(QString(kBob) + " "));
        EXPECT_TRUE(host->onGui);
        module->SetAuthProxy(nullptr);
        EXPECT_FALSE(signIn(kBob).isNull());
    };
    cases["locate"] = [&] {
        Heard heard;
        qint64 type = -1;
        module->locate(kAda, &receiver, [&](qint64 t) { type = t; heard.note(); }, heard.failed());
        expectOnce(heard, "locate");
        Heard invalid;
        module->locate("not an address", &receiver, [&](qint64) { invalid.note(); }, invalid.failed());
        expectOnce(invalid, "locate");
        EXPECT_EQ(invalid.error.code(), 104);  // the service code 401, translated
    };
    cases["login"] = [&] {
        Heard heard;
        module->login(kAda, "wrong-QSECRET", "", "", "", true, &receiver, [&](const WANAccount&) { heard.note(); },
                      [&](const WANLoginFailure& f) { heard.error = f.error; heard.note(); });
        expectOnce(heard, "login");
        EXPECT_TRUE(heard.error.isValid());
    };
    cases["loginWithAuthCode"] = [&] {
        expectLoginRefused("loginWithAuthCode", [&](Block ok, Failure no) {
            module->loginWithAuthCode("", "unknown-code-QSECRET", &receiver, ok, no);
        });
    };
    cases["loginWithSSOAuthCode"] = [&] {
        expectLoginRefused("loginWithSSOAuthCode", [&](Block ok, Failure no) {
            module->loginWithSSOAuthCode(kAda, "unknown-code-QSECRET", &receiver, ok, no);
        });
    };
    cases["loginWithOpenToken"] = [&] {
        expectLoginRefused("loginWithOpenToken", [&](Block ok, Failure no) {
            module->loginWithOpenToken("unknown-token-QSECRET", &receiver, ok, no);
        });
    };
    cases["loginWithFaceCert"] = [&] {
        expectLoginRefused("loginWithFaceCert", [&](Block ok, Failure no) {
            module->loginWithFaceCert(R"({"params":"p","sign":"s"})", &receiver, ok, no);
        });
    };
    cases["loginWithSSOToken"] = [&] {
        expectLoginRefused("loginWithSSOToken", [&](Block ok, Failure no) {
            module->loginWithSSOToken(kAda, "unknown-token-QSECRET", &receiver, ok, no);
        });
    };
    cases["loginWithInternalToken"] = [&] {
        expectLoginRefused("loginWithInternalToken", [&](Block ok, Failure no) {
            module->loginWithInternalToken("unknown-token-QSECRET", &receiver, ok, no);
        });
    };
    cases["loginWithQRCode"] = [&] {
        Heard heard;
        module->loginWithQRCode("qr", &receiver, [&] { heard.note(); }, heard.failed());
        expectOnce(heard, "loginWithQRCode");
        EXPECT_TRUE(heard.error.isValid());
    };
    cases["loginSubFlowOAuth"] = [&] {
        Heard heard;
        WANLoginChallengeInput asked;
        bool askedOnGui = false;
        module->loginSubFlowOAuth(
            kCarol, &receiver,
            [&](const WANLoginChallengeInput& input, std::shared_ptr<WANLoginChallengeComplete> complete) {
                asked = input;
                askedOnGui = QThread::currentThread() == qtApp().thread();
                ASSERT_TRUE(complete);
                WANLoginChallengeOutput output;
                output.errorCode = 100011;
                output.errorMsg = "OAuth login, but user cancel.";
                complete->call(output);
            },
            [&](const WANAccount&) { heard.note(); }, heard.failed());
        expectOnce(heard, "loginSubFlowOAuth");
        EXPECT_TRUE(askedOnGui);
        EXPECT_EQ(asked.challengeType, 3);
        EXPECT_EQ(asked.email, kCarol);
        EXPECT_FALSE(asked.oauth2Url.isEmpty());
        EXPECT_EQ(heard.error.code(), 100011);
    };
    cases["getCaptcha"] = [&] {
        ASSERT_TRUE(world.service.auth().requireChallenge(kCarol, quenrak::testservice::ChallengeKind::Captcha));
        EXPECT_TRUE(signIn(kCarol).isNull());
        const QString session = lastFailure.captchaId;
        ASSERT_FALSE(session.isEmpty());
        Heard shown;
        QString image;
        auto handle = module->getCaptcha(session, 100, 60, &receiver,
                                         [&](const QString& i, const WANError&) { image = i; shown.note(); },
                                         [&](const WANError& e, const QString&) { shown.error = e; shown.note(); });
        EXPECT_TRUE(handle);
        expectOnce(shown, "getCaptcha");
        EXPECT_FALSE(image.isEmpty()) << shown.error.message().toStdString();
        captchaSession = session;
    };
    cases["verifyCaptcha"] = [&] {
        ASSERT_FALSE(captchaSession.isEmpty()) << "runs after getCaptcha";
        Heard wrong;
        QString next;
        module->verifyCaptcha(captchaSession, "0000x", &receiver, wrong.done(),
                              [&](const WANError& e, const QString& n) { wrong.error = e; next = n; wrong.note(); });
        expectOnce(wrong, "verifyCaptcha");
        EXPECT_EQ(wrong.error.code(), 114);
        EXPECT_EQ(next, captchaSession);
        Heard shown;
        module->getCaptcha(captchaSession, 100, 60, &receiver, [&](const QString&, const WANError&) { shown.note(); },
                           [&](const WANError&, const QString&) { shown.note(); });
        expectOnce(shown, "getCaptcha");
        Heard right;
        const QString code = QString::fromStdString(world.service.auth().captchaAnswer(captchaSession.toStdString()));
        module->verifyCaptcha(captchaSession, code, &receiver, right.done(),
                              [&](const WANError& e, const QString&) { right.error = e; right.note(); });
        expectOnce(right, "verifyCaptcha");
        EXPECT_FALSE(right.error.isValid()) << right.error.message().toStdString();
        EXPECT_FALSE(signIn(kCarol, captchaSession).isNull());
    };
    cases["checkAccountType"] = [&] {
        Heard heard;
        module->checkAccountType(kAda, &receiver, [&](qint64) { heard.note(); }, heard.failed());
        expectOnce(heard, "checkAccountType");
    };
    cases["getAvatar"] = [&] {
        Heard heard;
        module->getAvatar(ada, kAda, 100, 1, &receiver, [&](const QByteArray&, const QString&) { heard.note(); },
                          heard.failed());
        expectOnce(heard, "getAvatar");
    };
    cases["setDatabaseEncryptCallback"] = [&] {
        module->setDatabaseEncryptCallback([](qint32) { return QStringLiteral(""); });
        module->setDatabaseEncryptCallback(nullptr);
    };
    cases["SetupUserData"] = [&] {
        Heard heard;
        qint64 code = -1;
        module->SetupUserData(&receiver, [&](qint64 c, const QString&, const QString&) { code = c; heard.note(); });
        expectOnce(heard, "SetupUserData");
        EXPECT_EQ(code, 0);
    };
    cases["HasLogin"] = [&] {
        EXPECT_TRUE(module->HasLogin(ada));
        EXPECT_FALSE(module->HasLogin(WANAccount()));
    };
    cases["SetAccountAutoBinding"] = [&] { module->SetAccountAutoBinding(false); };
    cases["getAllAccounts"] = [&] {
        const auto first = module->getAllAccounts();
        const auto second = module->getAllAccounts();
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(first.size(), second.size());
        EXPECT_EQ(first[0].email(), second[0].email());
    };
    cases["GetAccountSQLModel"] = [&] {
        auto one = module->GetAccountSQLModel();
        auto two = module->GetAccountSQLModel();
        ASSERT_TRUE(one && two);
        EXPECT_NE(one.get(), two.get());
        EXPECT_EQ(one->sourceModel(), two->sourceModel());
    };
    cases["ChangeCurrentAccount"] = [&] {
        Heard heard;
        module->ChangeCurrentAccount(ada, &receiver, heard.done());
        expectOnce(heard, "ChangeCurrentAccount");
    };
    cases["Bind"] = [&] {
        Heard heard;
        module->Bind(ada, kAda, "dave@quenrak.test", "Dave", &receiver, heard.done(), heard.failed());
        expectOnce(heard, "Bind");
    };
    cases["Unbind"] = [&] {
        Heard heard;
        module->Unbind(ada, "dave@quenrak.test", &receiver, heard.done(), heard.failed());
        expectOnce(heard, "Unbind");
    };
    cases["GetAttachedAccounts"] = [&] {
        Heard heard;
        module->GetAttachedAccounts(ada, &receiver, [&](const QList<WANAccount>&) { heard.note(); }, heard.failed());
        expectOnce(heard, "GetAttachedAccounts");
    };
    cases["clearFolderSyncKey"] = [&] { module->clearFolderSyncKey(ada); };
    cases["logoutOnLocal"] = [&] {
        Heard heard;
        module->logoutOnLocal(kBob, &receiver, heard.done());
        expectOnce(heard, "logoutOnLocal");
    };
    cases["clearData"] = [&] {
        Heard heard;
        module->clearData(ada, &receiver, heard.done());
        expectOnce(heard, "clearData");
    };
    cases["logout"] = [&] {
        Heard heard;
        module->logout(ada, true, &receiver, heard.done(), heard.failed());
        expectOnce(heard, "logout");
        EXPECT_FALSE(heard.error.isValid()) << heard.error.message().toStdString();
    };

    // In the interface's order, except that the captcha check follows its
    // captcha and the account's data and login go last.
    QStringList order = WANAccountModule::operationNames();
    for (const char* last : {"logoutOnLocal", "clearData", "logout"}) {
        order.removeAll(last);
        order.push_back(last);
    }
    for (const QString& operation : order) {
        auto found = cases.find(operation);
        ASSERT_NE(found, cases.end()) << operation.toStdString() << " has no case";
        SCOPED_TRACE(operation.toStdString());
        found->second();
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty()) << "cases for operations the interface does not have";
}

}  // namespace bridge_account_operations
