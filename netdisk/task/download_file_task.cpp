#include "netdisk/task/download_file_task.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/log_line.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/requests/cfile_requests.h"
#include "netdisk/task/drive_task_support.h"
#include "open_file.h"

namespace wan {

namespace {

std::shared_ptr<zorvel_gen::PlatformFileManager> downloadFiles() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
}

std::string readText(const std::string& path) {
    char* bytes = nullptr;
    const int64_t length = zorvel::FileUtils::readFile(path, &bytes);
    std::string text(bytes ? bytes : "", bytes ? static_cast<size_t>(length) : 0);
    delete[] bytes;
    return text;
}

}  // namespace

DownloadFileTask::DownloadFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                   std::shared_ptr<MutableOpenFile> row,
                                   std::shared_ptr<zorvel_gen::LocalCache> fileCache, bool preserveDir, std::string mt,
                                   std::string appouterid, bool persist)
    : BizBaseTask(std::move(context), std::move(account)),
      row_(std::move(row)),
      fileCache_(std::move(fileCache)),
      preserveDir_(preserveDir),
      mt_(std::move(mt)),
      appouterid_(std::move(appouterid)),
      persist_(persist) {
    // A large file takes as long as it takes: the engine's overdue failure
    // would end a healthy download and leave its transfer waiting.
    timeoutEnabled = false;
}

std::string DownloadFileTask::serverFile() const {
    return std::to_string(row_->size()) + " " + std::to_string(row_->uTime());
}

void DownloadFileTask::dropPartial(const char* why) {
    auto files = downloadFiles();
    if (!files) return;
    if (files->IsFileExist(partPath())) {
        LogInfo("CFile", "DownloadFileTask", identifier(), "%s{%s}", why, row_->name().c_str());
        if (!files->DeleteTheFile(partPath())) {
            LogError("CFile", "DownloadFile", identifier(), "delete dirty file but fail{%s}", partPath().c_str());
        }
    }
    if (files->IsFileExist(partRecordPath())) files->DeleteTheFile(partRecordPath());
}

int64_t DownloadFileTask::partSize() const {
    auto files = downloadFiles();
    return files && files->IsFileExist(partPath()) ? files->GetFileSize(partPath()) : -1;
}

void DownloadFileTask::process() {
    ended_ = false;
    unproductive_ = 0;
    if (!row_) return complete(MakeError(kMisplacedBlock));
    sizeGiven_ = row_->size() > 0;
    chosenName_.clear();
    target_ = TargetLocalPathOfOpenFile(row_, fileCache_, preserveDir_, chosenName_);
    if (target_.empty()) {
        row_->setLastErrCode(kCFileUnsafePathError);
        return stopWith(
            std::make_shared<Error>(kCFileUnsafePathError, "the file's place lies outside the cache", false));
    }
    auto files = downloadFiles();
    // A partial left by a failed run may hold anything: start again.
    const int32_t last = row_->lastErrCode();
    if (files && last > 0 && last != kCancelled && files->IsFileExist(partPath())) dropPartial("delete dirty file");
    // A partial continues only the server file it was begun from: its size
    // and modification time are kept beside it. Without a size the file's
    // end is unknown, so no partial can be taken as the whole file. (A
    // partial without that record, from an earlier version, is continued.)
    if (files && files->IsFileExist(partPath())) {
        const bool recorded = files->IsFileExist(partRecordPath());
        if (row_->size() <= 0 || (recorded && readText(partRecordPath()) != serverFile())) {
            dropPartial("the server file is not the one the partial was begun from");
        }
    }
    LogInfo("CFile", "DownloadFile", identifier(), "Do Download file total size:%lld",
            static_cast<long long>(row_->size()));
    // The folder of the copy is made once, before the first block.
    const std::string dir = zorvel::FileUtils::fileDirFromFilePath(target_);
    if (files && !dir.empty() && !files->IsFileExist(dir)) files->MakeDir(dir);
    DoBlockDownload(partSize());
}

