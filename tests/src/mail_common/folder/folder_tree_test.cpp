// The folder tree: display order and child flags written to the database,
// rows from the service that do not form a tree, collapse and visibility,
// and the presenter's tree rebuilt from its source list.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acd/manual_list_model.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/folder_tree.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace {

using mailcommontest::UserDatabase;

struct TreeRow {
    const char* name;
    const char* folderId;
    const char* parentId;
    int32_t type;
    int32_t level;
    int64_t order;
};

constexpr int64_t kNone = wan::FolderTree::kNoOrder;

class FolderTreeTest : public ::testing::Test {
protected:
    void add(const std::vector<TreeRow>& rows) {
        for (const auto& s : rows) {
            // ancestorType is the type itself: the order of system folders.
            db.exec(
                "INSERT INTO Folder (rid, name, folderID, parentID, type, level, \"order\", ancestorType, "
                "calculatedOrder, hasChildFolder) VALUES (" +
                std::to_string(nextRid_++) + ", '" + s.name + "', '" + s.folderId + "', '" + s.parentId + "', " +
                std::to_string(s.type) + ", " + std::to_string(s.level) + ", " + std::to_string(s.order) + ", " +
                std::to_string(s.type) + ", 77, 0)");
        }
    }

    // Builds a tree over the mail folders and recalculates; the rows written.
    int recalculate() {
        int written = -1;
        db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            const int before = sqlite3_total_changes(c->handle());
            wan::FolderTree tree;
            tree.buildTree(wan::GetMailFolders(c));
            tree.calculateFolderOrder(c);
            written = sqlite3_total_changes(c->handle()) - before;
        });
        return written;
    }

    // "name:hasChildFolder" of the mail folders in display order.
    std::vector<std::string> displayed() {
        return db.column(
            "SELECT name || ':' || hasChildFolder FROM Folder WHERE type <= 8 AND type >= 0 ORDER BY calculatedOrder");
    }

    std::vector<std::shared_ptr<wan::Folder>> mailRows() {
        std::vector<std::shared_ptr<wan::Folder>> rows;
        db.read([&](const std::shared_ptr<gem::ReadConnection>& c) { rows = wan::GetMailFolders(c); });
        return rows;
    }
    std::shared_ptr<wan::Folder> row(const std::string& name) {
        for (const auto& r : mailRows()) {
            if (r->name() == name) return r;
        }
        ADD_FAILURE() << "no row " << name;
        return nullptr;
    }
    static std::vector<std::string> names(const std::vector<std::shared_ptr<wan::Folder>>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r->name());
        return out;
    }

    UserDatabase db;
    int nextRid_ = 1;
};

TEST_F(FolderTreeTest, OrdersSystemThenUserFoldersAndSurvivesRowsThatAreNoTree) {
    add({
        // Added in an order that is not the display order.
        {"cycle1", "500", "510", 8, 1, kNone},
        {"cycle2", "510", "500", 8, 1, kNone},
        {"self", "400", "400", 8, 0, kNone},
        {"spam", "6", "0", 6, 0, kNone},
        {"n100", "100", "0", 8, 0, kNone},
        {"u5", "50", "0", 8, 0, 5},
        {"inbox", "1", "0", 0, 0, kNone},
        {"orphan", "300", "999", 8, 1, kNone},
        {"A1", "210", "200", 8, 1, kNone},
        {"trash", "5", "0", 5, 0, kNone},
        {"n20", "20", "0", 8, 0, kNone},
        {"B", "220", "0", 8, 0, 2},
        {"u3", "30", "0", 8, 0, 3},
        {"sent", "4", "0", 4, 0, kNone},
        {"dup1", "600", "0", 8, 0, 7},
        {"dup2", "600", "0", 8, 0, 8},
        {"A", "200", "0", 8, 0, 1},
        {"drafts", "3", "0", 3, 0, kNone},
        // A folder that exists only here has no id; a folder made here sits at
        // the top with an empty parent id, not below it.
        {"outbox", "", "", 7, 0, kNone},
        {"made", "700", "", 8, 0, kNone},
        // Not a mail folder, so not in the tree; it still makes n20 a parent.
        {"contact child", "900", "20", 104, 1, kNone},
    });
    // B had a child that is gone.
    db.exec("UPDATE Folder SET hasChildFolder = 1 WHERE name = 'B'");

    EXPECT_GT(recalculate(), 0);
    EXPECT_EQ(displayed(), (std::vector<std::string>{
                               "inbox:0",
                               "drafts:0",
                               "sent:0",
                               "trash:0",
                               "spam:0",
                               "outbox:0",
                               // Given orders, each parent followed by its subtree.
                               "A:1",
                               "A1:0",
                               "B:0",
                               "u3:0",
                               "u5:0",
                               "dup1:0",
                               "dup2:0",
                               // No order: by id as a number; the orphan, the
                               // self-parented folder and the cycle hang at the top.
                               "n20:1",
                               "n100:0",
                               "orphan:0",
                               "self:1",
                               "cycle1:1",
                               "cycle2:1",
                               "made:0",
                           }));
    EXPECT_EQ(db.column("SELECT calculatedOrder FROM Folder WHERE name IN ('inbox', 'A1', 'cycle2') "
                        "ORDER BY calculatedOrder"),
              (std::vector<std::string>{"0", "7", "18"}));

    // Nothing changed: nothing is written.
    EXPECT_EQ(recalculate(), 0);
}

