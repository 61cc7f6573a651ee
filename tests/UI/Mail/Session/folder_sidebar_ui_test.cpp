// The folder sidebar offscreen over the demo account: its four sections
// with their heights and unselectable headers, collapse kept in the user
// defaults across sidebars, what a selection and a click post and fetch,
// the star, the default selection and the reload after a full
// resynchronisation; `sidebar-tags.png` shows the sidebar with its tags.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMouseEvent>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/folder_sidebar_controller.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/folder_sidebar_delegate.h"
#include "UI/Mail/Session/folder_sidebar_view.h"
#include "bridge/sdk/notification_relay.h"
#include "tests/UI/Mail/Session/sidebar_world.h"
#include "driver/zorvel_gen/platform_notification_observer.h"

namespace {

using mailsession::FolderSidebarDelegate;
using sidebarworld::runUntil;
using sidebarworld::SidebarFixture;


TEST_F(SidebarFixture, FourSectionsWithTheirHeightsAndUnselectableHeaders) {
    open();
    const auto rows = shown();
    std::vector<int> headers;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r][0] == '#') headers.push_back(static_cast<int>(r));
    }
    ASSERT_EQ(headers.size(), 4u) << joined();
    for (int group = 0; group < 4; ++group) EXPECT_EQ(rows[static_cast<size_t>(headers[static_cast<size_t>(group)])], "#" + std::to_string(group));
    EXPECT_EQ(headers[0], 0);
    for (const char* tag : {"t:Work", "t:Family", "t:Travel"}) {
        EXPECT_GT(rowOf(tag), headers[2]) << tag;
        EXPECT_LT(rowOf(tag), headers[3]) << tag;
    }
    EXPECT_GT(rowOf("f:Projects"), headers[1]);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const int height = widget->list()->visualRect(controller->rows()->index(r)).height();
        EXPECT_EQ(height, r == 0 ? 30 : rows[static_cast<size_t>(r)][0] == '#' ? 41 : 32) << rows[static_cast<size_t>(r)];
    }
    // A click on a header selects nothing and posts nothing.
    click(headers[1]);
    EXPECT_EQ(widget->selectedRow(), -1);
    EXPECT_EQ(core.count("post"), 0u);
    EXPECT_FALSE(controller->shouldSelectRow(headers[2]));
    EXPECT_TRUE(controller->shouldSelectRow(rowOf("t:Work")));

    // The inbox's counts come with its mails: once they are fetched, the
    // changed row reaches the sidebar and its badge shows the unread count
    // in the picture.
    const int inbox = rowOf("f:Inbox");
    ASSERT_GE(inbox, 0);
    world.syncFolder(controller->rows()->entry(inbox)->folder);
    const auto badge = [&] {
        const QModelIndex index = controller->rows()->index(rowOf("f:Inbox"));
        return widget->delegate()->lookOf(index, widget->list()->viewport()->width()).badge;
    };
    EXPECT_TRUE(runUntil([&] { return badge() == "21"; })) << badge().toStdString();
    quenrak::test::saveScreenshot(widget->grab().toImage(), "sidebar-tags.png");
}

TEST_F(SidebarFixture, CollapsingTheTagsIsKeptForTheNextSidebar) {
    open();
    const QString key = "WANFolderListGroupTypeCollapsedKey_2";
    const int header = rowOf("#2");
    const QRect rect = widget->list()->visualRect(controller->rows()->index(header));
    QTest::mouseClick(widget->list()->viewport(), Qt::LeftButton, {}, FolderSidebarDelegate::headerArrowRect(rect).center());
    EXPECT_TRUE(defaults.value(key).toBool());
    EXPECT_TRUE(runUntil([&] { return !hasRow("t:Work"); })) << joined();
    EXPECT_TRUE(hasRow("#2"));
    EXPECT_TRUE(controller->rows()->entry(rowOf("#2"))->collapsed);
    EXPECT_EQ(widget->selectedRow(), -1);

    open([&] { return hasRow("#2") && hasRow("f:Projects"); });
    EXPECT_FALSE(hasRow("t:Work")) << joined();
    EXPECT_TRUE(controller->rows()->entry(rowOf("#2"))->collapsed);
    controller->expandOrCollapse(rowOf("#2"));
    EXPECT_FALSE(defaults.value(key).toBool());
    EXPECT_TRUE(runUntil([&] { return hasRow("t:Travel"); })) << joined();
}

