// The two business tasks that move an account's push settings between the
// service and the user database.
//
// `DownloadConfigTask` reads the settings ("push_get") and writes them, in
// one write job, into the account's AccountConfig row (inserted when the
// table is empty) and into the push flag of each folder the answer names.
// The do-not-disturb start hour comes back to the user's own zone, so that
// a download followed by an upload sends what the service holds.
//
// `UploadConfigTask` sends a settings row with the push flag of every mail
// folder that is not local ("push_set") and, once the service took it,
// writes the row (a row not stored yet is inserted as the table's one row,
// or, when the table has its row by then, its push columns are written into
// that row). It
// works on its own copy of the row it was given: later edits of the
// caller's row neither reach this upload nor race with it.
//
// Both end through exactly one of their success and failure functions.
// Without a user database for the account, or with an answer that carries
// no settings object, they fail at once and write nothing.
//
// Threads: `process` runs on the queue's thread ("main"); the folder read
// runs on a read queue, the writes on the database's write queue; the
// success function is called on "main" after the write committed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "account_config.h"
#include "folder.h"
#include "src/mail_common/push/push_setting_requests.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class DownloadConfigTask final : public BizBaseTask, public std::enable_shared_from_this<DownloadConfigTask> {
public:
    DownloadConfigTask(std::shared_ptr<SDKContext> context, const std::string& accountKey);

    const char* className() override { return "DownloadConfigTask"; }
    void process() override;
    // Writes a successful answer.
    void ProcessResponse(const std::shared_ptr<ApiGetPushSettingResponse>& answer);
};

class UploadConfigTask final : public BizBaseTask, public std::enable_shared_from_this<UploadConfigTask> {
public:
    UploadConfigTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                     const std::shared_ptr<MutableAccountConfig>& row);

    const char* className() override { return "UploadConfigTask"; }
    void process() override;
    // Builds and sends the upload over the given mail folders.
    void UpdateWithFolders(const std::vector<std::shared_ptr<Folder>>& folders);

    // The task's own copy of the row it was given (null when given none).
    const std::shared_ptr<MutableAccountConfig> row;

private:
    void storeRow();
};

}  // namespace wan
