#include "netdisk/service/cfile_service_imp.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/cache/cache_center.h"
#include "driver/queue/cancel_items.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "driver/task/am_task_center.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "netdisk/entity/cfile.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/query/open_file_dao.h"
#include "netdisk/task/load_files_task.h"
#include "netdisk/task/move_files_task.h"
#include "netdisk/task/partition_tasks.h"
#include "netdisk/task/remove_file_task.h"
#include "netdisk/task/rename_file_task.h"
#include "netdisk/task/share_search_tasks.h"
#include "open_file.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// The platform's reachability service; without one the network counts as
// there, as the service itself reports before its first status.
bool networkReachable() {
    auto reachability = zorvel_gen::NetworkTools::networkReachability();
    return !reachability || reachability->isReachable();
}

CFileServiceImp::Rows rowsOf(const std::vector<std::shared_ptr<MutableOpenFile>>& rows) {
    return CFileServiceImp::Rows(rows.begin(), rows.end());
}

void answerError(const CFileServiceImp::ResultsCallback& callback, const ErrorPtr& error) {
    if (callback)
        callback({}, error ? error->error_code() : 0, error ? error->error_msg() : "", error ? error->domain() : "");
}

}  // namespace

CFileServiceImp::CFileServiceImp(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                 std::string email)
    : context_(std::move(context)),
      account_(std::move(account)),
      email_(std::move(email)),
      transfers_(context_, account_, email_) {
    // The first service of the process makes the queues; later ones share
    // them through the registries.
    syncQueue_ = FindOrCreateDriveQueue<CFileSyncData>(kQueueOpenFileSync);
    notifyQueue_ = FindOrCreateDriveQueue<CFileNotifyData>(kQueueOpenFileNotify);
    folderQueue_ = FindOrCreateDriveQueue<CFileFolderData>(kQueueOpenFileFolder);
    transfers_.fileCache = CacheCenter::sharedInstance()->GetCache("open_file", email_, "");
}

void CFileServiceImp::Setup() {
    std::weak_ptr<IMessageSubscriber<CFileSyncData>> sync =
        std::static_pointer_cast<IMessageSubscriber<CFileSyncData>>(shared_from_this());
    syncQueue_->Subscribe(kTopicFileSync, sync);
    syncQueue_->Subscribe(kTopicFileUpdate, sync);
    notifyQueue_->Subscribe(kTopicFilePause,
                            std::static_pointer_cast<IMessageSubscriber<CFileNotifyData>>(shared_from_this()));
    folderQueue_->Subscribe(kTopicFolderRefresh,
                            std::static_pointer_cast<IMessageSubscriber<CFileFolderData>>(shared_from_this()));
}

std::shared_ptr<gem::Context> CFileServiceImp::database() const {
    auto sdk = context_ ? context_ : SDKContext::sharedInstance();
    return sdk ? sdk->GetContext(email_) : nullptr;
}

void CFileServiceImp::queueBiz(const std::shared_ptr<AMBaseTask>& task) {
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, kTaskQueueBiz);
}

std::shared_ptr<zorvel_gen::ICancel> CFileServiceImp::GetPartitionInfo(const std::string& partition,
                                                                       PartitionCallback callback) {
    auto task = std::make_shared<GetPartitionInfoTask>(context_, account_, partition);
    std::weak_ptr<GetPartitionInfoTask> weak = task;
    task->successCallback = [weak, callback] {
        auto self = weak.lock();
        if (self && callback) callback(self->result, nullptr);
    };
    // The caller hears a failure too, once.
    task->failureCallback = [callback](const ErrorPtr& error) {
        if (callback) callback(nullptr, error);
    };
    queueBiz(task);
    return task;
}

