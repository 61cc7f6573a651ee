// What the sidebar's rows show: badge numbers, the badge of each system
// folder type, indentation that gives way in a narrow sidebar, the hover
// star's folders and tags, tag glyphs, the section headers and the row
// heights; and the headers' refresh spinner, one per section.
#include <gtest/gtest.h>

#include <thread>

#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/folder_sidebar_controller.h"
#include "UI/Mail/Session/folder_sidebar_delegate.h"
#include "UI/Mail/Session/folder_sidebar_rows.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace mailsession;

WANFolder folder(qint32 type, qint64 unread, qint32 level = 0, bool children = false) {
    WANMutableFolder row;
    row.setType(type);
    row.setName(QStringLiteral("Folder %1").arg(type));
    row.setUnreadCount(unread);
    row.setLevel(level);
    row.setHasChildFolder(children);
    return row;
}

WANTag tag(const QString& value, const QString& name, const QString& color = {}) {
    WANMutableTag row;
    row.setTagValue(value);
    row.setTagName(name);
    row.setTagColor(color);
    return row;
}

class SidebarRowLooks : public ::testing::Test {
protected:
    SidebarRowLooks() : metrics((quenrak::test::uiApp(), KVMUIConfiguration::systemFont(12))) {}
    QFontMetrics metrics;
};

TEST_F(SidebarRowLooks, BadgeNumbers) {
    const struct {
        qint64 count;
        const char* text;
    } cases[] = {{-3, ""}, {0, ""}, {1, "1"}, {999, "999"}, {1000, "1000"}, {1001, "999+"}, {250000, "999+"}};
    for (const auto& c : cases) EXPECT_EQ(folderCount(c.count), QString::fromLatin1(c.text)) << c.count;
}