TEST_F(SidebarFixture, ASelectionPostsTheFolderAndFetchesItOncePerClick) {
    world.exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 1 WHERE type = 0");
    open([&] { return rowOf("f:Inbox") >= 0 && rowOf("f:Inbox") < rowOf("#1") && hasRow("t:Travel"); });
    const int inbox = rowOf("f:Inbox");
    EXPECT_EQ(controller->inboxRowIndex(), inbox);
    // The favourite inbox is chosen on the turn after its row is laid out,
    // not half a second later; the half-second default selection then
    // finds it chosen and posts nothing more.
    EXPECT_EQ(widget->selectedRow(), -1);
    clock->advance(0);
    EXPECT_EQ(widget->selectedRow(), inbox);
    const std::string inboxId = controller->rows()->entry(inbox)->folder.folderID().toStdString();
    ASSERT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected", "refresh " + inboxId}));
    EXPECT_EQ(core.infos.back().value("folder").value<WANFolder>().type(), 0);
    clock->advance(600);
    EXPECT_EQ(widget->selectedRow(), inbox);
    ASSERT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected", "refresh " + inboxId}));

    core.calls.clear();
    const int projects = rowOf("f:Projects");
    click(projects);
    EXPECT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected", "refresh 21"}));
    click(projects);
    EXPECT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected", "refresh 21", "post kFolderSelected", "refresh 21"}));
    EXPECT_EQ(controller->currentFolder().folderID(), "21");

    // While the crawler runs, or for a local folder: posted, not fetched.
    core.calls.clear();
    core.crawlerRunning = true;
    click(rowOf("f:Work"));
    EXPECT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected"}));
    core.crawlerRunning = false;
    world.exec("UPDATE Folder SET isLocalFolder = 1 WHERE folderID = '22'");
    ASSERT_TRUE(runUntil([&] {
        const auto* e = controller->rows()->entry(rowOf("f:Archive 2025"));
        return e && e->folder.isLocalFolder();
    }));
    // A rebuild of the rows may select the current folder again.
    drain();
    core.calls.clear();
    click(rowOf("f:Archive 2025"));
    EXPECT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected"}));

    // A tag is posted, not fetched, and the folder stays current.
    core.calls.clear();
    click(rowOf("t:Family"));
    EXPECT_EQ(core.calls, (std::vector<std::string>{"post kMailNotificationTagSelected"}));
    EXPECT_EQ(core.infos.back().value("tag").value<WANTag>().tagName(), "Family");
    EXPECT_EQ(controller->currentTag().tagName(), "Family");
    EXPECT_EQ(controller->currentFolder().folderID(), "22");
}

