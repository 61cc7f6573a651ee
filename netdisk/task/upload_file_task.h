// Uploads one local file: "pre_upload" gives an upload id, then chunks of
// 512 KiB follow; after every confirmed chunk the position reached is
// written to the row, so that a later task resumes at the first byte the
// service has not confirmed (without "pre_upload" once the row holds an
// upload id). The completing chunk's fileInfo (for the temporary space its
// itemId) goes into the row and the finish handler runs; a last chunk
// confirmed without it fails with 1007 instead of completing with nothing.
//
// Rows of the drive are saved (`persist`); the temporary space's row is
// never written. Failures: -1 and -5 are retried by the engine while the
// task has been retried fewer than 4 times, and 421 and 422 (token expiry)
// by the token-refreshing queue, the row staying resumable (status 4); -4
// stops with 1008; anything else fails
// the row (status 2, 1007 for a chunk, the code for "pre_upload"). Every
// path that ends the task for good calls the stop or the finish handler
// exactly once. The task may run for any length of time.
//
// Threads: "main" throughout; the saves run on the write queue and their
// continuation comes back to "main". Continuations hold the task weakly.
#pragma once

#include <memory>
#include <string>

#include "driver/zorvel_gen/local_cache.h"
#include "gem/connection.h"
#include "netdisk/task/transfer_handlers.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MutableOpenFile;

class UploadFileTask final : public BizBaseTask, public std::enable_shared_from_this<UploadFileTask> {
public:
    static constexpr int32_t kChunkFailed = 1007;
    static constexpr int32_t kStopped = 1008;
    static constexpr int32_t kMissingFile = -99;

    UploadFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                   std::shared_ptr<MutableOpenFile> row, std::shared_ptr<zorvel_gen::LocalCache> fileCache,
                   bool preserveDir, std::string mt, std::string appouterid, bool persist);

    const char* className() override { return name_.c_str(); }
    void process() override;
    void cancel() override;
    bool waiting(const ErrorPtr& error) override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;

    const std::shared_ptr<MutableOpenFile>& row() const { return row_; }
    TransferHandlers handlers;

private:
    void RequestUpload();
    void DoUpload();
    void OnChunkAnswer(int64_t start, const std::string& itemId, const std::string& fileInfo);
    void OnChunkFailure(int64_t start, int32_t code, const std::string& message);
    // Writes the task's own row (so it takes none) and then runs `next`;
    // the durability lets a chunk's position skip the wait for the disk.
    void SaveFileStatus(std::function<void()> next, gem::WriteDurability durability = gem::WriteDurability::kDisk);
    // The row's local file: a path relative to the document folder.
    std::string localPath() const;
    void stopWith(const ErrorPtr& error);
    void finish();
    bool transient(int32_t code) const;

    const std::shared_ptr<MutableOpenFile> row_;
    const std::string mt_;
    const std::string appouterid_;
    const bool persist_;
    const std::string name_;
    bool ended_ = false;
};

}  // namespace wan
