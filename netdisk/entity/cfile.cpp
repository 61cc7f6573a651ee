/*
 * Presents one cloud drive file or folder over two rows: row_, which the getters read, and
 * mutable_, the writable one that changes go to. An entity made from a stored row starts without a
 * writable one and copies it when needed, so the row values it reports stay as stored; a new entry
 * uses one object for both and shows changes at once. Assigning content fills the writable row and
 * saves it through SetupModel, in a job on the owner's database. Sync, pause and rename post
 * messages to queues, while sharing and document previews run as tasks.
 */
#include "netdisk/entity/cfile.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/cache/cache_center.h"
#include "driver/error/error.h"
#include "driver/task/am_task_center.h"
#include "driver/util/clock.h"
#include "driver/util/pinyin.h"
#include "gem/sql_query.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/query/photo_preview.h"
#include "netdisk/queue/cfile_message_queue.h"
#include "netdisk/task/drive_task_support.h"
#include "netdisk/task/share_search_tasks.h"
#include "account.h"
#include "open_file.h"
#include "src/skeleton/biz/get_preview_url_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"

namespace wan {

namespace {

// Hands the reported file's outcome to a rename's completion.
class CFileRenameStep final : public zorvel_gen::CFileUpdateCallback {
public:
    explicit CFileRenameStep(CFile::Completion completion) : completion_(std::move(completion)) {}
    void call(const std::shared_ptr<zorvel_gen::CFile>& file, bool finished) override {
        // Progress reports are skipped, and so is a second finished one, since the first moved the
        // completion out.
        if (!finished || !completion_) return;
        auto completion = std::move(completion_);
        completion_ = nullptr;
        auto error = file ? file->lastError() : nullptr;
        if (error) return completion(error->error_code(), "", error->domain());
        completion(0, "", "");
    }

private:
    CFile::Completion completion_;
};

// The next upload order of each folder ("dir-partition"), read from the
// table once and counted on in memory.
int32_t nextUploadFlag(const std::shared_ptr<gem::ReadWriteConnection>& c, const std::string& dir,
                       const std::string& partition) {
    static std::mutex mutex;
    // Allocated once and never freed, so a job still running while the process exits can use it.
    static auto* flags = new std::unordered_map<std::string, int32_t>();
    std::lock_guard<std::mutex> lock(mutex);
    const std::string key = dir + "-" + partition;
    auto found = flags->find(key);
    if (found == flags->end()) {
        int32_t largest = 0;
        auto q = gem::SQLQuery::prepare(c, "SELECT MAX(uploadFlag) FROM OpenFile WHERE partition = ? and dir = ?",
                                        false);
        if (q) {
            q->bind(partition);
            q->bind(dir);
            if (q->next()) largest = q->int32ValueAtIndex(0);
        }
        found = flags->emplace(key, largest).first;
    }
    // Raises the kept count and returns it: with a largest flag of 7 the folder's first call gives
    // 8 and the next gives 9 without a query. For a folder with no rows MAX is NULL, read as 0, so
    // numbering starts at 1.
    return ++found->second;
}

// The name the owner goes by: the signed-in user's display name, the
// account's nickname while no user of that address is loaded.
std::string ownerAlias(const CFileOwner& owner) {
    auto root = SDKRoot::Process();
    auto users = root ? root->userCache() : nullptr;
    if (auto user = users && !owner.email.empty() ? users->GetUser(owner.email, false) : nullptr) return user->name();
    return owner.account ? owner.account->nickname() : "";
}

std::shared_ptr<zorvel_gen::PlatformFileManager> entityFileManager() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
}

// Rows record paths relative to the configured documents directory; localPathOfRow joins them to
// the same config value again, so the two must change together.
std::string relativeToDocuments(const std::shared_ptr<SDKContext>& context, const std::string& path) {
    auto sdk = context ? context : SDKContext::sharedInstance();
    return zorvel::StringUtils::relativePath2Path(path, sdk ? sdk->GetConfigValue(kConfigDocPath) : "");
}

}  // namespace

CFileOwner CFileOwner::Of(const std::shared_ptr<zorvel_gen::User>& user) {
    auto owner = std::dynamic_pointer_cast<User>(user);
    if (!owner) return {};
    return {SDKContext::sharedInstance(), owner->account(), owner->email()};
}

