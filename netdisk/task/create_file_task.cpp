#include "netdisk/task/create_file_task.h"

#include <utility>

#include "driver/util/log_line.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/requests/cfile_requests.h"
#include "netdisk/task/drive_task_support.h"
#include "open_file.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

constexpr const char* kParentCondition = "partition = ? and dir = ? and name = ? and type = ? and mimeType = ?";

}  // namespace

CreateFileTask::CreateFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                               std::shared_ptr<MutableOpenFile> row, std::shared_ptr<zorvel_gen::LocalCache>, bool)
    : BizBaseTask(std::move(context), std::move(account)), row_(std::move(row)) {}

void CreateFileTask::process() {
    ended_ = false;
    if (!row_) return complete(MakeError(300));
    const bool folder = row_->type() != "file";
    if (!folder && row_->status() == 0) return end(true, nullptr);
    if (!folder && row_->fileInfo().empty()) return end(false, std::make_shared<CFileError>(kNoContent));
    std::weak_ptr<CreateFileTask> weak = weak_from_this();
    LinkParentIfNeed([weak, folder] {
        if (auto self = weak.lock()) self->Create(folder);
    });
}

void CreateFileTask::LinkParentIfNeed(std::function<void()> next) {
    if (row_->parentRid() > 0 && !row_->parentItemId().empty()) {
        // Already linked: go on from "main" as the lookup would.
        return postToMain([next = std::move(next)] {
            if (next) next();
        });
    }
    std::weak_ptr<CreateFileTask> weak = weak_from_this();
    auto database = GetContext();
    auto row = row_;
    RunDriveWrite(
        database,
        [weak, database, row](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            if (weak.expired()) return;
            auto query = OpenFile::queryWithCondition(kParentCondition, c, true);
            std::shared_ptr<OpenFile> parent;
            if (query) {
                query->bind(row->partition());
                query->bind(ParentDirOfNetDiskPath(row->dir()));
                query->bind(NameOfNetDiskPath(row->dir()));
                query->bind("dir");
                query->bind(row->mimeType());
                if (query->next()) parent = OpenFile::objectFromQuery(query, 0, true);
            }
            if (!parent) {
                row->setParentItemId(kNetDiskRoot);
                return;
            }
            row->setParentRid(static_cast<int64_t>(parent->rid()));
            row->setParentItemId(parent->itemId());
            SaveDriveRow(database, c, row);
        },
        [next = std::move(next)](bool) {
            if (next) next();
        });
}

void CreateFileTask::Create(bool folder) {
    std::shared_ptr<ApiBaseRequest> request;
    if (folder) {
        request = std::make_shared<ApiCreateDirRequest>(row_->partition(), row_->name(), row_->parentItemId());
    } else {
        request = std::make_shared<ApiCreateFileRequest>(row_->partition(), row_->fileInfo(), row_->name(),
                                                         row_->parentItemId(), true,
                                                         std::make_shared<MtUser>("", MtTypeName(row_->mimeType())));
    }
    std::weak_ptr<CreateFileTask> weak = weak_from_this();
    request->onSuccess = [weak, folder](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiCreateFileResponse>(response);
        self->OnCreated(folder, answer ? answer->itemId : "");
    };
    request->onFailure = [weak, folder](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->OnFailed(folder, response ? response->resultCode : -999, response ? response->resultMsg : "");
    };
    sendRequest(request);
}

void CreateFileTask::OnCreated(bool folder, const std::string& itemId) {
    row_->setItemId(itemId);
    row_->setStatus(0);
    if (folder) row_->setUploadFlag(0);
    row_->setLastErrCode(0);
    std::weak_ptr<CreateFileTask> weak = weak_from_this();
    Save(false, [weak] {
        if (auto self = weak.lock()) self->end(true, nullptr);
    });
}

void CreateFileTask::OnFailed(bool folder, int32_t code, const std::string& message) {
    if ((code == -1 || code == -5) && retryCount < kRetryLimit) {
        return complete(std::make_shared<Error>(code, message, true));
    }
    ErrorPtr error = MakeCFileAnswerError(code, message, folder);
    row_->setLastErrCode(static_cast<int32_t>(error->error_code()));
    std::weak_ptr<CreateFileTask> weak = weak_from_this();
    auto then = [weak, error] {
        if (auto self = weak.lock()) self->end(false, error);
    };
    if (folder) {
        if (code >= kCFileServerCodeBase) return Save(true, then);
        return then();
    }
    row_->setStatus(2);
    Save(false, then);
}

void CreateFileTask::Save(bool remove, std::function<void()> next) {
    auto database = GetContext();
    auto row = row_;
    const std::string name = row_->name();
    RunDriveWrite(
        database,
        [database, row, remove, name](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            if (remove) {
                row->deleteObject(c);
                return;
            }
            if (row->rid() != 0 && !OpenFile::objectWithRID(row->rid(), c)) {
                LogInfo("CFile", "UploadFileTask", "", "file %s has been delete", name.c_str());
                return;
            }
            SaveDriveRow(database, c, row);
        },
        [next = std::move(next)](bool) {
            if (next) next();
        });
}

void CreateFileTask::end(bool finished, const ErrorPtr& error) {
    if (!ended_) {
        ended_ = true;
        const auto& handler = finished ? handlers.finish : handlers.stop;
        if (handler) handler(row_);
    }
    complete(error);
}

KVTaskRetryType CreateFileTask::retryType(const ErrorPtr& error) {
    if (Error::IsNetworkError(error) && retryCount < kRetryLimit) return KVTaskRetryTypeRetry;
    return BizBaseTask::retryType(error);
}

}  // namespace wan
