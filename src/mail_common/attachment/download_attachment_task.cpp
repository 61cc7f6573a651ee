/*
 * Downloads one attachment as a task: it settles the local target and the file id, sends the
 * request and turns the answer into an outcome. The constructor used decides the path in
 * `process`: a package goes to `DownloadPackage`, a held row to `DoDownload`, and bare ids to
 * `lookUpRow`, which fills `attachment_` and then joins `DoDownload`. Both routes meet in `send`,
 * whose `writesStatus` flag sends the answer through `finishRow` for a row or straight to
 * `postOutcome` for a package. Callbacks hold the task weakly, so it must be owned by a
 * `shared_ptr` that lives until `complete`; otherwise they return without reporting anything.
 */
#include "src/mail_common/attachment/download_attachment_task.h"

#include <filesystem>
#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/cache/cache_center.h"
#include "driver/rpc/thread_finger_print.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/requests/api_content_requests.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kDownloadAttachmentTaskModule = "DownloadAttachmentTask";
constexpr const char* kMailCacheName = "mail";
constexpr const char* kNotFoundText = "can't find attachment in db";
constexpr const char* kCanceledText = "request is canceled";

std::shared_ptr<zorvel_gen::PlatformFileManager> downloadAttachmentTaskFileManager() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
}

// Does nothing when the path has no directory part or no file manager is set; the callers send
// their request either way.
void makeParentDirectory(const std::string& path) {
    const std::string directory = zorvel::FileUtils::fileDirFromFilePath(path);
    auto files = downloadAttachmentTaskFileManager();
    if (directory.empty() || !files) return;
    // A directory that cannot be made shows as the transfer's failure.
    if (!files->IsFileExist(directory)) files->MakeDir(directory);
}

// The caller's codes stay as the transport gave them (-4 for a cancel).
ErrorPtr errorOf(int64_t code, const std::string& message) { return std::make_shared<Error>(code, message, false); }

}  // namespace

// `attachmentId_` and `fileName_` stay empty here: `DoDownload` takes the id and the server file
// name from the row instead. This is the one constructor that turns retries off.
DownloadAttachmentTask::DownloadAttachmentTask(std::string mailId, std::string ownerEmail,
                                               std::shared_ptr<Attachment> row, std::shared_ptr<SDKContext> context,
                                               std::shared_ptr<Account> account, std::string fileType,
                                               std::string spaceId)
    : BizBaseTask(std::move(context), std::move(account)),
      mailId_(std::move(mailId)),
      ownerEmail_(std::move(ownerEmail)),
      fileType_(std::move(fileType)),
      spaceId_(std::move(spaceId)),
      attachment_(std::move(row)),
      retries_(false) {
    timeoutSeconds = kRowTimeoutSeconds;
}

// `attachment_` starts null, which is what makes `process` choose the look-up. `retries_` keeps
// its default of true.
DownloadAttachmentTask::DownloadAttachmentTask(std::string mailId, std::string ownerEmail, std::string attachmentId,
                                               std::string fileType, std::shared_ptr<SDKContext> context,
                                               std::shared_ptr<Account> account, std::string spaceId)
    : BizBaseTask(std::move(context), std::move(account)),
      mailId_(std::move(mailId)),
      ownerEmail_(std::move(ownerEmail)),
      fileType_(std::move(fileType)),
      attachmentId_(std::move(attachmentId)),
      spaceId_(std::move(spaceId)) {}

// `fileName_` is computed from the member `localPath_`, since the parameter has been moved from by
// then. This relies on the class declaring `localPath_` before `fileName_`: members are
// initialised in declaration order, whatever the order of this list. The neighbouring string
// parameters have one type, so a swapped path and email would still compile.
DownloadAttachmentTask::DownloadAttachmentTask(std::string mailId, std::string localPath, std::string ownerEmail,
                                               std::string attachmentId, std::string fileType,
                                               std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                               std::string spaceId)
    : BizBaseTask(std::move(context), std::move(account)),
      mailId_(std::move(mailId)),
      ownerEmail_(std::move(ownerEmail)),
      fileType_(std::move(fileType)),
      attachmentId_(std::move(attachmentId)),
      localPath_(std::move(localPath)),
      spaceId_(std::move(spaceId)),
      fileName_(zorvel::FileUtils::fileNameFromfilePath(localPath_)),
      package_(true) {}

