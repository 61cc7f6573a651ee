// The interface layer's decisions over recording hooks: a file handed over
// before the start opens a second after it and only when signed in; mail
// links reach the compose seam; a reopen refreshes folders and tags, and
// raises the main window unless a mail is being written beside it; a refused forced logout still clears
// and relaunches, once; the sign-in and each firing of the refresher sync the
// tags and signatures (not the signatures while the preferences are edited),
// and the refresher skips while offline.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <thread>
#include <vector>
#include <QStringList>

#include "Biz/Layer/ui_layer.h"
#include "bridge/sdk/notification_relay.h"
#include "driver/zorvel_gen/event_bus.h"
#include "tests/Biz/biz_test_app.h"

namespace biz_ui_layer_test {

using biz::UILayer;
using quenrak::test::runBizUntil;

struct Record {
    bool account = true;
    bool online = true;
    bool composeShown = false;
    bool mainShown = false;
    bool editingPreferences = false;
    QStringList calls;
    QList<biz::MailLink> composed;
    bool logoutOk = false;
    bool withSetup = false;
    std::function<void(qint64)> setupDone;

    UILayer::Hooks hooks() {
        UILayer::Hooks h;
        h.hasAccount = [this] { return account; };
        h.showLoginWindow = [this] { calls << "login"; };
        h.showMainWindow = [this] {
            calls << "main";
            mainShown = true;
        };
        h.raiseMainWindow = [this] { calls << "raise"; };
        h.mainWindowVisible = [this] { return mainShown; };
        h.composeVisible = [this] { return composeShown; };
        h.compose = [this](const biz::MailLink& link) { composed.push_back(link); };
        h.openFile = [this](const QString& path) { calls << "open " + path; };
        h.refreshFolders = [this](std::function<void()> succeeded) {
            calls << "refresh";
            if (succeeded) succeeded();
        };
        h.refreshTags = [this] { calls << "tags"; };
        h.syncSignatures = [this] { calls << "signatures"; };
        h.editingPreferences = [this] { return editingPreferences; };
        h.online = [this] { return online; };
        h.logout = [this](bool force, std::function<void(bool)> done) {
            calls << (force ? "logout force" : "logout");
            done(logoutOk);
        };
        h.clearData = [this] { calls << "clear"; };
        h.relaunch = [this] { calls << "relaunch"; };
        h.alert = [this](const QString&) { calls << "alert"; };
        h.sessionEnded = [this] { calls << "why"; };
        if (withSetup) {
            h.setupMailRoot = [this](std::function<void(qint64)> done) {
                calls << "setup";
                setupDone = std::move(done);
            };
            h.refreshPushSetting = [this] { calls << "push"; };
        }
        return h;
    }
};

// A file handed over before the start opens a second after it when signed
// in; before a sign-in it waits for one.
TEST(UILayer, AFileHandedOverBeforeTheStartOpensASecondAfterItWhenSignedIn) {
    quenrak::test::bizApp();
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn);
        Record r;
        r.account = signedIn;
        UILayer layer(r.hooks());
        layer.handleOpenFile("/tmp/m.eml");
        EXPECT_TRUE(r.calls.isEmpty());
        QElapsedTimer clock;
        clock.start();
        layer.start();
        EXPECT_EQ(r.calls.value(0), signedIn ? "main" : "login");
        if (signedIn) {
            ASSERT_TRUE(runBizUntil([&] { return r.calls.contains("open /tmp/m.eml"); }));
            EXPECT_GE(clock.elapsed(), 950);
        } else {
            runBizUntil([&] { return clock.elapsed() > 1100; });
            EXPECT_FALSE(r.calls.contains("open /tmp/m.eml"));
            // At the login window a second start brings it forward, and a
            // file handed over then waits too; the sign-in opens both.
            r.calls.clear();
            EXPECT_TRUE(layer.handleReopen());
            EXPECT_EQ(r.calls, QStringList{"login"});
            layer.handleOpenFile("/tmp/n.eml");
            EXPECT_FALSE(r.calls.contains("open /tmp/n.eml"));
            r.account = true;
            layer.start();
            ASSERT_TRUE(runBizUntil([&] { return r.calls.contains("open /tmp/n.eml"); }));
            EXPECT_TRUE(r.calls.contains("open /tmp/m.eml"));
        }
    }
}