TEST_F(FolderTreeTest, EmptyTreeWritesNothingAndOneTreeWritesOnce) {
    EXPECT_EQ(recalculate(), 0);

    add({{"a", "1", "0", 8, 0, 2}, {"b", "2", "0", 8, 0, 1}});
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        wan::FolderTree tree;
        tree.buildTree(wan::GetMailFolders(c));
        const int before = sqlite3_total_changes(c->handle());
        tree.calculateFolderOrder(c);
        EXPECT_EQ(sqlite3_total_changes(c->handle()) - before, 2);
        // The same tree knows what it wrote.
        tree.calculateFolderOrder(c);
        EXPECT_EQ(sqlite3_total_changes(c->handle()) - before, 2);
    });
    EXPECT_EQ(displayed(), (std::vector<std::string>{"b:0", "a:0"}));
}

// What the nodes hold after a pass must be what the database holds, or the
// next pass over the same tree writes wrong rows (or none); and a pass whose
// transaction does not commit must leave the nodes as a failed write would:
// the old stored values with the new ones pending, so that a retry writes
// them.
TEST_F(FolderTreeTest, NodeRowsFollowTheWriteAndAnUncommittedPassLeavesThemPending) {
    add({{"a", "1", "0", 8, 0, 2}, {"b", "2", "0", 8, 0, 1}, {"c", "3", "1", 8, 1, kNone}});
    // "name:calculatedOrder:hasChildFolder:changeBits" of the node rows.
    auto nodes = [](const wan::FolderTree& tree) {
        std::vector<std::string> out;
        for (const auto& f : tree.allFolders()) {
            const auto& row = static_cast<const wan::MutableFolder&>(*f);
            out.push_back(f->name() + ":" + std::to_string(f->calculatedOrder()) + ":" +
                          std::to_string(f->hasChildFolder()) + ":" + std::to_string(row.changeBits() != 0));
        }
        return out;
    };
    const std::vector<std::string> written{"b:0:0:0", "a:1:1:0", "c:2:0:0"};

    wan::FolderTree tree;
    const auto rolledBack = db.context->executeReadWriteAndWaitInTransaction(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback) {
            tree.buildTree(wan::GetMailFolders(c));
            tree.calculateFolderOrder(c);
            EXPECT_EQ(nodes(tree), written);
            // The stored values the nodes hold are the rows as read back.
            for (const auto& f : tree.allFolders()) {
                auto stored = wan::Folder::objectWithRID(f->rid(), c);
                ASSERT_TRUE(stored);
                EXPECT_EQ(stored->calculatedOrder(), f->calculatedOrder()) << f->name();
                EXPECT_EQ(stored->hasChildFolder(), f->hasChildFolder()) << f->name();
            }
            rollback = true;
        });
    EXPECT_FALSE(rolledBack.committed());
    EXPECT_EQ(db.column("SELECT calculatedOrder || ':' || hasChildFolder FROM Folder WHERE type = 8 ORDER BY rid"),
              (std::vector<std::string>{"77:0", "77:0", "77:0"}));
    EXPECT_EQ(nodes(tree), (std::vector<std::string>{"b:0:0:1", "a:1:1:1", "c:2:0:1"}));
    for (const auto& f : tree.allFolders()) EXPECT_EQ(f->storedValues()->calculatedOrder, 77) << f->name();

    // Each node row's own update writes what the pass did not commit.
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (const auto& f : tree.allFolders()) EXPECT_TRUE(f->mutableCopy()->updateObject(c)) << f->name();
    });
    EXPECT_EQ(displayed(), (std::vector<std::string>{"b:0", "a:1", "c:0"}));
    EXPECT_EQ(recalculate(), 0);
}

// A row handed to the tree with changes of its own is written with them, as
// its own update writes it.
TEST_F(FolderTreeTest, ARowWithPendingChangesIsWrittenWithThem) {
    add({{"a", "1", "0", 8, 0, 2}, {"b", "2", "0", 8, 0, 1}});
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        std::vector<std::shared_ptr<wan::Folder>> rows;
        for (const auto& f : wan::GetMailFolders(c)) {
            auto copy = f->mutableCopy();
            if (f->name() == "a") copy->setName("renamed");
            rows.push_back(copy);
        }
        wan::FolderTree tree;
        tree.buildTree(rows);
        tree.calculateFolderOrder(c);
    });
    EXPECT_EQ(db.column("SELECT name || ':' || calculatedOrder FROM Folder WHERE type = 8 ORDER BY rid"),
              (std::vector<std::string>{"renamed:1", "b:0"}));
}