std::shared_ptr<zorvel_gen::ICancel> DownloadAttachmentTask::Enqueue(
    const std::shared_ptr<DownloadAttachmentTask>& task, std::function<void(const ErrorPtr&)> failure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress, bool traced) {
    if (!task) return nullptr;
    // Read here, before queuing, because the fingerprint is that of the thread running this line;
    // inside `process` it would name the task's thread.
    if (traced) task->setIdentifier(GetThreadFingerPrint());
    // The wrapper lets callers pass an empty function: invoking an empty `std::function` directly
    // would throw `std::bad_function_call`.
    task->failureCallback = [failure = std::move(failure)](const ErrorPtr& error) {
        if (failure) failure(error);
    };
    task->progressCallback = [progress](uint64_t current, uint64_t total, const std::string&) {
        if (progress) progress->call(static_cast<int64_t>(current), static_cast<int64_t>(total));
    };
    // Identifier and callbacks are installed before this point, so they are in place whenever the
    // center starts the task.
    if (auto center = SDKRoot::GetTaskCenter()) {
        center->addTask(task, kQueueId);
    } else {
        // After logout nothing runs tasks: answer rather than leave the
        // caller waiting.
        task->complete(MakeError(kErrorCanceled));
    }
    // Without a task center the handle returned belongs to a task that has already been completed,
    // so callers still get a non-null result.
    return task;
}

// A row download ends with its first error. The other two kinds leave the decision to the base
// class, and a by-id task that runs again after its row was found skips the look-up, because
// `attachment_` is then set.
KVTaskRetryType DownloadAttachmentTask::retryType(const ErrorPtr& error) {
    return retries_ ? BizBaseTask::retryType(error) : KVTaskRetryTypeNone;
}

// The relative path wins over the URL. It is joined to the documents directory configured at the
// time of the call, so it still resolves if that directory has moved since the row was stored.
std::string DownloadAttachmentTask::LocalPathOf(const Attachment& row) {
    if (!row.relativePath().empty()) {
        const std::string documents = SDKContext::sharedInstance()->GetConfigValue(kConfigDocPath);
        return zorvel::StringUtils::fullPathFromRelativePath(row.relativePath(), documents);
    }
    return zorvel::StringUtils::FilePathFromURL(row.localURL());
}

// Answers false whenever the question cannot be settled: an empty argument, no cache for the
// account, or a cache without a base path.
bool DownloadAttachmentTask::InsideMailCache(const std::string& accountEmail, const std::string& path) {
    if (path.empty() || accountEmail.empty()) return false;
    auto cache = CacheCenter::sharedInstance()->GetCache(kMailCacheName, accountEmail, std::string());
    if (!cache || cache->basePath().empty()) return false;
    // Lexical: ".." steps are resolved, so "cache/x/../../y" is outside.
    const std::filesystem::path root = std::filesystem::path(cache->basePath()).lexically_normal();
    // With root `/c/mail`, the path `/c/mail/a/../../x` normalises to `/c/x`, whose relative form
    // `../x` starts with ".." and is refused, while `/c/mail/a/b` gives `a/b` and passes.
    const std::filesystem::path file = std::filesystem::path(path).lexically_normal();
    if (!file.is_absolute() || !root.is_absolute()) return false;
    const auto relative = file.lexically_relative(root);
    // An empty result means no relative path exists between the two, as with different drives on
    // Windows.
    if (relative.empty()) return false;
    const std::string first = relative.begin()->string();
    // "." is the cache root itself, and an empty file name comes from a trailing slash, as in
    // `/c/mail/d/`. Both name directories, so neither can be a download target.
    return first != ".." && first != "." && relative.filename() != "";
}

// The package test comes first because a package also has a null `attachment_` and would otherwise
// fall through to the look-up.
void DownloadAttachmentTask::process() {
    if (package_) return DownloadPackage();
    if (attachment_) return DoDownload();
    lookUpRow();
}

