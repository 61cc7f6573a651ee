// The folder listing against the local test service: pages of 50 by change
// key into the table, a changed key resyncing, an unchanged folder writing
// nothing, renames on the server followed, folders without a row refused.
// Pages do not wait for the disk; a resync does.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "netdisk/path/cfile_paths.h"
#include "netdisk/task/load_files_task.h"
#include "tests/netdisk/drive_world.h"
#include "tests/netdisk/row_lineage.h"

namespace netdisktest {
namespace {

namespace faults = testservice::faults;

// Whether each commit of a database's write connection waits for the disk:
// the connection's synchronous level as the commit runs, followed through
// the statements the connection runs.
class CommitFlushes {
public:
    explicit CommitFlushes(std::shared_ptr<gem::Context> database) : database_(std::move(database)) {
        database_->executeReadWriteAndWait([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            sqlite3_trace_v2(c->handle(), SQLITE_TRACE_STMT, &CommitFlushes::seen, this);
        });
        take();
    }
    ~CommitFlushes() {
        database_->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            sqlite3_trace_v2(c->handle(), 0, nullptr, nullptr);
        });
    }

    // One entry per commit since the last call: true where it waited.
    std::vector<bool> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(commits_, {});
    }

private:
    static int seen(unsigned, void* self, void*, void* text) {
        auto* me = static_cast<CommitFlushes*>(self);
        const std::string sql = static_cast<const char*>(text);
        constexpr std::string_view kLevel = "PRAGMA synchronous = ";
        std::lock_guard lock(me->mutex_);
        if (sql.rfind(kLevel, 0) == 0) {
            me->full_ = sql.substr(kLevel.size()) != "NORMAL" && sql.substr(kLevel.size()) != "1";
        } else if (sql == "commit transaction") {
            me->commits_.push_back(me->full_);
        }
        return 0;
    }

    std::shared_ptr<gem::Context> database_;
    std::mutex mutex_;
    bool full_ = true;
    std::vector<bool> commits_;
};

class LoadFiles : public ::testing::Test {
protected:
    // Runs `task`; true when each of its commits waited for the disk, false
    // when none did.
    std::optional<bool> runFlushing(const std::shared_ptr<wan::LoadFilesTask>& task) {
        flushes.take();
        EXPECT_EQ(w.run(task).successes, 1);
        const auto commits = flushes.take();
        if (commits.empty()) return std::nullopt;
        if (std::all_of(commits.begin(), commits.end(), [](bool full) { return full; })) return true;
        if (std::none_of(commits.begin(), commits.end(), [](bool full) { return full; })) return false;
        return std::nullopt;
    }

    std::shared_ptr<wan::LoadFilesTask> listing(const std::string& path, bool loadMore, bool preserveDir = false) {
        return std::make_shared<wan::LoadFilesTask>(wan::SDKContext::sharedInstance(), w.account, "", path, w.aliases,
                                                    w.cache, loadMore, preserveDir, 0);
    }
    std::string count(const std::string& condition) {
        return w.column("SELECT COUNT(*) FROM OpenFile WHERE " + condition).at(0);
    }
    std::vector<std::string> listRequests() {
        std::vector<std::string> out;
        for (const auto& r : w.world.service.requestsTo("api", "v1/netdisk/listChildrenByChangeKey")) {
            out.push_back(r.param("data").value_or(""));
        }
        return out;
    }

    DriveWorld w;
    CommitFlushes flushes{w.database};
};