std::shared_ptr<zorvel_gen::ICancel> CFileServiceImp::GetPartitionPermission(const std::string& partition,
                                                                             PermissionCallback callback) {
    if (partition.empty()) {
        if (callback) callback(kAllPermissions);
        return nullptr;
    }
    const int64_t now = NowSeconds();
    auto cached = permissionValues_.find(partition);
    if (cached != permissionValues_.end() && callback && now - permissionTimes_[partition] < permissionExpiry_) {
        LogInfo("CFile", "GetPartitionPermission", "", "cache hitted permission = %lld",
                static_cast<long long>(cached->second));
        callback(cached->second);
        return nullptr;
    }
    auto task = std::make_shared<GetPartitionPermissionTask>(context_, account_, partition);
    std::weak_ptr<GetPartitionPermissionTask> weak = task;
    std::weak_ptr<CFileServiceImp> service = weak_from_this();
    task->successCallback = [weak, service, partition, callback] {
        auto self = weak.lock();
        if (!self) return;
        if (auto me = service.lock()) {
            me->permissionValues_[partition] = self->permission;
            me->permissionTimes_[partition] = NowSeconds();
        }
        if (callback) callback(self->permission);
    };
    // A failure grants nothing and leaves the cache as it was.
    task->failureCallback = [callback](const ErrorPtr&) {
        if (callback) callback(0);
    };
    queueBiz(task);
    return task;
}

void CFileServiceImp::SetLocalStorePath(const std::string& path, bool preserveDir) {
    localStorePath_ = path;
    transfers_.preserveDir = preserveDir;
    if (path.empty()) return;
    CacheCenter::sharedInstance()->RemoveCache("open_file", email_);
    transfers_.fileCache = CacheCenter::sharedInstance()->GetCache("open_file", email_, path);
}

std::shared_ptr<zorvel_gen::ICancel> CFileServiceImp::ListFilesInPath(const std::string& path,
                                                                      const std::string& partition, int32_t type,
                                                                      bool loadMore, ResultsCallback callback) {
    if (!database()) {
        answerError(callback, MakeError(kNoDatabase));
        return nullptr;
    }
    const std::string folder = NormalizeNetDiskDirPath(path);
    LogInfo("CFileService", "ListFiles", "", "loadmore{%d} dir{%s}", loadMore ? 1 : 0, folder.c_str());
    auto task = std::make_shared<LoadFilesTask>(context_, account_, partition, folder, aliases_, transfers_.fileCache,
                                                loadMore, transfers_.preserveDir, type);
    std::weak_ptr<LoadFilesTask> weak = task;
    task->successCallback = [weak, callback] {
        auto self = weak.lock();
        if (self && callback) callback(rowsOf(self->results), 0, "", "");
    };
    task->failureCallback = [callback](const ErrorPtr& error) { answerError(callback, error); };
    queueBiz(task);
    return task;
}

std::shared_ptr<zorvel_gen::ICancel> CFileServiceImp::QueryFilesInTag(const std::string& tag,
                                                                      const std::string& partition, int32_t type,
                                                                      int32_t offset, ResultsCallback callback) {
    if (!database()) {
        answerError(callback, MakeError(kNoDatabase));
        return nullptr;
    }
    LogInfo("CFileService", "QueryFilesInTag", "", "tag{%s} offset{%d}", tag.c_str(), offset);
    auto task = std::make_shared<LoadFilesTask>(context_, account_, partition, tag, aliases_, transfers_.fileCache,
                                                offset, transfers_.preserveDir, type);
    std::weak_ptr<LoadFilesTask> weak = task;
    task->successCallback = [weak, callback] {
        auto self = weak.lock();
        if (self && callback) callback(rowsOf(self->results), 0, "", "");
    };
    task->failureCallback = [callback](const ErrorPtr& error) { answerError(callback, error); };
    queueBiz(task);
    return task;
}

std::shared_ptr<CFile> CFileServiceImp::FileOf(const std::shared_ptr<OpenFile>& row) const {
    return std::make_shared<CFile>(row, CFileOwner{context_, account_, email_}, transfers_.preserveDir);
}