void DownloadAttachmentTask::lookUpRow() {
    // Without these the look-up can find nothing: fail now rather than
    // leave the task to the health check.
    if (mailId_.empty() || attachmentId_.empty() || fileType_.empty()) {
        LogError(kDownloadAttachmentTaskModule, "process", identifier(), "<Attachment Download> download by id without mail id, file id or file type");
        postOutcome(errorOf(kCodeNotFound, kNotFoundText));
        return;
    }
    // File type "3" searches calendar rows, "2" signature rows and any other value mail rows. The
    // type is cleared for "2" only after the emptiness check above, which would otherwise reject
    // it, and before it is copied below, so the log and the request both see it empty.
    int32_t parentType = kAttachmentParentMail;
    if (fileType_ == "3") {
        parentType = kAttachmentParentCalendar;
    } else if (fileType_ == "2") {
        parentType = kAttachmentParentSignature;
        // A signature's resource is asked for without a file type.
        fileType_.clear();
    }
    auto database = GetContext();
    std::weak_ptr<DownloadAttachmentTask> weak = weak_from_this();
    // The read block runs on another thread and may outlive the task, so it works on copies
    // instead of members.
    const std::string attachmentId = attachmentId_;
    const std::string fileType = fileType_;
    const bool started = database && database->executeRead([weak, attachmentId, fileType, parentType](
                                                               const std::shared_ptr<gem::ReadConnection>& connection) {
        std::shared_ptr<Attachment> row;
        // The bind order must follow the placeholders: id first, then parent type. The first
        // matching row is used, and the mail id takes no part in the search.
        if (auto query = Attachment::queryWithCondition("attachmentID = ? AND parentType = ?", connection)) {
            query->bind(attachmentId);
            query->bind(parentType);
            if (query->next()) row = Attachment::objectFromQuery(query, 0, true);
            query->reset();
        }
        if (!row) {
            LogError(kDownloadAttachmentTaskModule, "process", "", "<Attachment Download> can't find attachment with fileId(%s), fileType(%s)",
                     LogSafeText(attachmentId).c_str(), LogSafeText(fileType).c_str());
        }
        // `attachment_` has no lock, so the row is handed over and the download continued on the
        // main thread.
        postToMain([weak, row] {
            auto self = weak.lock();
            if (!self) return;
            if (!row) return self->postOutcome(errorOf(kCodeNotFound, kNotFoundText));
            self->attachment_ = row;
            self->DoDownload();
        });
    });
    // Covers both a missing database and a read that was not accepted; in neither case is the
    // block relied on to answer.
    if (!started) postOutcome(errorOf(kCodeNotFound, kNotFoundText));
}

void DownloadAttachmentTask::DoDownload() {
    if (!attachment_) return postOutcome(errorOf(kCodeNotFound, kNotFoundText));
    localPath_ = LocalPathOf(*attachment_);
    // A row's file lives in the account's mail cache; anything else (an
    // empty path, a name that climbs out) is not a file this task may write.
    if (!account || !InsideMailCache(account->email(), localPath_)) {
        LogError(kDownloadAttachmentTaskModule, "DoDownload", identifier(), "<Attachment Download> attachment(%s) has no file in the mail cache",
                 LogSafeText(attachment_->attachmentID()).c_str());
        return postOutcome(errorOf(kCodeNotFound, kNotFoundText));
    }
    // Checked before the directory is made and the request sent, so a task cancelled while waiting
    // leaves no new directory, yet its row is still marked 3.
    if (isCancel()) return finishRow(kStatusCancelled, errorOf(kCodeCanceled, kCanceledText));
    makeParentDirectory(localPath_);
    // The id comes from the row because `attachmentId_` is empty when the caller supplied the row
    // itself.
    send(fileName_.empty() ? attachment_->fileNameInServer() : fileName_, attachment_->attachmentID(), true);
}

