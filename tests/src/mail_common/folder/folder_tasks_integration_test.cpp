// The folder tasks against the local test service: what each sends, the rows
// it writes once the service agreed, the failures that change nothing, and
// a task that is gone before its answer.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/folder_tasks.h"
#include "tests/src/mail_common/sync/sync_test_support.h"

namespace synctest {
namespace {

struct Outcome {
    int calls = 0;
    int64_t code = -12345;
    std::string message;
    bool onMain = false;
};

// A local Folder row.
struct Local {
    const char* folderId;
    int32_t type;
    const char* name;
    const char* parentId;
    int32_t level;
    const char* path;
    int32_t ancestorType;
};

class FolderTasks : public ::testing::Test {
protected:
    void local(const Local& f) {
        world.exec("INSERT INTO Folder (rid, folderID, type, name, parentID, level, path, ancestorType) VALUES (" +
                   std::to_string(nextRid_++) + ", '" + f.folderId + "', " + std::to_string(f.type) + ", '" + f.name +
                   "', '" + f.parentId + "', " + std::to_string(f.level) + ", '" + f.path + "', " +
                   std::to_string(f.ancestorType) + ")");
    }
    // The same folder on the service.
    void remote(const std::string& folderId, int32_t serverType, const std::string& parentId, int32_t level = 0) {
        world.service().state().with([&](testservice::StateData& d) {
            return d.folders.put(kEmail, {{"folderId", folderId},
                                          {"type", serverType},
                                          {"name", folderId},
                                          {"parentId", parentId},
                                          {"level", level}});
        });
    }
    void both(const Local& f, int32_t serverType) {
        local(f);
        remote(f.folderId, serverType, f.parentId[0] ? f.parentId : "0", f.level);
    }
    bool onService(const std::string& folderId) {
        return world.service().state().with(
            [&](testservice::StateData& d) { return d.folders.folder(kEmail, folderId).has_value(); });
    }

    template <class Task>
    Outcome run(const std::shared_ptr<Task>& task) {
        auto out = std::make_shared<Outcome>();
        task->successCallback = [out] {
            out->calls++;
            out->code = 0;
            out->onMain = onMain();
        };
        task->failureCallback = [out](const wan::ErrorPtr& e) {
            out->calls++;
            out->code = e ? e->error_code() : -1;
            out->message = e ? e->error_msg() : "";
            out->onMain = onMain();
        };
        task->process();
        EXPECT_TRUE(runMainUntil([&] { return out->calls > 0; }));
        quenrak::test::drainMain();
        return *out;
    }

    std::shared_ptr<wan::Folder> row(const std::string& folderId) {
        std::shared_ptr<wan::Folder> found;
        world.database->executeReadAndWait(
            [&](const std::shared_ptr<gem::ReadConnection>& c) { found = wan::GetFolderWithFolderId(c, folderId); });
        return found;
    }
    std::string value(const std::string& sql) {
        std::string out = "<no row>";
        world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, sql, false);
            if (q && q->next()) out = q->stringValueAtIndex(0);
        });
        return out;
    }
    // The "data" objects the service received on a folder route.
    std::vector<json> sent(const std::string& path) {
        std::vector<json> out;
        for (const auto& r : world.service().requestsTo("api", path)) {
            out.push_back(json::parse(r.param("data").value_or("null")));
        }
        return out;
    }

    std::shared_ptr<wan::SDKContext> sdk() { return wan::SDKContext::sharedInstance(); }

    SyncWorld world;
    int nextRid_ = 1000;
};

