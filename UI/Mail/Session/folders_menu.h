// The "move to" folder menu: the account's mail folders that can receive
// moved mail, as a cascading menu that follows the folder tree. A folder
// whose parent is left out (it takes no mail, is excluded, or sorts after
// it) is left out with its subtree. Neighbours of different types are
// parted by a separator. A choice anywhere in the cascade is reported once,
// by the top-level menu. Built once from the folders given; GUI thread.
#pragma once

#include <QList>
#include <QMenu>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

#include "bridge/records/wan_folder.h"

namespace mailsession {

struct FolderMenuNode {
    WANFolder folder;  // null for the root
    std::vector<std::shared_ptr<FolderMenuNode>> childs;
    quint64 level = 0;
    bool hasChild() const { return !childs.empty(); }
};

// The tree of the folders that may be offered, under a root without folder.
std::shared_ptr<FolderMenuNode> buildFolderMenuTree(const QList<WANFolder>& folders, const QSet<QString>& exclude);

class WANFoldersMenu : public QMenu {
    Q_OBJECT

public:
    WANFoldersMenu(const QList<WANFolder>& folders, const QSet<QString>& exclude, QWidget* parent = nullptr);
    // A submenu for the children of `node`.
    WANFoldersMenu(std::shared_ptr<FolderMenuNode> node, const QSet<QString>& exclude, QWidget* parent = nullptr);

    const std::shared_ptr<FolderMenuNode>& parentNode() const { return node_; }

signals:
    // A folder was chosen; `menu` is the top-level menu.
    void didSelectFolder(WANFoldersMenu* menu, const WANFolder& folder);

private:
    void buildEntries();

    std::shared_ptr<FolderMenuNode> node_;
    QSet<QString> exclude_;
};

}  // namespace mailsession