void DownloadFileTask::DoBlockDownload(int64_t have) {
    const int64_t size = row_->size();
    if (have >= 0 && (size == 0 || have == size)) return HandleDownloadSuccess();
    if (have > size && size > 0) {
        return HandleDownloadFailure(kMisplacedBlock, "the partial file is larger than the file", false);
    }
    const int64_t offset = std::max<int64_t>(have, 0);
    const int64_t length = size > 0 ? std::min<int64_t>(size - offset, kCFileChunkSize) : 0;
    // Checked before "downloading" is written: a row without an item could
    // never be downloaded, and would otherwise be left stored as running.
    if (row_->itemId().empty()) return stopWith(std::make_shared<CFileError>(kNoItem));
    if (row_->status() == 1 || !persist_) {
        if (row_->status() != 1) row_->setStatus(1);
        return SendBlock(offset, length);
    }
    row_->setStatus(1);
    std::weak_ptr<DownloadFileTask> weak = weak_from_this();
    auto database = GetContext();
    auto row = row_;
    // "Downloading" needs not outlive a power cut (the partial is the
    // progress record and a lost status only shows the file as waiting), so
    // the first block does not wait for the disk; the final state does. The
    // write is queued, not waited for: this runs on "main", which a wait for
    // the write queue would hold, and the block follows from its completion.
    RunDriveWrite(
        database,
        [database, row](const std::shared_ptr<gem::ReadWriteConnection>& c) { SaveDriveRow(database, c, row); },
        [weak, offset, length](bool) {
            if (auto self = weak.lock()) self->SendBlock(offset, length);
        },
        gem::WriteDurability::kProcess);
}

void DownloadFileTask::SendBlock(int64_t offset, int64_t length) {
    // A new partial: what it is a part of goes beside it first.
    if (offset == 0) {
        const std::string record = serverFile();
        if (zorvel::FileUtils::writeFile(record.data(), static_cast<int64_t>(record.size()), partRecordPath()) != 0) {
            LogError("CFile", "DownloadFile", identifier(), "%s", "the partial's record could not be written");
        }
    }
    auto request = std::make_shared<ApiDownloadFileRequest>(partPath(), row_->itemId(), row_->partition(), offset,
                                                            length, appouterid_, mt_);
    std::weak_ptr<DownloadFileTask> weak = weak_from_this();
    answeredLast_ = -1;
    answeredTotal_ = -1;
    request->onContentRange = [weak](int64_t, int64_t last, int64_t total) {
        if (auto self = weak.lock()) {
            self->answeredLast_ = last;
            self->answeredTotal_ = total;
        }
    };
    request->onSuccess = [weak, offset, length](const std::shared_ptr<ApiBaseResponse>&) {
        if (auto self = weak.lock()) self->OnBlockDone(offset, length);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        const int32_t code = response ? response->resultCode : -999;
        self->HandleDownloadFailure(code, response ? response->resultMsg : "", code == -1 || code == -5);
    };
    request->onDownloadProgress = [weak, offset](int64_t received, int64_t) {
        auto self = weak.lock();
        if (!self) return;
        self->row_->setBytesOffset(offset + received);
        if (self->handlers.update) self->handlers.update(self->row_);
    };
    sendRequest(request);
}

void DownloadFileTask::OnBlockDone(int64_t offset, int64_t length) {
    const int64_t have = partSize();
    // The partial must have grown from where the block began, by at most
    // what was asked. (A whole body replaces the partial: right only when it
    // began at byte 0.)
    const bool misplaced = have > offset + length && length > 0 && !(offset == 0 && have == row_->size());
    if (misplaced) return HandleDownloadFailure(kMisplacedBlock, "the reply did not continue the file", false);
    if (answeredLast_ >= 0 && have != answeredLast_ + 1) {
        return HandleDownloadFailure(kMisplacedBlock, "the reply's bytes do not end where its range says", false);
    }
    // Without a size the partial reply tells the file's: what it left out
    // is asked for next, instead of the part passing for the whole.
    if (row_->size() <= 0 && answeredTotal_ > 0) row_->setSize(answeredTotal_);
    if (have <= offset) {
        if (++unproductive_ >= kUnproductiveLimit) {
            return HandleDownloadFailure(kNoProgress, "blocks added nothing to the file", true);
        }
        return DoBlockDownload(have);
    }
    unproductive_ = 0;
    DoBlockDownload(have);
}