TransferReport CFileServiceImp::ReportTo(const std::shared_ptr<zorvel_gen::CFileUpdateCallback>& callback) const {
    if (!callback) return nullptr;
    CFileOwner owner{context_, account_, email_};
    const bool preserve = transfers_.preserveDir;
    return [callback, owner, preserve](const std::shared_ptr<OpenFile>& row, bool finished) {
        callback->call(std::make_shared<CFile>(row, owner, preserve), finished);
    };
}

std::shared_ptr<zorvel_gen::CFile> CFileServiceImp::CreateFile(const std::string& partition, const std::string& path,
                                                               const std::string& name, int32_t type) {
    return std::make_shared<CFile>(CFileOwner{context_, account_, email_}, name, NormalizeNetDiskDirPath(path),
                                   partition, false, type, transfers_.preserveDir);
}

std::shared_ptr<zorvel_gen::CFile> CFileServiceImp::CreateDir(const std::string& partition, const std::string& path,
                                                              const std::string& name, int32_t type) {
    auto dir = std::make_shared<CFile>(CFileOwner{context_, account_, email_}, name, NormalizeNetDiskDirPath(path),
                                       partition, true, type, true);
    dir->SetupModel();
    return dir;
}

void CFileServiceImp::QueryFiles(const std::string& condition, std::function<void(gem::SQLQuery&)> bind,
                                 FilesCallback callback) {
    auto db = database();
    if (!db) {
        if (callback) callback({}, kNoDatabase, "", CFileError::kDomain);
        return;
    }
    std::weak_ptr<CFileServiceImp> weak = weak_from_this();
    OpenFileDAOImp(db).read(condition, std::move(bind), [weak, callback](const Rows& rows) {
        // Answered on "main", not on the read queue (here, for the
        // downloaded files and for the offline search): the answer's files
        // are made with `preserveDir` and the file cache, which
        // `SetLocalStorePath` writes on "main", and a search's caller makes
        // them itself.
        postToMain([weak, callback, rows] {
            auto self = weak.lock();
            if (!self || !callback) return;
            Files files;
            for (const auto& row : rows) files.push_back(self->FileOf(row));
            callback(files, 0, "", "");
        });
    });
}

std::shared_ptr<zorvel_gen::ICancel> CFileServiceImp::QueryDownloadedFiles(FilesCallback callback) {
    auto db = database();
    if (!db) {
        if (callback) callback({}, kNoDatabase, "", CFileError::kDomain);
        return nullptr;
    }
    std::weak_ptr<CFileServiceImp> weak = weak_from_this();
    auto handle = std::make_shared<Cancelable>();
    OpenFileDAOImp(db).QuerySyncedFiles([weak, callback, handle](const Rows& rows) {
        // On "main", as `QueryFiles` says.
        postToMain([weak, callback, rows, handle] {
            auto self = weak.lock();
            if (!self || !callback) return;
            if (handle->isCancel()) return callback({}, kErrorCanceled, "", Error::kDomain);
            auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
            Files found;
            for (const auto& row : rows) {
                const std::string path =
                    LocalPathOfOpenFile(row, self->transfers_.fileCache, self->transfers_.preserveDir);
                if (files && !path.empty() && files->IsFileExist(path)) found.push_back(self->FileOf(row));
            }
            callback(found, 0, "", "");
        });
    });
    return handle;
}

void CFileServiceImp::SyncFiles(const Files& files, const std::shared_ptr<zorvel_gen::CFileUpdateCallback>& callback) {
    for (const auto& file : files) {
        if (file) file->Sync(callback);
    }
}

void CFileServiceImp::PauseSyncFiles(const Files& files) {
    for (const auto& file : files) {
        auto entity = std::dynamic_pointer_cast<CFile>(file);
        auto row = entity ? entity->mutableOpenFile() : nullptr;
        if (row) transfers_.Cancel(*row);
    }
}

