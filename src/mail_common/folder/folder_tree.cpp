#include "src/mail_common/folder/folder_tree.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "gem/sql_query.h"
#include "src/mail_common/folder/folder_queries.h"

namespace wan {

namespace {

constexpr const char* kRootId = "0";

// A folder id read as a base-10 signed 32-bit number: leading whitespace and
// a sign allowed, reading stops at the first non-digit, 0 when no digit
// comes, and a value beyond the range is clamped to it, so that every id
// compares and the order is a strict weak one.
int32_t idNumber(const std::string& id) {
    size_t i = 0;
    while (i < id.size() && std::isspace(static_cast<unsigned char>(id[i]))) ++i;
    bool negative = false;
    if (i < id.size() && (id[i] == '+' || id[i] == '-')) negative = id[i++] == '-';
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < id.size() && std::isdigit(static_cast<unsigned char>(id[i])); ++i) {
        value = std::min<int64_t>(value * 10 + (id[i] - '0'), kLimit);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Every parentID of the Folder table; nothing when it could not be read.
std::optional<std::unordered_set<std::string>> parentIdsOf(const std::shared_ptr<gem::Connection>& connection) {
    auto query =
        gem::SQLQuery::prepare(connection, "SELECT DISTINCT parentID FROM Folder WHERE parentID IS NOT NULL", false);
    if (!query || !connection) return std::nullopt;
    const uint64_t failures = connection->statementFailures();
    std::unordered_set<std::string> ids;
    while (query->next()) ids.insert(query->stringValueAtIndex(0));
    if (connection->statementFailures() != failures) return std::nullopt;
    return ids;
}

bool isUserFolder(const Folder& folder) { return folder.type() == kLocalFolderUserMail; }

bool nodeCollapsed(const FolderTreeNode* node) {
    if (!node || !node->folder) return false;
    const int32_t status = node->folder->collapseStatus();
    if (status == 1) return true;
    if (status == -1) return false;
    return node->folder->level() == 2;
}

}  // namespace

// What one write of the order pass replaced, so that a transaction that does
// not commit puts the node's row back as a failed update would leave it: the
// stored values from before, with the written columns pending again.
struct FolderTree::WrittenRow {
    std::shared_ptr<MutableFolder> written;
    std::shared_ptr<MutableFolder> before;
    bool orderChanged = false;
    int32_t position = 0;
    bool childChanged = false;
    bool hasChildren = false;
};

// Writes the two derived columns of the pass's rows through statements
// compiled once per pass (and taken from the transaction's statement cache),
// rather than one generated update, and with it one compile, per row.
class FolderTree::OrderWriter {
public:
    explicit OrderWriter(const std::shared_ptr<gem::Connection>& connection) : connection_(connection) {}

    // The row the node holds after the write of the changed columns.
    std::shared_ptr<MutableFolder> write(const std::shared_ptr<MutableFolder>& row, bool orderChanged,
                                         int32_t position, bool childChanged, bool hasChildren) {
        if (!directlyWritable(*row)) return generatedUpdate(row, orderChanged, position, childChanged, hasChildren);
        gem::SQLQuery* statement = statementFor(orderChanged, childChanged);
        if (!statement) return generatedUpdate(row, orderChanged, position, childChanged, hasChildren);
        if (orderChanged) statement->bind(position);
        if (childChanged) statement->bind(hasChildren);
        statement->bind(row->rid());
        const bool ok = statement->execute();
        statement->reset();
        if (!ok) {
            // As a failed update leaves a row: the changes pending.
            auto pending = row->mutableCopy();
            if (orderChanged) pending->setCalculatedOrder(position);
            if (childChanged) pending->setHasChildFolder(hasChildren);
            return pending;
        }
        auto values = std::make_shared<FolderImp>(*row->storedValues());
        if (orderChanged) values->calculatedOrder = position;
        if (childChanged) values->hasChildFolder = hasChildren;
        auto stored = Folder::makeStored(std::move(values), row->context())->mutableCopy();
        if (connection_->isRowCachingOn()) connection_->removeCachedObject(Folder::tableName(), row->rid());
        written_.push_back({stored, row, orderChanged, position, childChanged, hasChildren});
        return stored;
    }