CFile::CFile(std::shared_ptr<OpenFile> row, CFileOwner owner, bool preserveDir)
    : row_(std::move(row)), owner_(std::move(owner)), preserveDir_(preserveDir) {
    // The row is kept as it was given, also a writable one (a transfer's):
    // the entity's first change goes to a copy of it (`writableRow`).
    fromRow_ = row_ != nullptr;
    if (row_ && IsImageExtension(extension()))
        preview_ = std::make_shared<PhotoPreview>(row_, owner_.email, owner_.context, preserveDir_);
    // A percentage fixed at construction: 250 of 1000 bytes gives 25. Multiplying first keeps the
    // integer division from yielding 0, and the size test avoids dividing by zero for an empty
    // file.
    if (row_ && !isDir() && row_->size() >= 1) progress_ = static_cast<int32_t>(row_->bytesOffset() * 100 / row_->size());
    // Resolved once and kept. localPathOfRow uses row_ without a null check, so the test here is
    // needed.
    if (row_ && !isDir()) localPath_ = localPathOfRow();
}

CFile::CFile(CFileOwner owner, const std::string& name, const std::string& dir, const std::string& partition,
             bool isFolder, int32_t moduleType, bool preserveDir)
    : owner_(std::move(owner)), preserveDir_(preserveDir) {
    mutable_ = std::make_shared<MutableOpenFile>();
    mutable_->setPartition(partition);
    mutable_->setName(name);
    mutable_->setDir(dir);
    mutable_->setType(isFolder ? "dir" : "file");
    mutable_->setStatus(2);
    // A start value: SetupModel gives a file its place in the folder's order when saving, while a
    // folder keeps 1.
    mutable_->setUploadFlag(1);
    mutable_->setMimeType(moduleType);
    std::string pinyin = PinyinOfString(name);
    mutable_->setPinyinName(zorvel::StringUtils::to_lowercase(pinyin));
    const int64_t now = NowSeconds();
    mutable_->setCTime(now);
    mutable_->setUTime(now);
    mutable_->setCreatorEmail(owner_.email);
    mutable_->setCreatorAlias(ownerAlias(owner_));
    // Both pointers now share one object, so later setters show in the getters at once.
    row_ = mutable_;
}

bool CFile::SetupModel() {
    auto sdk = owner_.context ? owner_.context : SDKContext::sharedInstance();
    auto database = sdk ? sdk->GetContext(owner_.email) : nullptr;
    if (!database || !mutable_) return false;
    bool stored = false;
    auto row = mutable_;
    // Waits for the job, so the lambda may capture locals by reference. The result stays false
    // when the job does not run.
    database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // Numbered inside the job, on the connection that then writes the row. A file takes a new,
        // higher number at each save.
        if (row->type() == "file") row->setUploadFlag(nextUploadFlag(c, row->dir(), row->partition()));
        stored = SaveDriveRow(database, c, row);
    });
    return stored;
}

std::shared_ptr<MutableOpenFile> CFile::mutableOpenFile() {
    if (mutable_ || !row_) return mutable_;
    // This copy is not kept: changes to it do not reach the entity, unlike those made through
    // writableRow().
    return row_->mutableCopy();
}

std::shared_ptr<MutableOpenFile> CFile::writableRow() {
    // Copied once and kept, so later changes build on earlier ones; row_ is left untouched.
    if (!mutable_ && row_) mutable_ = row_->mutableCopy();
    return mutable_;
}

// The row as stored, while there is one: the writable copy holds what was
// asked of the service, and an entity made from the updated row shows it.
std::shared_ptr<OpenFile> CFile::current() const { return row_ ? row_ : mutable_; }

int64_t CFile::dataId() { return current() ? static_cast<int64_t>(current()->rid()) : 0; }

std::string CFile::fileId() {
    auto row = current();
    if (!row) return "";
    // Without an item id the row id stands in: rid 42 gives "42". The answer therefore changes
    // once the row has an item id.
    return row->itemId().empty() ? std::to_string(row->rid()) : row->itemId();
}

std::string CFile::partition() { return current() ? current()->partition() : ""; }

std::string CFile::path() { return current() ? JoinNetDiskPath(current()->dir(), current()->name()) : ""; }

std::string CFile::name() { return current() ? current()->name() : ""; }

// A folder has none, whatever its name: a folder named "x.png" is no image.
std::string CFile::extension() { return isDir() ? "" : FileExtensionOf(name()); }

int64_t CFile::size() { return current() ? current()->size() : 0; }

int32_t CFile::syncStatus() { return current() ? current()->status() : kNoRow; }

int32_t CFile::syncProgress() { return progress_; }

std::string CFile::localPath() {
    if (!localPath_.empty()) return localPath_;
    // A folder, or a new entry with no file assigned: what the row records,
    // as stored.
    auto row = current();
    return row ? row->localFilePath() : "";
}