void DownloadAttachmentTask::DownloadPackage() {
    if (localPath_.empty()) return postOutcome(errorOf(kCodeNotFound, kNotFoundText));
    // No row is involved, so a cancel is reported directly, without the status write that
    // `DoDownload` makes.
    if (isCancel()) return postOutcome(errorOf(kCodeCanceled, kCanceledText));
    makeParentDirectory(localPath_);
    send(fileName_, attachmentId_, false);
}

// Expects `localPath_` to be settled and its directory made by the caller; it reads the path from
// the member, not from an argument.
void DownloadAttachmentTask::send(const std::string& name, const std::string& fileId, bool writesStatus) {
    auto request = std::make_shared<ApiDownloadAttachmentRequest>(localPath_, name, mailId_, ownerEmail_, fileId,
                                                                  fileType_, spaceId_);
    std::weak_ptr<DownloadAttachmentTask> weak = weak_from_this();
    request->onSuccess = [weak, writesStatus](const std::shared_ptr<ApiBaseResponse>&) {
        auto self = weak.lock();
        if (!self) return;
        if (writesStatus) return self->finishRow(kStatusDownloaded, nullptr);
        self->postOutcome(nullptr);
    };
    request->onFailure = [weak, writesStatus](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        // A failure without a response becomes -1, which counts as a failure and not as a cancel.
        const int32_t code = response ? response->resultCode : -1;
        const std::string message = response ? response->resultMsg : std::string();
        if (code != kCodeCanceled) {
            LogError(kDownloadAttachmentTaskModule, "DoDownload", self->identifier(), "<Attachment Download> download error (code:%d, msg:%s)",
                     code, LogSafeText(message).c_str());
        }
        // Nothing is deleted: the transport never touched the target, so
        // an earlier complete copy there stays.
        auto error = errorOf(code, message);
        // For a row, -4 stores status 3, while -1 or any other code stores 4; the caller receives
        // the original code in both cases.
        if (writesStatus) return self->finishRow(code == kCodeCanceled ? kStatusCancelled : kStatusFailed, error);
        self->postOutcome(error);
    };
    // `Enqueue` casts these values back to signed, so a total of -1 passes through as
    // 18446744073709551615 and reaches the caller as -1 again.
    request->onDownloadProgress = [weak](int64_t done, int64_t total) {
        auto self = weak.lock();
        if (self && self->progressCallback) {
            self->progressCallback(static_cast<uint64_t>(done), static_cast<uint64_t>(total), std::string());
        }
    };
    sendRequest(request);
}

// A null `error` means success. Without a database or a row, the outcome is passed on with no
// status written.
void DownloadAttachmentTask::finishRow(int32_t status, const ErrorPtr& error) {
    auto database = GetContext();
    auto row = attachment_;
    if (!database || !row) return postOutcome(error);
    std::weak_ptr<DownloadAttachmentTask> weak = weak_from_this();
    database->executeWrite(
        [row, status](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                      gem::TransactionCompletion&) {
            // The status is set on a copy, so the object returned by `attachment()` is not changed
            // by this write. The block holds the row itself and can finish even if the task is
            // gone.
            auto copy = row->mutableCopy();
            copy->setDownloadStatus(status);
            // A status that was not written must not be reported as stored.
            if (!copy->updateObject(connection)) rollback = true;
        },
        // Called once whatever became of the write: the caller hears the
        // outcome only after the status is in the table (or failed to go).
        [weak, error](const gem::TransactionResult& result) {
            auto self = weak.lock();
            if (!self) return;
            // Only a successful transfer is turned into an error by a failed write. If the
            // transfer had already failed, say with -4, the caller hears -4 and not the database's
            // code.
            if (!error && !result.committed()) {
                return self->postOutcome(errorOf(result.code, "download status not stored: " + result.message));
            }
            self->postOutcome(error);
        });
}

// A null `error` completes the task as a success. Going through the main thread lets any thread
// call this, including the one that finishes the status write.
void DownloadAttachmentTask::postOutcome(const ErrorPtr& error) {
    std::weak_ptr<DownloadAttachmentTask> weak = weak_from_this();
    postToMain([weak, error] {
        if (auto self = weak.lock()) self->complete(error);
    });
}

}  // namespace wan