TEST_F(SidebarRowLooks, SystemFolderBadgesAndStars) {
    const QColor red(250, 71, 66);
    struct Case {
        const char* what;
        qint32 type;
        qint64 unread;
        qint64 outbox;
        qint64 badgeMode;
        const char* badge;
        bool redBadge;
        bool star;
    };
    const Case cases[] = {
        {"inbox", 0, 7, 0, 0, "7", false, false},
        {"inbox read", 0, 0, 0, 0, "", false, false},
        {"flagged", 2, 3, 0, 0, "3", false, false},
        {"unread view", 11, 1001, 0, 0, "999+", false, false},
        {"sent", 4, 2, 0, 0, "2", false, true},
        {"outbox, all read", 7, 0, 3, 0, "3", true, true},
        {"outbox empty", 7, 5, 0, 0, "", true, true},
        {"drafts", 3, 9, 0, 1, "", false, true},
        {"spam, mode 0", 6, 4, 0, 0, "", false, true},
        {"spam, mode 1", 6, 4, 0, 1, "4", false, true},
        {"trash", 5, 1000, 0, 0, "1000", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderRowContext context;
        context.outboxCount = c.outbox;
        context.badgeCountMode = c.badgeMode;
        const SidebarRowLook look = folderRowLook(folder(c.type, c.unread, 2, true), context, metrics);
        EXPECT_EQ(look.badge, QString::fromLatin1(c.badge));
        EXPECT_EQ(look.badgeColor == red, c.redBadge);
        EXPECT_EQ(look.starAllowed, c.star);
        // System folders sit at 4 without an arrow or a tooltip.
        EXPECT_EQ(look.indent, 4);
        EXPECT_FALSE(look.arrowShown);
        EXPECT_TRUE(look.tooltip.isEmpty());
        EXPECT_EQ(look.glyph, iconName(c.type));
    }
}

TEST_F(SidebarRowLooks, IndentationGivesWayInANarrowSidebar) {
    struct Case {
        const char* what;
        qint32 level;
        qint64 unread;
        int width;
        qint64 group;
        int indent;
    };
    const int badge = metrics.horizontalAdvance(QStringLiteral("12"));
    const Case cases[] = {
        {"top level", 0, 0, 240, sidebar_group::kFolder, 4},
        {"three deep", 3, 0, 240, sidebar_group::kFolder, 40},
        // 84 + badge must fit in width - indent: each step gives 12.
        {"three deep, just fits", 3, 12, 84 + badge + 40, sidebar_group::kFolder, 40},
        {"three deep, one short", 3, 12, 84 + badge + 39, sidebar_group::kFolder, 28},
        {"three deep, very narrow", 3, 12, 84 + badge + 4 - 30, sidebar_group::kFolder, -32},
        {"favourite", 3, 12, 60, sidebar_group::kFavorite, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderRowContext context;
        context.tableWidth = c.width;
        context.group = c.group;
        const SidebarRowLook look = folderRowLook(folder(12, c.unread, c.level, true), context, metrics);
        EXPECT_EQ(look.indent, c.indent);
        EXPECT_EQ(look.arrowShown, c.group != sidebar_group::kFavorite);
        EXPECT_EQ(look.tooltip, look.name);
        EXPECT_TRUE(look.starAllowed);
    }
    FolderRowContext collapsed;
    collapsed.collapsed = true;
    EXPECT_EQ(folderRowLook(folder(12, 0, 0, true), collapsed, metrics).arrowGlyph, "line_arrow_right");
    EXPECT_EQ(folderRowLook(folder(12, 0, 0, true), {}, metrics).arrowGlyph, "line_arrow_down");
    EXPECT_FALSE(folderRowLook(folder(12, 0, 0, false), {}, metrics).arrowShown);
}

TEST_F(SidebarRowLooks, Tags) {
    const SidebarRowLook star = tagRowLook(tag("11", "IMPORTANT_FLAG"));
    EXPECT_EQ(star.glyph, "star");
    EXPECT_EQ(star.glyphWidth, 64);
    EXPECT_EQ(star.glyphColor, QColor(234, 101, 21));
    EXPECT_TRUE(star.tooltip.isEmpty());
    EXPECT_FALSE(star.starAllowed);
    const SidebarRowLook work = tagRowLook(tag("t1", "Work", "#0090ff"));
    EXPECT_EQ(work.glyph, "mark");
    EXPECT_EQ(work.glyphWidth, 32);
    EXPECT_EQ(work.glyphColor, QColor(0, 0x90, 0xff));
    EXPECT_EQ(work.tooltip, "Work");
    EXPECT_TRUE(work.starAllowed);
    EXPECT_TRUE(work.badge.isEmpty());
    EXPECT_FALSE(work.arrowShown);
    EXPECT_EQ(tagRowLook(tag("t2", "Family", "30a46c")).glyphColor, QColor(0x30, 0xa4, 0x6c));
    EXPECT_FALSE(tagRowLook(tag("6", "Important")).starAllowed);
}

TEST_F(SidebarRowLooks, HeadersAndHeights) {
    const struct {
        qint64 group;
        bool known, collapse, create;
    } cases[] = {{0, true, false, false}, {1, true, true, true}, {2, true, true, true}, {3, true, true, false}, {7, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        const SidebarHeaderLook look = headerLook(c.group);
        EXPECT_EQ(look.known, c.known);
        EXPECT_EQ(look.canCollapse, c.collapse);
        EXPECT_EQ(look.canCreate, c.create);
    }
    EXPECT_EQ(sidebarRowHeight(true, 0), 30);
    EXPECT_EQ(sidebarRowHeight(true, 5), 41);
    EXPECT_EQ(sidebarRowHeight(false, 0), 32);
    EXPECT_EQ(sidebarRowHeight(false, 9), 32);
}

TEST_F(SidebarRowLooks, OneSpinnerPerSectionHowEverOftenStarted) {
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    {
        FolderSidebarDelegate delegate;
        delegate.setShowsRefresh(true);
        delegate.startRefreshingAnimation(1);
        delegate.startRefreshingAnimation(1);
        EXPECT_EQ(delegate.spinnerCount(), 1);
        EXPECT_EQ(clock->pending(), 1u);
        // From another thread the start waits for the GUI thread.
        std::thread([&] { delegate.startRefreshingAnimation(2); }).join();
        EXPECT_EQ(delegate.spinnerCount(), 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(delegate.spinnerCount(), 2);
        clock->advance(100);
        EXPECT_EQ(clock->pending(), 1u);
        delegate.stopRefreshingAnimation(1);
        delegate.stopRefreshingAnimation(2);
        EXPECT_EQ(delegate.spinnerCount(), 0);
        clock->advance(100);
        EXPECT_EQ(clock->pending(), 0u);
        delegate.startRefreshingAnimation(1);
        EXPECT_EQ(clock->pending(), 1u);
    }
    kvm::setUiClock(nullptr);
}

TEST(SidebarMenus, WhichRowsGetWhichMenu) {
    using Menu = SidebarMenu;
    auto folderEntry = [](qint32 type) {
        FolderSidebarRows::Entry e;
        e.folder = folder(type, 0);
        return e;
    };
    auto tagEntry = [](const char* value) {
        FolderSidebarRows::Entry e;
        e.tag = tag(value, "T");
        return e;
    };
    const struct {
        const char* what;
        FolderSidebarRows::Entry entry;
        bool shows;
        Menu menu;
    } cases[] = {
        {"inbox", folderEntry(0), true, Menu::SystemFolder},  {"drafts", folderEntry(3), false, Menu::SystemFolder},
        {"sent", folderEntry(4), true, Menu::SystemFolder},   {"trash", folderEntry(5), true, Menu::Trash},
        {"spam", folderEntry(6), true, Menu::Trash},          {"outbox", folderEntry(7), true, Menu::SystemFolder},
        {"unread", folderEntry(11), true, Menu::SystemFolder}, {"user", folderEntry(12), true, Menu::Folder},
        {"other type", folderEntry(8), true, Menu::Folder},   {"tag 1", tagEntry("1"), false, Menu::Tag},
        {"tag 2", tagEntry("2"), false, Menu::Tag},           {"tag 6", tagEntry("6"), false, Menu::Tag},
        {"tag 11", tagEntry("11"), false, Menu::Tag},         {"user tag", tagEntry("t1"), true, Menu::Tag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FolderSidebarMenus::shouldShowMenuFor(&c.entry, false), c.shows);
        EXPECT_EQ(FolderSidebarMenus::menuKindFor(&c.entry), c.menu);
    }
    // Headers alone: the blank menu, except on the first row.
    EXPECT_TRUE(FolderSidebarMenus::shouldShowMenuFor(nullptr, false));
    EXPECT_FALSE(FolderSidebarMenus::shouldShowMenuFor(nullptr, true));
    EXPECT_EQ(FolderSidebarMenus::menuKindFor(nullptr), Menu::Blank);
    EXPECT_TRUE(commandsOf(Menu::None).isEmpty());
    EXPECT_EQ(commandsOf(Menu::Tag), QList<SidebarCommand>({SidebarCommand::DeleteTag}));
}

}  // namespace
