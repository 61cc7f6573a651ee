// The "move to" folder menu over a made-up folder list: folders that take
// no mail and the subtrees below them are left out, types are parted by
// separators, sub-folders cascade, and a choice deep in the cascade is
// reported once by the top-level menu. The notification folder chooser
// over the demo account: the folders it lists, the inbox's fixed tick, a
// click that switches a push flag on, and the indentation of the tick.
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>

#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/folders_menu.h"
#include "UI/Mail/Session/notification_folder_chooser.h"
#include "bridge/foundation/acd_item_model.h"
#include "tests/UI/Mail/Session/sidebar_world.h"

namespace {

using namespace mailsession;
using sidebarworld::runUntil;

WANFolder folder(const char* id, qint32 type, const char* name, qint32 order, qint32 level = 0, const char* parent = "0") {
    WANMutableFolder row;
    row.setFolderID(id);
    row.setType(type);
    row.setName(name);
    row.setCalculatedOrder(order);
    row.setLevel(level);
    row.setParentID(parent);
    return row;
}

// The entries of a menu: folder names, "-" for a separator, a name
// followed by its submenu's entries in brackets.
QString entries(const QMenu* menu) {
    QStringList out;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out.push_back("-");
        } else if (action->menu()) {
            out.push_back(action->text() + "[" + entries(action->menu()) + "]");
        } else {
            out.push_back(action->text());
        }
    }
    return out.join(' ');
}

QList<WANFolder> demoFolders() {
    return {
        folder("b", 12, "B", 30),
        folder("1", 0, "Inbox", 1),
        folder("r", 1, "Recent", 2),
        folder("f", 2, "Flagged", 3),
        folder("d", 3, "Drafts", 4),
        folder("d1", 12, "Under drafts", 5, 1, "d"),
        folder("s", 4, "Sent", 6),
        folder("t", 5, "Trash", 7),
        folder("sp", 6, "Spam", 8),
        folder("o", 7, "Outbox", 9),
        folder("u", 11, "Unread", 10),
        folder("a", 12, "A", 20),
        folder("a1", 12, "A1", 21, 1, "a"),
        folder("a1x", 12, "A1x", 22, 2, "a1"),
        // Sorts before its parent: left out.
        folder("early", 12, "Early", 19, 1, "b"),
    };
}

TEST(FoldersMenu, OffersOnlyFoldersThatTakeMailInTheirTree) {
    quenrak::test::uiApp();
    WANFoldersMenu menu(demoFolders(), {});
    const QString inbox = *displayName(0, "Inbox");
    const QString sent = *displayName(4, "Sent");
    const QString trash = *displayName(5, "Trash");
    const QString spam = *displayName(6, "Spam");
    EXPECT_EQ(entries(&menu), inbox + " - " + sent + " - " + trash + " - " + spam + " - A[A1[A1x]] B");
    WANFoldersMenu without(demoFolders(), {"a"});
    EXPECT_EQ(entries(&without), inbox + " - " + sent + " - " + trash + " - " + spam + " - B");
    EXPECT_TRUE(WANFoldersMenu(QList<WANFolder>(), QSet<QString>()).actions().isEmpty());
}

TEST(FoldersMenu, AChoiceDeepInTheCascadeIsReportedOnceByTheTopMenu) {
    quenrak::test::uiApp();
    WANFoldersMenu menu(demoFolders(), {});
    QSignalSpy chosen(&menu, &WANFoldersMenu::didSelectFolder);
    QMenu* a = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->text() == "A") a = action->menu();
    }
    ASSERT_TRUE(a);
    QMenu* child = a->actions().front()->menu();
    ASSERT_TRUE(child);
    child->actions().front()->trigger();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().at(0).value<WANFoldersMenu*>(), &menu);
    EXPECT_EQ(chosen.front().at(1).value<WANFolder>().folderID(), "a1x");
}

class NotificationChooser : public sidebarworld::SidebarFixture {};

