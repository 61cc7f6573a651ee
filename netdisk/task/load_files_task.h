// Brings one page (at most 50 entries) of a drive listing into the table:
// the children of a folder by change key, or the entries carrying a tag.
//
// The folder's own row remembers the listing: `version` holds the server's
// last change key and `childrenCount` how many children were loaded. An
// empty stored key makes a first load; a changed key a full resync (rows no
// longer listed are deleted, with preserveDir their local copies too); an
// unchanged folder answers no items and nothing is written; otherwise the
// page is appended. Rows renamed on the server are followed (local copies
// and thumbnails move, folders re-path their children). Creators without a
// cached display name are asked for once per run.
//
// Outcome, exactly once on "main": success (the rows created in this run,
// every row of the page for a tag listing, in `results`), or failure: 1014
// for a folder without a row, else the request's error (drive codes as
// CFileError with the folder flag). Continuations hold the task weakly.
//
// Threads: process and the answers on "main"; the folder lookup on a read
// queue, the writes on the write queue.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/zorvel_gen/local_cache.h"
#include "gem/connection.h"
#include "netdisk/requests/cfile_requests.h"
#include "src/skeleton/account/alias_name_cache.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MutableOpenFile;
class OpenFile;

class LoadFilesTask final : public BizBaseTask, public std::enable_shared_from_this<LoadFilesTask> {
public:
    static constexpr int32_t kPageSize = 50;
    static constexpr int32_t kFolderNotFound = 1014;
    static constexpr const char* kOwnShareTag = "10";

    // A folder listing.
    LoadFilesTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string partition,
                  std::string folderPath, std::shared_ptr<IAliasNameCache> aliases,
                  std::shared_ptr<zorvel_gen::LocalCache> fileCache, bool loadMore, bool preserveDir, int32_t mtType);
    // A tag listing from `offset`.
    LoadFilesTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string partition,
                  std::string tag, std::shared_ptr<IAliasNameCache> aliases,
                  std::shared_ptr<zorvel_gen::LocalCache> fileCache, int32_t offset, bool preserveDir, int32_t mtType);

    const char* className() override { return "LoadFilesTask"; }
    void process() override;

    // Read after success, on "main".
    std::vector<std::shared_ptr<MutableOpenFile>> results;

private:
    enum class Mode { kFirstLoad, kFullSync, kLoadMore };

    void ProcessByFolder();
    void ProcessByTag();
    void LoadInFolder(const std::shared_ptr<MutableOpenFile>& folder);
    void ProcessResponse(const std::shared_ptr<ApiListFilesResponse>& answer,
                         const std::shared_ptr<MutableOpenFile>& folder);
    void Write(Mode mode, std::shared_ptr<ApiListFilesResponse> answer, std::shared_ptr<MutableOpenFile> folder);
    // On the write queue.
    void SaveItems(const std::shared_ptr<MutableOpenFile>& folder, const std::shared_ptr<gem::ReadWriteConnection>& c,
                   const ApiListFilesResponse& answer);
    // Finds the stored rows of a page's items at once (on the write queue).
    void StoredRowsOfItems(const std::vector<json11::Json>& items, const std::shared_ptr<gem::ReadWriteConnection>& c);
    // The item's row as the page leaves it; null for an item that is the
    // listed folder or a folder above it, which the page leaves out.
    std::shared_ptr<MutableOpenFile> FileFromItem(const json11::Json& item,
                                                  const std::shared_ptr<MutableOpenFile>& folder,
                                                  const std::shared_ptr<gem::ReadWriteConnection>& c, bool& isNew);
    void RenameLocalFile(const std::shared_ptr<MutableOpenFile>& row, const std::string& oldName,
                         const std::string& oldPath);
    void AfterWrite();
    void GetCreatorAlias();
    void UpdateCreatorAlias(const std::unordered_map<std::string, std::string>& names);
    void fail(const ErrorPtr& error);

    const std::string partition_;
    const std::string pathOrTag_;
    const std::shared_ptr<IAliasNameCache> aliases_;
    const std::shared_ptr<zorvel_gen::LocalCache> fileCache_;
    const int32_t offset_;
    const bool byTag_;
    const bool loadMore_;
    const bool preserveDir_;
    const int32_t mtType_;
    std::set<std::string> creators_;
    // The page's stored rows by item id, while they are as found.
    std::unordered_map<std::string, std::shared_ptr<OpenFile>> stored_;
    bool storedValid_ = false;
    // The listed folder and the folders above it, while a page is saved.
    std::set<int64_t> lineage_;
};

}  // namespace wan