void CFileServiceImp::MarkFilesUploadComplete(const Files& files) {
    std::vector<std::shared_ptr<MutableOpenFile>> done;
    for (const auto& file : files) {
        auto entity = std::dynamic_pointer_cast<CFile>(file);
        auto row = entity && entity->syncStatus() == 0 ? entity->mutableOpenFile() : nullptr;
        if (row && row->uploadFlag() != 0) done.push_back(row);
    }
    auto db = database();
    if (!done.empty() && db) OpenFileDAOImp(db).ClearUploadFlag(std::move(done));
}

std::shared_ptr<zorvel_gen::ICancel> CFileServiceImp::SearchFiles(const std::string& partition,
                                                                  const std::string& keyword, int32_t offset,
                                                                  int32_t pageSize, ResultsCallback callback) {
    auto db = database();
    if (!db) {
        answerError(callback, MakeError(kNoDatabase));
        return nullptr;
    }
    if (!networkReachable()) {
        // Offline: the table by name, whatever the partition and page.
        auto handle = std::make_shared<Cancelable>();
        OpenFileDAOImp(db).QueryFilesByKeyword(keyword, [callback, handle](const Rows& rows) {
            // On "main", as `QueryFiles` says.
            postToMain([callback, rows, handle] {
                if (!callback) return;
                if (handle->isCancel()) return answerError(callback, MakeError(kErrorCanceled));
                callback(rows, 0, "", "");
            });
        });
        return handle;
    }
    auto task = std::make_shared<SearchFilesTask>(context_, account_, partition, keyword, offset, pageSize);
    std::weak_ptr<SearchFilesTask> weak = task;
    task->successCallback = [weak, callback] {
        auto self = weak.lock();
        if (self && callback) callback(rowsOf(self->results), 0, "", "");
    };
    task->failureCallback = [callback](const ErrorPtr& error) { answerError(callback, error); };
    queueBiz(task);
    return task;
}

std::shared_ptr<zorvel_gen::ICancel> CFileServiceImp::DeleteFiles(
    const std::vector<std::shared_ptr<MutableOpenFile>>& rows, ResultsCallback callback) {
    struct Tally {
        size_t expected = 0;
        Rows done;
    };
    auto tally = std::make_shared<Tally>();
    for (const auto& row : rows) tally->expected += row ? 1 : 0;
    if (tally->expected == 0) return nullptr;
    // One handle for every removal: a cancel stops those still queued.
    auto handle = std::make_shared<CancelItems>();
    for (const auto& row : rows) {
        if (!row) continue;
        transfers_.Cancel(*row);
        auto task =
            std::make_shared<RemoveFileTask>(context_, account_, row, transfers_.fileCache, transfers_.preserveDir);
        task->onRemoved = [tally, callback](const std::shared_ptr<OpenFile>& removed) {
            tally->done.push_back(removed);
            if (tally->done.size() == tally->expected && callback) callback(tally->done, 0, "", "");
        };
        task->failureCallback = [tally, callback, row](const ErrorPtr& error) {
            row->setLastErrCode(error ? static_cast<int32_t>(error->error_code()) : 0);
            tally->done.push_back(row);
            if (tally->done.size() == tally->expected && callback) {
                callback(tally->done, error ? error->error_code() : 0, error ? error->error_msg() : "",
                         error ? error->domain() : "");
            }
        };
        handle->Add(task);
        queueBiz(task);
    }
    return handle;
}

