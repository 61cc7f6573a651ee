// The parent-child tree of the mail folders, and the two columns derived
// from it: `calculatedOrder` (one running number over the whole tree in
// display order, which the folder lists sort by) and `hasChildFolder`.
//
// Two uses. A recalculation makes a tree inside a write job, builds it from
// the mail folders, calls `calculateFolderOrder` on that job's connection
// and drops it. The folder-list presenter keeps one tree as the proxy of its
// live folder list: each reset or change of the list rebuilds the tree from
// the list's user-created folders (type 8) before it is passed on.
//
// Rows from the service are not trusted to form a tree: a folder naming
// itself or one of its own descendants as parent hangs under the root, and a
// second row with an id already in the tree is reachable only through its
// parent, so every walk ends.
//
// Threads: no lock. A recalculation tree lives inside one write job; the
// presenter's tree is used on the thread its source list notifies on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "acd/proxy_model.h"
#include "folder.h"
#include "gem/connection.h"

namespace wan {

class FolderTree;

// One folder of the tree (the root holds none). A node owns its children.
struct FolderTreeNode {
    FolderTreeNode(std::shared_ptr<MutableFolder> folder, FolderTree* tree);
    ~FolderTreeNode();

    FolderTreeNode(const FolderTreeNode&) = delete;
    FolderTreeNode& operator=(const FolderTreeNode&) = delete;

    // A mutable copy of the row, taken when the node was made.
    std::shared_ptr<MutableFolder> folder;
    FolderTreeNode* parent = nullptr;
    std::string name;
    int64_t order = 0;
    std::vector<FolderTreeNode*> children;
    FolderTree* tree = nullptr;
};

class FolderTree : public acd::ProxyModel {
public:
    // The `order` of a user folder that was given none.
    static constexpr int64_t kNoOrder = 9999999;

    // An empty tree: its root, registered under "0".
    FolderTree();
    ~FolderTree() override;

    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    // Adds the rows by ascending level (not emptying the tree first).
    void buildTree(const std::vector<std::shared_ptr<Folder>>& folders);
    // Adds one row under the node of its parent id, or under the root when
    // that parent is not in the tree or is the row itself or below it.
    void addFolder(const std::shared_ptr<Folder>& folder);
    // Writes `calculatedOrder` and `hasChildFolder` of every folder of the
    // tree where they changed; an unchanged tree writes nothing.
    void calculateFolderOrder(const std::shared_ptr<gem::Connection>& readWriteConnection);

    // Visibility for the presenter: false when the row is marked hidden,
    // true when it is not in the tree, else whether no ancestor is collapsed.
    bool isShown(const std::shared_ptr<Folder>& folder) const;
    // Whether the folder's node is collapsed; false when not in the tree.
    bool isCollapsed(const std::shared_ptr<Folder>& folder) const;
    // The node copies of every descendant, breadth first; empty when the
    // folder is not in the tree.
    std::vector<std::shared_ptr<Folder>> subFolders(const std::shared_ptr<Folder>& folder) const;
    // The node copies of every folder, breadth first from the root's children.
    std::vector<std::shared_ptr<Folder>> allFolders() const;
    // The node of the row's id now holds (a mutable copy of) this row.
    void updateFolder(const std::shared_ptr<Folder>& folder);
    // Unlinks and destroys the node of the row's id when it has no children.
    void removeFolder(const std::shared_ptr<Folder>& folder);

    // Source notifications: a reset or a change rebuilds the tree first.
    void acdModelReset(acd::Model* model) override;
    void acdModelDidChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) override;

    // The sibling order: system folders before user folders, system folders
    // by ancestor type, user folders by their given order, then those
    // without one by their id read as a number.
    static bool comesBefore(const std::shared_ptr<Folder>& a, const std::shared_ptr<Folder>& b);

private:
    struct WrittenRow;
    class OrderWriter;

    void rebuildFromSource();
    // Puts back the node rows of an order pass whose transaction did not
    // commit.
    void restoreWritten(const std::vector<WrittenRow>& rows);
    FolderTreeNode* nodeOf(const std::shared_ptr<Folder>& folder) const;

    std::unique_ptr<FolderTreeNode> root_;
    std::unordered_map<std::string, FolderTreeNode*> nodesById_;
    // Held only by the tree: a restore registered with a transaction acts
    // only while the tree lives.
    std::shared_ptr<FolderTree*> alive_;
};

}  // namespace wan
