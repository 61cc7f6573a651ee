#include "netdisk/task/move_files_task.h"

#include <utility>

#include "account.h"
#include "driver/util/log_line.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/path/cfile_rows.h"
#include "netdisk/queue/cfile_message_queue.h"
#include "netdisk/requests/cfile_requests.h"
#include "netdisk/task/drive_task_support.h"
#include "open_file.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

constexpr const char* kDestCondition = "partition = ? and dir = ? and name = ? and type = 'dir'";
constexpr int32_t kMoveIntoItself = 1021;
constexpr int32_t kCopyIntoItself = 1037;
// The drive's code for a server refusal it does not name otherwise.
constexpr int32_t kRefusedWithoutCode = 1043;

// Whether `dest` is the folder at `folderPath` or below it, by whole
// components.
bool inside(const std::string& dest, const std::string& folderPath) {
    const std::string prefix = folderPath.back() == '/' ? folderPath : folderPath + "/";
    return dest.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

MoveFilesTask::MoveFilesTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                             std::vector<std::shared_ptr<MutableOpenFile>> files,
                             std::shared_ptr<zorvel_gen::LocalCache> fileCache, std::string destPath,
                             std::string destPartition, bool preserveDir, bool autoRename, bool isCopy)
    : BizBaseTask(std::move(context), std::move(account)),
      files_(std::move(files)),
      fileCache_(std::move(fileCache)),
      destPath_(std::move(destPath)),
      destPartition_(std::move(destPartition)),
      preserveDir_(preserveDir),
      isCopy_(isCopy),
      autoRename_(autoRename) {}

void MoveFilesTask::process() {
    if (files_.empty()) return complete(MakeError(300));
    std::weak_ptr<MoveFilesTask> weak = weak_from_this();
    const std::string partition = destPartition_.empty() ? files_.front()->partition() : destPartition_;
    const std::string path = destPath_;
    auto answer = [weak](std::shared_ptr<MutableOpenFile> dest) {
        postToMain([weak, dest = std::move(dest)] {
            auto self = weak.lock();
            if (!self) return;
            if (!dest) return self->complete(std::make_shared<CFileError>(1014));
            self->MoveToFolder(dest);
        });
    };
    auto database = GetContext();
    if (!database || !database->executeRead([=](const std::shared_ptr<gem::ReadConnection>& c) {
            answer(FindFolderRow(c, path, partition, 0));
        })) {
        answer(nullptr);
    }
}

void MoveFilesTask::MoveToFolder(const std::shared_ptr<MutableOpenFile>& dest) {
    std::vector<std::string> ids;
    std::string accessTarget;
    for (const auto& file : files_) {
        if (file->itemId().empty()) continue;
        ids.push_back(file->itemId());
        accessTarget = file->partition();
    }
    const std::string destUser = !dest->partition().empty() ? dest->partition() : (account ? account->email() : "");
    auto request =
        std::make_shared<ApiCopyMoveFilesRequest>(accessTarget, ids, dest->itemId(), destUser, autoRename_, isCopy_);
    std::weak_ptr<MoveFilesTask> weak = weak_from_this();
    request->onSuccess = [weak, dest](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiCopyMoveFilesResponse>(response);
        self->HandleAnswer(answer ? *answer : ApiCopyMoveFilesResponse(json11::Json()), dest);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->complete(
            MakeCFileAnswerError(response ? response->resultCode : -999, response ? response->resultMsg : "", false));
    };
    sendRequest(request);
}