TEST_F(FolderTasks, CreatesATopLevelMailFolderOnceTheServiceAgreed) {
    local({"1", 0, "Inbox", "", 0, "Inbox/", 0});
    auto task = std::make_shared<wan::CreateFolderTask>(sdk(), world.account, nullptr, wan::kFolderKindMail, "X");
    EXPECT_STREQ(task->className(), "CreateFolderTask");
    EXPECT_EQ(task->createdFolder(), nullptr);

    const Outcome out = run(task);
    EXPECT_EQ(out.code, 0) << out.message;
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.onMain);
    EXPECT_EQ(sent("v1/folder/add"),
              (std::vector<json>{{{"folderType", "1"}, {"folderName", "X"}, {"parentId", "0"}}}));

    auto created = task->createdFolder();
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(onService(created->folderID()));
    auto stored = row(created->folderID());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->rid(), created->rid());
    EXPECT_EQ(stored->name(), "X");
    EXPECT_EQ(stored->parentID(), "");
    EXPECT_EQ(stored->path(), "X/");
    EXPECT_EQ(stored->level(), 0);
    EXPECT_EQ(stored->order(), 9999999);
    EXPECT_EQ(stored->ancestorType(), 8);
    EXPECT_EQ(stored->type(), 8);
    // The order was recalculated with the new folder in the tree.
    EXPECT_EQ(stored->calculatedOrder(), 1);
    EXPECT_EQ(created->calculatedOrder(), 1);
}

TEST_F(FolderTasks, CreatesChildrenAndCalendarFoldersWithTheirKindsType) {
    both({"m", 8, "M", "", 0, "M/", 8}, 12);
    both({"p", 104, "P", "c", 1, "C/P/", 100}, 14);
    const struct {
        const char* parent;  // "" for a top-level folder
        int32_t kind;
        const char* name;
        const char* folderType;
        const char* path;
        int32_t level;
        int32_t ancestorType;
        int32_t type;
    } cases[] = {
        {"m", wan::kFolderKindMail, "Sub", "1", "M/Sub/", 1, 8, 8},
        {"p", wan::kFolderKindContacts, "Kid", "2", "C/P/Kid/", 2, 100, 104},
        {"", wan::kFolderKindCalendar, "Cal", "", "Cal/", 0, 200, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.service().clearRequests();
        auto parent = c.parent[0] ? row(c.parent) : nullptr;
        auto task = std::make_shared<wan::CreateFolderTask>(sdk(), world.account, parent, c.kind, c.name);
        EXPECT_EQ(run(task).code, 0);
        EXPECT_EQ(sent("v1/folder/add"), (std::vector<json>{{{"folderType", c.folderType},
                                                             {"folderName", c.name},
                                                             {"parentId", c.parent[0] ? c.parent : "0"}}}));
        auto created = task->createdFolder();
        ASSERT_NE(created, nullptr);
        auto stored = row(created->folderID());
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->parentID(), c.parent);
        EXPECT_EQ(stored->path(), c.path);
        EXPECT_EQ(stored->level(), c.level);
        EXPECT_EQ(stored->ancestorType(), c.ancestorType);
        EXPECT_EQ(stored->type(), c.type);
        if (parent) EXPECT_TRUE(row(c.parent)->hasChildFolder());
    }
}

TEST_F(FolderTasks, ACreateThatFailsOrNamesNoFolderInsertsNothing) {
    using testservice::FolderAnswerShape;
    auto shape = [](FolderAnswerShape next) {
        return [next](testservice::TestService& service) {
            service.state().with([&](testservice::StateData& d) {
                d.folders.shapeNext(next);
                return 0;
            });
        };
    };
    const struct {
        const char* what;
        std::function<void(testservice::TestService&)> arrange;
        const char* parent;
    } cases[] = {
        {"no folder id", shape(FolderAnswerShape::CreateWithoutFolderId), ""},
        {"data null", shape(FolderAnswerShape::DataNull), ""},
        {"server error",
         [](testservice::TestService& service) {
             service.script("api", "v1/folder/add", testservice::faults::status(500));
         },
         ""},
        {"unknown parent", [](testservice::TestService&) {}, "ghost"},
    };
    local({"ghost", 8, "Ghost", "", 0, "Ghost/", 8});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(world.service());
        const std::string before = value("SELECT COUNT(*) || '/' || SUM(hasChildFolder) FROM Folder");
        auto parent = c.parent[0] ? row(c.parent) : nullptr;
        auto task = std::make_shared<wan::CreateFolderTask>(sdk(), world.account, parent, wan::kFolderKindMail, "N");
        const Outcome out = run(task);
        EXPECT_EQ(out.calls, 1);
        EXPECT_NE(out.code, 0);
        EXPECT_TRUE(out.onMain);
        EXPECT_EQ(task->createdFolder(), nullptr);
        EXPECT_EQ(value("SELECT COUNT(*) || '/' || SUM(hasChildFolder) FROM Folder"), before);
    }
}

