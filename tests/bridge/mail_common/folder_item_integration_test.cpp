// Every operation of a folder item through the bridge, from Qt types, over a
// real user database: getters read the row, setters reach it, the
// asynchronous operations answer once on the GUI thread. Colours: calendars
// "#0086E0", the others by row id.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>

#include "bridge/mail_common/wan_folder_item.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/start.h"
#include "src/mail_common/folder/folder_item.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail_common/folder/folder_module_world.h"

namespace bridge_folder_item {

using quenrak::test::drainQt;
using quenrak::test::Heard;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

class BridgeFolderItem : public quenrak::test::BridgeTest {
protected:
    // Builds a new core item over the row each time, so a test can change one item while another
    // wrapper of the same row stays in use.
    WANFolderItem item(const std::shared_ptr<wan::Folder>& row, bool favorite = false) {
        return WANFolderItem(std::make_shared<wan::FolderItem>(world.user, row, favorite));
    }
    // Colours depend on the row id, so this writes the row with a chosen rid instead of taking the
    // one the database would assign. For rid 9 and type 200 the values are (9, 'r9', 200, 'r9');
    // an existing row with that rid is replaced. Only numbers enter the SQL text, so no quoting is
    // needed.
    std::shared_ptr<wan::Folder> rowWithRid(uint64_t rid, int32_t type) {
        world.exec("INSERT OR REPLACE INTO Folder (rid, folderID, type, name) VALUES (" + std::to_string(rid) + ", 'r" +
                   std::to_string(rid) + "', " + std::to_string(type) + ", 'r" + std::to_string(rid) + "')");
        std::shared_ptr<wan::Folder> row;
        // The call blocks until the read is done, which is why the lambda may fill the local row
        // by reference.
        world.database->executeReadAndWait(
            [&](const std::shared_ptr<gem::ReadConnection>& c) { row = wan::Folder::objectWithRID(rid, c); });
        return row;
    }

