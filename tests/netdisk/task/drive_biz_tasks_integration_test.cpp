// The drive's small business tasks against the local test service:
// partition size and permission mask, removal, rename with its sibling
// check.
#include <gtest/gtest.h>

#include "gem/sql_query.h"
#include "netdisk/task/partition_tasks.h"
#include "netdisk/task/remove_file_task.h"
#include "netdisk/task/rename_file_task.h"
#include "tests/netdisk/drive_world.h"
#include "tests/support/capture_logger.h"

namespace netdisktest {
namespace {

namespace faults = testservice::faults;

// Fixture for tests that run a single drive task to its end and then check its outcome, the
// OpenFile rows and what the test service received or now holds. Each test gets its own
// DriveWorld. An entry may exist in the table, on the service or in both, and the tests set up the
// two sides separately.
class BizTasks : public ::testing::Test {
protected:
    // Inserts a row in the table only; the service learns nothing of it. Rows made here share
    // their dir and, by default, their parentRid, which makes them siblings for the rename test.
    // The rid is read from the returned object after the insert.
    std::shared_ptr<wan::MutableOpenFile> stored(const std::string& name, const std::string& type,
                                                 const std::string& itemId, int64_t parentRid = 7) {
        auto row = std::make_shared<wan::MutableOpenFile>(w.database);
        row->setName(name);
        row->setType(type);
        row->setDir("/#user/");
        row->setItemId(itemId);
        row->setParentRid(parentRid);
        w.database->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
        return row;
    }
    // The condition goes into the SQL as it stands, and the count comes back as text, so callers
    // compare it with "0" or "2".
    std::string count(const std::string& condition) {
        return w.column("SELECT COUNT(*) FROM OpenFile WHERE " + condition).at(0);
    }
    DriveWorld w;
};

// The character at index i gives bit i, so the string reads from the lowest bit up: "1011" is 1 +
// 4 + 8 = 13. A character other than '1' still takes up its position, which is why "x1" gives 2
// and not 1.
TEST(PermissionMask, EachOneSetsItsBit) {
    EXPECT_EQ(wan::PermissionMaskOf("1011"), 13);
    EXPECT_EQ(wan::PermissionMaskOf("0000"), 0);
    EXPECT_EQ(wan::PermissionMaskOf(""), 0);
    EXPECT_EQ(wan::PermissionMaskOf("x1"), 2);
    EXPECT_EQ(wan::PermissionMaskOf("1111111111"), 1023);
}

TEST_F(BizTasks, PartitionInfoPrefersTheDisplayedCapacityAndPermissionReadsItsMask) {
    auto info = std::make_shared<wan::GetPartitionInfoTask>(wan::SDKContext::sharedInstance(), w.account, "");
    ASSERT_EQ(w.run(info).successes, 1);
    // 10 * 1024^3 bytes, a value that does not fit in 32 bits.
    EXPECT_EQ(info->result->capacity(), 10737418240);
    // The permission string has to be in the service's state before the task asks for it; it
    // yields the same 13 as in the mask test.
    w.world.service.state().with([](testservice::StateData& d) { d.drive.permissions["dom"] = "1011"; });
    auto permission =
        std::make_shared<wan::GetPartitionPermissionTask>(wan::SDKContext::sharedInstance(), w.account, "dom");
    ASSERT_EQ(w.run(permission).successes, 1);
    EXPECT_EQ(permission->permission, 13);
    EXPECT_EQ(
        w.world.service.requestsTo("api", "v1/netdisk/accesstargetoperationpermission").back().param("accessTarget"),
        "dom");

    // Scripted only after the successful run, so that the error result meets the second task. That
    // task must fail in the "CFile" domain and leave its own permission at 0, although the same
    // target has just answered 13.
    w.world.service.script("api", "v1/netdisk/accesstargetoperationpermission", faults::resultCode(0x40001, "odd"));
    auto failed =
        std::make_shared<wan::GetPartitionPermissionTask>(wan::SDKContext::sharedInstance(), w.account, "dom");
    auto outcome = w.run(failed);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.domain, "CFile");
    EXPECT_EQ(failed->permission, 0);
}

TEST_F(BizTasks, RemovalDeletesTheRowAlsoWhenTheServerNoLongerHasTheItem) {
    const std::string id =
        w.drive([](auto& drive, auto& tree) { return drive.add(tree, "/#user/", "a.txt", false, "a"); });
    // One removal and what it must lead to. Without a script the service answers from its own
    // state; code is the failure code the task reports, 0 on success.
    struct Case {
        std::string itemId;
        std::optional<testservice::FaultScript> script;
        bool removed;
        int64_t code;
        bool logged;  // "delete file": only for an item the service removed or never had
    };
    std::vector<Case> cases;
    cases.push_back({id, std::nullopt, true, 0, true});
    cases.push_back({"", std::nullopt, true, 0, true});
    // The service's "no item" result counts as a removal: the row goes and onRemoved is called,
    // but the log line is not written.
    cases.push_back({"gone", faults::resultCode(0xF00000A, "no item"), true, 0, false});
    // Any row may go only once the service has let the item go; here it refuses, so the task fails
    // with 1027, the row stays and onRemoved is not called.
    cases.push_back({"busy", faults::resultCode(0xF000016, "locked"), false, 1027, false});
    for (const auto& c : cases) {
        quenrak::test::ScopedCaptureLogger log;
        // The item id is part of the name, so the log text looked for below belongs to this case.
        auto row = stored("r" + c.itemId, "file", c.itemId);
        if (c.script) w.world.service.script("api", "v2/cj/MMS2/NetDiskRemoveItem", *c.script);
        auto task =
            std::make_shared<wan::RemoveFileTask>(wan::SDKContext::sharedInstance(), w.account, row, w.cache, false);
        int removedCalls = 0;
        task->onRemoved = [&](const auto&) { removedCalls++; };
        auto outcome = w.run(task);
        EXPECT_EQ(removedCalls, c.removed ? 1 : 0) << c.itemId;
        EXPECT_EQ(outcome.successes, c.removed ? 1 : 0) << c.itemId;
        EXPECT_EQ(outcome.code, c.code) << c.itemId;
        EXPECT_EQ(count("rid = " + std::to_string(row->rid())), c.removed ? "0" : "1") << c.itemId;
        // Flushed first, so that the check does not run ahead of lines still on their way to the
        // capture.
        quenrak::test::CaptureLogger::flush();
        EXPECT_EQ(log->contains("delete file r" + c.itemId), c.logged) << c.itemId;
    }
    // The first case ran without a script, so its item must be gone from the service's tree as
    // well as from the table.
    EXPECT_FALSE(w.drive([&](auto&, auto& tree) { return tree.items.count(id) != 0; }));
}

TEST_F(BizTasks, RemovingAFolderTakesEverythingBelowItAndNothingBeside) {
    // Unlike stored(), this sets dir and parentRid freely and returns the new rid, so that the
    // next row can be placed below this one. A parentRid of 0 stands for no known parent.
    auto put = [&](const std::string& dir, const std::string& name, const std::string& type, int64_t parentRid) {
        auto row = std::make_shared<wan::MutableOpenFile>(w.database);
        row->setDir(dir);
        row->setName(name);
        row->setType(type);
        row->setParentRid(parentRid);
        w.database->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(row->insertObject(c)); });
        return static_cast<int64_t>(row->rid());
    };
    // A name of characters wider than a byte is matched by its characters.
    for (const std::string name : {"old", "文档", "Ünïcødé"}) {
        SCOPED_TRACE(name);
        // Empties the table for each name, since the final check compares all the rows that are
        // left.
        w.database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto clear = gem::SQLQuery::prepare(c, "DELETE FROM OpenFile", false);
            ASSERT_NE(clear, nullptr);
            EXPECT_TRUE(clear->execute());
        });
        const std::string inside = "/#user/" + name + "/";
        const int64_t folder = put("/#user/", name, "dir", 0);
        const int64_t sub = put(inside, "sub", "dir", folder);
        put(inside, "a.txt", "file", folder);
        put(inside + "sub/", "b.txt", "file", sub);
        // Stored by an older listing without its parent: only its path names the folder.
        put(inside + "lost/", "c.txt", "file", 0);
        // Both neighbours begin with the folder's name: for "old" they are "/#user/older/" and
        // "oldish.txt". Matching paths by "/#user/old" without the closing slash would take the
        // first one too.
        put("/#user/" + name + "er/", "kept.txt", "file", 0);
        put("/#user/", name + "ish.txt", "file", 0);

        auto row = w.row("rid = " + std::to_string(folder))->mutableCopy();
        auto task =
            std::make_shared<wan::RemoveFileTask>(wan::SDKContext::sharedInstance(), w.account, row, w.cache, false);
        ASSERT_EQ(w.run(task).successes, 1);
        EXPECT_EQ(w.column("SELECT name FROM OpenFile ORDER BY name"),
                  (std::vector<std::string>{"kept.txt", name + "ish.txt"}));
    }
}