TEST_F(NotificationChooser, ListsServerFoldersAndSwitchesAPushFlag) {
    KVMMailFolderSubscribeSettingView chooser(core);
    int changed = 0;
    chooser.setSelectionDidChanged([&] { ++changed; });
    chooser.setupAdapter();
    chooser.show();
    auto* rows = chooser.rows();
    auto names = [&] {
        QStringList out;
        for (int r = 0; r < rows->rowCount(); ++r) {
            out.push_back(rows->index(r, 0).data(bridge::ACDItemModel::ObjectRole).value<WANFolder>().name());
        }
        return out;
    };
    auto folderOf = [&](const QString& name) {
        for (int r = 0; r < rows->rowCount(); ++r) {
            const auto f = rows->index(r, 0).data(bridge::ACDItemModel::ObjectRole).value<WANFolder>();
            if (f.name() == name) return std::make_pair(r, f);
        }
        return std::make_pair(-1, WANFolder());
    };
    ASSERT_TRUE(runUntil([&] { return folderOf("Projects").first >= 0; })) << names().join(',').toStdString();
    for (const char* absent : {"Trash", "Spam", "Sent", "Drafts", "Outbox"}) EXPECT_FALSE(names().contains(absent)) << absent;
    const auto [inboxRow, inbox] = folderOf("Inbox");
    ASSERT_GE(inboxRow, 0);
    EXPECT_TRUE(NotificationFolderDelegate::ticked(inbox));
    EXPECT_EQ(chooser.tableView()->visualRect(rows->index(inboxRow, 0)).height(), 18);
    // The folders come behind a 1-point divider that holds no folder and
    // cannot be selected; a click on it changes nothing.
    EXPECT_EQ(inboxRow, 1);
    EXPECT_FALSE(rows->index(0, 0).data(bridge::ACDItemModel::ObjectRole).isValid());
    EXPECT_EQ(chooser.tableView()->visualRect(rows->index(0, 0)).height(), 1);
    QTest::mouseClick(chooser.tableView()->viewport(), Qt::LeftButton, {},
                      chooser.tableView()->visualRect(rows->index(0, 0)).center());
    EXPECT_FALSE(chooser.tableView()->selectionModel()->hasSelection());
    sidebarworld::drain();
    EXPECT_EQ(changed, 0);

    // The inbox cannot be switched; the highlight goes 0.1 seconds later.
    chooser.tableView()->selectionModel()->select(rows->index(inboxRow, 0), QItemSelectionModel::ClearAndSelect);
    chooser.folderSelected();
    clock->advance(99);
    EXPECT_TRUE(chooser.tableView()->selectionModel()->hasSelection());
    clock->advance(1);
    EXPECT_FALSE(chooser.tableView()->selectionModel()->hasSelection());
    sidebarworld::drain();
    EXPECT_EQ(changed, 0);

    auto [projectsRow, projects] = folderOf("Projects");
    ASSERT_FALSE(projects.shouldPush());
    EXPECT_FALSE(NotificationFolderDelegate::ticked(projects));
    chooser.tableView()->selectionModel()->select(rows->index(projectsRow, 0), QItemSelectionModel::ClearAndSelect);
    chooser.folderSelected();
    ASSERT_TRUE(runUntil([&] { return changed == 1; }));
    EXPECT_TRUE(runUntil([&] { return folderOf("Projects").second.shouldPush(); }));
    clock->advance(100);
    EXPECT_FALSE(chooser.tableView()->selectionModel()->hasSelection());

    // Sub-folders are indented 10 points a level.
    const QRect row(0, 0, 200, 18);
    EXPECT_EQ(NotificationFolderDelegate::tickRect(row, 0).left(), 8);
    EXPECT_EQ(NotificationFolderDelegate::tickRect(row, 2).left(), 28);
    EXPECT_EQ(NotificationFolderDelegate::tickRect(row, 2).size(), QSize(16, 16));
    quenrak::test::saveScreenshot(chooser.grab().toImage(), "notification-folder-chooser.png");
    // The ticks are the library's named pictures: dark on a plain row, white
    // on a chosen one.
    const QImage plain = NotificationFolderDelegate::tickImage(false);
    const QImage chosen = NotificationFolderDelegate::tickImage(true);
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(chosen.isNull());
    const QImage inboxRowPicture = chooser.tableView()->viewport()->grab(
        NotificationFolderDelegate::tickRect(chooser.tableView()->visualRect(rows->index(inboxRow, 0)), 0)).toImage();
    int dark = 0;
    for (int y = 0; y < inboxRowPicture.height(); ++y) {
        for (int x = 0; x < inboxRowPicture.width(); ++x) dark += inboxRowPicture.pixelColor(x, y).lightness() < 100;
    }
    EXPECT_GT(dark, 5);  // the inbox's tick is drawn
}

}  // namespace
