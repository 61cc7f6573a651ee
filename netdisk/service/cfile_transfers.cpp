#include "netdisk/service/cfile_transfers.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"
#include "driver/util/log_line.h"
#include "netdisk/query/open_file_dao.h"
#include "netdisk/queue/cfile_message_queue.h"
#include "netdisk/task/create_file_task.h"
#include "netdisk/task/download_file_task.h"
#include "netdisk/task/drive_task_support.h"
#include "netdisk/task/upload_file_task.h"
#include "open_file.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

struct UrlOrigin {
    std::string scheme, host, port;
    bool valid = false;
};

// Scheme, host and port of an absolute address (the port defaulted by
// scheme); not valid for anything else.
UrlOrigin originOf(const std::string& url) {
    UrlOrigin origin;
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return origin;
    origin.scheme = url.substr(0, colon);
    zorvel::StringUtils::to_lowercase(origin.scheme);
    const size_t start = colon + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Credentials before "@" are not the host.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    size_t portAt = std::string::npos;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return origin;
        origin.host = authority.substr(0, close + 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':') portAt = close + 1;
    } else {
        portAt = authority.find(':');
        origin.host = authority.substr(0, portAt);
    }
    if (portAt != std::string::npos) origin.port = authority.substr(portAt + 1);
    if (origin.port.empty()) origin.port = origin.scheme == "https" ? "443" : origin.scheme == "http" ? "80" : "";
    zorvel::StringUtils::to_lowercase(origin.host);
    origin.valid = !origin.host.empty();
    return origin;
}

}  // namespace

std::string AuthorizedContentURL(const std::string& address, const std::string& contentBase, const std::string& token) {
    const UrlOrigin base = originOf(contentBase);
    const UrlOrigin target = originOf(address);
    if (!base.valid || !target.valid) return address;
    if (base.scheme != target.scheme || base.host != target.host || base.port != target.port) return address;
    if (address.find("accesstoken=") != std::string::npos) return address;
    return address + "&accesstoken=" + zorvel::StringUtils::url_encode(token);
}

CFileTransfers::CFileTransfers(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string email)
    : context_(std::move(context)), account_(std::move(account)), email_(std::move(email)) {}

std::string CFileTransfers::TransferKey(const OpenFile& row) { return row.dir() + std::to_string(row.rid()); }

int32_t CFileTransfers::UploadingFilesCount() const {
    AssertDriveQueueOnMain();
    return static_cast<int32_t>(tasks_.size());
}

void CFileTransfers::enter(const std::shared_ptr<Ending>& ending, const std::shared_ptr<AMBaseTask>& task,
                           std::shared_ptr<MutableOpenFile> row) {
    AssertDriveQueueOnMain();
    if (!tasks_.emplace(ending->key, task).second) return;
    rows_[ending->key] = row.get();
    // A cancel before the task started, or a failure the engine gives up
    // on, may come without the task's own handlers.
    std::weak_ptr<bool> alive = alive_;
    auto success = task->successCallback;
    auto failure = task->failureCallback;
    task->successCallback = [this, alive, ending, row, success] {
        if (!alive.expired()) end(ending, row);
        if (success) success();
    };
    task->failureCallback = [this, alive, ending, row, failure](const ErrorPtr& error) {
        if (!alive.expired()) end(ending, row);
        if (failure) failure(error);
    };
}

void CFileTransfers::end(const std::shared_ptr<Ending>& ending, const std::shared_ptr<OpenFile>& row,
                         bool reportFirst) {
    if (!reportFirst) release(ending->key, ending->task);
    if (!ending->ended) {
        ending->ended = true;
        if (ending->report) ending->report(row, true);
    }
    if (reportFirst) release(ending->key, ending->task);
}

