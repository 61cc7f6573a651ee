// The generated interface of the process-wide folder API. Every operation
// names the account it works on; slot order is the order below.
//
// Refresh, create, rename, delete and reorder return at once and report
// through the callbacks they were given (each called at most once, and one of
// the two exactly once where the operation reports); the reads block the
// caller until the read has run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "acd/filter_sort_sql_model.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "account.h"
#include "folder.h"

namespace zorvel_gen {

class FolderModule {
public:
    using SuccessCallback = std::function<void()>;
    using FailureCallback = std::function<void(const std::shared_ptr<Error>&)>;
    using AccountPtr = std::shared_ptr<wan::Account>;
    using FolderPtr = std::shared_ptr<wan::Folder>;
    using FolderList = std::vector<FolderPtr>;
    using FolderModel = acd::FilterSortSQLModel<wan::Folder, wan::Folder>;

    virtual ~FolderModule() = default;

    virtual std::shared_ptr<ICancel> refreshAllFolders(const AccountPtr& account, SuccessCallback success,
                                                       FailureCallback failure) = 0;
    virtual void refreshFoldersForBizType(const AccountPtr& account, const std::string& bizType,
                                          SuccessCallback success, FailureCallback failure) = 0;
    virtual void createFolder(const AccountPtr& account, const std::string& folderName, int64_t folderType,
                              const FolderPtr& parentFolder, SuccessCallback success, FailureCallback failure) = 0;
    virtual void renameFolder(const AccountPtr& account, const FolderPtr& folder, const std::string& name,
                              SuccessCallback success, FailureCallback failure) = 0;
    virtual void deleteFolder(const AccountPtr& account, const FolderPtr& folder, SuccessCallback success,
                              FailureCallback failure) = 0;
    virtual FolderPtr getFolderWithType(const AccountPtr& account, int32_t folderType) = 0;
    virtual std::shared_ptr<FolderModel> mailFolderModel(const AccountPtr& account) = 0;
    virtual std::shared_ptr<FolderModel> calendarFolderModel(const AccountPtr& account) = 0;
    virtual std::shared_ptr<FolderModel> contactFolderModel(const AccountPtr& account) = 0;
    virtual std::unordered_set<FolderPtr> mailFolders(const AccountPtr& account) = 0;
    virtual FolderList contactFolders(const AccountPtr& account) = 0;
    virtual FolderList calendarFolders(const AccountPtr& account) = 0;
    virtual FolderPtr readFolder(const AccountPtr& account, const std::string& folderID) = 0;
    virtual FolderList foldersWithType(const AccountPtr& account, int32_t folderType) = 0;
    virtual FolderList foldersWithTypes(const AccountPtr& account, const std::vector<int32_t>& folderTypes) = 0;
    virtual FolderList foldersWithFolderIds(const AccountPtr& account, const std::vector<std::string>& folderIds) = 0;
    virtual FolderPtr folderWithFolderIdAndType(const AccountPtr& account, const std::string& folderId,
                                                int32_t type) = 0;
    virtual FolderPtr folderWithFolderRid(const AccountPtr& account, int64_t folderRid) = 0;
    virtual void changeFolderOrder(const AccountPtr& account, const FolderPtr& folder, const std::string& nextFolderId,
                                   const std::string& newParentId) = 0;
    virtual void updateLastVisitDate(const AccountPtr& account, const FolderPtr& folder, int64_t date) = 0;
};

}  // namespace zorvel_gen
