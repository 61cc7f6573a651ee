// The tray icon offscreen: with no tray nothing is made and nothing fails;
// its menu's entry and the tray's clicks bring the main window forward after
// the short delay, a double or context click does not; where a tray is
// reported the icon carries the count in its tool tip and goes with
// `setShown(false)`.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

#include "Biz/App/tray_icon.h"
#include "tests/UI/ui_test_app.h"

namespace tray_icon_test {

using biz::TrayIcon;

TEST(TrayIcon, WithoutATrayNothingIsShownAndNothingFails) {
    quenrak::test::uiApp();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // offscreen
    int raised = 0;
    TrayIcon tray([&] { ++raised; });
    tray.setShown(true);
    tray.setBadge(QStringLiteral("12"));
    EXPECT_EQ(tray.trayIcon(), nullptr);
    EXPECT_FALSE(tray.shown());
    EXPECT_EQ(tray.badge(), "12");
    tray.setShown(false);
    tray.setShown(true);
    EXPECT_EQ(tray.trayIcon(), nullptr);
    EXPECT_EQ(raised, 0);
}

TEST(TrayIcon, TheMenuAndAClickRaiseTheMainWindowAfterTheDelayOthersDoNot) {
    quenrak::test::uiApp();
    struct Case {
        const char* name;
        std::function<void(TrayIcon&)> act;
        int raised;
    };
    const Case cases[] = {
        {"menu entry", [](TrayIcon& tray) { tray.menu()->actions().first()->trigger(); }, 1},
        {"click", [](TrayIcon& tray) { tray.activate(QSystemTrayIcon::Trigger); }, 1},
        {"middle click", [](TrayIcon& tray) { tray.activate(QSystemTrayIcon::MiddleClick); }, 1},
        {"double click", [](TrayIcon& tray) { tray.activate(QSystemTrayIcon::DoubleClick); }, 0},
        {"context click", [](TrayIcon& tray) { tray.activate(QSystemTrayIcon::Context); }, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int raised = 0;
        qint64 raisedAt = -1;
        QElapsedTimer clock;
        TrayIcon tray([&] {
            ++raised;
            raisedAt = clock.elapsed();
        });
        ASSERT_EQ(tray.menu()->actions().size(), 1);
        EXPECT_EQ(tray.menu()->actions().first()->text(), "Show Quenrak");
        clock.start();
        k.act(tray);
        EXPECT_EQ(raised, 0);  // not at once
        QTest::qWait(TrayIcon::kRaiseDelayMs + 300);
        EXPECT_EQ(raised, k.raised);
        if (k.raised) EXPECT_GE(raisedAt, TrayIcon::kRaiseDelayMs);
    }
}

TEST(TrayIcon, WhereATrayIsTheIconCarriesTheCountAndTheMenuUntilRemoved) {
    quenrak::test::uiApp();
    TrayIcon tray([] {}, [] { return true; });
    tray.setBadge(QStringLiteral("999+"));
    tray.setShown(true);
    ASSERT_NE(tray.trayIcon(), nullptr);
    EXPECT_EQ(tray.trayIcon()->contextMenu(), tray.menu());
    EXPECT_EQ(tray.trayIcon()->toolTip(), "Quenrak: 999+ unread");
    tray.setBadge(QString());
    EXPECT_EQ(tray.trayIcon()->toolTip(), "Quenrak");
    // The drawn count changes the picture.
    const QImage bare = TrayIcon::iconWith(QString()).pixmap(64, 64).toImage();
    EXPECT_NE(bare, TrayIcon::iconWith(QStringLiteral("9")).pixmap(64, 64).toImage());
    tray.setShown(false);
    EXPECT_EQ(tray.trayIcon(), nullptr);
    EXPECT_FALSE(tray.shown());
}

// A burst of count changes (a sync filing mail) reads the counts once at
// its start and once at its end, and the badge ends with the last count; a
// change after a quiet spell is read at once.
TEST(TrayIcon, ABurstOfCountChangesIsReadTwiceAndEndsWithTheLastCount) {
    quenrak::test::uiApp();
    TrayIcon tray([] {});
    int unread = 0;
    int reads = 0;
    tray.setRecount([&] {
        ++reads;
        tray.setBadge(unread ? QString::number(unread) : QString());
    });

    for (int i = 1; i <= 200; ++i) {
        unread = i;
        tray.unreadCountsChanged();
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(tray.badge(), "1");
    QTest::qWait(TrayIcon::kRecountMs + 150);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(tray.badge(), "200");
    // The end of the burst's window passes with nothing new to read.
    QTest::qWait(TrayIcon::kRecountMs + 150);
    EXPECT_EQ(reads, 2);

    unread = 3;
    tray.unreadCountsChanged();
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(tray.badge(), "3");
    unread = 0;
    tray.unreadCountsChanged();
    QTest::qWait(TrayIcon::kRecountMs + 150);
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(tray.badge(), "");
}

}  // namespace tray_icon_test
