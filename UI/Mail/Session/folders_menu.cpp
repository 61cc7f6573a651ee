/*
 * Turns a flat folder list into a tree in one pass and then into nested menus, one WANFoldersMenu
 * per node that has children. A choice travels upwards: each submenu's signal is re-emitted by its
 * parent until the top-level menu reports it.
 */
#include "UI/Mail/Session/folders_menu.h"

#include <QHash>
#include <algorithm>

#include "UI/Mail/Session/folder_display_rules.h"

namespace mailsession {

std::shared_ptr<FolderMenuNode> buildFolderMenuTree(const QList<WANFolder>& folders, const QSet<QString>& exclude) {
    QList<WANFolder> sorted = folders;
    // A parent has to come before its children for the lookup below to find it. The stable sort
    // keeps folders of equal order as they were given.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WANFolder& a, const WANFolder& b) { return a.calculatedOrder() < b.calculatedOrder(); });
    auto root = std::make_shared<FolderMenuNode>();
    QHash<QString, std::shared_ptr<FolderMenuNode>> byId;
    for (const WANFolder& folder : sorted) {
        if (folder.isNull() || !canMoveTo(folder) || exclude.contains(folder.folderID())) continue;
        auto node = std::make_shared<FolderMenuNode>();
        node->folder = folder;
        if (folder.level() == 0) {
            root->childs.push_back(node);
        } else {
            node->level = static_cast<quint64>(folder.level());
            if (auto parent = byId.value(folder.parentID())) parent->childs.push_back(node);
        }
        // A node whose parent was not found is registered too. Its own children then attach to it
        // instead of to the root, and the whole branch is freed with the map because nothing under
        // the root refers to it.
        byId.insert(folder.folderID(), node);
    }
    return root;
}

WANFoldersMenu::WANFoldersMenu(const QList<WANFolder>& folders, const QSet<QString>& exclude, QWidget* parent)
    : QMenu(parent), node_(buildFolderMenuTree(folders, exclude)), exclude_(exclude) {
    buildEntries();
}

WANFoldersMenu::WANFoldersMenu(std::shared_ptr<FolderMenuNode> node, const QSet<QString>& exclude, QWidget* parent)
    : QMenu(parent), node_(std::move(node)), exclude_(exclude) {
    buildEntries();
}

void WANFoldersMenu::buildEntries() {
    if (!node_) return;
    const FolderMenuNode* previous = nullptr;
    for (const auto& child : node_->childs) {
        if (previous && previous->folder.type() != child->folder.type()) addSeparator();
        previous = child.get();
        QAction* action = addAction(displayName(child->folder).value_or(QString()));
        const WANFolder folder = child->folder;
        action->setData(folder.folderID());
        // The folder is captured by value, so the action does not depend on the node.
        connect(action, &QAction::triggered, this, [this, folder] { emit didSelectFolder(this, folder); });
        if (child->hasChild()) {
            auto* submenu = new WANFoldersMenu(child, exclude_, this);
            // A submenu reports through its parent, which names itself.
            connect(submenu, &WANFoldersMenu::didSelectFolder, this,
                    [this](WANFoldersMenu*, const WANFolder& chosen) { emit didSelectFolder(this, chosen); });
            action->setMenu(submenu);
        }
    }
}

}  // namespace mailsession
