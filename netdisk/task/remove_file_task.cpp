#include "netdisk/task/remove_file_task.h"

#include <utility>

#include "driver/util/log_line.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/path/cfile_rows.h"
#include "netdisk/requests/cfile_requests.h"
#include "netdisk/task/drive_task_support.h"
#include "open_file.h"

namespace wan {

namespace {

// The rows whose folder path lies at or below a folder, in its partition.
// SQLite's substr counts characters, so the length is the path's own
// length() too, not its size in bytes.
constexpr const char* kBelowFolderCondition = "partition = ? and substr(dir, 1, length(?)) = ?";

// A removed folder takes everything below it: the rows hanging from it and
// any row whose path still names it (an older listing may have stored one
// without its parent), so that none comes back in a new folder of the same
// name, in the offline search or among the downloaded files.
void RemoveFolderContents(const std::shared_ptr<gem::ReadWriteConnection>& c, const std::shared_ptr<OpenFile>& folder) {
    std::vector<std::shared_ptr<OpenFile>> removed;
    RemoveChildRows(c, static_cast<int64_t>(folder->rid()), removed, false, {});
    std::string below = JoinNetDiskPath(folder->dir(), folder->name());
    if (below.empty() || below.back() != '/') below += "/";
    auto query = OpenFile::queryWithCondition(kBelowFolderCondition, c, true);
    if (!query) return;
    query->bind(folder->partition());
    query->bind(below);
    query->bind(below);
    for (const auto& row : MutableOpenFilesFromQuery(query)) row->deleteObject(c);
}

}  // namespace

RemoveFileTask::RemoveFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                               std::shared_ptr<MutableOpenFile> row, std::shared_ptr<zorvel_gen::LocalCache>, bool)
    : BizBaseTask(std::move(context), std::move(account)), row_(std::move(row)) {}

void RemoveFileTask::process() {
    if (!row_) return complete(MakeError(300));
    if (row_->itemId().empty()) return HandleResponse();
    auto request = std::make_shared<ApiRemoveFileRequest>(row_->partition(), row_->itemId());
    std::weak_ptr<RemoveFileTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        if (auto self = weak.lock()) self->HandleResponse();
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        const int32_t code = response ? response->resultCode : -999;
        // Gone on the server already: the row goes as if removed.
        if (code == 0xF00000A || code == 0x4004F) return self->DeleteFileFromDB();
        self->complete(MakeCFileAnswerError(code, response ? response->resultMsg : "", self->row_->type() == "dir"));
    };
    sendRequest(request);
}

void RemoveFileTask::HandleResponse() { DeleteFileFromDB(true); }

void RemoveFileTask::DeleteFileFromDB(bool logged) {
    std::weak_ptr<RemoveFileTask> weak = weak_from_this();
    auto row = row_;
    RunDriveWrite(
        GetContext(),
        [row, logged](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            if (logged) LogInfo("CFile", "RemoveFileTask", "", "delete file %s", LogSafeText(row->name()).c_str());
            if (row->type() == "dir") RemoveFolderContents(c, row);
            row->deleteObject(c);
        },
        [weak](bool committed) {
            auto self = weak.lock();
            if (!self) return;
            if (!committed) return self->complete(MakeError(300));
            if (self->onRemoved) self->onRemoved(self->row_);
            self->complete(nullptr);
        });
}

}  // namespace wan