// The service did its part, but the row here could not be written: the task
// fails instead of telling its caller the entry is gone or renamed, and a
// folder's removal leaves nothing half-removed.
TEST_F(BizTasks, ARemovalOrRenameWhoseRowCannotBeWrittenFailsAndKeepsTheRows) {
    const auto exec = [&](const std::string& sql) {
        w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, sql, false);
            // A failed ASSERT here leaves only the lambda, not the test that called it.
            ASSERT_NE(q, nullptr) << sql;
            EXPECT_TRUE(q->execute()) << sql;
        });
    };
    // File and folder exist on the service too, so its part of both tasks can succeed and only the
    // local write is refused.
    const std::string fileId =
        w.drive([](auto& drive, auto& tree) { return drive.add(tree, "/#user/", "a.txt", false, "a"); });
    const std::string folderId =
        w.drive([](auto& drive, auto& tree) { return drive.add(tree, "/#user/", "f", true, ""); });
    auto file = stored("a.txt", "file", fileId);
    auto folder = stored("f", "dir", folderId);
    auto child = std::make_shared<wan::MutableOpenFile>(w.database);
    child->setName("in.txt");
    child->setType("file");
    child->setDir("/#user/f/");
    child->setParentRid(static_cast<int64_t>(folder->rid()));
    w.database->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(child->insertObject(c)); });

    // Only the folder's own row is refused; "in.txt" could be deleted. ABORT undoes just the
    // failing statement, so if the child was deleted earlier in the transaction, the whole
    // transaction must be rolled back for the count of 2 below to hold.
    exec("CREATE TRIGGER refuse_dir BEFORE DELETE ON OpenFile WHEN old.type = 'dir' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Fires for an UPDATE that sets name, so the inserts above and the removal's deletes are not
    // affected.
    exec("CREATE TRIGGER refuse_name BEFORE UPDATE OF name ON OpenFile BEGIN SELECT RAISE(ABORT, 'refused'); END");

    auto removal =
        std::make_shared<wan::RemoveFileTask>(wan::SDKContext::sharedInstance(), w.account, folder, w.cache, false);
    int removed = 0;
    removal->onRemoved = [&](const auto&) { removed++; };
    auto removedOutcome = w.run(removal);
    EXPECT_EQ(removedOutcome.successes, 0);
    EXPECT_EQ(removedOutcome.code, 300);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(count("name IN ('f', 'in.txt')"), "2") << "the folder keeps what it held";

    auto rename =
        std::make_shared<wan::RenameFileTask>(wan::SDKContext::sharedInstance(), w.account, file, "b.txt", w.cache, false);
    int renamed = 0;
    rename->onRenamed = [&](const auto&) { renamed++; };
    auto renamedOutcome = w.run(rename);
    EXPECT_EQ(renamedOutcome.successes, 0);
    EXPECT_EQ(renamedOutcome.code, 300);
    EXPECT_EQ(renamed, 0);
    // Read afresh from the table, because the task was handed the file object itself and its name
    // in memory would prove nothing about the stored row.
    EXPECT_EQ(w.row("rid = " + std::to_string(file->rid()))->name(), "a.txt");
}