TEST(UILayer, HandedOverDocumentsReachTheComposeAndImportSeams) {
    quenrak::test::bizApp();
    Record r;
    UILayer layer(r.hooks());
    layer.start();
    layer.handleDocuments({"mailto:a@b.example?subject=S&cc=c@d.example&cc=e@f.example", "/tmp/x.eml", "mailto:"});
    ASSERT_EQ(r.composed.size(), 2);
    EXPECT_EQ(r.composed[0].to, "a@b.example");
    EXPECT_EQ(r.composed[0].cc, "e@f.example");
    EXPECT_EQ(r.composed[0].subject, "S");
    // "mailto:" alone, the desktop menu's "Write a Mail": a blank mail.
    EXPECT_TRUE(r.composed[1].to.isEmpty());
    EXPECT_TRUE(r.calls.contains("open /tmp/x.eml"));
    EXPECT_TRUE(layer.handleMailLink("mailto:?subject=S"));
    EXPECT_FALSE(layer.handleMailLink("https://a.example"));
}

TEST(UILayer, AReopenRefreshesAndRaisesTheMainWindowUnlessAMailIsBeingWritten) {
    quenrak::test::bizApp();
    Record r;
    UILayer layer(r.hooks());
    EXPECT_FALSE(layer.handleReopen());  // before the start
    layer.start();
    r.calls.clear();
    r.composeShown = true;
    EXPECT_TRUE(layer.handleReopen());
    EXPECT_EQ(r.calls, (QStringList{"refresh", "tags"}));
    r.composeShown = false;
    r.calls.clear();
    EXPECT_TRUE(layer.handleReopen());
    EXPECT_EQ(r.calls, (QStringList{"raise", "refresh", "tags"}));
}

TEST(UILayer, LogoutsClearAndRelaunchOnceOrKeepTheUserSignedIn) {
    quenrak::test::bizApp();
    Record forced;
    UILayer layer(forced.hooks());
    layer.start();
    forced.calls.clear();
    layer.logout(true);  // the service refuses, but a forced logout goes on
    layer.logout(true);
    EXPECT_EQ(forced.calls, (QStringList{"logout force", "clear", "relaunch"}));

    Record polite;
    UILayer other(polite.hooks());
    other.start();
    polite.calls.clear();
    other.logout(false);
    other.logout(false);  // a refused logout allows another attempt
    EXPECT_EQ(polite.calls, (QStringList{"logout", "alert", "logout", "alert"}));
}

// An expired session (a notice of the core) and a refused token refresh (an
// event of its bus, posted on any thread) force the logout that clears the
// data, once, and the login window then says why; after the next sign-in
// they end that session too (a user's own sign-out has nothing to explain). Before any
// sign-in, and for other names, nothing happens.
TEST(UILayer, AnExpiredSessionOrARefusedRefreshLogsOutWithForce) {
    quenrak::test::bizApp();
    const std::vector<std::pair<const char*, std::function<void()>>> ends = {
        {"session expired",
         [] {
             emit bridge::NotificationRelay::instance()->notified(QStringLiteral("WANUserSessionExpired"), {});
         }},
        {"refresh refused",
         [] {
             std::thread poster([] { zorvel_gen::EventBus::sharedInstance()->postEvent("RefreshTokenFail", "{}"); });
             poster.join();
         }},
    };
    for (const auto& [what, end] : ends) {
        SCOPED_TRACE(what);
        Record r;
        r.account = false;
        UILayer layer(r.hooks());
        layer.start();
        r.calls.clear();
        end();
        runBizUntil([] { return false; }, 100);
        EXPECT_TRUE(r.calls.isEmpty()) << r.calls.join(u',').toStdString();
        emit bridge::NotificationRelay::instance()->notified(QStringLiteral("FolderUnreadCountChanged"), {});

        layer.loginSucceed();
        r.calls.clear();
        end();
        ASSERT_TRUE(runBizUntil([&] { return r.calls.contains("relaunch"); }, 2000));
        end();
        runBizUntil([] { return false; }, 100);
        // The login window it leaves says why, once.
        EXPECT_EQ(r.calls, (QStringList{"logout force", "clear", "relaunch", "why"}));
        EXPECT_FALSE(layer.isLogin());

        layer.loginSucceed();
        r.calls.clear();
        end();
        ASSERT_TRUE(runBizUntil([&] { return r.calls.contains("relaunch"); }, 2000));
        EXPECT_EQ(r.calls, (QStringList{"logout force", "clear", "relaunch", "why"}));
    }
}