void CFileTransfers::release(const std::string& key, const AMBaseTask* task) {
    auto it = tasks_.find(key);
    // Only the entry of this task: a key taken by an older transfer stays.
    if (it != tasks_.end() && (!task || it->second.get() == task)) {
        tasks_.erase(it);
        rows_.erase(key);
    }
}

void CFileTransfers::queue(const std::shared_ptr<AMBaseTask>& task, const std::string& queueId) {
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, queueId);
}

std::unordered_map<std::string, std::shared_ptr<AMBaseTask>>::iterator CFileTransfers::find(const OpenFile& row) {
    auto it = tasks_.find(TransferKey(row));
    if (it != tasks_.end()) return it;
    // A new row is stored by its upload and gets its row id then: its
    // transfer stays under the key it was entered with.
    for (const auto& [key, entered] : rows_) {
        if (entered == &row) return tasks_.find(key);
    }
    return tasks_.end();
}

bool CFileTransfers::Cancel(const OpenFile& row) {
    AssertDriveQueueOnMain();
    auto it = find(row);
    if (it == tasks_.end()) return false;
    auto task = it->second;
    task->cancel();
    return true;
}

void CFileTransfers::Sync(const std::shared_ptr<MutableOpenFile>& row, const TransferReport& report) {
    AssertDriveQueueOnMain();
    if (!row) return;
    const std::string key = TransferKey(*row);
    if (find(*row) != tasks_.end()) {
        LogInfo("CFileService", "SyncFile", "", "file(key = %s) existed in _sync_file_tasks", key.c_str());
        return;
    }
    // The content reference is not written out, only whether there is one:
    // whoever holds it can make a drive entry of the uploaded content, so
    // the log treats it as a key.
    LogInfo("CFileService", "SyncFile", "", "dispatch file(status:%d, itemId:%s, type:%s, fileinfo:%s) sync",
            row->status(), row->itemId().c_str(), row->type().c_str(), row->fileInfo().empty() ? "" : "set");
    const int32_t status = row->status();
    if (status == 2 || status == 3 || status == 4) {
        if (!row->itemId().empty()) return;
        if (!row->fileInfo().empty() || row->type() == "dir") return RunCreateFileEntryTask(row, report);
        RunUploadFileTask(row, "1", "", false, report);
        return;
    }
    if (row->type() == "file") RunDownloadFileTask(row, "1", "", false, report);
}

void CFileTransfers::Rename(const std::shared_ptr<MutableOpenFile>& row,
                            const std::function<void(const std::shared_ptr<MutableOpenFile>&)>& rename,
                            const TransferReport& report) {
    AssertDriveQueueOnMain();
    if (!row) return;
    auto it = find(*row);
    if (it != tasks_.end()) {
        auto task = it->second;
        task->cancel();
        if (report) {
            row->setLastErrCode(kRenameDuringTransfer);
            report(row, true);
        }
        return;
    }
    if (rename) rename(row);
}

void CFileTransfers::Pause(const std::shared_ptr<MutableOpenFile>& row) {
    AssertDriveQueueOnMain();
    if (!row) return;
    auto it = find(*row);
    if (it != tasks_.end()) {
        auto task = it->second;
        task->cancel();
        return;
    }
    if (row->status() == 0 || row->status() == 1) return;
    // A waiting row becomes one the user must start again.
    auto sdk = context_ ? context_ : SDKContext::sharedInstance();
    OpenFileDAOImp(sdk ? sdk->GetContext(email_) : nullptr).MakeFileReuploadable(row->mutableCopy());
}

