// `WANFolderModule`: the Qt face of the process's folder module: folder
// refreshes and edits of an account, lookups of its folder rows, and its
// live folder lists as item models whose rows give `WANFolder`s. Calls the
// core on the caller's thread; refreshes and edits answer once, on the GUI
// thread, to the receiver given.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/account/login_values.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/mail_common/wan_folder_sql_model.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_folder.h"

namespace zorvel_gen {
class FolderModule;
}

class WANFolderModule {
public:
    using DoneBlock = std::function<void()>;
    using ErrorBlock = std::function<void(const WANError&)>;

    explicit WANFolderModule(std::shared_ptr<zorvel_gen::FolderModule> core) : core_(std::move(core)) {}
    // The process's folder module; null before the mail-common kit is set up.
    static std::shared_ptr<WANFolderModule> GetInstance();
    static const QStringList& operationNames();

    std::shared_ptr<WANICancel> refreshAllFolders(const WANAccount& account, QObject* receiver, DoneBlock success,
                                                  ErrorBlock failure);
    void refreshFoldersForBizType(const WANAccount& account, const QString& bizType, QObject* receiver,
                                  DoneBlock success, ErrorBlock failure);
    void createFolder(const WANAccount& account, const QString& name, qint64 folderType, const WANFolder& parent,
                      QObject* receiver, DoneBlock success, ErrorBlock failure);
    void renameFolder(const WANAccount& account, const WANFolder& folder, const QString& name, QObject* receiver,
                      DoneBlock success, ErrorBlock failure);
    void deleteFolder(const WANAccount& account, const WANFolder& folder, QObject* receiver, DoneBlock success,
                      ErrorBlock failure);
    WANFolder getFolderWithType(const WANAccount& account, qint32 folderType);
    std::unique_ptr<WANFolderSQLModel> mailFolderModel(const WANAccount& account);
    std::unique_ptr<WANFolderSQLModel> calendarFolderModel(const WANAccount& account);
    std::unique_ptr<WANFolderSQLModel> contactFolderModel(const WANAccount& account);
    // Each row of the core's set once, in the set's order: a list, because
    // folder wrappers are values without the hash a QSet would need.
    QList<WANFolder> mailFolders(const WANAccount& account);
    QList<WANFolder> contactFolders(const WANAccount& account);
    QList<WANFolder> calendarFolders(const WANAccount& account);
    WANFolder readFolder(const WANAccount& account, const QString& folderId);
    QList<WANFolder> foldersWithType(const WANAccount& account, qint32 folderType);
    QList<WANFolder> foldersWithTypes(const WANAccount& account, const QList<qint32>& folderTypes);
    QList<WANFolder> foldersWithFolderIds(const WANAccount& account, const QStringList& folderIds);
    WANFolder folderWithFolderIdAndType(const WANAccount& account, const QString& folderId, qint32 type);
    WANFolder folderWithFolderRid(const WANAccount& account, qint64 folderRid);
    void changeFolderOrder(const WANAccount& account, const WANFolder& folder, const QString& nextFolderId,
                           const QString& newParentId);
    void updateLastVisitDate(const WANAccount& account, const WANFolder& folder, qint64 date);

private:
    const std::shared_ptr<zorvel_gen::FolderModule> core_;
};
