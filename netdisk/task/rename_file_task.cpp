#include "netdisk/task/rename_file_task.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/util/pinyin.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/path/cfile_rows.h"
#include "netdisk/requests/cfile_requests.h"
#include "netdisk/task/drive_task_support.h"
#include "open_file.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

RenameFileTask::RenameFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                               std::shared_ptr<MutableOpenFile> row, std::string newName,
                               std::shared_ptr<zorvel_gen::LocalCache> fileCache, bool preserveDir)
    : BizBaseTask(std::move(context), std::move(account)),
      row_(std::move(row)),
      fileCache_(std::move(fileCache)),
      newName_(std::move(newName)),
      preserveDir_(preserveDir) {}

void RenameFileTask::process() {
    if (!row_) return complete(MakeError(300));
    std::weak_ptr<RenameFileTask> weak = weak_from_this();
    auto answer = [weak](bool taken) {
        postToMain([weak, taken] {
            auto self = weak.lock();
            if (!self) return;
            if (!taken) return self->SendRename();
            self->complete(std::make_shared<CFileError>(self->row_->type() == "file" ? 1004 : 1003));
        });
    };
    auto database = GetContext();
    const std::string name = newName_;
    const int64_t parent = row_->parentRid();
    const std::string type = row_->type();
    if (!database || !database->executeRead([=](const std::shared_ptr<gem::ReadConnection>& c) {
            answer(HasChildNamed(c, name, parent, type));
        })) {
        postToMain([weak] {
            if (auto self = weak.lock()) self->complete(MakeError(300));
        });
    }
}

void RenameFileTask::SendRename() {
    auto request = std::make_shared<ApiUpdateFileRequest>(row_->partition(), row_->itemId(), newName_);
    std::weak_ptr<RenameFileTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiCreateFileResponse>(response);
        self->HandleResponse(answer ? answer->itemId : "", answer ? answer->fileName : "");
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->complete(MakeCFileAnswerError(response ? response->resultCode : -999, response ? response->resultMsg : "",
                                            self->row_->type() == "dir"));
    };
    sendRequest(request);
}

void RenameFileTask::HandleResponse(const std::string& itemId, const std::string& fileName) {
    if (!itemId.empty()) row_->setItemId(itemId);
    std::weak_ptr<RenameFileTask> weak = weak_from_this();
    auto row = row_;
    auto cache = fileCache_;
    const bool preserve = preserveDir_;
    const std::string name = fileName.empty() ? newName_ : fileName;
    const std::string key = accountKey;
    RunDriveWrite(
        GetContext(),
        [row, cache, preserve, name, key](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            const std::string oldName = row->name();
            const bool file = row->type() == "file";
            const std::string oldPath =
                file && row->localFilePath().empty() ? LocalPathOfOpenFile(row, cache, preserve) : std::string();
            row->setName(name);
            std::string pinyin = PinyinOfString(name);
            zorvel::StringUtils::to_lowercase(pinyin);
            row->setPinyinName(pinyin);
            if (file && row->localFilePath().empty())
                MoveLocalCopyAfterRename(row, oldName, oldPath, cache, preserve, key);
            row->setLastErrCode(0);
            row->updateObject(c);
            if (!file) {
                ReparentChildRows(c, JoinNetDiskPath(row->dir(), name), static_cast<int64_t>(row->rid()), cache,
                                  preserve, row->itemId());
            }
        },
        [weak](bool committed) {
            auto self = weak.lock();
            if (!self) return;
            if (!committed) return self->complete(MakeError(300));
            if (self->onRenamed) self->onRenamed(self->row_);
            self->complete(nullptr);
        });
}

}  // namespace wan