// A Ctrl+click (or Ctrl+Space) on the chosen folder leaves it chosen; the
// next click on another folder posts and fetches that one once.
TEST_F(SidebarFixture, TheChosenFolderStaysChosenThroughCtrl) {
    open();
    click(rowOf("f:Projects"));
    ASSERT_EQ(widget->selectedRow(), rowOf("f:Projects"));
    drain();
    QTest::mouseClick(widget->list()->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(rowOf("f:Projects")));
    EXPECT_EQ(widget->selectedRow(), rowOf("f:Projects"));
    QTest::keyClick(widget->list(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(widget->selectedRow(), rowOf("f:Projects"));
    EXPECT_EQ(controller->currentFolder().folderID(), "21");
    core.calls.clear();
    const int work = rowOf("f:Work");
    const std::string workId = controller->rows()->entry(work)->folder.folderID().toStdString();
    click(work);
    EXPECT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected", "refresh " + workId}));
}

// A section header drags the window, as its title strip does, and its
// press is no click of the list: the chosen folder is not posted again.
TEST_F(SidebarFixture, DraggingAHeaderMovesTheWindow) {
    open();
    click(rowOf("f:Projects"));
    drain();
    core.calls.clear();
    QWidget* viewport = widget->list()->viewport();
    const QRect header = widget->list()->visualRect(controller->rows()->index(rowOf("#1")));
    const QPoint at(header.center().x() - 30, header.center().y());
    ASSERT_EQ(widget->delegate()->hitTest(header, controller->rows()->index(rowOf("#1")), at, true),
              FolderSidebarDelegate::Hit::None);
    widget->move(100, 100);
    const QPoint before = widget->pos();
    // The pointer's place on the screen stays where the hand puts it while
    // the window moves under it.
    const QPoint screenAt = viewport->mapToGlobal(at);
    const auto send = [&](QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
        const QPoint global = screenAt + (point - at);
        QMouseEvent event(type, viewport->mapFromGlobal(global), global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(10, 5), Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(30, 20), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(30, 20), Qt::NoButton);
    EXPECT_EQ(widget->pos(), before + QPoint(30, 20));
    EXPECT_TRUE(core.calls.empty());
    EXPECT_EQ(widget->selectedRow(), rowOf("f:Projects"));
    // Once let go, moving the pointer moves nothing.
    send(QEvent::MouseMove, at + QPoint(60, 60), Qt::NoButton);
    EXPECT_EQ(widget->pos(), before + QPoint(30, 20));
}

TEST_F(SidebarFixture, ARowClickedBeforeOrAfterTheInboxIsChosenKeepsItsSelection) {
    world.exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 1 WHERE type = 0");
    open([&] { return rowOf("f:Inbox") >= 0 && rowOf("f:Inbox") < rowOf("#1") && hasRow("f:Projects"); });
    const int projects = rowOf("f:Projects");
    click(projects);
    const std::vector<std::string> clicked = core.calls;
    clock->advance(0);
    EXPECT_EQ(widget->selectedRow(), projects);
    EXPECT_EQ(core.calls, clicked);
    // Half a second after the view loaded the user's row stays: the
    // default is not forced over a choice.
    clock->advance(500);
    EXPECT_EQ(widget->selectedRow(), projects);
}

TEST_F(SidebarFixture, ARowClickedAfterTheInboxWasChosenEarlyIsNotTakenBackByTheHalfSecondDefault) {
    world.exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 1 WHERE type = 0");
    open([&] { return rowOf("f:Inbox") >= 0 && rowOf("f:Inbox") < rowOf("#1") && hasRow("f:Projects"); });
    clock->advance(0);
    ASSERT_EQ(widget->selectedRow(), rowOf("f:Inbox"));
    const int projects = rowOf("f:Projects");
    click(projects);
    clock->advance(600);
    EXPECT_EQ(widget->selectedRow(), projects) << "a click made while the window was new was undone";
}

// The rows change between the turn the inbox's row is noted and the turn it
// is chosen (a full folder sync replaces the folder rows at sign-in): the
// row that now stands where the inbox stood is not chosen; the inbox is,
// once rows list it again.
TEST_F(SidebarFixture, TheInboxIsChosenOnlyWhileTheRowsListIt) {
    world.exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 1 WHERE type = 0");
    open([&] { return rowOf("f:Inbox") >= 0 && rowOf("f:Inbox") < rowOf("#1") && hasRow("t:Travel"); });
    const int noted = controller->inboxRowIndex();
    ASSERT_EQ(noted, rowOf("f:Inbox"));
    world.exec("UPDATE Folder SET isFavorited = 0 WHERE type = 0");
    ASSERT_TRUE(runUntil([&] { return rowOf("f:Inbox") < 0 || rowOf("f:Inbox") > rowOf("#1"); })) << joined();
    clock->advance(0);
    EXPECT_EQ(widget->selectedRow(), -1) << "row " << noted << " was chosen for the inbox: " << joined();
    EXPECT_TRUE(core.calls.empty());

    world.exec("UPDATE Folder SET isFavorited = 1 WHERE type = 0");
    ASSERT_TRUE(runUntil([&] { return rowOf("f:Inbox") >= 0 && rowOf("f:Inbox") < rowOf("#1"); })) << joined();
    clock->advance(0);
    EXPECT_EQ(widget->selectedRow(), rowOf("f:Inbox"));
    ASSERT_FALSE(core.calls.empty());
    EXPECT_EQ(core.calls.front(), "post kFolderSelected");
    EXPECT_EQ(core.infos.back().value("folder").value<WANFolder>().type(), 0);
}

// A refresh of the rows that takes the chosen row out and puts it back
// (the favourites reordered, a folder record replaced by a full sync, a
// favourite unstarred) makes the list view select a neighbour by itself.
// That is no choice of the user's: the chosen folder stays selected, and
// nothing is posted unless its record was replaced, which the list must
// read from then on.
TEST_F(SidebarFixture, AChosenFolderStaysChosenAcrossARefreshOfItsRow) {
    struct Case {
        const char* name;
        const char* chosen;  // clicked, or the inbox chosen by default
        const char* sql;
        std::function<bool()> refreshed;
        bool reposted;
    };
    const auto favourite = [&](const char* row) { return rowOf(row) >= 0 && rowOf(row) < rowOf("#1"); };
    qint64 oldRid = 0;
    const auto inboxRid = [&] { return favourite("f:Inbox") ? qint64(controller->rows()->entry(rowOf("f:Inbox"))->folder.rid()) : 0; };
    const Case cases[] = {
        {"the inbox moved below Projects", "f:Inbox", "UPDATE Folder SET orderAtFavorite = 3 WHERE type = 0",
         [&] { return favourite("f:Inbox") && rowOf("f:Inbox") > rowOf("f:Projects"); }, false},
        {"the inbox's record replaced", "f:Inbox",
         "CREATE TEMP TABLE Again AS SELECT * FROM Folder WHERE type = 0; UPDATE Again SET rid = rid + 1000; "
         "DELETE FROM Folder WHERE type = 0; INSERT INTO Folder SELECT * FROM Again; DROP TABLE Again",
         [&] { return inboxRid() != 0 && inboxRid() != oldRid; }, true},
        {"Projects unstarred", "f:Projects", "UPDATE Folder SET isFavorited = 0 WHERE folderID = '21'",
         [&] { return !favourite("f:Projects") && hasRow("f:Projects"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 1 WHERE type = 0");
        world.exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 2 WHERE folderID = '21'");
        open([&] { return favourite("f:Inbox") && favourite("f:Projects") && rowOf("f:Projects") == rowOf("f:Inbox") + 1; });
        clock->advance(0);
        ASSERT_EQ(widget->selectedRow(), rowOf("f:Inbox")) << joined();
        if (std::string(c.chosen) != "f:Inbox") click(rowOf(c.chosen));
        ASSERT_EQ(widget->selectedRow(), rowOf(c.chosen));
        const QString chosenId = controller->currentFolder().folderID();
        oldRid = inboxRid();
        core.calls.clear();
        core.infos.clear();

        world.exec(c.sql);
        ASSERT_TRUE(runUntil(c.refreshed)) << joined();
        drain();
        clock->advance(0);
        drain();
        const auto* selected = controller->rows()->entry(widget->selectedRow());
        EXPECT_EQ(selected ? selected->folder.folderID() : QString("nothing"), chosenId)
            << "selected: row " << widget->selectedRow() << " of " << joined();
        EXPECT_EQ(controller->currentFolder().folderID(), chosenId);
        if (c.reposted) {
            ASSERT_EQ(core.calls, (std::vector<std::string>{"post kFolderSelected", "refresh " + chosenId.toStdString()}));
            EXPECT_EQ(qint64(core.infos.back().value("folder").value<WANFolder>().rid()), inboxRid());
        } else {
            EXPECT_EQ(core.calls, std::vector<std::string>{});
        }
        world.exec("UPDATE Folder SET isFavorited = 0 WHERE type = 0 OR folderID = '21'");
    }
}

// While the compact list is shown it chooses the folders; the sidebar's
// rows shown again select nothing of their own and post nothing.
TEST_F(SidebarFixture, RowsShownAgainAfterThePauseBringNoEarlierChoiceBack) {
    open();
    click(rowOf("f:Projects"));
    ASSERT_EQ(widget->selectedRow(), rowOf("f:Projects"));
    controller->pause();
    ASSERT_TRUE(runUntil([&] { return controller->rows()->count() == 0; }));
    core.calls.clear();
    controller->setupDataForAccount();
    ASSERT_TRUE(runUntil([&] { return hasRow("f:Projects") && hasRow("t:Travel"); })) << joined();
    drain();
    clock->advance(0);
    EXPECT_EQ(widget->selectedRow(), -1) << joined();
    EXPECT_EQ(core.calls, std::vector<std::string>{});
}

TEST_F(SidebarFixture, WithoutAFavouriteInboxNothingIsChosen) {
    open();
    EXPECT_EQ(controller->inboxRowIndex(), -1);
    clock->advance(600);
    EXPECT_EQ(widget->selectedRow(), -1);
    EXPECT_TRUE(core.calls.empty());
}

TEST_F(SidebarFixture, AFullResyncReloadsASecondLaterAndChoosesRowOne) {
    open();
    auto& map = mailsession::FolderTypeRidMap::shared();
    ASSERT_GE(map.ridWithFolderType(0), 0);
    ASSERT_EQ(map.size(), 1);
    // The core posts on a thread of its own.
    std::thread([] { bridge::NotificationRelay::observer()->onNotification("ForceFullSyncOccured", "{}"); }).join();
    EXPECT_EQ(map.size(), 1);
    sidebarworld::drain();
    EXPECT_EQ(map.size(), 0);
    clock->advance(999);
    EXPECT_EQ(widget->selectedRow(), -1);
    clock->advance(1);
    EXPECT_EQ(widget->selectedRow(), 1);
    EXPECT_EQ(core.calls.front(), "post kMailNotificationTagSelected");
}

TEST_F(SidebarFixture, TheStarAsksForAFavourite) {
    open();
    const int projects = rowOf("f:Projects");
    const QRect rect = widget->list()->visualRect(controller->rows()->index(projects));
    widget->pressAt(FolderSidebarDelegate::rowStarRect(rect).center());
    EXPECT_EQ(core.calls, (std::vector<std::string>{"favorite 21 0 on"}));
    EXPECT_EQ(widget->selectedRow(), -1);
    // The important-mail tag has no star: the press selects it. A user
    // tag's star names the tag by its value.
    const int star = rowOf("t:IMPORTANT_FLAG");
    widget->pressAt(FolderSidebarDelegate::rowStarRect(widget->list()->visualRect(controller->rows()->index(star))).center());
    EXPECT_EQ(widget->selectedRow(), star);
    core.calls.clear();
    const int travel = rowOf("t:Travel");
    widget->pressAt(FolderSidebarDelegate::rowStarRect(widget->list()->visualRect(controller->rows()->index(travel))).center());
    EXPECT_EQ(core.calls, (std::vector<std::string>{"favorite t3 1 on"}));
    // The inbox has no star: the press selects it.
    core.calls.clear();
    const int inbox = rowOf("f:Inbox");
    widget->pressAt(FolderSidebarDelegate::rowStarRect(widget->list()->visualRect(controller->rows()->index(inbox))).center());
    EXPECT_EQ(widget->selectedRow(), inbox);
    EXPECT_EQ(core.count("favorite"), 0u);
}

TEST_F(SidebarFixture, TheComposeButtonOpensANewMail) {
    open();
    QTest::mouseClick(widget->composeButton(), Qt::LeftButton);
    EXPECT_EQ(core.calls, (std::vector<std::string>{"url quenrak://mail/create"}));
}

}  // namespace