void DownloadFileTask::HandleDownloadSuccess() {
    auto files = downloadFiles();
    // The copy is replaced only by a partial of exactly the file's size. The
    // file manager never moves over a file: the earlier copy goes first (a
    // stop in between leaves the complete partial, which the next run takes).
    // Nothing is flushed: the copy is the server's file, which a download
    // can fetch again, and waiting for the disk here made a download take
    // twice as long as the transfer itself.
    if (files && files->IsFileExist(target_) && files->IsFileExist(partPath())) files->DeleteTheFile(target_);
    if (files && !files->MoveTheFile(partPath(), target_)) {
        return HandleDownloadFailure(kMisplacedBlock, "the downloaded file could not take its place", false);
    }
    if (files && files->IsFileExist(partRecordPath())) files->DeleteTheFile(partRecordPath());
    std::weak_ptr<DownloadFileTask> weak = weak_from_this();
    if (!persist_) {
        // The move never replaces a file at the destination: a failed move
        // tells the caller the file is not there. A file of a known size
        // whose destination holds a file of another size (a copy cut short
        // or left by an earlier version) would then never arrive: that file
        // is renamed aside first, so that nothing is lost.
        const std::string destination = row_->localFilePath();
        if (files && !destination.empty() && sizeGiven_ && files->IsFileExist(destination) &&
            files->GetFileSize(destination) != row_->size()) {
            const std::string folder = zorvel::FileUtils::fileDirFromFilePath(destination);
            const std::string aside =
                JoinNetDiskPath(folder, UniqueLocalFileName(folder, zorvel::FileUtils::lastPathComponent(destination)));
            LogInfo("CFile", "DownloadFileTask", identifier(), "%s", "a file at the destination is renamed aside");
            if (!files->MoveTheFile(destination, aside)) {
                return HandleDownloadFailure(kMisplacedBlock, "the file at the destination could not be renamed aside",
                                             true);
            }
        }
        if (files && !destination.empty() && !files->MoveTheFile(target_, destination)) {
            return HandleDownloadFailure(kMisplacedBlock, "the downloaded file could not be moved to its destination",
                                         true);
        }
        if (!ended_) {
            ended_ = true;
            if (handlers.finish) handlers.finish(row_);
        }
        return complete(nullptr);
    }
    row_->setStatus(0);
    row_->setBytesOffset(row_->size());
    row_->setLastErrCode(0);
    // With preserved folders the copy is found again by its chosen name.
    row_->setLocalFilePath(preserveDir_ ? (chosenName_.empty() ? row_->localFilePath() : chosenName_) : "");
    auto database = GetContext();
    auto row = row_;
    RunDriveWrite(
        database,
        [database, row](const std::shared_ptr<gem::ReadWriteConnection>& c) { SaveDriveRow(database, c, row); },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            if (!self->ended_) {
                self->ended_ = true;
                if (self->handlers.finish) self->handlers.finish(self->row_);
            }
            self->complete(nullptr);
        });
}

void DownloadFileTask::HandleDownloadFailure(int32_t code, const std::string& message, bool keepPartial) {
    ErrorPtr error;
    if (code == -4) {
        row_->setLastErrCode(kCancelled);
        error = std::make_shared<Error>(code, message, true);
    } else if (code >= kCFileServerCodeBase) {
        row_->setLastErrCode(static_cast<int32_t>(CFileError(code, message, false).error_code()));
        error = std::make_shared<Error>(code, message, true);
    } else {
        error = std::make_shared<Error>(code, message, code != kMisplacedBlock && code != kNoProgress);
        row_->setLastErrCode(static_cast<int32_t>(error->error_code()));
    }
    if (!keepPartial) {
        if (auto files = downloadFiles();
            files && files->IsFileExist(partPath()) && !files->DeleteTheFile(partPath())) {
            LogError("CFile", "DownloadFile", identifier(), "%s",
                     "download failure, should remove broken file but fail");
        } else if (files && files->IsFileExist(partRecordPath())) {
            files->DeleteTheFile(partRecordPath());
        }
    }
    if (!persist_) return stopWith(error);
    std::weak_ptr<DownloadFileTask> weak = weak_from_this();
    auto database = GetContext();
    auto row = row_;
    RunDriveWrite(
        database,
        [database, row](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            if (row->rid() != 0) SaveDriveRow(database, c, row);
        },
        [weak, error](bool) {
            if (auto self = weak.lock()) self->stopWith(error);
        });
}

void DownloadFileTask::cancel() {
    const bool started = running;
    BizBaseTask::cancel();
    if (started || !row_ || ended_) return;
    row_->setLastErrCode(kCancelled);
    ended_ = true;
    if (handlers.stop) handlers.stop(row_);
}

void DownloadFileTask::stopWith(const ErrorPtr& error) {
    if (!ended_) {
        ended_ = true;
        if (handlers.stop) handlers.stop(row_);
    }
    complete(error);
}

}  // namespace wan