std::shared_ptr<AMBaseTask> CFileTransfers::RunUploadFileTask(const std::shared_ptr<MutableOpenFile>& row,
                                                              const std::string& mt, const std::string& appOuterId,
                                                              bool temporary, const TransferReport& report) {
    auto task =
        std::make_shared<UploadFileTask>(context_, account_, row, fileCache, preserveDir, mt, appOuterId, !temporary);
    task->endOnNetworkError = false;
    auto ending = std::make_shared<Ending>(Ending{TransferKey(*row), task.get(), report});
    std::weak_ptr<bool> alive = alive_;
    task->handlers.update = [report](const std::shared_ptr<OpenFile>& r) {
        if (report) report(r, false);
    };
    task->handlers.stop = [this, alive, ending](const std::shared_ptr<OpenFile>& r) {
        if (!alive.expired()) end(ending, r, true);
    };
    task->handlers.finish = [this, alive, ending, temporary, row](const std::shared_ptr<OpenFile>&) {
        if (alive.expired()) return;
        end(ending, row);
        if (!temporary) RunCreateFileEntryTask(row->mutableCopy(), ending->report);
    };
    enter(ending, task, row);
    // An upload the engine gives up on without its own end (a token that
    // stays expired: a refused chunk then only asks for a retry) has failed
    // for good, as a refused chunk does: its row says so, stored, before the
    // end is reported, so that the caller hears a failure it can retry and
    // a new sync resumes it, not a finished upload still "running".
    auto ended = task->failureCallback;
    task->failureCallback = [this, alive, ending, row, temporary, ended](const ErrorPtr& error) {
        if (alive.expired() || ending->ended) {
            if (ended) ended(error);
            return;
        }
        row->setLastErrCode(UploadFileTask::kChunkFailed);
        row->setStatus(2);
        if (temporary) {
            if (ended) ended(error);
            return;
        }
        auto sdk = context_ ? context_ : SDKContext::sharedInstance();
        auto database = sdk ? sdk->GetContext(email_) : nullptr;
        RunDriveWrite(
            database,
            [database, row](const std::shared_ptr<gem::ReadWriteConnection>& c) { SaveDriveRow(database, c, row); },
            [ended, error](bool) {
                if (ended) ended(error);
            });
    };
    queue(task, kTaskQueueUpload);
    if (auto center = SDKRoot::GetTaskCenter()) {
        if (auto uploads = center->queueWithID(kTaskQueueUpload, task->queueType(), false);
            uploads && uploads->maxConcurrentCount >= 2) {
            uploads->maxConcurrentCount = 1;
        }
    }
    return task;
}

std::shared_ptr<AMBaseTask> CFileTransfers::RunDownloadFileTask(const std::shared_ptr<MutableOpenFile>& row,
                                                                const std::string& mt, const std::string& appOuterId,
                                                                bool temporary, const TransferReport& report) {
    auto task =
        std::make_shared<DownloadFileTask>(context_, account_, row, fileCache, preserveDir, mt, appOuterId, !temporary);
    auto ending = std::make_shared<Ending>(Ending{TransferKey(*row), task.get(), report});
    std::weak_ptr<bool> alive = alive_;
    task->handlers.update = [report](const std::shared_ptr<OpenFile>& r) {
        if (report) report(r, false);
    };
    auto finished = [this, alive, ending](const std::shared_ptr<OpenFile>& r) {
        if (!alive.expired()) end(ending, r);
    };
    task->handlers.stop = finished;
    task->handlers.finish = finished;
    enter(ending, task, row);
    queue(task, kTaskQueueDownload);
    return task;
}

void CFileTransfers::RunCreateFileEntryTask(const std::shared_ptr<MutableOpenFile>& row, const TransferReport& report) {
    auto task = std::make_shared<CreateFileTask>(context_, account_, row, fileCache, preserveDir);
    task->endOnNetworkError = false;
    auto ending = std::make_shared<Ending>(Ending{TransferKey(*row), task.get(), report});
    std::weak_ptr<bool> alive = alive_;
    auto finished = [this, alive, ending](const std::shared_ptr<OpenFile>& r) {
        if (!alive.expired()) end(ending, r);
    };
    task->handlers.stop = finished;
    task->handlers.finish = finished;
    enter(ending, task, row);
    queue(task, kTaskQueueBiz);
}

}  // namespace wan
