// The status item's decisions: when it is shown for each icon mode, at the
// start and on a change, and what the status item's badge and the
// launcher's count show for each badge mode, count mode and account state.
#include <gtest/gtest.h>

#include <QStringList>

#include "Biz/Desktop/status_item.h"

namespace status_item_test {

using biz::StatusItem;

// Holds the state that the hooks report and records what StatusItem does in answer. The hooks read
// these fields at call time, so a test changes a field first and then calls the matching method on
// the item. The defaults are signed in, shown in icon mode 0, both badges on and the inbox
// counted.
struct Fake {
    bool account = true;
    qint64 iconMode = 0, showMode = 2, countMode = 0;
    qint64 inbox = 0, all = 0;
    QStringList shown;           // "on" / "off", in order
    QStringList statusBadges;    // every text set
    QList<qint64> launcherCounts;

    // Each hook captures this, so the Fake must stay at its address and outlive the item; the
    // tests declare it first, so it is destroyed last.
    StatusItem make() {
        StatusItem::Hooks hooks;
        hooks.hasAccount = [this] { return account; };
        hooks.appIconMode = [this] { return iconMode; };
        hooks.badgeShowMode = [this] { return showMode; };
        hooks.badgeCountMode = [this] { return countMode; };
        hooks.inboxUnread = [this] { return inbox; };
        hooks.allFoldersUnread = [this] { return all; };
        hooks.showStatusItem = [this](bool on) { shown << (on ? "on" : "off"); };
        hooks.setStatusBadge = [this](const QString& text) { statusBadges << text; };
        hooks.setLauncherCount = [this](qint64 count) { launcherCounts << count; };
        return StatusItem(std::move(hooks));
    }
};

TEST(StatusItem, TheIconModeShowsItAtTheStartUnlessOneAndOnAChangeOnlyForZero) {
    struct Case {
        qint64 mode;
        bool atStart, afterChange;
    };
    // Modes 2 and 5 tell the two rules apart: start() shows the item for them, yet a change notice
    // with the very same mode hides it.
    for (const Case& k : {Case{0, true, true}, Case{1, false, false}, Case{2, true, false}, Case{5, true, false}}) {
        SCOPED_TRACE(k.mode);
        Fake fake;
        fake.iconMode = k.mode;
        StatusItem item = fake.make();
        item.start();
        EXPECT_EQ(item.statusItemShown(), k.atStart);
        // For mode 1 the list must be empty: start() makes no call at all, not even an "off".
        EXPECT_EQ(fake.shown, k.atStart ? QStringList{"on"} : QStringList{});
        // The same mode set again afterwards.
        item.appIconModeChanged();
        EXPECT_EQ(item.statusItemShown(), k.afterChange);
    }
    // Switched off and on again: shown and hidden once each way.
    Fake fake;
    StatusItem item = fake.make();
    item.start();
    fake.iconMode = 1;
    item.appIconModeChanged();
    // A repeated notice with mode 1 unchanged must not reach the hook again, or the list would
    // read on, off, off, on.
    item.appIconModeChanged();
    fake.iconMode = 0;
    item.appIconModeChanged();
    EXPECT_EQ(fake.shown, (QStringList{"on", "off", "on"}));
}

TEST(StatusItem, TheBadgesFollowTheShowModeTheCountModeAndTheAccount) {
    struct Case {
        const char* name;
        bool account;
        qint64 showMode, countMode, inbox, all;
        const char* status;
        qint64 launcher;
    };
    // A side that the show mode leaves out still gets an explicit empty text or 0. The cap touches
    // the text alone: 1000 unread gives "999+" on the status item and 1000 on the launcher.
    const Case cases[] = {
        {"both, inbox", true, 2, 0, 9, 40, "9", 9},
        {"both, all folders", true, 2, 1, 9, 40, "40", 40},
        {"any other count mode is the inbox", true, 2, 3, 9, 40, "9", 9},
        {"launcher only", true, 0, 0, 12, 0, "", 12},
        {"status item only", true, 1, 0, 12, 0, "12", 0},
        {"none", true, 3, 0, 12, 0, "", 0},
        {"no account", false, 2, 0, 12, 0, "", 0},
        {"nothing unread", true, 2, 0, 0, 0, "", 0},
        {"past 999", true, 2, 1, 0, 1000, "999+", 1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fake fake;
        fake.account = k.account;
        fake.showMode = k.showMode;
        fake.countMode = k.countMode;
        fake.inbox = k.inbox;
        fake.all = k.all;
        StatusItem item = fake.make();
        // Called without start(), so the badges are worked out even though the item was never
        // shown.
        item.updateBadge();
        // Calling last() on an empty list is invalid, so the test stops here if nothing was set.
        ASSERT_FALSE(fake.statusBadges.isEmpty());
        ASSERT_FALSE(fake.launcherCounts.isEmpty());
        EXPECT_EQ(fake.statusBadges.last(), QString::fromLatin1(k.status));
        EXPECT_EQ(fake.launcherCounts.last(), k.launcher);
    }
}

TEST(StatusItem, ModeChangesAndTheStartRecountTheBadges) {
    Fake fake;
    fake.inbox = 3;
    StatusItem item = fake.make();
    item.start();
    EXPECT_EQ(fake.statusBadges.last(), "3");
    fake.showMode = 0;
    item.badgeShowModeChanged();
    // Mode 0 clears only the status item's badge; the launcher keeps it.
    EXPECT_EQ(fake.statusBadges.last(), "");
    EXPECT_EQ(fake.launcherCounts.last(), 3);
    fake.countMode = 1;
    // The inbox stays at 3, so a launcher count of 7 can come only from the all-folders hook.
    fake.all = 7;
    item.badgeCountModeChanged();
    EXPECT_EQ(fake.launcherCounts.last(), 7);
    // Signed out: both cleared.
    fake.account = false;
    // The count mode is still 1 and 7 are unread; the recount gives 0 because the account is asked
    // again.
    item.badgeCountModeChanged();
    EXPECT_EQ(fake.statusBadges.last(), "");
    EXPECT_EQ(fake.launcherCounts.last(), 0);
}

TEST(StatusItem, ASignOutHidesItAndClearsBothBadgesAndTheNextSignInShowsThemAgain) {
    Fake fake;
    fake.inbox = 4;
    StatusItem item = fake.make();
    item.start();
    fake.account = false;
    item.stop();
    EXPECT_FALSE(item.statusItemShown());
    EXPECT_EQ(fake.statusBadges.last(), "");
    EXPECT_EQ(fake.launcherCounts.last(), 0);
    // Another account, with its own count.
    fake.account = true;
    // A count other than the earlier 4 proves that the second start() reads it afresh instead of
    // restoring the old badge.
    fake.inbox = 7;
    item.start();
    EXPECT_TRUE(item.statusItemShown());
    EXPECT_EQ(fake.shown, (QStringList{"on", "off", "on"}));
    EXPECT_EQ(fake.statusBadges.last(), "7");
    EXPECT_EQ(fake.launcherCounts.last(), 7);
}

}  // namespace status_item_test
