#include "netdisk/task/upload_file_task.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/log_line.h"
#include "netdisk/requests/cfile_requests.h"
#include "netdisk/task/drive_task_support.h"
#include "open_file.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

UploadFileTask::UploadFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                               std::shared_ptr<MutableOpenFile> row, std::shared_ptr<zorvel_gen::LocalCache>, bool,
                               std::string mt, std::string appouterid, bool persist)
    : BizBaseTask(std::move(context), std::move(account)),
      row_(std::move(row)),
      mt_(std::move(mt)),
      appouterid_(std::move(appouterid)),
      persist_(persist),
      name_("UploadFileTask(" + (row_ ? row_->name() : std::string()) + ")") {
    // An upload may take as long as the file needs.
    timeoutEnabled = false;
}

bool UploadFileTask::transient(int32_t code) const {
    return (code == 421 || code == 422 || code == -5 || code == -1) && retryCount < kRetryLimit;
}

void UploadFileTask::process() {
    if (!row_) return complete(MakeError(300));
    ended_ = false;
    if (row_->status() == 0 || !row_->fileInfo().empty()) return finish();
    if (!row_->uploadId().empty()) {
        row_->setStatus(4);
        row_->setLastErrCode(0);
        std::weak_ptr<UploadFileTask> weak = weak_from_this();
        return SaveFileStatus([weak] {
            if (auto self = weak.lock()) self->DoUpload();
        });
    }
    RequestUpload();
}

void UploadFileTask::RequestUpload() {
    row_->setLastErrCode(0);
    auto request = std::make_shared<ApiPreUploadFileRequest>(row_->size(), mt_, appouterid_);
    std::weak_ptr<UploadFileTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiPreuploadResponse>(response);
        self->row_->setUploadId(answer ? answer->uploadid : std::string());
        self->row_->setStatus(4);
        self->row_->setLastErrCode(0);
        self->SaveFileStatus([weak] {
            auto me = weak.lock();
            if (!me) return;
            me->DoUpload();
            if (me->handlers.update) me->handlers.update(me->row_);
        });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        const int32_t code = response ? response->resultCode : -999;
        auto error = std::make_shared<Error>(code, response ? response->resultMsg : "", true);
        // A network failure is retried by the engine; the row stays as it is.
        if ((code == -1 || code == -5) && self->retryCount < kRetryLimit) return self->complete(error);
        if (code == -4) {
            self->row_->setLastErrCode(kStopped);
            self->row_->setStatus(3);
        } else {
            self->row_->setLastErrCode(code);
            self->row_->setStatus(2);
        }
        self->SaveFileStatus([weak, error] {
            if (auto me = weak.lock()) me->stopWith(error);
        });
    };
    sendRequest(request);
}

std::string UploadFileTask::localPath() const {
    auto ctx = context ? context : SDKContext::sharedInstance();
    const std::string full =
        zorvel::StringUtils::fullPathFromRelativePath(row_->localFilePath(), ctx->GetConfigValue(kConfigDocPath));
    return zorvel::StringUtils::FilePathFromURL(full);
}

void UploadFileTask::DoUpload() {
    const std::string path = localPath();
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    if (!files || !files->IsFileExist(path)) {
        row_->setLastErrCode(kMissingFile);
        return stopWith(std::make_shared<Error>(kMissingFile, "local file(" + path + ") not existed", false));
    }
    row_->setLastErrCode(0);
    const int64_t start = row_->bytesOffset();
    // An empty file is sent as one chunk of no bytes: finished without one,
    // it would have no content reference, and its entry would then fail
    // for good (1013) after the upload had reported success.
    if (start >= row_->size() && row_->size() > 0) {
        // Every byte was confirmed, yet the service named no content.
        row_->setLastErrCode(kChunkFailed);
        row_->setStatus(2);
        std::weak_ptr<UploadFileTask> weak = weak_from_this();
        return SaveFileStatus([weak] {
            if (auto me = weak.lock()) me->stopWith(std::make_shared<Error>(kChunkFailed, "", false));
        });
    }
    auto request = std::make_shared<ApiUploadFileRequest>(row_->uploadId(), zorvel::StringUtils::URLFromFilePath(path),
                                                          row_->name(), start, kCFileChunkSize, appouterid_);
    std::weak_ptr<UploadFileTask> weak = weak_from_this();
    request->onSuccess = [weak, start](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiUploadFileResponse>(response);
        self->OnChunkAnswer(start, answer ? answer->itemId : "", answer ? answer->fileInfo : "");
    };
    request->onFailure = [weak, start](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->OnChunkFailure(start, response ? response->resultCode : -999, response ? response->resultMsg : "");
    };
    request->onUploadProgress = [weak, start](int64_t sent, int64_t) {
        auto self = weak.lock();
        if (!self) return;
        self->row_->setBytesOffset(start + sent);
        if (self->handlers.update) self->handlers.update(self->row_);
    };
    sendRequest(request);
}

