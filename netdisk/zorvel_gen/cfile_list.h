// The generated interfaces of a drive folder view: the filter that opens
// it, the screen object it reports to and the view itself.
//
// Threads: "main" only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netdisk/zorvel_gen/cloud_file.h"

namespace wan {
class CPartition;
}  // namespace wan

namespace zorvel_gen {

class PhotoPreview;
class User;

struct CFileListFilter {
    std::string partition;
    // Empty and "/" both mean the personal root.
    std::string path;
    int32_t mimeType = 0;
    // Not empty: the files carrying the tag, wherever they are.
    std::string tag;
    // The list model's sort terms, "name[:flag]" joined by ",".
    std::string orderby;
    bool isOnlyDir = false;
    // Leaves out the files being uploaded from this device.
    bool excludeLocal = false;
};

class CFileListInterface {
public:
    virtual ~CFileListInterface() = default;
    virtual void onListUpdate() = 0;
    virtual void onListItemUpdate(int32_t index, int32_t group) = 0;
    virtual void onPartitionInfoUpdate() = 0;
    virtual void onSelectionUpdate(int32_t selectedCount, int32_t errorCode) = 0;
    // A refresh (loadMore false) or a load-more ended; code 0 on success.
    virtual void onLoadingFinished(bool loadMore, int64_t code, const std::string& message,
                                   const std::string& domain) = 0;
    virtual void onPermissionLoad() = 0;
    virtual void onActionFailure(const std::string& message, int64_t code, const std::string& domain) = 0;
    virtual void onBatchActionFailure(const std::vector<std::shared_ptr<CFile>>& files) = 0;
    virtual void onActionSuccess(const std::string& action, const std::vector<std::shared_ptr<CFile>>& files) = 0;
    // The network came back after an outage: what is shown may be old.
    virtual void onListDataExpired() = 0;
};

class CFileListUI {
public:
    virtual ~CFileListUI() = default;

    // A view of the user's drive, set up: its stored rows are being read and
    // the folder's permission asked for. Null without a user.
    static std::shared_ptr<CFileListUI> CreateFileList(const std::shared_ptr<User>& user,
                                                       const CFileListFilter& filter);
    // A view of one local folder, listed once a screen is added.
    static std::shared_ptr<CFileListUI> CreateLocalFileList(const std::string& folder);

    virtual std::shared_ptr<User> user() = 0;
    virtual std::shared_ptr<wan::CPartition> partitionInfo() = 0;
    virtual int32_t filesCount() = 0;
    virtual int32_t groupCount() = 0;
    virtual int32_t groupRowCount(int32_t group) = 0;
    virtual int64_t permission() = 0;
    virtual bool isLoadingMore() = 0;
    virtual bool isRefreshing() = 0;
    virtual bool hasMore() = 0;
    virtual std::string sortOrder() = 0;
    virtual std::shared_ptr<CFile> folder() = 0;
    // Null out of bounds.
    virtual std::shared_ptr<CFile> fileAtIndex(int32_t index, int32_t group) = 0;
    virtual bool fileSelectedAtIndex(int32_t index, int32_t group) = 0;
    virtual std::vector<std::shared_ptr<CFile>> fileList() = 0;
    virtual std::vector<std::shared_ptr<CFile>> selectedFileList() = 0;
    virtual int32_t selectedFileCount() = 0;
    virtual std::vector<std::shared_ptr<PhotoPreview>> previewItems() = 0;
    // Attaches the screen (null detaches it); a new one refreshes.
    virtual void AddInterface(const std::shared_ptr<CFileListInterface>& screen) = 0;
    virtual void Refresh() = 0;
    virtual void LoadMore() = 0;
    virtual void Leave() = 0;
    // Every view of the user takes the order, this one included.
    virtual void ChangeSortOrder(const std::string& order) = 0;

    // Uploads (or creates) new entries into the folder, the last first.
    virtual void AddFiles(const std::vector<std::shared_ptr<CFile>>& files) = 0;
    virtual void AddFilesFromAsset(const std::vector<std::shared_ptr<Asset>>& assets) = 0;
    virtual void MakeDir(const std::string& name) = 0;
    virtual bool isEditing() = 0;
    virtual void BeginEdit() = 0;
    // Empties the selection, in edit mode or not.
    virtual void EndEdit() = 0;
    // The shared selection's limits: count, total bytes, bytes of one file.
    virtual void SetSelectConfig(int32_t maxCount, int64_t maxSize, int64_t fileSize) = 0;
    virtual void ToggleAllSelect() = 0;
    virtual void ToggleSelectIndex(int32_t index, int32_t group) = 0;
    virtual void ClearSelects() = 0;
    // The batch operations on the selection; each ends edit mode.
    virtual void MoveSelected(const std::string& destPath, const std::string& destPartition) = 0;
    virtual void CopySelected(const std::string& destPath, const std::string& destPartition) = 0;
    virtual void DeleteSelected() = 0;
};

}  // namespace zorvel_gen