    // Registers the restore of every row written, should the transaction
    // not commit; it acts only while the tree lives.
    void finish(const std::shared_ptr<FolderTree*>& tree) {
        if (written_.empty()) return;
        std::weak_ptr<FolderTree*> weak = tree;
        connection_->onRollback([weak, rows = std::move(written_)] {
            if (auto owner = weak.lock()) (*owner)->restoreWritten(rows);
        });
    }

private:
    // Only a stored row of the connection's own context without changes of
    // its own is written here; any other goes through the generated update,
    // which writes (or refuses) it as it always has.
    bool directlyWritable(const MutableFolder& row) const {
        if (row.changeBits() != 0 || row.rid() == 0 || !row.storedValues()) return false;
        auto context = row.context();
        return context && context == connection_->getContext();
    }

    std::shared_ptr<MutableFolder> generatedUpdate(const std::shared_ptr<MutableFolder>& row, bool orderChanged,
                                                   int32_t position, bool childChanged, bool hasChildren) {
        auto copy = row->mutableCopy();
        if (orderChanged) copy->setCalculatedOrder(position);
        if (childChanged) copy->setHasChildFolder(hasChildren);
        copy->updateObject(connection_);
        return copy;
    }

    gem::SQLQuery* statementFor(bool orderChanged, bool childChanged) {
        // Made once: each row's write names its statement to the thread.
        static const std::string* const kTexts = new std::string[3]{
            "UPDATE Folder SET hasChildFolder = ? WHERE rid = ?",
            "UPDATE Folder SET calculatedOrder = ? WHERE rid = ?",
            "UPDATE Folder SET calculatedOrder = ?, hasChildFolder = ? WHERE rid = ?",
        };
        const int which = orderChanged && childChanged ? 2 : orderChanged ? 1 : 0;
        auto& kept = statements_[which];
        if (!kept) {
            kept = gem::SQLQuery::prepare(connection_, kTexts[which], true);
        } else {
            gem::SQLQuery::recordOnThread(kTexts[which]);
        }
        return kept.get();
    }

    std::shared_ptr<gem::Connection> connection_;
    std::shared_ptr<gem::SQLQuery> statements_[3];
    std::vector<WrittenRow> written_;
};

void FolderTree::restoreWritten(const std::vector<WrittenRow>& rows) {
    std::unordered_map<const MutableFolder*, const WrittenRow*> byRow;
    for (const auto& row : rows) byRow.emplace(row.written.get(), &row);
    std::vector<FolderTreeNode*> pending{root_.get()};
    while (!pending.empty()) {
        FolderTreeNode* node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->children.begin(), node->children.end());
        if (!node->folder) continue;
        auto found = byRow.find(node->folder.get());
        if (found == byRow.end()) continue;
        const WrittenRow& row = *found->second;
        auto restored = row.before->mutableCopy();
        if (row.orderChanged) restored->setCalculatedOrder(row.position);
        if (row.childChanged) restored->setHasChildFolder(row.hasChildren);
        node->folder = std::move(restored);
    }
}

FolderTreeNode::FolderTreeNode(std::shared_ptr<MutableFolder> folder_, FolderTree* tree_)
    : folder(std::move(folder_)), tree(tree_) {
    if (folder) {
        name = folder->name();
        order = folder->order();
    }
}

FolderTreeNode::~FolderTreeNode() {
    // Level by level rather than by recursion: a deep chain of folders from
    // the service must not exhaust the stack.
    std::vector<FolderTreeNode*> pending = std::move(children);
    while (!pending.empty()) {
        FolderTreeNode* node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->children.begin(), node->children.end());
        node->children.clear();
        delete node;
    }
}