std::shared_ptr<zorvel_gen::ICancel> CFileServiceImp::MoveFiles(const std::vector<std::shared_ptr<MutableOpenFile>>& rows,
                                                                const std::string& destPath,
                                                                const std::string& destPartition, bool copy,
                                                                ResultsCallback callback) {
    std::vector<std::shared_ptr<MutableOpenFile>> items;
    for (const auto& row : rows) {
        if (!row) continue;
        if (!copy && transfers_.Cancel(*row)) {
            CFileError busy(CFileTransfers::kRenameDuringTransfer);
            row->setLastErrCode(CFileTransfers::kRenameDuringTransfer);
            if (callback) callback({row}, busy.error_code(), busy.error_msg(), busy.domain());
            continue;
        }
        items.push_back(row);
    }
    if (items.empty()) return nullptr;
    auto task = std::make_shared<MoveFilesTask>(context_, account_, items, transfers_.fileCache,
                                                NormalizeNetDiskDirPath(destPath), destPartition,
                                                transfers_.preserveDir, autoRename_, copy);
    // A run that handed out its lists has answered: a cancel that then turns
    // its end into a failure is not a second answer.
    auto answered = std::make_shared<bool>(false);
    task->onSucceeded = [callback, answered](const Rows& done) {
        *answered = true;
        if (callback) callback(done, 0, "", "");
    };
    task->onFailed = [callback, copy, answered](const Rows& failed, const ErrorPtr& error) {
        *answered = true;
        if (!callback) return;
        if (error) return callback(failed, error->error_code(), error->error_msg(), error->domain());
        callback(failed, 0, "", copy ? "" : CFileError::kDomain);
    };
    task->failureCallback = [callback, answered](const ErrorPtr& error) {
        if (!callback || *answered) return;
        if (error) return callback({}, error->error_code(), error->error_msg(), error->domain());
        callback({}, 0, "", CFileError::kDomain);
    };
    queueBiz(task);
    return task;
}

std::shared_ptr<AMBaseTask> CFileServiceImp::UploadTempFileWithPath(const std::string& appOuterId,
                                                                    const std::string& mt, const std::string& name,
                                                                    const std::string& path,
                                                                    const TransferReport& report) {
    auto row = std::make_shared<MutableOpenFile>();
    row->setName(name);
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    row->setSize(files && !path.empty() ? files->GetFileSize(path) : 0);
    auto sdk = context_ ? context_ : SDKContext::sharedInstance();
    if (!path.empty())
        row->setLocalFilePath(zorvel::StringUtils::relativePath2Path(path, sdk->GetConfigValue(kConfigDocPath)));
    row->setStatus(3);
    row->setBytesOffset(0);
    return transfers_.RunUploadFileTask(row, mt, appOuterId, true, report);
}

std::shared_ptr<AMBaseTask> CFileServiceImp::UploadTempFileWithAsset(
    const std::string& appOuterId, const std::string& mt, const std::string& name,
    const std::shared_ptr<zorvel_gen::Asset>& asset, const std::shared_ptr<zorvel_gen::CFileUpdateCallback>& callback) {
    auto row = std::make_shared<MutableOpenFile>();
    row->setName(name);
    const int64_t size = asset ? asset->byteSize() : 0;
    row->setSize(size);
    row->setBytesOffset(0);
    row->setStatus(3);
    std::string local = asset ? asset->localUrl() : "";
    // Only an address is converted: a plain path would be decoded as one,
    // and a name holding "%" would then name another file.
    if (!local.empty() && local.find("://") != std::string::npos) local = zorvel::StringUtils::FilePathFromURL(local);
    if (local.empty()) {
        // An asset not on the disk yet is looked for in the user's
        // temporary cache, where its content is put.
        auto temp = CacheCenter::sharedInstance()->GetCache("temp", email_, "");
        local = temp ? temp->GetCachePath(temp->GenerateUUID(name, size), name) : "";
    }
    auto sdk = context_ ? context_ : SDKContext::sharedInstance();
    const std::string documents = sdk ? sdk->GetConfigValue(kConfigDocPath) : "";
    if (!local.empty()) row->setLocalFilePath(zorvel::StringUtils::relativePath2Path(local, documents));
    if (asset && !asset->thumbnailPath().empty())
        row->setThumbnailPath(zorvel::StringUtils::relativePath2Path(asset->thumbnailPath(), documents));
    return transfers_.RunUploadFileTask(row, mt, appOuterId, true, ReportTo(callback));
}