std::string CFile::localPathOfRow() const {
    const auto& row = row_;
    // The user's own file (an upload's source) comes first: the drive's
    // cache holds a copy only once the file has been downloaded.
    if (!row->localFilePath().empty()) {
        auto sdk = owner_.context ? owner_.context : SDKContext::sharedInstance();
        const std::string documents = sdk ? sdk->GetConfigValue(kConfigDocPath) : "";
        const std::string own = zorvel::StringUtils::fullPathFromRelativePath(row->localFilePath(), documents);
        auto fileManager = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
        // A recorded file that is gone falls through to the drive's cache below.
        if (!own.empty() && fileManager && fileManager->IsFileExist(own)) return own;
    }
    auto cache = CacheCenter::sharedInstance()->GetCache("open_file", owner_.email, "");
    return LocalPathOfOpenFile(row, cache, preserveDir_);
}

std::shared_ptr<zorvel_gen::Error> CFile::lastError() {
    auto row = current();
    // Zero and negative codes count as no error; CFileRenameStep relies on this to tell a
    // successful rename from a failed one.
    if (!row || row->lastErrCode() <= 0) return nullptr;
    return std::make_shared<Error>(row->lastErrCode(), "", false);
}

void CFile::Sync(const std::shared_ptr<zorvel_gen::CFileUpdateCallback>& callback) {
    if (!row_) return;
    // Posts the kept writable copy, making it if need be, so a later Pause() hands over the same
    // object.
    PostDriveMessage<CFileSyncData>(kQueueOpenFileSync, kTopicFileSync, owner_.email,
                                    CFileSyncData(writableRow(), callback));
}

void CFile::Pause() {
    // The row a transfer was handed, when the entity has one.
    std::shared_ptr<OpenFile> row = mutable_ ? mutable_ : row_;
    if (row) PostDriveMessage<CFileNotifyData>(kQueueOpenFileNotify, kTopicFilePause, owner_.email, row);
}

void CFile::Rename(const std::string& name, Completion completion) {
    auto row = writableRow();
    // Copied, not moved: if posting fails, the completion is still needed below to report it. Once
    // the message is posted, answering is left to the step.
    auto step = std::make_shared<CFileRenameStep>(completion);
    if (row && PostDriveMessage<CFileSyncData>(kQueueOpenFileSync, kTopicFileUpdate, owner_.email,
                                               CFileSyncData(row, step), name)) {
        return;
    }
    if (completion) completion(kNotReady, "cloud drive not ready", CFileError::kDomain);
}

void CFile::AssignAsset(const std::shared_ptr<zorvel_gen::Asset>& asset) {
    // An entity from a stored row has no writable row until one of its other calls has made the
    // copy; before that, nothing is assigned.
    auto row = mutable_;
    if (!asset || !row) return;
    if (row->type() == "dir") {
        SetupModel();
        return;
    }
    row->setSize(asset->byteSize());
    row->setBytesOffset(0);
    row->setStatus(3);
    std::string file = asset->localUrl();
    if (!file.empty()) {
        file = zorvel::StringUtils::FilePathFromURL(file);
    } else if (auto temp = CacheCenter::sharedInstance()->GetCache("temp", owner_.email, "")) {
        // Content not on the disk yet goes to the user's temporary cache.
        file = temp->GetCachePath(temp->GenerateUUID(row->name(), row->size()), row->name());
    }
    // The local copy is the file recorded: an asset with a file of its own is
    // there, not in the temporary cache, which holds only the content of
    // assets that have none.
    localPath_ = file;
    // The full path stays in localPath_ for reading, while the row gets the relative one; an empty
    // path is stored as empty without conversion.
    row->setLocalFilePath(file.empty() ? "" : relativeToDocuments(owner_.context, file));
    const std::string thumbnail = asset->thumbnailPath();
    if (!thumbnail.empty()) row->setThumbnailPath(relativeToDocuments(owner_.context, thumbnail));
    // Comes last because it stores the row as it stands; values set afterwards would not be saved.
    SetupModel();
}

std::string CFile::fileInfo() { return current() ? current()->fileInfo() : ""; }
bool CFile::isDir() { return current() && current()->type() == "dir"; }
int32_t CFile::fileCount() { return current() ? current()->childrenTotal() : 0; }
int64_t CFile::createTime() { return current() ? current()->cTime() : 0; }
int64_t CFile::modidyTime() { return current() ? current()->uTime() : 0; }
std::string CFile::author() { return current() ? current()->creatorEmail() : ""; }
std::string CFile::authorAlias() { return current() ? current()->creatorAlias() : ""; }

std::vector<std::string> CFile::shareList() {
    // The share list of the row as stored, not of a copy being changed.
    if (!fromRow_) return {};
    return row_->shareList();
}

