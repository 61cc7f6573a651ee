/*
 * Runs one EML export as a single request: it makes sure the target directory exists, builds the
 * request with the output path and sends it. Everything after that happens in the request's three
 * callbacks, which reach the task through a weak pointer and turn the answer into the task's
 * completion or its progress reports.
 */
#include "src/mail/eml/download_eml_task.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/log_line.h"
#include "src/mail/task/task_answers.h"

namespace wan {

// Only the file name is reduced; the directory is used as given. With directory "/tmp/a" and a
// name "b.eml" that the reduction leaves alone, the result is "/tmp/a/b.eml".
std::string DownloadEmlTask::OutputPath(const std::string& directoryPath, const std::string& fileName) {
    return directoryPath + "/" + zorvel::FileUtils::safePathComponent(fileName);
}

DownloadEmlTask::DownloadEmlTask(std::string directoryPath, std::string fileName, std::string itemId,
                                 std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)),
      itemId(std::move(itemId)),
      directoryPath(std::move(directoryPath)),
      fileName(std::move(fileName)) {}

void DownloadEmlTask::process() {
    // A directory that cannot be made fails the download itself.
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    if (files && !files->IsFileExist(directoryPath)) files->MakeDir(directoryPath);

    // The reduced name appears only in the output path; the request's second argument is the file
    // name as the caller gave it.
    auto request = std::make_shared<ApiExportEmailRequest>(OutputPath(directoryPath, fileName), fileName, itemId);
    // The callbacks hold the task weakly, so the request does not prolong the task's life; an
    // answer that arrives after the task is gone is dropped.
    std::weak_ptr<DownloadEmlTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        if (auto self = weak.lock()) CompleteOnMain(self, nullptr);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        // A failure without a response object is reported as -999 with an empty message, so the
        // caller still gets an error.
        const int32_t code = response ? response->resultCode : -999;
        const std::string message = response ? response->resultMsg : std::string();
        // A cancelled transfer is not logged as an error, but it still ends the task below, with
        // code -4.
        if (code != kCancelledCode) {
            LogError("DownloadEmlTask", "process", self->identifier(),
                     "<Attachment Download> download error (code:%d, msg:%s)", code, LogSafeText(message).c_str());
        }
        self->complete(std::make_shared<Error>(code, message, false));
    };
    request->onDownloadProgress = [weak](int64_t done, int64_t total) {
        auto self = weak.lock();
        if (self && self->progressCallback) {
            self->progressCallback(static_cast<uint64_t>(done), static_cast<uint64_t>(total), std::string());
        }
    };
    sendRequest(request);
}

}  // namespace wan
