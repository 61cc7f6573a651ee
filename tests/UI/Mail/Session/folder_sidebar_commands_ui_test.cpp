// The sidebar's context menus and commands against the demo account on the
// local test service: a sub-folder of "Projects" created, renamed and
// deleted; a folder with a sub-folder refused with the not-empty text; a
// rename, a new folder or a new tag the service refuses shown with its
// reason; the unread view marked read folder by folder; the trash emptied;
// which rows get which menu, and a menu's target never left over from
// another menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/folder_sidebar_delegate.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "tests/UI/Mail/Session/sidebar_world.h"
#include "tests/service/fault_script.h"

namespace {

using mailsession::FolderSidebarDelegate;
using mailsession::SidebarCommand;
using sidebarworld::drain;
using sidebarworld::runUntil;

// Opens the sidebar's menus and name sheets as a user would and follows each command to three
// places: the calls noted by `core`, the rows of the widget and the state of the local service.
// `menuOn` and `choose` start a command, and `answerSheet` completes those that need a name.
// Commands finish asynchronously, so results are awaited with `runUntil`, and checks that nothing
// happened come after events have been drained. Service faults are scripted before the command
// that should meet them.
class SidebarCommands : public sidebarworld::SidebarFixture {
protected:
    // The caller owns the menu, and null means the row has none. In `choose(menuOn(...).get(),
    // ...)` the temporary lives to the end of the full expression, so the menu still exists while
    // its action runs.
    std::unique_ptr<QMenu> menuOn(const std::string& row) { return widget->menuAt(centreOf(rowOf(row))); }
    static QStringList titles(const QMenu* menu) {
        QStringList out;
        if (menu) {
            for (const QAction* action : menu->actions()) out.push_back(action->text());
        }
        return out;
    }
    static void choose(QMenu* menu, const char* key) {
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions()) {
            // Items are found by their localized text, so this works in whichever language is
            // loaded. Returning right after the trigger keeps the loop from touching the menu
            // again once the command has run.
            if (action->text() == kvm::localized(QString::fromLatin1(key))) return action->trigger();
        }
        FAIL() << "no item " << key;
    }
    // Types into the open name sheet and presses OK (or Cancel).
    void answerSheet(const QString& text, bool ok = true, const QString& expectedStart = {}) {
        // The sheet may open some event turns after the command, so it is polled for. A failed
        // assertion here leaves just this helper, and the test goes on.
        QDialog* sheet = nullptr;
        ASSERT_TRUE(runUntil([&] { return (sheet = openSheet()) != nullptr; }));
        auto* field = sheet->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->size(), QSize(300, 24));
        EXPECT_EQ(field->text(), expectedStart);
        field->setText(text);
        auto* buttons = sheet->findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : buttons->buttons()) {
            // The button is picked by its role and not its label, which keeps the helper free of
            // translated texts.
            if (buttons->buttonRole(button) == (ok ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole)) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        drain();
        EXPECT_FALSE(openSheet());
    }
    // The name sheet on screen; a closed one may wait for its deletion.
    QDialog* openSheet() const {
        for (QDialog* sheet : widget->findChildren<QDialog*>("folderNameSheet")) {
            if (sheet->isVisible()) return sheet;
        }
        return nullptr;
    }
    bool serverHasFolder(const std::string& name, const std::string& parentId) {
        return world.service().state().with([&](quenrak::testservice::StateData& d) {
            // A folder without a "parentId" counts as top level, the same as one that says "0".
            for (const auto& folder : d.folders.folders(sidebarworld::kDemo)) {
                if (folder.value("name", "") == name && folder.value("parentId", "0") == parentId) return true;
            }
            return false;
        });
    }
};