int32_t CFile::Write(const std::string& bytes) {
    (void)bytes;
    return 0;
}

int32_t CFile::Read(const std::function<void(const std::string&, const std::string&)>& done) {
    if (syncStatus() == 1) return kDownloading;
    char* buffer = nullptr;
    const int64_t length = zorvel::FileUtils::readFile(localPath(), &buffer);
    // Owned before the callback runs, so the array is freed even if the callback throws.
    const std::unique_ptr<char[]> owned(buffer);
    // The callback runs before Read returns, and only when a buffer came back. Passing the length
    // keeps content with zero bytes inside whole.
    if (buffer && done) done(std::string(buffer, static_cast<size_t>(length)), "");
    return 0;
}

int32_t CFile::AssignLocalFile(const std::string& path) {
    // A stored row with status 2 gets a fresh copy in place of any earlier one. With another
    // status the call needs a writable row made before, or it ends in kNoWritableRow.
    if (fromRow_ && row_->status() == 2) mutable_ = row_->mutableCopy();
    auto row = mutable_;
    if (!row) return kNoWritableRow;
    auto files = entityFileManager();
    row->setSize(files ? files->GetFileSize(path) : 0);
    if (!path.empty()) {
        localPath_ = path;
        row->setLocalFilePath(relativeToDocuments(owner_.context, path));
    }
    row->setStatus(3);
    row->setBytesOffset(0);
    // For an entity from a stored row, localPath() now gives the new file, while size() and
    // syncStatus() still report row_.
    SetupModel();
    return 0;
}

bool CFile::isSupportDocPreview() {
    return fromRow_ && DocPreviewManager::sharedInstance()->CanPreview(row_->name());
}

std::shared_ptr<zorvel_gen::ICancel> CFile::GetDocPreviewURL(std::function<void(const std::string&)> done,
                                                              Completion failed) {
    auto row = current();
    // Without an item id the failure is reported before this returns, and the null handle tells
    // the caller that no task was started.
    if (!row || row->itemId().empty()) {
        CFileError error(kNoItem);
        if (failed) failed(error.error_code(), error.error_msg(), error.domain());
        return nullptr;
    }
    auto task = std::make_shared<GetPreviewURLTask>(owner_.email, "netdisk", "", "", row->itemId(), owner_.email);
    // The task owns this callback, so capturing the task strongly would make a cycle that keeps it
    // alive.
    std::weak_ptr<GetPreviewURLTask> weak = task;
    task->successCallback = [weak, done] {
        auto self = weak.lock();
        if (self && done) done(self->url);
    };
    task->failureCallback = [failed](const ErrorPtr& error) {
        if (failed) failed(error ? error->error_code() : 0, error ? error->error_msg() : "", error ? error->domain() : "");
    };
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, kNormalQueueID);
    return task;
}

int32_t CFile::mtType() { return current() ? current()->mimeType() : 0; }

std::shared_ptr<zorvel_gen::PhotoPreview> CFile::previewItem() {
    // The preview names this entity as its source, without keeping it.
    if (auto* preview = dynamic_cast<PhotoPreview*>(preview_.get())) preview->setSourceFile(weak_from_this());
    return preview_;
}

std::shared_ptr<zorvel_gen::ICancel> CFile::AppendSharedTo(const std::vector<std::string>& users,
                                                            Completion completion) {
    return share(users, false, std::move(completion));
}

std::shared_ptr<zorvel_gen::ICancel> CFile::CancelSharedTo(const std::vector<std::string>& users,
                                                            Completion completion) {
    return share(users, true, std::move(completion));
}

// Adding and removing users share this path and differ in the cancel flag handed to the task.
std::shared_ptr<zorvel_gen::ICancel> CFile::share(const std::vector<std::string>& users, bool cancel,
                                                   Completion completion) {
    auto row = current();
    if (!row || row->itemId().empty()) {
        CFileError error(kNoItem);
        if (completion) completion(error.error_code(), error.error_msg(), error.domain());
        return nullptr;
    }
    auto task = std::make_shared<ShareUpdateTask>(owner_.context, owner_.account, users, row->itemId(),
                                                  row->partition(), row->mimeType(), cancel);
    // Captures the completion and not the task, so no cycle arises. Both callbacks hold their own
    // copy, since either may be the one to run.
    task->successCallback = [completion] {
        if (completion) completion(0, "", "");
    };
    task->failureCallback = [completion](const ErrorPtr& error) {
        if (completion) completion(error ? error->error_code() : 0, error ? error->error_msg() : "",
                                   error ? error->domain() : "");
    };
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, kNormalQueueID);
    return task;
}

}  // namespace wan
