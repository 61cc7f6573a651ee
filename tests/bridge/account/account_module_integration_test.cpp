// The account bridge from the Qt side, over the local test service: logins
// answer on the GUI thread with a `WANAccount`, the account list model
// follows the account table, logout empties it, and the entrance hands out
// one account module proxy.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QThread>
#include <memory>
#include <stdexcept>
#include <thread>

#include "bridge/account/wan_account_module.h"
#include "bridge/sdk/wan_sdk_entrance.h"
#include "bridge/start.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/skeleton/account/account_world.h"

namespace bridge_account_module {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

constexpr char kAda[] = "ada@quenrak.test";
constexpr char kBob[] = "bob@quenrak.test";

struct LoginOutcome {
    int answers = 0;
    bool onGui = false;
    WANAccount account;
    WANLoginFailure failure;
};

class BridgeAccountModule : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        world.seed(kAda);
        world.seed(kBob);
        world.Start();
        bridge::Start();
        entrance = WANSDKEntrance::CreateEntrance();
        ASSERT_TRUE(entrance);
        module = entrance->accountModule();
        ASSERT_TRUE(module);
    }
    void TearDown() override {
        module.reset();
        entrance.reset();
        quenrak::test::drainQt();
        bridge::Stop();
    }

    std::shared_ptr<LoginOutcome> login(const QString& email, const QString& password, QObject* receiver) {
        auto outcome = std::make_shared<LoginOutcome>();
        module->login(
            email, password, "", "", "", true, receiver,
            [outcome](const WANAccount& account) {
                ++outcome->answers;
                outcome->onGui = QThread::currentThread() == qtApp().thread();
                outcome->account = account;
            },
            [outcome](const WANLoginFailure& failure) {
                ++outcome->answers;
                outcome->onGui = QThread::currentThread() == qtApp().thread();
                outcome->failure = failure;
            });
        return outcome;
    }

    static QStringList emails(const QList<WANAccount>& accounts) {
        QStringList out;
        for (const auto& account : accounts) out.push_back(account.email());
        return out;
    }

    // The account list as a thread other than the one that made the proxy
    // reads it.
    QStringList emailsOffTheGuiThread() {
        QStringList out;
        std::thread reader([&] { out = emails(module->getAllAccounts()); });
        reader.join();
        return out;
    }

    static QStringList rows(const QAbstractItemModel& model) {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) {
            out.push_back(model.data(model.index(r, 0), bridge::ACDItemModel::ObjectRole).value<WANAccount>().email());
        }
        return out;
    }

    quenrak::test::AccountWorld world;
    std::shared_ptr<WANSDKEntrance> entrance;
    std::shared_ptr<WANAccountModule> module;
};

TEST_F(BridgeAccountModule, TheEntranceHandsOutOneModuleProxy) {
    EXPECT_EQ(entrance->accountModule(), module);
    EXPECT_EQ(WANSDKEntrance::CreateEntrance(), entrance);
    EXPECT_EQ(entrance->currentLanguage(), "en");
}

TEST_F(BridgeAccountModule, LoginAnswersOnTheGuiThreadAndTheListFollowsUntilLogout) {
    auto list = module->GetAccountSQLModel();
    ASSERT_TRUE(list);
    QAbstractItemModelTester tester(list.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list->rowCount(), 0);

    QObject receiver;
    auto ada = login(kAda, QString::fromStdString(world.passwordOf(kAda)), &receiver);
    EXPECT_EQ(ada->answers, 0);  // never inside the call
    ASSERT_TRUE(runQtUntil([&] { return ada->answers > 0; }));
    EXPECT_TRUE(ada->onGui);
    ASSERT_FALSE(ada->account.isNull()) << ada->failure.error.message().toStdString();
    EXPECT_EQ(ada->account.email(), kAda);
    EXPECT_TRUE(module->HasLogin(ada->account));

    auto bob = login(kBob, QString::fromStdString(world.passwordOf(kBob)), &receiver);
    ASSERT_TRUE(runQtUntil([&] { return bob->answers > 0; }));
    ASSERT_FALSE(bob->account.isNull());
    ASSERT_TRUE(runQtUntil([&] { return list->rowCount() == 2; }));
    QStringList direct = emails(module->getAllAccounts());
    QStringList shown = rows(*list);
    direct.sort();
    shown.sort();
    EXPECT_EQ(shown, direct);
    EXPECT_EQ(shown, (QStringList{kAda, kBob}));
    QStringList offGui = emailsOffTheGuiThread();
    offGui.sort();
    EXPECT_EQ(offGui, direct);

    int loggedOut = 0;
    WANError logoutError;
    for (const WANAccount& account : module->getAllAccounts()) {
        module->logout(account, true, &receiver, [&] { ++loggedOut; }, [&](const WANError& e) {
            logoutError = e;
            ++loggedOut;
        });
    }
    ASSERT_TRUE(runQtUntil([&] { return loggedOut == 2; }));
    EXPECT_FALSE(logoutError.isValid()) << logoutError.message().toStdString();
    ASSERT_TRUE(runQtUntil([&] { return list->rowCount() == 0; }));
    EXPECT_TRUE(module->getAllAccounts().isEmpty());
    EXPECT_TRUE(emailsOffTheGuiThread().isEmpty());
    quenrak::test::drainQt();
    EXPECT_EQ(ada->answers, 1);
}

TEST_F(BridgeAccountModule, AFailedLoginAnswersItsErrorOnceAndADeletedReceiverHearsNothing) {
    QObject receiver;
    auto wrong = login(kAda, "not-the-password-QSECRET", &receiver);
    ASSERT_TRUE(runQtUntil([&] { return wrong->answers > 0; }));
    EXPECT_TRUE(wrong->onGui);
    EXPECT_TRUE(wrong->account.isNull());
    EXPECT_TRUE(wrong->failure.error.isValid());
    EXPECT_NE(wrong->failure.error.code(), 0);

    auto gone = std::make_unique<QObject>();
    auto unheard = login(kBob, QString::fromStdString(world.passwordOf(kBob)), gone.get());
    gone.reset();
    // The login itself still completes in the core.
    ASSERT_TRUE(runQtUntil([&] { return module->getAllAccounts().size() == 1; }));
    quenrak::test::drainQt();
    EXPECT_EQ(unheard->answers, 0);
    EXPECT_EQ(wrong->answers, 1);
}

TEST(BridgeSDKEntranceLanguage, ThePreferredLanguageChoosesTheInterfaceLanguageAndCatalogue) {
    struct Case {
        QStringList preferred;  // as QLocale::uiLanguages() lists them
        QString language;
        QString catalogue;
    };
    const Case cases[] = {
        {{"zh-TW", "zh-Hant-TW"}, "zh-Hant", "zh_TW"},
        {{"zh-Hant"}, "zh-Hant", "zh_TW"},
        {{"en-GB", "en-Latn-GB"}, "en", ""},
        {{"de", "de-Latn-DE", "de-DE"}, "zh-Hans", "zh_CN"},
        {{"fr-FR", "fr-Latn-FR"}, "zh-Hans", "zh_CN"},
        {{"zh-CN", "zh-Hans-CN", "zh"}, "zh-Hans", "zh_CN"},
        {{}, "zh-Hans", "zh_CN"},
    };
    for (const Case& c : cases) {
        const QString language = WANSDKEntrance::getCurrentLanguage(c.preferred);
        EXPECT_EQ(language, c.language) << c.preferred.join(",").toStdString();
        EXPECT_EQ(WANSDKEntrance::moLanguageCode(language), c.catalogue) << c.preferred.join(",").toStdString();
    }
}

}  // namespace bridge_account_module
