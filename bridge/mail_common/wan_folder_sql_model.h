// The live folder lists as item models: `WANFolderSQLModel`, whose rows are
// the folder rows themselves (`WANFolder`, class name "Folder"), and
// `WANFolderItemSQLModel`, whose rows are the screens' folder items
// (`WANFolderItem`, class name "FolderItem"). Each registers its row class
// when made. Made idle they are started with `setup`; the folder module and
// the services hand out lists they have already started. GUI thread only.
#pragma once

#include <memory>

#include "bridge/foundation/sql_list_model.h"

namespace gem {
class Context;
}
namespace wan {
class Folder;
class FolderItem;
}  // namespace wan
class WANUser;

class WANFolderSQLModel final : public bridge::SQLListModel<wan::Folder, wan::Folder> {
public:
    WANFolderSQLModel();
    explicit WANFolderSQLModel(std::shared_ptr<Core> core, qint64 windowSize = -1);
};

class WANFolderItemSQLModel final : public bridge::SQLListModel<wan::FolderItem, wan::Folder> {
public:
    // Without a builder its rows are folder rows, not items.
    WANFolderItemSQLModel();
    explicit WANFolderItemSQLModel(std::shared_ptr<Core> core, qint64 windowSize = -1);
    // Each row read becomes the user's folder item (`favorite`: as the
    // favourites list shows it); `context` is the user's mail database, used
    // when `setup` is given none. A null user gives folder rows.
    WANFolderItemSQLModel(const WANUser& user, bool favorite, const std::shared_ptr<gem::Context>& context);
};