TEST_F(SidebarCommands, ASubFolderOfProjectsIsCreatedRenamedAndDeleted) {
    open();
    auto menu = menuOn("f:Projects");
    EXPECT_EQ(titles(menu.get()), QStringList({kvm::localized("folder.menu.new_subfolder"), kvm::localized("folder.common.rename_folder"),
                                               kvm::localized("folder.menu.delete_folder"), kvm::localized("folder.menu.mark_all_read")}));
    choose(menu.get(), "folder.menu.new_subfolder");
    // Cancel changes nothing.
    answerSheet("Never", false);
    EXPECT_EQ(core.count("create"), 0u);

    // A fresh menu is opened for the second try, so the cancelled sheet must not have left
    // anything that blocks another one.
    choose(menuOn("f:Projects").get(), "folder.menu.new_subfolder");
    answerSheet("Plans");
    // 21 is the service's id for "Projects"; the same id is used as the parent in the service
    // checks below.
    EXPECT_EQ(core.count("create Plans under 21"), 1u);
    EXPECT_TRUE(runUntil([&] { return serverHasFolder("Plans", "21"); }));
    EXPECT_TRUE(runUntil([&] { return hasRow("f:Plans"); })) << joined();
    // The new row may show before the create's refresh is asked for.
    EXPECT_TRUE(runUntil([&] { return core.count("refresh all") == 1u; }));
    // The new folder is listed somewhere below its parent; its exact place is not fixed here.
    EXPECT_GT(rowOf("f:Plans"), rowOf("f:Projects"));
    // The create's refresh read the list before the rename; a rename while
    // it is out would be undone by its answer until the next refresh.
    ASSERT_TRUE(runUntil([&] { return core.refreshesEnded == 1; }));

    choose(menuOn("f:Plans").get(), "folder.common.rename_folder");
    // A rename starts from the present name, while a new folder starts with an empty field.
    answerSheet("Plans 2027", true, "Plans");
    EXPECT_EQ(core.count("rename "), 1u);
    EXPECT_TRUE(runUntil([&] { return hasRow("f:Plans 2027"); })) << joined();
    EXPECT_TRUE(runUntil([&] { return serverHasFolder("Plans 2027", "21"); }));

    choose(menuOn("f:Plans 2027").get(), "folder.menu.delete_folder");
    EXPECT_TRUE(runUntil([&] { return !hasRow("f:Plans 2027"); })) << joined();
    EXPECT_TRUE(runUntil([&] { return !serverHasFolder("Plans 2027", "21"); }));
    // Looked for at the end, so an alert raised by any of the three commands and still there would
    // show.
    EXPECT_FALSE(widget->findChild<QMessageBox*>("folderErrorAlert"));
}

// A name the service refuses changes no row and is not passed over in
// silence: the alert says which command failed and the service's reason.
TEST_F(SidebarCommands, ANameTheServiceRefusesChangesNoRowAndSaysWhy) {
    open();
    // Waits for the alert, then checks both halves of its text: it must start with the sentence
    // for the failed command and also contain the service's reason.
    const auto refusedWith = [&](const char* key) {
        QMessageBox* alert = nullptr;
        EXPECT_TRUE(runUntil([&] { return (alert = widget->findChild<QMessageBox*>("folderErrorAlert")) != nullptr; }));
        if (!alert) return;
        EXPECT_TRUE(alert->text().startsWith(kvm::localized(QString::fromLatin1(key)))) << alert->text().toStdString();
        EXPECT_TRUE(alert->text().contains("name taken")) << alert->text().toStdString();
        // The next refusal searches by the same object name and could otherwise find this alert
        // and pass on the old text.
        delete alert;
    };

    world.service().script("api", "v1/folder/rename", quenrak::testservice::faults::resultCode(409, "name taken"));
    choose(menuOn("f:Work").get(), "folder.common.rename_folder");
    answerSheet("Taken", true, "Work");
    refusedWith("error.folder.rename.failed");
    EXPECT_TRUE(hasRow("f:Work")) << joined();
    EXPECT_FALSE(hasRow("f:Taken"));
    EXPECT_TRUE(serverHasFolder("Work", "0"));

    world.service().script("api", "v1/folder/add", quenrak::testservice::faults::resultCode(409, "name taken"));
    choose(menuOn("f:Projects").get(), "folder.menu.new_subfolder");
    answerSheet("Taken");
    refusedWith("error.folder.create.failed");
    // There is no event to wait for when nothing should happen, so a late row or refresh gets
    // twenty rounds to turn up.
    for (int i = 0; i < 20; ++i) drain();
    EXPECT_FALSE(hasRow("f:Taken")) << joined();
    EXPECT_FALSE(serverHasFolder("Taken", "21"));
    // A refused create must not ask for a refresh, unlike the successful one in the test above.
    EXPECT_EQ(core.count("refresh all"), 0u);

    world.service().script("api", "v1/tag/add", quenrak::testservice::faults::resultCode(409, "name taken"));
    const QRect tags = widget->list()->visualRect(controller->rows()->index(rowOf("#2")));
    // Tags are created from the button area in their header and not from a menu, so the press goes
    // to the rectangle the delegate gives for it.
    widget->pressAt(FolderSidebarDelegate::headerCreateRect(tags).center());
    answerSheet("Taken");
    refusedWith("error.tag.create.failed");
    EXPECT_FALSE(hasRow("t:Taken")) << joined();
}