    foldertest::FolderWorld world;
};

// Type 200 takes the calendar colour whatever its rid. For type 8 the rid picks the colour: rid 6
// must give expected[2], "#01B2B4". An item without a core gives an empty string.
TEST_F(BridgeFolderItem, ColoursGoByCalendarTypeThenRowId) {
    EXPECT_EQ(item(rowWithRid(9, 200)).color(), "#0086E0");
    const char* expected[] = {"#E74936", "#9473D6", "#01B2B4", "#65AC16"};
    for (uint64_t rid = 4; rid <= 7; ++rid) EXPECT_EQ(item(rowWithRid(rid, 8)).color(), expected[rid - 4]) << rid;
    EXPECT_EQ(WANFolderItem().color(), "");
}

TEST_F(BridgeFolderItem, EveryOperationAnswersFromQtTypes) {
    // The values 3, 17 and "Work" are what the getter cases read back.
    auto row = world.stored("work", 8, [](wan::MutableFolder& r) {
        r.setName("Work");
        r.setUnreadCount(3);
        r.setMailsCount(17);
    });
    // A local folder lets the cases exercise operations that do not apply to it, and takes the
    // rename so that the row called "Work" keeps its name.
    auto local = world.stored("outbox-local", 8, [](wan::MutableFolder& r) { r.setIsLocalFolder(true); });
    // Both wrappers are const, so the getters are shown to work on const items; the cases that
    // call a changing operation do so on a copy or on a newly built item.
    const WANFolderItem folder = item(row);
    const WANFolderItem localFolder = item(local);
    std::map<QString, std::function<void()>> cases;
    cases["user"] = [&] { EXPECT_EQ(folder.user().email(), QString(synctest::kEmail)); };
    // The entry id is the row id as decimal text, unlike folder_id, which is the string the folder
    // was stored under.
    cases["entry_id"] = [&] { EXPECT_EQ(folder.entryId(), QString::number(row->rid())); };
    cases["folder_id"] = [&] { EXPECT_EQ(folder.folderId(), "work"); };
    cases["folder_type"] = [&] { EXPECT_EQ(folder.folderType(), 8); };
    cases["folder_path"] = [&] { (void)folder.folderPath(); };
    cases["group_name"] = [&] { (void)folder.groupName(); };
    cases["level"] = [&] { EXPECT_GE(folder.level(), 0); };
    cases["order"] = [&] { (void)folder.order(); };
    cases["should_push"] = [&] { (void)folder.shouldPush(); };
    cases["set_should_push"] = [&] {
        WANFolderItem(std::make_shared<wan::FolderItem>(world.user, row, false)).setShouldPush(true);
    };
    cases["is_local"] = [&] {
        EXPECT_FALSE(folder.isLocal());
        EXPECT_TRUE(localFolder.isLocal());
    };
    cases["is_system"] = [&] { EXPECT_FALSE(folder.isSystem()); };
    cases["is_pop"] = [&] { (void)folder.isPop(); };
    cases["is_favorite"] = [&] { EXPECT_FALSE(folder.isFavorite()); };
    cases["order_at_category"] = [&] { EXPECT_EQ(folder.orderAtCategory(), 1); };
    cases["order_at_favorite"] = [&] { (void)folder.orderAtFavorite(); };
    cases["owner_email"] = [&] { EXPECT_EQ(folder.ownerEmail(), ""); };
    cases["name"] = [&] { EXPECT_EQ(folder.name(), "Work"); };
    cases["set_name"] = [&] {
        WANFolderItem renamed = item(local);  // a local folder: nothing is queued
        renamed.setName(QString::fromUtf8("发件箱"));
    };
    cases["unread_item_count"] = [&] { EXPECT_EQ(folder.unreadItemCount(), 3); };
    cases["has_more"] = [&] { EXPECT_FALSE(folder.hasMore()); };
    cases["items_count"] = [&] { EXPECT_EQ(folder.itemsCount(), 17); };
    cases["has_children"] = [&] { EXPECT_FALSE(folder.hasChildren()); };
    cases["is_shared_from_other"] = [&] { EXPECT_FALSE(folder.isSharedFromOther()); };
    cases["color"] = [&] { EXPECT_FALSE(folder.color().isEmpty()); };
    cases["last_visited_date"] = [&] { (void)folder.lastVisitedDate(); };
    cases["set_last_visited_date"] = [&] {
        WANFolderItem visited = item(row);
        visited.setLastVisitedDate(1700000000000);
    };
    cases["unread_count_since_last_visit"] = [&] { (void)folder.unreadCountSinceLastVisit(); };
    cases["parent_id"] = [&] { EXPECT_EQ(folder.parentId(), ""); };
    cases["subfolders"] = [&] { EXPECT_TRUE(folder.subFolders().isEmpty()); };
    // A refusal is still an answer: it arrives through the status block exactly once, with a code
    // other than 0.
    cases["Sync"] = [&] {
        Heard status;
        WANFolderItem(localFolder).Sync(&receiver, status.status());
        status.expectOnce("Sync");
        EXPECT_NE(status.code, 0);  // a local folder does not sync
    };
    // Only the single answer matters here; the code is left open, as it is for Delete and
    // AddSubFolder.
    cases["LoadMore"] = [&] {
        Heard status;
        WANFolderItem(localFolder).LoadMore(&receiver, status.status());
        status.expectOnce("LoadMore");
    };
    cases["Delete"] = [&] {
        Heard status;
        WANFolderItem(localFolder).Delete(&receiver, status.status());
        status.expectOnce("Delete");
    };
    // The target is the local folder, and such a move has to be answered with an error code
    // instead of silence.
    cases["MoveTo"] = [&] {
        Heard status;
        WANFolderItem(folder).MoveTo(localFolder, &receiver, status.status());
        status.expectOnce("MoveTo");
        EXPECT_NE(status.code, 0);
    };
    cases["AddSubFolder"] = [&] {
        Heard status;
        // The new item is returned straight away, before the status has been waited for, so a
        // caller can use it without knowing yet how the request ended.
        const WANFolderItem made = WANFolderItem(folder).AddSubFolder("Child", &receiver, status.status());
        EXPECT_FALSE(made.isNull());
        status.expectOnce("AddSubFolder");
    };
    cases["Compare"] = [&] {
        EXPECT_EQ(folder.Compare(folder), 0);
        // Swapping the sides must flip the sign, or a sort using Compare would be inconsistent: if
        // one direction gives -1, the other has to give 1.
        EXPECT_EQ(folder.Compare(localFolder), -localFolder.Compare(folder));
    };
    // Follows operationNames() and consumes the table: a missing case ends the test at once, and a
    // leftover one fails the check after the loop. The case is called before it is erased, because
    // erasing destroys the function.
    for (const QString& operation : WANFolderItem::operationNames()) {
        auto found = cases.find(operation);
        ASSERT_NE(found, cases.end()) << operation.toStdString() << " has no case";
        SCOPED_TRACE(operation.toStdString());
        found->second();
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty());
}

TEST_F(BridgeFolderItem, EveryOperationOfTheFolderModuleAnswersFromQtTypes) {
    auto module = WANFolderModule::GetInstance();
    ASSERT_TRUE(module);
    // Compared while module is still held; the check says nothing about the proxy once its last
    // holder lets go.
    EXPECT_EQ(WANFolderModule::GetInstance(), module) << "one proxy of the one module while held";
    const WANAccount account(world.account);
    auto inbox = world.stored("inbox-1", 0);
    auto work = world.stored("work-1", 8, [](wan::MutableFolder& r) { r.setName("Work"); });
    // Records the outcome of operations that report through a done block or an error block instead
    // of a status code. Both add to one count, so expectOnce accepts success or failure but not
    // both, nor silence. The blocks hold this, so an Ended must live until its answer has come.
    struct Ended {
        int count = 0;
        bool offGui = false;
        WANError error;
        WANFolderModule::DoneBlock done() {
            return [this] {
                ++count;
                // Once set, the flag stays set, so a single call on a wrong thread is remembered
                // even if later ones are right.
                offGui = offGui || QThread::currentThread() != qtApp().thread();
            };
        }
        WANFolderModule::ErrorBlock failed() {
            return [this](const WANError& e) {
                error = e;
                ++count;
                offGui = offGui || QThread::currentThread() != qtApp().thread();
            };
        }
        void expectOnce(const char* operation) {
            // Waits for the first answer, then drains the loop so that a second one still queued
            // would raise the count to 2. If nothing arrives, the ASSERT leaves this function
            // only, not the whole test.
            ASSERT_TRUE(runQtUntil([&] { return count > 0; })) << operation << " did not answer";
            drainQt();
            EXPECT_EQ(count, 1) << operation;
            EXPECT_FALSE(offGui) << operation;
        }
    };
    std::map<QString, std::function<void()>> cases;
    cases["refreshAllFolders"] = [&] {
        Ended ended;
        module->refreshAllFolders(account, &receiver, ended.done(), ended.failed());
        ended.expectOnce("refreshAllFolders");
    };
    cases["refreshFoldersForBizType"] = [&] {
        Ended ended;
        module->refreshFoldersForBizType(account, "mail", &receiver, ended.done(), ended.failed());
        ended.expectOnce("refreshFoldersForBizType");
    };
    cases["createFolder"] = [&] {
        Ended ended;
        module->createFolder(account, "Projects", 8, WANFolder(), &receiver, ended.done(), ended.failed());
        ended.expectOnce("createFolder");
    };
    // Uses the same row as deleteFolder, so the rename has to come first; the reordering below
    // sees to that.
    cases["renameFolder"] = [&] {
        Ended ended;
        module->renameFolder(account, WANFolder(work), "Work 2", &receiver, ended.done(), ended.failed());
        ended.expectOnce("renameFolder");
    };
    cases["deleteFolder"] = [&] {
        Ended ended;
        module->deleteFolder(account, WANFolder(work), &receiver, ended.done(), ended.failed());
        ended.expectOnce("deleteFolder");
    };
    cases["getFolderWithType"] = [&] { EXPECT_FALSE(module->getFolderWithType(account, 0).isNull()); };
    cases["mailFolderModel"] = [&] {
        auto model = module->mailFolderModel(account);
        ASSERT_TRUE(model);
        // The model fills after it has been returned, so the event loop must run before there is a
        // first row to ask for.
        EXPECT_TRUE(runQtUntil([&] { return model->rowCount() > 0; }));
        EXPECT_FALSE(model->data(model->index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANFolder>().isNull());
    };
    cases["calendarFolderModel"] = [&] { (void)module->calendarFolderModel(account); };
    cases["contactFolderModel"] = [&] { (void)module->contactFolderModel(account); };
    cases["mailFolders"] = [&] { EXPECT_FALSE(module->mailFolders(account).isEmpty()); };
    cases["contactFolders"] = [&] { (void)module->contactFolders(account); };
    cases["calendarFolders"] = [&] { (void)module->calendarFolders(account); };
    cases["readFolder"] = [&] { EXPECT_EQ(module->readFolder(account, "inbox-1").folderID(), "inbox-1"); };
    cases["foldersWithType"] = [&] { EXPECT_FALSE(module->foldersWithType(account, 0).isEmpty()); };
    // Types 0 and 8 are those of the two folders stored above, inbox-1 and work-1.
    cases["foldersWithTypes"] = [&] { EXPECT_FALSE(module->foldersWithTypes(account, {0, 8}).isEmpty()); };
    cases["foldersWithFolderIds"] = [&] { EXPECT_EQ(module->foldersWithFolderIds(account, {"inbox-1"}).size(), 1); };
    cases["folderWithFolderIdAndType"] = [&] {
        EXPECT_FALSE(module->folderWithFolderIdAndType(account, "inbox-1", 0).isNull());
    };
    cases["folderWithFolderRid"] = [&] {
        // The row id is unsigned in the core and signed in the Qt interface, hence the cast.
        EXPECT_EQ(module->folderWithFolderRid(account, static_cast<qint64>(inbox->rid())).folderID(), "inbox-1");
    };
    cases["changeFolderOrder"] = [&] { module->changeFolderOrder(account, WANFolder(inbox), "", ""); };
    cases["updateLastVisitDate"] = [&] { module->updateLastVisitDate(account, WANFolder(inbox), 1700000000000); };
    // Lookups first; the refreshes (which bring the service's folder list)
    // and the edits after them.
    QStringList order = WANFolderModule::operationNames();
    // Each name is removed and then appended, so the tail ends up in exactly this order, from
    // refreshAllFolders to deleteFolder. The lookups ahead of them thus see the stored rows before
    // a refresh or an edit can change them; foldersWithFolderIds, for one, needs inbox-1 to be
    // found once.
    for (const char* later : {"refreshAllFolders", "refreshFoldersForBizType", "createFolder", "renameFolder",
                              "deleteFolder"}) {
        order.removeAll(later);
        order.push_back(later);
    }
    for (const QString& operation : order) {
        auto found = cases.find(operation);
        ASSERT_NE(found, cases.end()) << operation.toStdString() << " has no case";
        SCOPED_TRACE(operation.toStdString());
        found->second();
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty());
}

}  // namespace bridge_folder_item
