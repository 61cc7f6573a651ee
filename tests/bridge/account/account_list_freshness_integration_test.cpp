// The account list through the account module's proxy keeps its last
// answer while the core's accounts stand still; whatever changes them (a
// login, a state update, bound accounts, a reload, a logout, the start-up
// set-up), made on "main" or on another thread, the proxy's next answer on
// any thread is the core's.
#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bridge/account/wan_account_module.h"
#include "bridge/start.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/skeleton/account/account_world.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace bridge_account_list_freshness {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

constexpr char kAda[] = "ada@quenrak.test";
constexpr char kBob[] = "bob@quenrak.test";
constexpr char kCarl[] = "carl@quenrak.test";

// An account as the screens show it: address, nickname and login state.
QString shown(const QString& email, const QString& nickname, qint64 status) {
    return email + " " + nickname + " " + QString::number(status);
}

QStringList described(const QList<WANAccount>& accounts) {
    QStringList out;
    for (const auto& account : accounts) out.push_back(shown(account.email(), account.nickname(), account.retrievalStatus()));
    out.sort();
    return out;
}

QStringList described(const std::vector<std::shared_ptr<wan::Account>>& accounts) {
    QStringList out;
    for (const auto& account : accounts) {
        out.push_back(shown(QString::fromStdString(account->email()), QString::fromStdString(account->nickname()),
                            account->retrievalStatus()));
    }
    out.sort();
    return out;
}

class BridgeAccountListFreshness : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        world.seed(kAda);
        world.seed(kBob, quenrak::test::SeedOptions::named("Bob"));
        world.Start();
        bridge::Start();
        module = WANAccountModule::fromCore(world.module());
        ASSERT_TRUE(module);
    }
    void TearDown() override {
        module.reset();
        drainQt();
        bridge::Stop();
    }

    // What the proxy answers on the GUI thread, which made it, and on
    // another thread.
    QStringList onGui() { return described(module->getAllAccounts()); }
    QStringList offGui() {
        QStringList out;
        std::thread reader([&] { out = described(module->getAllAccounts()); });
        reader.join();
        return out;
    }
    QStringList inCore() { return described(world.module()->getAllAccounts()); }

    WANAccount signIn(const QString& email) {
        WANAccount account;
        bool answered = false;
        module->login(
            email, QString::fromStdString(world.passwordOf(email.toStdString())), "", "", "", true, &receiver,
            [&](const WANAccount& a) {
                account = a;
                answered = true;
            },
            [&](const WANLoginFailure& f) {
                ADD_FAILURE() << email.toStdString() << ": " << f.error.message().toStdString();
                answered = true;
            });
        EXPECT_TRUE(runQtUntil([&] { return answered; })) << email.toStdString();
        drainQt();
        return account;
    }

    WANAccount loaded(const QString& email) {
        for (const auto& account : module->getAllAccounts()) {
            if (account.email() == email) return account;
        }
        ADD_FAILURE() << email.toStdString() << " is not loaded";
        return {};
    }

    // Gives a stored account a new nickname in the account database, behind
    // the module's back; the loaded list keeps the old one until reloaded.
    void renameStored(const std::string& email, const std::string& nickname) {
        auto accounts = world.accountDatabase();
        auto row = quenrak::test::storedAccount(accounts, email);
        ASSERT_TRUE(row) << email;
        accounts->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto changed = row->mutableCopy();
            changed->setNickname(nickname);
            EXPECT_TRUE(changed->updateObject(c));
        });
    }

    // Runs a change to its end, the proxy having answered (and kept) the
    // list before it on both threads: the change must show in both next
    // answers.
    void expectShown(const char* change, const std::function<void()>& run) {
        SCOPED_TRACE(change);
        const QStringList before = onGui();
        EXPECT_EQ(offGui(), before);
        run();
        drainQt();
        const QStringList now = inCore();
        EXPECT_NE(now, before) << "the change changed nothing";
        EXPECT_EQ(onGui(), now) << "on the GUI thread";
        EXPECT_EQ(offGui(), now) << "on another thread";
        // And a second time, from what was kept.
        EXPECT_EQ(onGui(), now) << "on the GUI thread, asked again";
    }

    quenrak::test::AccountWorld world;
    std::shared_ptr<WANAccountModule> module;
    QObject receiver;
};