void MoveFilesTask::HandleAnswer(const ApiCopyMoveFilesResponse& answer, const std::shared_ptr<MutableOpenFile>& dest) {
    const bool newer =
        !answer.failedItemId2ErrorCode.empty() || answer.succItemCnt != 0 || !answer.succButChangedItemId.empty();
    auto succeeded = std::make_shared<std::vector<std::shared_ptr<MutableOpenFile>>>();
    auto failed = std::make_shared<std::vector<std::shared_ptr<MutableOpenFile>>>();
    ErrorPtr batchError;
    for (const auto& file : files_) {
        if (newer) {
            auto it = answer.failedItemId2ErrorCode.find(file->itemId());
            if (it != answer.failedItemId2ErrorCode.end()) {
                batchError = std::make_shared<CFileError>(it->second, "", file->type() == "dir");
                file->setLastErrCode(static_cast<int32_t>(batchError->error_code()));
                failed->push_back(file);
                continue;
            }
        } else {
            const bool listed = std::find(answer.failedItemIdList.begin(), answer.failedItemIdList.end(),
                                          file->itemId()) != answer.failedItemIdList.end();
            const bool intoItself =
                file->type() == "dir" && inside(destPath_, JoinNetDiskPath(file->dir(), file->name()));
            if (intoItself) {
                const int32_t code = isCopy_ ? kCopyIntoItself : kMoveIntoItself;
                if (!batchError) batchError = std::make_shared<CFileError>(code);
                file->setLastErrCode(code);
            }
            if (listed && !intoItself) {
                // The older form names refused items without a code; they
                // are still failures, or the batch would read as a success.
                const auto refused = std::make_shared<CFileError>(kRefusedWithoutCode, answer.resultMsg, false);
                if (!batchError) batchError = refused;
                file->setLastErrCode(kRefusedWithoutCode);
            }
            if (listed || intoItself) {
                failed->push_back(file);
                continue;
            }
        }
        succeeded->push_back(file);
    }
    auto refresh = std::make_shared<bool>(false);
    std::weak_ptr<MoveFilesTask> weak = weak_from_this();
    const auto changed = answer.succButChangedItemId;
    // The write changes the succeeded rows in memory before it stores them:
    // a write that does not commit reports them as they still are here.
    auto unmoved = std::make_shared<std::vector<std::shared_ptr<MutableOpenFile>>>();
    for (const auto& item : *succeeded) unmoved->push_back(item->mutableCopy());
    RunDriveWrite(
        GetContext(),
        [weak, dest, succeeded, newer, refresh, changed](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto self = weak.lock();
            if (!self) return;
            std::shared_ptr<MutableOpenFile> target = dest;
            if (auto q = OpenFile::queryWithCondition(kDestCondition, c, true)) {
                q->bind(dest->partition());
                q->bind(dest->dir());
                q->bind(dest->name());
                if (q->next()) {
                    target = OpenFile::objectFromQuery(q, 0, true)->mutableCopy();
                } else if (newer) {
                    LogInfo("CFile", "MoveCopyTask", "", "can't find %s in local, don't do local move/copy",
                            self->destPath_.c_str());
                    return;
                }
            }
            const auto destRid = static_cast<int64_t>(target->rid());
            for (const auto& item : *succeeded) {
                if (newer) {
                    if (HasChildWithItemId(c, item->itemId(), destRid) && item->dir() != self->destPath_) continue;
                    if (HasChildNamed(c, item->name(), destRid, item->type())) {
                        *refresh = true;
                        continue;
                    }
                } else if (HasChildNamed(c, item->name(), destRid, "dir") && item->dir() != self->destPath_) {
                    continue;
                }
                if (self->isCopy_) {
                    LogInfo("CFile", "MoveFileTask", "", "%s", "Copy, not do local update");
                    if (newer) *refresh = true;
                    continue;
                }
                const std::string oldPath = item->localFilePath().empty()
                                                ? LocalPathOfOpenFile(item, self->fileCache_, self->preserveDir_)
                                                : std::string();
                item->setParentRid(destRid);
                item->setParentItemId(target->itemId());
                item->setDir(self->destPath_);
                item->setLastErrCode(0);
                if (auto it = changed.find(item->itemId()); newer && it != changed.end()) item->setItemId(it->second);
                if (item->type() == "dir") {
                    ReparentChildRows(c, JoinNetDiskPath(item->dir(), item->name()), static_cast<int64_t>(item->rid()),
                                      self->fileCache_, self->preserveDir_, item->itemId());
                } else if (!oldPath.empty()) {
                    MoveLocalCopyAfterRename(item, item->name(), oldPath, self->fileCache_, self->preserveDir_,
                                             self->accountKey);
                }
                item->updateObject(c);
            }
        },
        [weak, succeeded, unmoved, failed, batchError, refresh](bool committed) {
            auto self = weak.lock();
            if (!self) return;
            // The service moved them, but the rows here still say where they
            // were: no item is told moved; they are told failed with 300,
            // after the items the service refused, as a batch of their own.
            if (!committed && !self->isCopy_) {
                if (self->onFailed && !failed->empty()) self->onFailed(Rows(failed->begin(), failed->end()), batchError);
                if (self->onFailed && !unmoved->empty()) {
                    for (const auto& item : *unmoved) item->setLastErrCode(300);
                    self->onFailed(Rows(unmoved->begin(), unmoved->end()), MakeError(300));
                }
                return self->complete(nullptr);
            }
            if (*refresh) {
                LogInfo("CFile", "MoveFileTask", "", "%s", "need notify to auto refresh dest dir");
                PostDriveMessage<CFileFolderData>(kQueueOpenFileFolder, kTopicFolderRefresh,
                                                  self->account ? self->account->email() : self->accountKey,
                                                  CFileFolderData(self->destPartition_, self->destPath_));
            }
            if (self->onSucceeded && !succeeded->empty()) self->onSucceeded(Rows(succeeded->begin(), succeeded->end()));
            if (self->onFailed && !failed->empty()) self->onFailed(Rows(failed->begin(), failed->end()), batchError);
            self->complete(nullptr);
        });
}

}  // namespace wan