TEST(FolderSiblingOrder, IdsThatAreNotPlainNumbers) {
    auto user = [](const std::string& id) {
        auto f = std::make_shared<wan::MutableFolder>();
        f->setType(8);
        f->setOrder(kNone);
        f->setFolderID(id);
        return std::static_pointer_cast<wan::Folder>(f);
    };
    // Each id comes before the next: read as the number it begins with.
    const std::vector<std::string> ascending = {"-99999999999", "-5", "abc", " 3", "+4x", "20", "100", "99999999999"};
    for (size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_TRUE(wan::FolderTree::comesBefore(user(ascending[i]), user(ascending[i + 1])))
            << ascending[i] << " < " << ascending[i + 1];
        EXPECT_FALSE(wan::FolderTree::comesBefore(user(ascending[i + 1]), user(ascending[i])));
    }
    // Equal numbers are equivalent, in both directions.
    EXPECT_FALSE(wan::FolderTree::comesBefore(user("7a"), user("7b")));
    EXPECT_FALSE(wan::FolderTree::comesBefore(user("7b"), user("7a")));
}

TEST_F(FolderTreeTest, CollapseVisibilityAndSubtrees) {
    add({
        {"top", "1", "0", 8, 0, 1},
        {"mid", "2", "1", 8, 1, kNone},
        {"deep", "3", "2", 8, 2, kNone},
        {"deeper", "4", "3", 8, 3, kNone},
        {"other", "5", "0", 8, 0, 2},
    });
    wan::FolderTree tree;
    tree.buildTree(mailRows());

    // Level 2 is collapsed by default; collapseStatus 1 and -1 decide.
    EXPECT_TRUE(tree.isCollapsed(row("deep")));
    EXPECT_FALSE(tree.isCollapsed(row("mid")));
    EXPECT_FALSE(tree.isShown(row("deeper")));
    EXPECT_TRUE(tree.isShown(row("deep")));

    db.exec(
        "UPDATE Folder SET collapseStatus = -1 WHERE name = 'deep'; "
        "UPDATE Folder SET collapseStatus = 1 WHERE name = 'other'");
    wan::FolderTree second;
    second.buildTree(mailRows());
    EXPECT_FALSE(second.isCollapsed(row("deep")));
    EXPECT_TRUE(second.isShown(row("deeper")));
    EXPECT_TRUE(second.isCollapsed(row("other")));

    // Folders outside the tree: shown unless marked hidden, never collapsed.
    auto stranger = std::make_shared<wan::MutableFolder>();
    stranger->setFolderID("77");
    EXPECT_TRUE(second.isShown(stranger));
    EXPECT_FALSE(second.isCollapsed(stranger));
    stranger->setCalculatedHiddenStatus(true);
    EXPECT_FALSE(second.isShown(stranger));

    EXPECT_EQ(names(second.subFolders(row("top"))), (std::vector<std::string>{"mid", "deep", "deeper"}));
    EXPECT_TRUE(second.subFolders(stranger).empty());
    EXPECT_EQ(names(second.allFolders()).size(), 5u);

    // Only a leaf can be removed.
    second.removeFolder(row("deep"));
    EXPECT_EQ(names(second.subFolders(row("top"))).size(), 3u);
    second.removeFolder(row("deeper"));
    EXPECT_EQ(names(second.subFolders(row("top"))), (std::vector<std::string>{"mid", "deep"}));
}

// Counts what reaches the tree's own delegates.
struct TreeListener : acd::ModelDelegate {
    int resets = 0;
    int changes = 0;
    void acdModelReset(acd::Model*) override { ++resets; }
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta&) override { ++changes; }
};

TEST_F(FolderTreeTest, PresenterTreeFollowsItsSourceList) {
    add({{"inbox", "1", "0", 0, 0, kNone}, {"user", "2", "0", 8, 0, kNone}, {"child", "3", "2", 8, 1, kNone}});
    std::vector<acd::ACDVariant> objects;
    for (const auto& r : mailRows()) objects.emplace_back(std::static_pointer_cast<acd::IACDKV>(r));
    auto source = std::make_shared<acd::ManualListModel>(objects);
    auto tree = std::make_shared<wan::FolderTree>();
    auto listener = std::make_shared<TreeListener>();
    tree->setSourceModel(source);
    tree->addDelegate(listener);

    source->reset();
    EXPECT_EQ(listener->resets, 1);
    // Only user folders are kept.
    EXPECT_EQ(names(tree->allFolders()), (std::vector<std::string>{"user", "child"}));

    source->removeObjects({makeACDIP(0, 2)});
    EXPECT_EQ(listener->changes, 1);
    EXPECT_EQ(names(tree->allFolders()), (std::vector<std::string>{"user"}));
}

}  // namespace