std::shared_ptr<AMBaseTask> CFileServiceImp::DownloadTempFile(const std::string& itemId, const std::string& mt,
                                                              const std::string& appOuterId,
                                                              const std::string& destination,
                                                              const TransferReport& report) {
    auto row = std::make_shared<MutableOpenFile>();
    row->setItemId(itemId);
    row->setName("temp_file");
    row->setSize(0);
    row->setStatus(1);
    row->setLocalFilePath(destination);
    return transfers_.RunDownloadFileTask(row, mt, appOuterId, true, report);
}

std::shared_ptr<AMBaseTask> CFileServiceImp::DownloadBigAttachment(const std::string& attachId,
                                                                   const std::string& name, int64_t size,
                                                                   const std::string& destination,
                                                                   const TransferReport& report) {
    if (attachId.empty() || size <= 0 || destination.empty()) return nullptr;
    auto row = std::make_shared<MutableOpenFile>();
    row->setItemId(attachId);
    // The partial's place follows the id and the name: the same attachment
    // finds its partial again after a restart.
    row->setName(name.empty() ? "big_attachment" : name);
    row->setSize(size);
    row->setStatus(1);
    row->setLocalFilePath(destination);
    return transfers_.RunDownloadFileTask(row, MtTypeName(zorvel_gen::CFileType::kTempFileSpace), "", true, report);
}

std::string CFileServiceImp::contentBase() const {
    auto config = RPCClientFactory::sharedInstance()->GetConfig(email_);
    if (!config) config = RPCConfig::EnvironmentConfig();
    return config ? config->getUrl("content") : "";
}

std::string CFileServiceImp::DownloadUrlForTempFile(const std::string& itemId, const std::string& mt,
                                                    const std::string& appOuterId) const {
    std::string base = contentBase();
    // A base kept with its closing "/" would give "//v1/...", a path the
    // content service does not serve.
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/v1/openfile/download?mt=" + mt + "&itemid=" + zorvel::StringUtils::url_encode(itemId) +
           "&appouterid=" + appOuterId;
}

std::string CFileServiceImp::AuthorizedDownloadURL(const std::string& address) const {
    auto client = RPCClientFactory::sharedInstance()->get_client(email_);
    return AuthorizedContentURL(address, contentBase(), client ? client->getToken() : "");
}

void CFileServiceImp::OnMessage(const std::shared_ptr<Message<CFileSyncData>>& message) {
    if (!message || !MessageIsFor(message->email, email_)) return;
    const auto& [row, callback] = message->data;
    const TransferReport report = ReportTo(callback);
    if (message->topic == kTopicFileSync) return transfers_.Sync(row, report);
    if (message->topic != kTopicFileUpdate) return;
    const std::string name = message->argument;
    std::weak_ptr<CFileServiceImp> weak = weak_from_this();
    transfers_.Rename(
        row,
        [weak, name, report](const std::shared_ptr<MutableOpenFile>& target) {
            auto self = weak.lock();
            if (!self) return;
            auto task = std::make_shared<RenameFileTask>(self->context_, self->account_, target, name,
                                                         self->transfers_.fileCache, self->transfers_.preserveDir);
            task->onRenamed = [report](const std::shared_ptr<OpenFile>& renamed) {
                if (report) report(renamed, true);
            };
            task->failureCallback = [target, report](const ErrorPtr& error) {
                target->setLastErrCode(error ? static_cast<int32_t>(error->error_code()) : 0);
                if (report) report(target, true);
            };
            self->queueBiz(task);
        },
        report);
}

void CFileServiceImp::OnMessage(const std::shared_ptr<Message<CFileNotifyData>>& message) {
    if (!message || !MessageIsFor(message->email, email_) || message->topic != kTopicFilePause) return;
    if (message->data) transfers_.Pause(message->data->mutableCopy());
}

void CFileServiceImp::OnMessage(const std::shared_ptr<Message<CFileFolderData>>& message) {
    if (!message || !MessageIsFor(message->email, email_) || message->topic != kTopicFolderRefresh) return;
    ListFilesInPath(std::get<1>(message->data), std::get<0>(message->data), 0, false, nullptr);
}

}  // namespace wan