void UploadFileTask::OnChunkAnswer(int64_t start, const std::string& itemId, const std::string& fileInfo) {
    std::weak_ptr<UploadFileTask> weak = weak_from_this();
    const bool lastChunk = start + kCFileChunkSize >= row_->size();
    // What the next step needs: the content's reference for a drive entry,
    // the item id for the temporary space.
    const std::string& identity = persist_ ? fileInfo : itemId;
    if (!identity.empty()) {
        row_->setBytesOffset(row_->size());
        row_->setFileInfo(fileInfo);
        row_->setLastErrCode(0);
        if (!persist_) {
            // A temporary upload has no drive entry to come: it is complete
            // here, and its callers read that from the status.
            row_->setItemId(itemId);
            row_->setStatus(0);
        }
        return SaveFileStatus([weak] {
            if (auto me = weak.lock()) me->finish();
        });
    }
    if (lastChunk || !itemId.empty() || !fileInfo.empty()) {
        row_->setBytesOffset(start);
        row_->setLastErrCode(kChunkFailed);
        row_->setStatus(2);
        return SaveFileStatus([weak] {
            if (auto me = weak.lock()) me->stopWith(std::make_shared<Error>(kChunkFailed, "", false));
        });
    }
    row_->setBytesOffset(start + kCFileChunkSize);
    row_->setLastErrCode(0);
    // The next chunk waits for the position to be stored: a process ended
    // at any moment then sends again at most the one chunk whose
    // confirmation it had not stored. The position need not wait for the
    // disk: a power cut that loses it only makes the service take chunks it
    // already has once more, which it allows (a chunk may start before the
    // bytes it received).
    SaveFileStatus(
        [weak] {
            auto me = weak.lock();
            if (!me) return;
            me->DoUpload();
            if (me->handlers.update) me->handlers.update(me->row_);
        },
        gem::WriteDurability::kProcess);
}

void UploadFileTask::OnChunkFailure(int64_t start, int32_t code, const std::string& message) {
    row_->setBytesOffset(start);
    const bool isTransient = transient(code);
    if (code == -4) {
        row_->setLastErrCode(kStopped);
    } else if (!isTransient) {
        row_->setLastErrCode(kChunkFailed);
        row_->setStatus(2);
    }
    auto error = std::make_shared<Error>(code, message, true);
    // Network failures are retried by the engine, and token expiries (421,
    // 422) by the token-refreshing queue once the token is new: the task
    // goes on later, so its transfer has not ended.
    const bool retried = isTransient;
    std::weak_ptr<UploadFileTask> weak = weak_from_this();
    SaveFileStatus([weak, error, retried] {
        auto me = weak.lock();
        if (!me) return;
        if (retried) return me->complete(error);
        me->stopWith(error);
    });
}

void UploadFileTask::SaveFileStatus(std::function<void()> next, gem::WriteDurability durability) {
    if (!persist_) {
        if (next) next();
        return;
    }
    auto database = GetContext();
    auto row = row_;
    const std::string name = row_->name();
    RunDriveWrite(
        database,
        [database, row, name](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            // A stored row deleted meanwhile is not written again.
            if (!SaveDriveRow(database, c, row) && row->rid() != 0 && !OpenFile::objectWithRID(row->rid(), c)) {
                LogInfo("CFile", "UploadFileTask", "", "file %s has been delete", name.c_str());
            }
        },
        [next = std::move(next)](bool) {
            if (next) next();
        },
        durability);
}

void UploadFileTask::stopWith(const ErrorPtr& error) {
    if (!ended_) {
        ended_ = true;
        if (handlers.stop) handlers.stop(row_);
    }
    complete(error);
}

void UploadFileTask::finish() {
    if (!ended_) {
        ended_ = true;
        if (handlers.finish) handlers.finish(row_);
    }
    complete(nullptr);
}

void UploadFileTask::cancel() {
    const bool started = running;
    BizBaseTask::cancel();
    if (started || !row_ || ended_) return;
    // Never started: the row waits to be uploaded again.
    row_->setLastErrCode(kStopped);
    row_->setStatus(3);
    SaveFileStatus(nullptr);
    ended_ = true;
    if (handlers.stop) handlers.stop(row_);
}

bool UploadFileTask::waiting(const ErrorPtr& error) {
    if (error && row_) {
        row_->setLastErrCode(static_cast<int32_t>(error->error_code()));
        if (handlers.update) handlers.update(row_);
    }
    return true;
}

KVTaskRetryType UploadFileTask::retryType(const ErrorPtr& error) {
    if (Error::IsNetworkError(error) && retryCount < kRetryLimit) return KVTaskRetryTypeRetry;
    return BizBaseTask::retryType(error);
}

}  // namespace wan