TEST_F(BridgeAccountListFreshness, EveryChangeOfTheAccountsShowsInTheProxysNextAnswer) {
    struct Change {
        const char* name;
        std::function<void()> run;
    };
    const Change changes[] = {
        {"the first login", [&] { ASSERT_FALSE(signIn(kAda).isNull()); }},
        {"a second login, bound under the first", [&] { ASSERT_FALSE(signIn(kBob).isNull()); }},
        {"a login again, under a new nickname",
         [&] {
             world.seed(kAda, quenrak::test::SeedOptions::named("Ada Again"));
             ASSERT_FALSE(signIn(kAda).isNull());
         }},
        {"a login state stored",
         [&] {
             world.module()->UpdateAccountStatus(kBob, -2);
             ASSERT_TRUE(runQtUntil([&] { return inCore().contains(shown(kBob, "Bob", -2)); }));
         }},
        {"bound accounts from the service stored",
         [&] {
             world.service.auth().addBinding(kAda, {"carl-identity", kCarl, "Carl"});
             bool answered = false;
             module->GetAttachedAccounts(
                 loaded(kAda), &receiver, [&](const QList<WANAccount>&) { answered = true; },
                 [&](const WANError& e) {
                     ADD_FAILURE() << e.message().toStdString();
                     answered = true;
                 });
             ASSERT_TRUE(runQtUntil([&] { return answered; }));
         }},
        {"the stored accounts loaded again",
         [&] {
             renameStored(kAda, "Ada Reloaded");
             world.module()->LoadStoredAccounts();
         }},
        {"the stored accounts loaded again on another thread",
         [&] {
             renameStored(kAda, "Ada Elsewhere");
             std::thread loader([&] { world.module()->LoadStoredAccounts(); });
             loader.join();
         }},
        {"a bound account logged out on this device only",
         [&] {
             bool done = false;
             module->logoutOnLocal(kBob, &receiver, [&] { done = true; });
             ASSERT_TRUE(runQtUntil([&] { return done; }));
         }},
        {"a bound account logged out while a reload brings it back before its rows go",
         [&] {
             bool done = false;
             module->logoutOnLocal(kCarl, &receiver, [&] { done = true; });
             // The service is asked first; the rows are still there.
             world.module()->LoadStoredAccounts();
             const QStringList back = inCore();
             EXPECT_EQ(onGui(), back);
             EXPECT_EQ(offGui(), back);
             EXPECT_FALSE(back.filter(QString(kCarl) + " ").isEmpty()) << back.join(", ").toStdString();
             ASSERT_TRUE(runQtUntil([&] { return done; }));
         }},
        {"the master account logged out",
         [&] {
             bool done = false;
             module->logout(
                 loaded(kAda), true, &receiver, [&] { done = true; },
                 [&](const WANError& e) {
                     ADD_FAILURE() << e.message().toStdString();
                     done = true;
                 });
             ASSERT_TRUE(runQtUntil([&] { return done; }));
         }},
    };
    for (const Change& change : changes) expectShown(change.name, change.run);
}

TEST_F(BridgeAccountListFreshness, TheStartUpSetUpShowsTheStoredAccountsOnceTheyAreLoaded) {
    ASSERT_FALSE(signIn(kAda).isNull());
    ASSERT_FALSE(signIn(kBob).isNull());
    module.reset();
    drainQt();
    bridge::Stop();
    world.Restart();
    bridge::Start();
    module = WANAccountModule::fromCore(world.module());
    ASSERT_TRUE(module);
    // The rows are read, but until the set-up has run the module answers
    // none.
    EXPECT_TRUE(onGui().isEmpty());
    expectShown("the start-up set-up", [&] {
        bool done = false;
        module->SetupUserData(&receiver, [&](qint64 code, const QString& message, const QString&) {
            EXPECT_EQ(code, 0) << message.toStdString();
            done = true;
        });
        ASSERT_TRUE(runQtUntil([&] { return done; }));
    });
    EXPECT_EQ(onGui().size(), 2);
}

TEST_F(BridgeAccountListFreshness, ChangesMadeOnAnotherThreadShowRoundAfterRound) {
    ASSERT_FALSE(signIn(kAda).isNull());
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const std::string nickname = "Ada " + std::to_string(round);
        std::thread writer([&] {
            renameStored(kAda, nickname);
            world.module()->LoadStoredAccounts();
        });
        writer.join();
        const QStringList expected{shown(kAda, QString::fromStdString(nickname), 0)};
        ASSERT_EQ(onGui(), expected);
        ASSERT_EQ(offGui(), expected);
    }
}

// A module that keeps no change count is asked every time.
TEST(BridgeAccountListOfAModuleThatDoesNotCount, EachAnswerIsTheModulesListOfTheMoment) {
    qtApp();
    auto core = std::make_shared<quenrak::test::FakeAccountModule>(nullptr, nullptr);
    ASSERT_EQ(core->accountsGeneration(), 0u);
    WANAccountModule proxy(core);
    EXPECT_TRUE(proxy.getAllAccounts().isEmpty());
    core->signedIn[kAda] = quenrak::test::makeAccount(kAda);
    ASSERT_EQ(proxy.getAllAccounts().size(), 1);
    EXPECT_EQ(proxy.getAllAccounts()[0].email(), kAda);
    core->signedIn[kBob] = quenrak::test::makeAccount(kBob);
    EXPECT_EQ(proxy.getAllAccounts().size(), 2);
    core->signedIn.clear();
    EXPECT_TRUE(proxy.getAllAccounts().isEmpty());
}

}  // namespace bridge_account_list_freshness