TEST_F(FolderTasks, ADeleteOfAFolderThatIsNotEmptyOrCannotBeCountedAsksNobody) {
    world.exec("CREATE TABLE IF NOT EXISTS Mail (rid INTEGER PRIMARY KEY, folderRID INTEGER)");
    both({"full", 8, "Full", "", 0, "Full/", 8}, 12);
    both({"parent", 8, "Parent", "", 0, "Parent/", 8}, 12);
    both({"child", 8, "Child", "parent", 1, "Parent/Child/", 8}, 12);
    both({"contacts", 104, "Contacts", "", 0, "Contacts/", 104}, 14);
    world.exec("INSERT INTO Mail (rid, folderRID) SELECT 1, rid FROM Folder WHERE folderID = 'full'");

    const struct {
        const char* folderId;
        int32_t kind;
        int64_t code;
    } cases[] = {
        {"full", wan::kFolderKindMail, 251},
        {"parent", wan::kFolderKindMail, 251},
        // No Contact table here: unknown is not empty.
        {"contacts", wan::kFolderKindContacts, wan::kFolderTaskFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderId);
        auto task = std::make_shared<wan::DeleteFolderTask>(sdk(), world.account, row(c.folderId), c.kind);
        const Outcome out = run(task);
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.code, c.code);
        if (c.code == 251) EXPECT_EQ(out.message, "");
        EXPECT_TRUE(out.onMain);
        EXPECT_NE(row(c.folderId), nullptr);
    }
    EXPECT_TRUE(world.service().requestsTo("api", "v1/folder/remove").empty());
}

TEST_F(FolderTasks, DeletesRowsAndRefreshesTheParentsChildFlag) {
    world.exec("CREATE TABLE IF NOT EXISTS Mail (rid INTEGER PRIMARY KEY, folderRID INTEGER)");
    // A folder that exists only here has no id: it is no top-level folder's parent.
    local({"", 7, "Outbox", "", 0, "Outbox/", 7});
    both({"p", 8, "P", "", 0, "P/", 8}, 12);
    both({"c1", 8, "C1", "p", 1, "P/C1/", 8}, 12);
    both({"c2", 8, "C2", "p", 1, "P/C2/", 8}, 12);
    world.exec("UPDATE Folder SET hasChildFolder = (folderID = 'p')");

    const struct {
        const char* folderId;
        const char* parentFlag;  // p's hasChildFolder afterwards
    } steps[] = {{"c1", "1"}, {"c2", "0"}, {"p", "<no row>"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.folderId);
        world.service().clearRequests();
        auto task =
            std::make_shared<wan::DeleteFolderTask>(sdk(), world.account, row(s.folderId), wan::kFolderKindMail);
        EXPECT_EQ(run(task).code, 0);
        EXPECT_EQ(sent("v1/folder/remove"), (std::vector<json>{{{"folderType", "1"}, {"folderId", s.folderId}}}));
        EXPECT_EQ(row(s.folderId), nullptr);
        EXPECT_FALSE(onService(s.folderId));
        EXPECT_EQ(value("SELECT hasChildFolder FROM Folder WHERE folderID = 'p'"), s.parentFlag);
        EXPECT_EQ(value("SELECT hasChildFolder FROM Folder WHERE name = 'Outbox'"), "0");
    }
}