TEST_F(LoadFiles, PagesOfFiftyByChangeKeyThenResyncWhenTheKeyMoves) {
    std::string docs;
    w.drive([&](auto& drive, auto& tree) {
        for (int i = 0; i < 120; ++i) drive.add(tree, "/#user/", "f" + std::to_string(1000 + i) + ".txt", false, "x");
        docs = drive.add(tree, "/#user/", "docs", true);
    });
    auto first = listing("/", false);
    EXPECT_EQ(runFlushing(first), false);
    ASSERT_EQ(first->results.size(), 50u);
    auto root = w.row("itemId = '/#user/' AND name = '#user'");
    ASSERT_TRUE(root);
    const std::string key = w.drive([](auto& drive, auto& tree) { return drive.keyOf(tree, "/#user/"); });
    EXPECT_EQ(root->version(), key);
    EXPECT_EQ(root->childrenCount(), 50);
    // 120 files, "docs" and the shared-files folder.
    EXPECT_EQ(root->childrenTotal(), 122);
    EXPECT_EQ(count("parentRid = " + std::to_string(root->rid())), "50");
    // Files wait for their download; folders are in place.
    EXPECT_EQ(count("dir = '/#user/' AND ((type = 'file' AND status = 1) OR (type = 'dir' AND status = 0))"), "50");

    auto more = listing("/#user/", true);
    EXPECT_EQ(runFlushing(more), false);
    EXPECT_EQ(more->results.size(), 50u);
    EXPECT_EQ(w.row("rid = " + std::to_string(root->rid()))->childrenCount(), 100);
    std::string error;
    auto sent = json11::Json::parse(listRequests().back(), error);
    EXPECT_EQ(sent["offset"].int_value(), 50);
    EXPECT_EQ(sent["changedKey"].string_value(), key);

    // Unchanged: the service answers no items and nothing is written.
    auto unchanged = listing("/#user/", false);
    ASSERT_EQ(w.run(unchanged).successes, 1);
    EXPECT_TRUE(unchanged->results.empty());
    EXPECT_EQ(w.row("rid = " + std::to_string(root->rid()))->childrenCount(), 100);

    // Files removed on the service vanish on the next run, under a new key.
    w.drive([&](auto& drive, auto& tree) {
        for (const char* gone : {"i1", "i2", "i3"}) drive.remove(tree, gone);
    });
    auto resync = listing("/#user/", false);
    EXPECT_EQ(runFlushing(resync), true);
    // The first 50 of the remaining 118: the rows beyond the page go too and
    // come back with "load more".
    EXPECT_EQ(count("parentRid = " + std::to_string(root->rid())), "50");
    EXPECT_EQ(count("itemId IN ('i1', 'i2', 'i3')"), "0");
    auto after = w.row("rid = " + std::to_string(root->rid()));
    EXPECT_NE(after->version(), key);
    EXPECT_EQ(after->childrenCount(), 50);
}

TEST_F(LoadFiles, AResyncWithPreservedFoldersDeletesTheLocalCopiesOfRemovedFiles) {
    w.drive([&](auto& drive, auto& tree) {
        drive.add(tree, "/#user/", "keep.txt", false, "k");
        drive.add(tree, "/#user/", "gone.txt", false, "g");
    });
    ASSERT_EQ(w.run(listing("/#user/", false, true)).successes, 1);
    // Both were downloaded into the preserved tree.
    std::vector<std::string> copies;
    for (const char* name : {"keep.txt", "gone.txt"}) {
        w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto q = wan::OpenFile::queryWithCondition("name = ?", c);
            q->bind(name);
            ASSERT_TRUE(q->next());
            auto row = wan::OpenFile::objectFromQuery(q, 0, false)->mutableCopy();
            row->setLocalFilePath(name);
            row->updateObject(c);
            copies.push_back(wan::LocalPathOfOpenFile(row, w.cache, true));
        });
        std::filesystem::create_directories(std::filesystem::path(copies.back()).parent_path());
        std::ofstream(copies.back()) << "bytes";
    }
    w.drive([&](auto& drive, auto& tree) { drive.remove(tree, "i2"); });
    ASSERT_EQ(w.run(listing("/#user/", false, true)).successes, 1);
    EXPECT_TRUE(std::filesystem::exists(copies[0]));
    EXPECT_FALSE(std::filesystem::exists(copies[1]));
    EXPECT_EQ(count("name = 'gone.txt'"), "0");
}

TEST_F(LoadFiles, RenamesOnTheServerAreFollowedDownTheTree) {
    w.drive([&](auto& drive, auto& tree) {
        const std::string docs = drive.add(tree, "/#user/", "docs", true);
        drive.add(tree, docs, "a.txt", false, "a");
    });
    ASSERT_EQ(w.run(listing("/#user/", false)).successes, 1);
    ASSERT_EQ(w.run(listing("/#user/docs/", false)).successes, 1);
    // The file's copy in the drive cache.
    auto file = w.row("name = 'a.txt'");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->dir(), "/#user/docs/");
    w.drive([&](auto& drive, auto& tree) {
        tree.items["i1"].name = "papers";
        drive.touch(tree, "/#user/");
    });
    ASSERT_EQ(w.run(listing("/#user/", false)).successes, 1);
    EXPECT_EQ(w.row("name = 'a.txt'")->dir(), "/#user/papers/");
    EXPECT_EQ(count("name = 'docs'"), "0");
}