TEST_F(SidebarCommands, WhileTheFolderListStallsTheSidebarKeepsItsRows) {
    open();
    world.service().script("api", "v1/folders/sync", quenrak::testservice::faults::stall());
    choose(menuOn("f:Projects").get(), "folder.menu.new_subfolder");
    answerSheet("Later");
    ASSERT_TRUE(runUntil([&] { return core.count("refresh all") == 1; }));
    // The wait goes on until the request has reached the service, so the clicks below do run while
    // the list is outstanding.
    ASSERT_TRUE(runUntil([&] { return !world.service().requestsTo("api", "v1/folders/sync").empty(); }));
    // The sidebar answers meanwhile: rows, selection and menus.
    click(rowOf("f:Projects"));
    EXPECT_EQ(controller->currentFolder().folderID(), "21");
    EXPECT_TRUE(menuOn("f:Work"));
    // The script goes first, so that a further sync request is not stalled again once the held one
    // has been let go.
    world.service().clearScripts("api", "v1/folders/sync");
    world.service().releaseStalled();
    EXPECT_TRUE(runUntil([&] { return hasRow("f:Later"); })) << joined();
}

TEST_F(SidebarCommands, AFolderThatIsNotEmptyIsNotDeleted) {
    open();
    choose(menuOn("f:Projects").get(), "folder.menu.delete_folder");
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(runUntil([&] { return (alert = widget->findChild<QMessageBox*>("folderErrorAlert")) != nullptr; }));
    // The whole text is compared here, where the refusals above fix just the start and the reason,
    // so a reason added to this alert would fail the test.
    EXPECT_EQ(alert->text(), kvm::localized("error.folder.delete.notempty"));
    EXPECT_TRUE(hasRow("f:Projects"));
    EXPECT_TRUE(serverHasFolder("Projects", "0"));
}

TEST_F(SidebarCommands, TheHeadersCreateAtTheTopLevelWhateverMenuCameBefore) {
    open();
    // The menu itself is destroyed at the end of this statement, but the target it set stays, as
    // the next line shows. That leftover is what the header press must clear.
    ASSERT_TRUE(menuOn("f:Projects"));
    EXPECT_EQ(controller->menus().currentOperationFolder().folderID(), "21");
    const QRect header = widget->list()->visualRect(controller->rows()->index(rowOf("#1")));
    widget->pressAt(FolderSidebarDelegate::headerCreateRect(header).center());
    // Checked while the sheet is still open: with "Projects" left as the target, "Top" would be
    // created under 21.
    EXPECT_TRUE(controller->menus().currentOperationFolder().isNull());
    answerSheet("Top");
    EXPECT_EQ(core.count("create Top under "), 1u);
    // The empty parent in the recorded call arrives on the service as "0", its top level.
    EXPECT_TRUE(runUntil([&] { return serverHasFolder("Top", "0"); }));

    // The position is worked out anew for this press, because the folder just created may have
    // added a row and moved the header.
    const QRect tags = widget->list()->visualRect(controller->rows()->index(rowOf("#2")));
    widget->pressAt(FolderSidebarDelegate::headerCreateRect(tags).center());
    answerSheet("Holiday");
    EXPECT_EQ(core.count("tag Holiday"), 1u);
    EXPECT_TRUE(runUntil([&] {
        return world.service().state().with([](quenrak::testservice::StateData& d) {
            for (const auto& tag : d.tags[sidebarworld::kDemo]) {
                if (tag.value("name", "") == "Holiday") return true;
            }
            return false;
        });
    }));
}

