// One folder view (or tag view) of a user's drive: the stored rows matching
// the filter, live, each as a file entity, rows uploaded from this device
// first; the folder paged in from the service 50 entries at a time; sort
// orders shared with every view of the same user; and an outage followed
// by the network's return reported as data that may be old.
//
// Threads: "main" only; the list's bind function runs on a read queue and
// reads only the filter, which never changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acd/filter_sort_sql_model.h"
#include "acd/model_delegate.h"
#include "driver/queue/message_queue.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "netdisk/zorvel_gen/cfile_list.h"

namespace wan {

class CFileServiceImp;
class OpenFile;

class CFileListPresenter : public zorvel_gen::CFileListUI,
                           public IMessageSubscriber<std::string>,
                           public acd::ModelDelegate,
                           public zorvel_gen::NetworkReachableObserver,
                           public std::enable_shared_from_this<CFileListPresenter> {
public:
    using Model = acd::FilterSortSQLModel<OpenFile, OpenFile>;
    static constexpr int32_t kServerPage = 50;

    CFileListPresenter(std::shared_ptr<zorvel_gen::User> user, const zorvel_gen::CFileListFilter& filter);
    ~CFileListPresenter() override;
    void Setup();

    // The key of a file in the views and the shared selection.
    static std::string KeyOf(const std::shared_ptr<zorvel_gen::CFile>& file);
    // The WHERE clause of a filter, its values bound by the view.
    static std::string ConditionOf(const zorvel_gen::CFileListFilter& filter);

    std::shared_ptr<zorvel_gen::User> user() override { return user_; }
    std::shared_ptr<CPartition> partitionInfo() override { return partitionInfo_; }
    int32_t filesCount() override;
    int32_t groupCount() override;
    int32_t groupRowCount(int32_t group) override;
    int64_t permission() override { return permission_; }
    bool isLoadingMore() override { return isLoadingMore_; }
    bool isRefreshing() override { return isRefreshing_; }
    bool hasMore() override { return hasMore_; }
    std::string sortOrder() override { return filter_.orderby; }
    std::shared_ptr<zorvel_gen::CFile> folder() override { return folder_; }
    std::shared_ptr<zorvel_gen::CFile> fileAtIndex(int32_t index, int32_t group) override;
    bool fileSelectedAtIndex(int32_t index, int32_t group) override;
    std::vector<std::shared_ptr<zorvel_gen::CFile>> fileList() override { return files_; }
    std::vector<std::shared_ptr<zorvel_gen::CFile>> selectedFileList() override;
    int32_t selectedFileCount() override;
    std::vector<std::shared_ptr<zorvel_gen::PhotoPreview>> previewItems() override { return previews_; }
    void AddInterface(const std::shared_ptr<zorvel_gen::CFileListInterface>& screen) override;
    void Refresh() override;
    void LoadMore() override;
    void Leave() override;
    void ChangeSortOrder(const std::string& order) override;
    void AddFiles(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files) override;
    void AddFilesFromAsset(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) override;
    void MakeDir(const std::string& name) override;
    bool isEditing() override { return isEditing_; }
    void BeginEdit() override;
    void EndEdit() override;
    void SetSelectConfig(int32_t maxCount, int64_t maxSize, int64_t fileSize) override;
    void ToggleAllSelect() override;
    void ToggleSelectIndex(int32_t index, int32_t group) override;
    void ClearSelects() override;
    void MoveSelected(const std::string& destPath, const std::string& destPartition) override;
    void CopySelected(const std::string& destPath, const std::string& destPartition) override;
    void DeleteSelected() override;

    // One line per file with an error: its name, " error:" and the error's
    // text in the application's language, or "code(N)" without one.
    static std::string BuildFailureText(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files);

    void OnMessage(const std::shared_ptr<Message<std::string>>& message) override;
    void acdModelDidChangeContent(acd::Model* model) override;
    void acdModelReset(acd::Model* model) override;
    void onNetworkStatusChanged(zorvel_gen::NetworkStatus status) override;

private:
    std::shared_ptr<Model> makeModel();
    void getFolder(const std::string& path);
    void rebuildFileList();
    std::shared_ptr<zorvel_gen::CFile> at(int32_t index, int32_t group) const;
    void onUpload(const std::shared_ptr<zorvel_gen::CFile>& file, bool finished);
    void moveOrCopy(const std::string& destPath, const std::string& destPartition, bool copy);
    void reportActionFailure(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files, int64_t code,
                             const std::string& message, const std::string& domain);

    std::shared_ptr<CFileServiceImp> service_;
    const std::shared_ptr<zorvel_gen::User> user_;
    std::string email_;
    std::shared_ptr<CPartition> partitionInfo_;
    std::shared_ptr<zorvel_gen::CFile> folder_;
    zorvel_gen::CFileListFilter filter_;
    const bool tagMode_;
    std::string path_;
    std::vector<int32_t> groupOffsets_;
    std::vector<std::shared_ptr<zorvel_gen::CFile>> files_;
    std::map<std::string, std::pair<int32_t, int32_t>> keyIndex_;
    std::map<std::string, int32_t> uploadProgress_;
    std::shared_ptr<zorvel_gen::CFileListInterface> screen_;
    std::shared_ptr<Model> model_;
    std::vector<std::shared_ptr<zorvel_gen::PhotoPreview>> previews_;
    std::shared_ptr<IMessageQueue<std::string>> reorderQueue_;
    std::shared_ptr<zorvel_gen::NetworkReachability> reachability_;
    int64_t permission_ = 0;
    bool hasMore_ = true;
    bool isLoadingMore_ = false;
    bool isRefreshing_ = false;
    bool isEditing_ = false;
    bool reachable_ = true;
};

}  // namespace wan