TEST_F(LoadFiles, AFolderListedBelowItselfIsNeverItsOwnAncestor) {
    // The service names the listed folder among its own children, or the
    // folder above it among the children of a subfolder; the resync that
    // follows deletes below the folder and must come to an end.
    struct Case {
        const char* what;
        bool fromSubfolder;  // the wrong answer is the subfolder's
    };
    ASSERT_EQ(w.run(listing("/", false)).successes, 1);
    const auto root = w.row("itemId = '/#user/' AND name = '#user'");
    ASSERT_TRUE(root);
    int n = 0;
    for (const Case& c : {Case{"its own child", false}, Case{"the child of its subfolder", true}}) {
        SCOPED_TRACE(c.what);
        const std::string name = "docs" + std::to_string(n++);
        const std::string folderPath = "/#user/" + name + "/";
        std::string docsId, subId, fileId;
        w.drive([&](auto& drive, auto& tree) {
            docsId = drive.add(tree, "/#user/", name, true);
            subId = drive.add(tree, docsId, "sub", true);
            fileId = drive.add(tree, docsId, "a.txt", false, "a");
        });
        ASSERT_EQ(w.run(listing("/#user/", false)).successes, 1);
        ASSERT_EQ(w.run(listing(folderPath, false)).successes, 1);
        const auto docs = w.row("itemId = '" + docsId + "'");
        ASSERT_TRUE(docs);
        ASSERT_EQ(docs->parentRid(), static_cast<int64_t>(root->rid()));
        // The wrong answer: the folder's own children and the folder itself.
        const auto answer = w.drive([&](auto& drive, auto& tree) {
            nlohmann::json items = nlohmann::json::array();
            for (const auto* child : drive.children(tree, c.fromSubfolder ? subId : docsId)) {
                items.push_back(drive.itemInfo(tree, *child));
            }
            items.push_back(drive.itemInfo(tree, tree.items.at(docsId)));
            return nlohmann::json{{"changedKey", "wrong"}, {"itemInfos", items}, {"totalItemCnt", items.size()}};
        });
        w.world.service.script("api", "v1/netdisk/listChildrenByChangeKey",
                               faults::answer(testservice::Reply::success(answer)));
        ASSERT_EQ(w.run(listing(c.fromSubfolder ? folderPath + "sub/" : folderPath, false)).successes, 1);
        EXPECT_EQ(w.row("itemId = '" + docsId + "'")->parentRid(), static_cast<int64_t>(root->rid()));
        EXPECT_TRUE(RowsThatAreTheirOwnAncestors(w.column("SELECT rid || '|' || parentRid FROM OpenFile")).empty());

        // The service drops the subfolder and the file: the resync of the
        // folder deletes their rows and ends.
        w.drive([&](auto& drive, auto& tree) {
            drive.remove(tree, subId);
            drive.remove(tree, fileId);
        });
        ASSERT_EQ(w.run(listing(folderPath, false)).successes, 1);
        EXPECT_TRUE(RowsThatAreTheirOwnAncestors(w.column("SELECT rid || '|' || parentRid FROM OpenFile")).empty());
        auto after = w.row("itemId = '" + docsId + "'");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->rid(), docs->rid());
        EXPECT_EQ(after->parentRid(), static_cast<int64_t>(root->rid()));
        EXPECT_EQ(after->dir(), "/#user/");
        EXPECT_EQ(count("itemId IN ('" + subId + "', '" + fileId + "')"), "0");
    }
}

TEST_F(LoadFiles, AFolderWithoutARowIsRefusedWithoutARequest) {
    auto outcome = w.run(listing("/#user/missing/", false));
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.code, 1014);
    EXPECT_EQ(outcome.domain, "CFile");
    EXPECT_TRUE(listRequests().empty());
}

TEST_F(LoadFiles, ServerNamesThatClimbOutStayInsideTheCache) {
    w.drive([&](auto& drive, auto& tree) {
        drive.add(tree, "/#user/", "../../escape.txt", false, "e");
        drive.add(tree, "/#user/", "a/b", false, "e");
    });
    ASSERT_EQ(w.run(listing("/#user/", false, true)).successes, 1);
    for (const char* name : {"../../escape.txt", "a/b"}) {
        auto row = w.row(std::string("itemId IN ('i1', 'i2') AND name = '") + name + "'");
        ASSERT_TRUE(row) << name;
        std::string chosen;
        const std::string target = wan::TargetLocalPathOfOpenFile(row, w.cache, true, chosen);
        EXPECT_TRUE(wan::IsPathUnder(target, w.cache->basePath())) << target;
    }
}

}  // namespace
}  // namespace netdisktest