TEST_F(BizTasks, ARenameOntoASiblingsNameSendsNothing) {
    const std::string id =
        w.drive([](auto& drive, auto& tree) { return drive.add(tree, "/#user/", "a.txt", false, "a"); });
    auto row = stored("a.txt", "file", id);
    // These two siblings exist only as rows, so the clash with "b.txt" has to be found in the
    // local table.
    stored("b.txt", "file", "other");
    stored("c", "dir", "d1");
    for (const auto& [name, code] : {std::pair{"b.txt", 1004}}) {
        auto task = std::make_shared<wan::RenameFileTask>(wan::SDKContext::sharedInstance(), w.account, row, name,
                                                          w.cache, false);
        auto outcome = w.run(task);
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.code, code);
    }
    // Has to come before the rename to "c", which does send an update request.
    EXPECT_TRUE(w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskUpdateItem").empty());
    // A folder's name does not block a file.
    auto task =
        std::make_shared<wan::RenameFileTask>(wan::SDKContext::sharedInstance(), w.account, row, "c", w.cache, false);
    int renamed = 0;
    task->onRenamed = [&](const auto&) { renamed++; };
    ASSERT_EQ(w.run(task).successes, 1);
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(w.row("rid = " + std::to_string(row->rid()))->name(), "c");
    // The new name must have reached the service as well as the row.
    EXPECT_EQ(w.drive([&](auto&, auto& tree) { return tree.items.at(id).name; }), "c");
}

}  // namespace
}  // namespace netdisktest
