#include "bridge/mail_common/wan_folder_sql_model.h"

#include "bridge/mail_common/wan_folder_item.h"
#include "bridge/records/wan_folder.h"
#include "bridge/user/wan_user.h"
#include "folder.h"
#include "src/mail_common/folder/folder_item.h"

namespace {
bool folderRowsRegistered() {
    WANFolder::registerListClass();
    return true;
}
bool folderItemsRegistered() {
    // A list made without a builder shows folder rows.
    WANFolder::registerListClass();
    WANFolderItem::registerListClass();
    return true;
}
}  // namespace

WANFolderSQLModel::WANFolderSQLModel() : SQLListModel((folderRowsRegistered(), std::make_shared<Core>())) {}

WANFolderSQLModel::WANFolderSQLModel(std::shared_ptr<Core> core, qint64 windowSize)
    : SQLListModel((folderRowsRegistered(), std::move(core)), windowSize) {}

WANFolderItemSQLModel::WANFolderItemSQLModel() : SQLListModel((folderItemsRegistered(), std::make_shared<Core>())) {}

WANFolderItemSQLModel::WANFolderItemSQLModel(std::shared_ptr<Core> core, qint64 windowSize)
    : SQLListModel((folderItemsRegistered(), std::move(core)), windowSize) {}

WANFolderItemSQLModel::WANFolderItemSQLModel(const WANUser& user, bool favorite,
                                             const std::shared_ptr<gem::Context>& context)
    : SQLListModel((folderItemsRegistered(),
                    std::make_shared<Core>(context, user.isNull() ? nullptr
                                                                  : std::make_shared<wan::FolderItem::FolderItemBuilder>(
                                                                        user.toCore(), favorite)))) {}