TEST_F(SidebarCommands, EachRowGetsItsMenuAndAMenuTargetsOnlyItsOwnRow) {
    open();
    const QString markRead = kvm::localized("folder.menu.mark_all_read");
    // Drafts, the built-in favourite and the "#0" row yield no menu object at all, not an empty
    // menu.
    EXPECT_FALSE(menuOn("f:Drafts"));
    EXPECT_FALSE(menuOn("t:IMPORTANT_FLAG"));
    EXPECT_FALSE(menuOn("#0"));
    EXPECT_EQ(titles(menuOn("#1").get()),
              QStringList({kvm::localized("folder.common.create_folder"), kvm::localized("folder.common.create_tag")}));
    EXPECT_EQ(titles(menuOn("f:Inbox").get()), QStringList({markRead}));
    EXPECT_EQ(titles(menuOn("f:Trash").get()), QStringList({markRead, kvm::localized("folder.menu.clear_folder")}));
    EXPECT_EQ(titles(menuOn("f:Spam").get()), QStringList({markRead, kvm::localized("folder.menu.clear_folder")}));
    auto tagMenu = menuOn("t:Travel");
    EXPECT_EQ(titles(tagMenu.get()), QStringList({kvm::localized("common.delete")}));
    EXPECT_EQ(tagMenu->actions().front()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    // Opening a menu is enough to set the target; no item has to be chosen.
    EXPECT_EQ(controller->menus().currentOperationTag().tagValue(), "t3");

    // "Mark all read" after the blank menu marks nothing, not the tag of
    // the menu before.
    core.calls.clear();
    EXPECT_EQ(controller->menus().blankContextMenu(), mailsession::SidebarMenu::Blank);
    // Called directly, since the blank menu offers no such item. Tag t3 was the target before, so
    // a leftover would be noted as a call.
    controller->menus().markAllRead();
    EXPECT_TRUE(core.calls.empty());
    // After a folder's menu the folder is the target, not the tag.
    ASSERT_TRUE(menuOn("t:Travel"));
    choose(menuOn("f:Inbox").get(), "folder.menu.mark_all_read");
    EXPECT_EQ(core.calls.back(), "read " + controller->menus().currentOperationFolder().folderID().toStdString());
    EXPECT_EQ(core.count("read tag"), 0u);
    // The opposite order: after a folder's menu a tag's menu must take the target over, so the
    // same command now reads tag t3.
    ASSERT_TRUE(menuOn("t:Travel"));
    controller->menus().markAllRead();
    EXPECT_EQ(core.calls.back(), "read tag t3");

    choose(menuOn("t:Travel").get(), "common.delete");
    EXPECT_EQ(core.calls.back(), "untag t3");
    EXPECT_TRUE(runUntil([&] { return !hasRow("t:Travel"); })) << joined();
}

TEST_F(SidebarCommands, TheUnreadViewIsMarkedReadOneFolderAtATime) {
    world.exec("INSERT INTO Folder (folderID, type, ancestorType, name, path, isLocalFolder) "
               "VALUES ('unread-view', 11, 11, 'Unread', 'Unread/', 1)");
    world.exec("UPDATE Folder SET unreadCount = 0");
    // Just the inbox and folder 21 hold unread mails, so exactly two folders are to be marked and
    // the zeroed ones left out. The counts are written before `open`, which then loads them.
    world.exec("UPDATE Folder SET unreadCount = 4 WHERE type = 0 OR folderID = '21'");
    open();
    // The presenter does not list this local unread view: its menu is
    // asked for the row object itself.
    mailsession::FolderSidebarRows::Entry unread;
    unread.folder = WANFolderModule::GetInstance()->getFolderWithType(world.account, 11);
    ASSERT_FALSE(unread.folder.isNull());
    // The menu code gets a pointer to this local entry, which therefore stays alive until the
    // command below has been performed.
    ASSERT_EQ(controller->menus().menuForObject(&unread), mailsession::SidebarMenu::SystemFolder);
    controller->menus().perform(SidebarCommand::MarkAllRead);
    const std::string inbox = controller->rows()->entry(rowOf("f:Inbox"))->folder.folderID().toStdString();
    std::vector<std::string> reads;
    for (const auto& call : core.calls) {
        if (call.rfind("read ", 0) == 0) reads.push_back(call);
    }
    // The order in which the folders are marked is not part of the rule, so both lists are sorted
    // before they are compared.
    std::sort(reads.begin(), reads.end());
    std::vector<std::string> expected{"read " + inbox, "read 21"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reads, expected);
}

TEST_F(SidebarCommands, EmptyingTheTrashPostsThatTheListIsEmpty) {
    open();
    const WANFolder trash = controller->rows()->entry(rowOf("f:Trash"))->folder;
    const WANFolder spam = controller->rows()->entry(rowOf("f:Spam"))->folder;
    auto mail = WANMailModule::GetInstance();
    bool synced = false;
    QObject receiver;
    // Both callbacks end the wait, so a failed sync does not run into the time limit; the check
    // for more than zero mails then catches it. Without this sync the trash might hold nothing
    // locally and the test would prove nothing.
    mail->refreshMailForFolders({trash}, world.account, &receiver, [&] { synced = true; }, [&](const WANError&) { synced = true; });
    ASSERT_TRUE(runUntil([&] { return synced; }));
    const qsizetype held = mail->allMailsInFolder(trash, world.account).size();
    ASSERT_GT(held, 0);
    ASSERT_EQ(mail->allMailsInFolder(spam, world.account).size(), 0);

    // An empty folder: nothing to delete, nothing posted.
    choose(menuOn("f:Spam").get(), "folder.menu.clear_folder");
    // The pool is emptied first and the events second, so that work finished on the pool can still
    // deliver its result before the check that nothing was deleted.
    QThreadPool::globalInstance()->waitForDone();
    drain();
    EXPECT_EQ(core.count("delete mails"), 0u);

    choose(menuOn("f:Trash").get(), "folder.menu.clear_folder");
    ASSERT_TRUE(runUntil([&] { return core.count("post kMailNotificationSessionListEmpty") == 1; }));
    // All mails go in one call: with three held, the note reads "delete mails 3".
    EXPECT_EQ(core.count("delete mails " + std::to_string(held)), 1u);
    EXPECT_TRUE(runUntil([&] { return mail->allMailsInFolder(trash, world.account).isEmpty(); }));
}

}  // namespace
