// A local folder shown like a drive folder: its entries (folders included,
// not their contents) listed on a worker thread of the view's own and
// sorted by the pinyin of their names, with edit mode and the shared
// selection. A local file only describes itself: it is not on the drive,
// so what would rename, share or preview it answers so once (1013), since
// a completion never called would leave its caller waiting; the rest does
// nothing.
//
// Threads: "main", except the listing on "biz.localfile".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_file_info.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "netdisk/zorvel_gen/cfile_list.h"

namespace wan {

class CLocalFile final : public zorvel_gen::CFile {
public:
    static constexpr int32_t kLocalType = 3;
    static constexpr int32_t kLocalSyncStatus = 2;
    // "File not existed" on the drive, as for a drive file not uploaded yet.
    static constexpr int32_t kNotOnTheDrive = 1013;

    // Code, message, domain of the answer.
    using Completion = std::function<void(int64_t, const std::string&, const std::string&)>;

    explicit CLocalFile(std::shared_ptr<zorvel_gen::PlatformFileInfo> entry);
    const std::string& sortName() const { return sortName_; }
    bool isDir() { return entry_->is_dir(); }
    int64_t createTime() { return entry_->create_time(); }

    int64_t dataId() override { return 0; }
    std::string partition() override { return ""; }
    std::string path() override { return entry_->path(); }
    std::string fileId() override { return ""; }
    std::string name() override { return entry_->diplay_name(); }
    std::string extension() override { return entry_->extension(); }
    int64_t size() override { return entry_->file_size(); }
    int32_t syncStatus() override { return kLocalSyncStatus; }
    int32_t syncProgress() override { return 0; }
    std::string localPath() override { return entry_->path(); }
    std::shared_ptr<zorvel_gen::Error> lastError() override { return nullptr; }
    void Sync(const std::shared_ptr<zorvel_gen::CFileUpdateCallback>&) override {}
    void Pause() override {}
    void AssignAsset(const std::shared_ptr<zorvel_gen::Asset>&) override {}
    int32_t mtType() override { return kLocalType; }
    std::shared_ptr<zorvel_gen::PhotoPreview> previewItem() override { return nullptr; }

    // Each answers `completion` (`failed`) once, at once, with 1013; the
    // file is left as it is.
    void Rename(const std::string& name, const Completion& completion);
    void AppendSharedTo(const std::vector<std::string>& users, const Completion& completion);
    void CancelSharedTo(const std::vector<std::string>& users, const Completion& completion);
    void GetDocPreviewURL(const std::function<void(const std::string& url)>& done, const Completion& failed);

private:
    const std::shared_ptr<zorvel_gen::PlatformFileInfo> entry_;
    const std::string sortName_;
};

class CLocalFileListPresenter final : public zorvel_gen::CFileListUI,
                                      public std::enable_shared_from_this<CLocalFileListPresenter> {
public:
    static constexpr int64_t kLocalPermission = 255;

    explicit CLocalFileListPresenter(std::string folder);

    std::shared_ptr<zorvel_gen::User> user() override { return nullptr; }
    std::shared_ptr<CPartition> partitionInfo() override { return nullptr; }
    int32_t filesCount() override { return static_cast<int32_t>(files_.size()); }
    int32_t groupCount() override { return 1; }
    int32_t groupRowCount(int32_t) override { return filesCount(); }
    int64_t permission() override { return kLocalPermission; }
    bool isLoadingMore() override { return false; }
    bool isRefreshing() override { return false; }
    bool hasMore() override { return false; }
    std::string sortOrder() override { return ""; }
    std::shared_ptr<zorvel_gen::CFile> folder() override { return nullptr; }
    std::shared_ptr<zorvel_gen::CFile> fileAtIndex(int32_t index, int32_t group) override;
    bool fileSelectedAtIndex(int32_t index, int32_t group) override;
    std::vector<std::shared_ptr<zorvel_gen::CFile>> fileList() override { return files_; }
    std::vector<std::shared_ptr<zorvel_gen::CFile>> selectedFileList() override;
    int32_t selectedFileCount() override;
    std::vector<std::shared_ptr<zorvel_gen::PhotoPreview>> previewItems() override { return {}; }
    void AddInterface(const std::shared_ptr<zorvel_gen::CFileListInterface>& screen) override;
    void Refresh() override;
    void LoadMore() override {}
    void Leave() override { screen_.reset(); }
    void ChangeSortOrder(const std::string&) override {}
    void AddFiles(const std::vector<std::shared_ptr<zorvel_gen::CFile>>&) override {}
    void AddFilesFromAsset(const std::vector<std::shared_ptr<zorvel_gen::Asset>>&) override {}
    void MakeDir(const std::string&) override {}
    bool isEditing() override { return editing_; }
    void BeginEdit() override;
    void EndEdit() override;
    void SetSelectConfig(int32_t maxCount, int64_t maxSize, int64_t fileSize) override;
    void ToggleAllSelect() override;
    void ToggleSelectIndex(int32_t index, int32_t group) override;
    // Empties the selection; the select-all switch stays.
    void ClearSelects() override;
    void MoveSelected(const std::string&, const std::string&) override {}
    void CopySelected(const std::string&, const std::string&) override {}
    void DeleteSelected() override {}

private:
    std::shared_ptr<zorvel_gen::CFileListInterface> screen_;
    std::shared_ptr<zorvel_gen::PlatformThread> worker_;
    std::vector<std::shared_ptr<zorvel_gen::CFile>> files_;
    const std::string folder_;
    bool editing_ = false;
};

}  // namespace wan