TEST_F(FolderTasks, RenameWritesNameAndPathBelowTheParent) {
    local({"", 7, "Outbox", "", 0, "Outbox/", 7});
    both({"p", 8, "P", "", 0, "P/", 8}, 12);
    both({"c", 8, "C", "p", 1, "P/C/", 8}, 12);
    both({"cc", 8, "CC", "c", 2, "P/C/CC/", 8}, 12);

    const struct {
        const char* folderId;
        const char* name;
        const char* path;
    } steps[] = {{"p", "Q", "Q/"}, {"c", "Z", "Q/Z/"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.folderId);
        world.service().clearRequests();
        auto task = std::make_shared<wan::RenameFolderTask>(sdk(), world.account, row(s.folderId), wan::kFolderKindMail,
                                                            s.name);
        EXPECT_STREQ(task->className(), "RenameFolderTask");
        const Outcome out = run(task);
        EXPECT_EQ(out.code, 0) << out.message;
        EXPECT_TRUE(out.onMain);
        EXPECT_EQ(sent("v1/folder/rename"),
                  (std::vector<json>{{{"folderType", "1"}, {"newFolderName", s.name}, {"folderId", s.folderId}}}));
        EXPECT_EQ(row(s.folderId)->name(), s.name);
        EXPECT_EQ(row(s.folderId)->path(), s.path);
    }
    // Sub-folders keep the paths they had.
    EXPECT_EQ(row("cc")->path(), "P/C/CC/");

    // Refused by the service: the row stays as it is.
    local({"only-here", 8, "Only", "", 0, "Only/", 8});
    auto refused =
        std::make_shared<wan::RenameFolderTask>(sdk(), world.account, row("only-here"), wan::kFolderKindMail, "New");
    const Outcome out = run(refused);
    EXPECT_EQ(out.calls, 1);
    EXPECT_NE(out.code, 0);
    EXPECT_EQ(row("only-here")->name(), "Only");
    EXPECT_EQ(row("only-here")->path(), "Only/");
}

TEST_F(FolderTasks, ATaskGoneBeforeItsAnswerAppliesAndReportsNothing) {
    world.service().script("api", "v1/folder/add", testservice::faults::stall());
    auto calls = std::make_shared<int>(0);
    auto task = std::make_shared<wan::CreateFolderTask>(sdk(), world.account, nullptr, wan::kFolderKindMail, "Late");
    task->successCallback = [calls] { ++*calls; };
    task->failureCallback = [calls](const wan::ErrorPtr&) { ++*calls; };
    task->process();
    ASSERT_TRUE(world.service().waitForInFlight("api", "v1/folder/add", 1, std::chrono::seconds(10)));
    std::weak_ptr<wan::CreateFolderTask> weak = task;
    task.reset();
    EXPECT_TRUE(weak.expired());

    world.service().releaseStalled();
    ASSERT_TRUE(world.service().waitForInFlight("api", "v1/folder/add", 0, std::chrono::seconds(10)));
    runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(*calls, 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Folder WHERE name = 'Late'"), "0");
}

TEST_F(FolderTasks, ReorderSendsOnlyTheIdsItWasGiven) {
    for (const char* id : {"a", "b", "p"}) both({id, 8, id, "", 0, "x/", 8}, 12);
    const std::string path = wan::ChangeFolderOrderTask::kPath;
    const struct {
        const char* next;
        const char* parent;
    } cases[] = {{"", ""}, {"b", ""}, {"", "p"}};  // the last one moves "a" under "p"
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.next) + "/" + c.parent);
        world.service().clearRequests();
        auto task = std::make_shared<wan::ChangeFolderOrderTask>(sdk(), world.account, row("a"), c.next, c.parent);
        const Outcome out = run(task);
        EXPECT_EQ(out.code, 0) << out.message;
        const auto requests = world.service().requestsTo("webmail", path);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].param("folderId"), std::optional<std::string>("a"));
        EXPECT_EQ(requests[0].param("nextFolderId").has_value(), c.next[0] != 0);
        EXPECT_EQ(requests[0].param("newParentId").has_value(), c.parent[0] != 0);
        if (c.next[0]) EXPECT_EQ(requests[0].param("nextFolderId"), std::optional<std::string>(c.next));
        if (c.parent[0]) EXPECT_EQ(requests[0].param("newParentId"), std::optional<std::string>(c.parent));
    }

    // A folder the service does not know fails with the service's code.
    local({"stranger", 8, "S", "", 0, "S/", 8});
    auto task = std::make_shared<wan::ChangeFolderOrderTask>(sdk(), world.account, row("stranger"), "", "");
    const Outcome out = run(task);
    EXPECT_EQ(out.calls, 1);
    EXPECT_NE(out.code, 0);
}

}  // namespace
}  // namespace synctest