FolderTree::FolderTree()
    : root_(std::make_unique<FolderTreeNode>(nullptr, this)), alive_(std::make_shared<FolderTree*>(this)) { nodesById_[kRootId] = root_.get(); }

FolderTree::~FolderTree() = default;

void FolderTree::buildTree(const std::vector<std::shared_ptr<Folder>>& folders) {
    zorvel::Logger::info("Begin build Folder Tree");
    std::vector<std::shared_ptr<Folder>> sorted;
    sorted.reserve(folders.size());
    for (const auto& folder : folders) {
        if (folder) sorted.push_back(folder);
    }
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const std::shared_ptr<Folder>& a, const std::shared_ptr<Folder>& b) { return a->level() < b->level(); });
    for (const auto& folder : sorted) addFolder(folder);
    zorvel::Logger::info("end build Folder Tree");
}

void FolderTree::addFolder(const std::shared_ptr<Folder>& folder) {
    if (!folder) return;
    auto* node = new FolderTreeNode(folder->mutableCopy(), this);
    // The parent is looked up before the node is registered, and only nodes
    // already linked can be parents: a row naming itself (or a row that
    // comes later) as its parent can never close a loop, whatever the
    // service sends.
    auto found = nodesById_.find(folder->parentID());
    FolderTreeNode* parent = found == nodesById_.end() ? root_.get() : found->second;
    node->parent = parent;
    parent->children.push_back(node);
    // An id seen before keeps its first node; this one is reachable only
    // through its parent. A folder without an id (one that exists only
    // here) is nobody's parent: top-level folders made here have an empty
    // parent id.
    if (!folder->folderID().empty()) nodesById_.emplace(folder->folderID(), node);
}

bool FolderTree::comesBefore(const std::shared_ptr<Folder>& a, const std::shared_ptr<Folder>& b) {
    const bool userA = isUserFolder(*a);
    const bool userB = isUserFolder(*b);
    if (userA != userB) return !userA;
    if (!userA) return a->ancestorType() < b->ancestorType();
    const bool orderedA = a->order() != kNoOrder;
    const bool orderedB = b->order() != kNoOrder;
    if (orderedA && orderedB) return a->order() < b->order();
    if (orderedA != orderedB) return orderedA;
    return idNumber(a->folderID()) < idNumber(b->folderID());
}

void FolderTree::calculateFolderOrder(const std::shared_ptr<gem::Connection>& readWriteConnection) {
    zorvel::Logger::info("Begin calculate Folder Order");
    // Pre-order walk with an explicit stack; each node's children are sorted
    // when the node is visited.
    std::vector<FolderTreeNode*> display;
    std::vector<FolderTreeNode*> stack{root_.get()};
    while (!stack.empty()) {
        FolderTreeNode* node = stack.back();
        stack.pop_back();
        if (node->folder) display.push_back(node);
        std::stable_sort(
            node->children.begin(), node->children.end(),
            [](const FolderTreeNode* a, const FolderTreeNode* b) { return comesBefore(a->folder, b->folder); });
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(*it);
    }

    // Whether a folder has children comes from the database, so that a child
    // outside the tree (another type, another space) counts. The parent ids
    // are read once: asking per folder costs a scan of the table each time,
    // and nothing below changes a parent id. When they cannot be read the
    // flags stay as they are rather than all turning false.
    const auto parents = parentIdsOf(readWriteConnection);
    OrderWriter writer(readWriteConnection);
    for (size_t i = 0; i < display.size(); ++i) {
        FolderTreeNode* node = display[i];
        const MutableFolder& row = *node->folder;
        const auto position = static_cast<int32_t>(i);
        const bool orderChanged = row.calculatedOrder() != position;
        // A folder without an id cannot be anyone's parent; asking for
        // "parentID = ''" would count every top-level folder made here.
        const std::string& id = row.folderID();
        const bool hasChildren = parents ? !id.empty() && parents->count(id) > 0 : row.hasChildFolder();
        const bool childChanged = hasChildren != row.hasChildFolder();
        if (!orderChanged && !childChanged) continue;
        // The node keeps what is stored now, so that a second pass over the
        // same tree writes nothing either.
        node->folder = writer.write(node->folder, orderChanged, position, childChanged, hasChildren);
    }
    writer.finish(alive_);
    zorvel::Logger::info("End calculate Folder Order");
}