TEST(UILayer, SignInAndTheRefresherSyncTagsAndSignaturesAndSkipWhileOffline) {
    quenrak::test::bizApp();
    Record r;
    UILayer layer(r.hooks());
    layer.start();
    EXPECT_EQ(r.calls, (QStringList{"main", "tags", "signatures"}));
    r.calls.clear();
    r.online = false;
    layer.refreshFoldersTick();
    EXPECT_TRUE(r.calls.isEmpty());
    r.online = true;
    static QStringList* logged = nullptr;
    QStringList lines;
    logged = &lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (logged) logged->push_back(text);
    });
    layer.refreshFoldersTick();
    EXPECT_EQ(r.calls, (QStringList{"refresh", "tags", "signatures"}));
    // The user's signature edits are not overwritten under their hands.
    r.calls.clear();
    r.editingPreferences = true;
    layer.refreshFoldersTick();
    qInstallMessageHandler(previous);
    logged = nullptr;
    EXPECT_EQ(r.calls, (QStringList{"refresh", "tags"}));
    // Each tick says in the log which it was.
    EXPECT_TRUE(lines.contains("try to sync signatures")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("isEditing Preferences skip signature sync")) << lines.join('|').toStdString();
    EXPECT_EQ(lines.indexOf("try to sync signatures"), lines.lastIndexOf("try to sync signatures"));
}

// After a sign-in the mail root is set up and the push setting asked for
// again; only a set-up refused with code 7 ends the session. Each folder
// refresh of the refresher that succeeds asks for the push setting again.
TEST(UILayer, TheMailRootSetUpEndsTheSessionOnlyOnCodeSevenAndThePushSettingIsAskedAgain) {
    quenrak::test::bizApp();
    for (const auto& [code, ends] : std::vector<std::pair<qint64, bool>>{{0, false}, {7, true}, {3, false}}) {
        SCOPED_TRACE(code);
        Record r;
        r.withSetup = true;
        UILayer layer(r.hooks());
        layer.start();
        EXPECT_EQ(r.calls, (QStringList{"main", "tags", "signatures", "setup", "push"}));
        r.calls.clear();
        ASSERT_TRUE(r.setupDone);
        r.setupDone(code);
        if (ends) {
            EXPECT_EQ(r.calls, (QStringList{"logout force", "clear", "relaunch", "why"}));
            EXPECT_FALSE(layer.isLogin());
        } else {
            EXPECT_TRUE(r.calls.isEmpty()) << r.calls.join(u',').toStdString();
            EXPECT_TRUE(layer.isLogin());
        }
    }
    Record r;
    r.withSetup = true;
    UILayer layer(r.hooks());
    layer.start();
    r.calls.clear();
    layer.refreshFoldersTick();
    EXPECT_EQ(r.calls, (QStringList{"refresh", "push", "tags", "signatures"}));
    // A late answer after the layer is gone does nothing.
    std::function<void(qint64)> late;
    {
        Record other;
        other.withSetup = true;
        auto gone = std::make_unique<UILayer>(other.hooks());
        gone->start();
        late = other.setupDone;
    }
    ASSERT_TRUE(late);
    late(7);
}

TEST(UILayer, PushedNoticesStopAtAFolderWithoutNoticesAndModeTwoSendsNone) {
    quenrak::test::bizApp();
    Record r;
    qint64 mode = 0;
    QStringList delivered;
    auto hooks = r.hooks();
    hooks.notificationMode = [&] { return mode; };
    hooks.folderNotifies = [](const QString& id) -> std::optional<bool> {
        if (id == "gone") return std::nullopt;
        return id != "quiet";
    };
    hooks.mailNotifies = [](const QString& id) { return id != "muted"; };
    hooks.deliver = [&](const QString& id) { delivered << id; };
    UILayer layer(hooks);
    layer.handlePushMailReceived(R"({"items":["a","muted","b","quiet","c"]})");
    EXPECT_EQ(delivered, (QStringList{"a", "b"}));
    delivered.clear();
    layer.handlePushMailReceived(R"({"items":["gone","a"]})");
    EXPECT_TRUE(delivered.isEmpty());
    mode = 2;
    layer.handlePushMailReceived(R"({"items":["a"]})");
    EXPECT_TRUE(delivered.isEmpty());
    layer.handlePushMailReceived("not json");
    EXPECT_TRUE(delivered.isEmpty());
}

}  // namespace biz_ui_layer_test
