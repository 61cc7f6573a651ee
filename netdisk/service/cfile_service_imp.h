// One signed-in user's cloud drive: it hears the drive's messages addressed
// to its user (or to anyone) on the shared queues, schedules transfers,
// answers partition questions (the permission mask cached per partition for
// 30 s), lists folders, searches (the server's search, or the table when
// the platform's reachability service says the network is away) and keeps
// the local store settings.
//
// A transfer asked for by a file entity is reported to the entity's
// callback with a new entity of the task's row.
//
// Every answer is given exactly once, failures included (partition
// questions and searches answer an empty result with the error). Without a
// user database the operations answer 300.
//
// Threads: "main" only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/zorvel_gen/i_cancel.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "netdisk/queue/cfile_message_queue.h"
#include "netdisk/service/cfile_transfers.h"
#include "netdisk/zorvel_gen/cloud_file.h"
#include "src/skeleton/account/alias_name_cache.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class CFile;
class CPartition;

class CFileServiceImp : public zorvel_gen::CFileService,
                        public IMessageSubscriber<CFileSyncData>,
                        public IMessageSubscriber<CFileNotifyData>,
                        public IMessageSubscriber<CFileFolderData>,
                        public std::enable_shared_from_this<CFileServiceImp>,
                        public BaseObject {
public:
    using Rows = std::vector<std::shared_ptr<OpenFile>>;
    using Files = std::vector<std::shared_ptr<zorvel_gen::CFile>>;
    // Files, error code (0 on success), message, domain.
    using FilesCallback = std::function<void(const Files&, int64_t, const std::string&, const std::string&)>;
    // Rows, error code (0 on success), message, domain.
    using ResultsCallback = std::function<void(const Rows&, int64_t, const std::string&, const std::string&)>;
    using PermissionCallback = std::function<void(int64_t mask)>;
    using PartitionCallback = std::function<void(const std::shared_ptr<CPartition>&, const ErrorPtr&)>;
    static constexpr int32_t kAllPermissions = 1023;
    static constexpr int32_t kNoDatabase = 300;

    CFileServiceImp(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string email);
    // Subscribes to the queues; after construction, once.
    void Setup();
    int32_t GetObjectID() override { return kUserSlotCFileServiceImp; }

    // A new file entity under `path`, not stored: it is stored and uploaded
    // when it is synchronised.
    std::shared_ptr<zorvel_gen::CFile> CreateFile(const std::string& partition, const std::string& path,
                                                  const std::string& name, int32_t type) override;
    // A new folder, stored at once (its local folder always mirrors the
    // drive); it is made on the service when it is synchronised.
    std::shared_ptr<zorvel_gen::CFile> CreateDir(const std::string& partition, const std::string& path,
                                                 const std::string& name, int32_t type);
    // The file of a row, as every file the service hands out.
    std::shared_ptr<CFile> FileOf(const std::shared_ptr<OpenFile>& row) const;
    // The rows meeting `condition` (a WHERE clause of the calling code, its
    // values as `?`, bound in order by `bind`), answered on "main".
    void QueryFiles(const std::string& condition, std::function<void(gem::SQLQuery&)> bind, FilesCallback callback);
    // The completed files whose local copy is on the disk.
    std::shared_ptr<zorvel_gen::ICancel> QueryDownloadedFiles(FilesCallback callback);
    // Starts or resumes each file's transfer, reported to `callback`. No
    // cancel handle, where an empty one would stand for nothing: a transfer
    // is stopped with `PauseSyncFiles`.
    void SyncFiles(const Files& files, const std::shared_ptr<zorvel_gen::CFileUpdateCallback>& callback);
    // Cancels the running transfers of the files (a file without one is
    // left as it is).
    void PauseSyncFiles(const Files& files);
    // Clears the upload order of the completed uploads among the files.
    void MarkFilesUploadComplete(const Files& files);

    // The operations below that queue work answer its cancel handle: a
    // cancel before the work ran ends it with 213 to its callback, once;
    // null when nothing was queued (an answer given at once).
    std::shared_ptr<zorvel_gen::ICancel> GetPartitionInfo(const std::string& partition, PartitionCallback callback);
    std::shared_ptr<zorvel_gen::ICancel> GetPartitionPermission(const std::string& partition,
                                                                PermissionCallback callback);
    void SetPermissionCacheExpiredTime(int64_t seconds) { permissionExpiry_ = seconds; }
    void SetLocalStorePath(const std::string& path, bool preserveDir);
    const std::string& localStorePath() const { return localStorePath_; }
    bool preserveDir() const { return transfers_.preserveDir; }
    std::shared_ptr<zorvel_gen::ICancel> ListFilesInPath(const std::string& path, const std::string& partition,
                                                         int32_t type, bool loadMore, ResultsCallback callback);
    // A page of the entries carrying the tag, from `offset`.
    std::shared_ptr<zorvel_gen::ICancel> QueryFilesInTag(const std::string& tag, const std::string& partition,
                                                         int32_t type, int32_t offset, ResultsCallback callback);
    std::shared_ptr<zorvel_gen::ICancel> SearchFiles(const std::string& partition, const std::string& keyword,
                                                     int32_t offset, int32_t pageSize, ResultsCallback callback);
    int32_t UploadingFilesCount() const { return transfers_.UploadingFilesCount(); }

    // Removes the rows' items; one answer once every queued removal has
    // ended (items without a row are not counted), with the last item's
    // error when it failed. A running transfer of an item is cancelled.
    std::shared_ptr<zorvel_gen::ICancel> DeleteFiles(const std::vector<std::shared_ptr<MutableOpenFile>>& rows,
                                                     ResultsCallback callback);
    // Moves or copies rows into a folder. A move refuses, at once and with
    // 1042, an item whose transfer is running (and cancels it).
    std::shared_ptr<zorvel_gen::ICancel> MoveFiles(const std::vector<std::shared_ptr<MutableOpenFile>>& rows,
                                                   const std::string& destPath, const std::string& destPartition,
                                                   bool copy, ResultsCallback callback);
    void EnableAutoRename(bool enabled) { autoRename_ = enabled; }

    // Temporary files: rows that are never stored. The path and download
    // forms take a report function, not a `CFileUpdateCallback`: the
    // transfer table reports through one, and the bridge hands its update
    // block in as one rather than in an object to be unwrapped here.
    std::shared_ptr<AMBaseTask> UploadTempFileWithPath(const std::string& appOuterId, const std::string& mt,
                                                       const std::string& name, const std::string& path,
                                                       const TransferReport& report);
    std::shared_ptr<AMBaseTask> UploadTempFileWithAsset(const std::string& appOuterId, const std::string& mt,
                                                        const std::string& name,
                                                        const std::shared_ptr<zorvel_gen::Asset>& asset,
                                                        const std::shared_ptr<zorvel_gen::CFileUpdateCallback>& callback);
    std::shared_ptr<AMBaseTask> DownloadTempFile(const std::string& itemId, const std::string& mt,
                                                 const std::string& appOuterId, const std::string& destination,
                                                 const TransferReport& report);
    // A big attachment of a received mail, by its attachment id, in ranged
    // blocks; its size is known, so a partial left by a stopped program is
    // continued by the next download of the same attachment. The file is
    // moved to `destination` once whole (a file there is never replaced).
    std::shared_ptr<AMBaseTask> DownloadBigAttachment(const std::string& attachId, const std::string& name,
                                                      int64_t size, const std::string& destination,
                                                      const TransferReport& report);
    std::string DownloadUrlForTempFile(const std::string& itemId, const std::string& mt,
                                       const std::string& appOuterId) const;
    // The address with the user's access token, for the content service's
    // own addresses only.
    std::string AuthorizedDownloadURL(const std::string& address) const;
    CFileTransfers& transfers() { return transfers_; }

    void OnMessage(const std::shared_ptr<Message<CFileSyncData>>& message) override;
    void OnMessage(const std::shared_ptr<Message<CFileNotifyData>>& message) override;
    void OnMessage(const std::shared_ptr<Message<CFileFolderData>>& message) override;

    // The report of a transfer to an entity's callback.
    TransferReport ReportTo(const std::shared_ptr<zorvel_gen::CFileUpdateCallback>& callback) const;

private:
    std::shared_ptr<gem::Context> database() const;
    std::string contentBase() const;
    void queueBiz(const std::shared_ptr<AMBaseTask>& task);

    const std::shared_ptr<SDKContext> context_;
    const std::shared_ptr<Account> account_;
    const std::string email_;
    CFileTransfers transfers_;
    std::shared_ptr<IMessageQueue<CFileSyncData>> syncQueue_;
    std::shared_ptr<IMessageQueue<CFileNotifyData>> notifyQueue_;
    std::shared_ptr<IMessageQueue<CFileFolderData>> folderQueue_;
    std::shared_ptr<IAliasNameCache> aliases_ = std::make_shared<AliasNameMemCache>();
    std::unordered_map<std::string, int64_t> permissionValues_;
    std::unordered_map<std::string, int64_t> permissionTimes_;
    int64_t permissionExpiry_ = 30;
    std::string localStorePath_;
    bool autoRename_ = false;
};

}  // namespace wan