FolderTreeNode* FolderTree::nodeOf(const std::shared_ptr<Folder>& folder) const {
    if (!folder) return nullptr;
    auto found = nodesById_.find(folder->folderID());
    return found == nodesById_.end() ? nullptr : found->second;
}

bool FolderTree::isShown(const std::shared_ptr<Folder>& folder) const {
    if (!folder || folder->calculatedHiddenStatus()) return false;
    const FolderTreeNode* node = nodeOf(folder);
    if (!node) return true;
    for (const FolderTreeNode* up = node->parent; up; up = up->parent) {
        if (nodeCollapsed(up)) return false;
    }
    return true;
}

bool FolderTree::isCollapsed(const std::shared_ptr<Folder>& folder) const { return nodeCollapsed(nodeOf(folder)); }

namespace {

std::vector<std::shared_ptr<Folder>> descendantsOf(const FolderTreeNode* start) {
    std::vector<std::shared_ptr<Folder>> out;
    if (!start) return out;
    std::deque<const FolderTreeNode*> pending(start->children.begin(), start->children.end());
    while (!pending.empty()) {
        const FolderTreeNode* node = pending.front();
        pending.pop_front();
        out.push_back(node->folder);
        pending.insert(pending.end(), node->children.begin(), node->children.end());
    }
    return out;
}

}  // namespace

std::vector<std::shared_ptr<Folder>> FolderTree::subFolders(const std::shared_ptr<Folder>& folder) const {
    return descendantsOf(nodeOf(folder));
}

std::vector<std::shared_ptr<Folder>> FolderTree::allFolders() const { return descendantsOf(root_.get()); }

void FolderTree::updateFolder(const std::shared_ptr<Folder>& folder) {
    FolderTreeNode* node = nodeOf(folder);
    if (!node || node == root_.get()) return;
    node->folder = folder->mutableCopy();
    node->name = node->folder->name();
    node->order = node->folder->order();
}

void FolderTree::removeFolder(const std::shared_ptr<Folder>& folder) {
    FolderTreeNode* node = nodeOf(folder);
    if (!node || node == root_.get() || !node->children.empty()) return;
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    nodesById_.erase(folder->folderID());
    delete node;
}

void FolderTree::rebuildFromSource() {
    root_ = std::make_unique<FolderTreeNode>(nullptr, this);
    nodesById_.clear();
    std::vector<std::shared_ptr<Folder>> rows;
    if (source_) {
        const uint32_t sections = source_->numberOfSections();
        for (uint32_t section = 0; section < sections; ++section) {
            const uint32_t count = source_->numberOfRowsInSection(section);
            for (uint32_t row = 0; row < count; ++row) {
                auto object = source_->objectAtACDIP(makeACDIP(section, row)).objectValue();
                auto folder = std::dynamic_pointer_cast<Folder>(object);
                if (folder && isUserFolder(*folder)) rows.push_back(std::move(folder));
            }
        }
    }
    buildTree(rows);
}

void FolderTree::acdModelReset(acd::Model* model) {
    rebuildFromSource();
    acd::ProxyModel::acdModelReset(model);
}

void FolderTree::acdModelDidChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) {
    rebuildFromSource();
    acd::ProxyModel::acdModelDidChangeWithDelta(model, delta);
}

}  // namespace wan
