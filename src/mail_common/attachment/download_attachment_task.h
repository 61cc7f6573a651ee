// The download of one attachment file into a local file: of a row the
// caller holds (to the row's own local file, whose `downloadStatus` then
// records the outcome), of a row known only by its server ids (looked up in
// the account's database first), or of a "package" to a path of the
// caller's choice (no row read or written).
//
// The body goes through the RPC client's output path: it is received into
// a temporary file beside the target, which replaces the target only once
// the transfer has completed. A failed or cancelled download therefore
// leaves the target as it was (no file, or an earlier complete copy) and
// deletes nothing. A row download writes 2 after success, 3 after a cancel
// (-4) and 4 after any other failure; the caller hears the outcome only
// after that write has ended.
//
// A row's file must lie inside the account's mail file cache (rows name it
// from one safe path component): a row whose local path is empty or
// resolves elsewhere, and a download by id with an empty id or file type,
// fail at once with -3 and write nothing.
//
// Threads: `process` and the request's answers run on "main" (the queue
// "download_task"); the look-up runs on a read queue, status writes on the
// write queue. The success and failure functions are called on "main";
// progress on the thread the transport reports on ("main").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "attachment.h"
#include "driver/zorvel_gen/callbacks.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class DownloadAttachmentTask final : public BizBaseTask, public std::enable_shared_from_this<DownloadAttachmentTask> {
public:
    static constexpr const char* kQueueId = "download_task";
    static constexpr int32_t kStatusDownloaded = 2;
    static constexpr int32_t kStatusCancelled = 3;
    static constexpr int32_t kStatusFailed = 4;
    static constexpr int32_t kCodeNotFound = -3;
    static constexpr int32_t kCodeCanceled = -4;
    static constexpr int64_t kRowTimeoutSeconds = 600;

    // Row download.
    DownloadAttachmentTask(std::string mailId, std::string ownerEmail, std::shared_ptr<Attachment> row,
                           std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string fileType,
                           std::string spaceId);
    // Download by id.
    DownloadAttachmentTask(std::string mailId, std::string ownerEmail, std::string attachmentId, std::string fileType,
                           std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                           std::string spaceId);
    // Package download to `localPath`.
    DownloadAttachmentTask(std::string mailId, std::string localPath, std::string ownerEmail,
                           std::string attachmentId, std::string fileType, std::shared_ptr<SDKContext> context,
                           std::shared_ptr<Account> account, std::string spaceId);

    const char* className() override { return "DownloadAttachmentTask"; }
    void process() override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;

    // Installs the caller's failure and progress functions (either may be
    // empty) and queues the task on "download_task"; with `traced`, the
    // task carries the calling thread's fingerprint. The task is the cancel
    // handle.
    static std::shared_ptr<zorvel_gen::ICancel> Enqueue(const std::shared_ptr<DownloadAttachmentTask>& task,
                                                        std::function<void(const ErrorPtr&)> failure,
                                                        const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
                                                        bool traced);

    void DoDownload();
    void DownloadPackage();

    // The row the task downloads (found by the look-up for a download by id).
    std::shared_ptr<Attachment> attachment() const { return attachment_; }
    const std::string& localPath() const { return localPath_; }

    // Whether `path` lies inside the account's mail file cache.
    static bool InsideMailCache(const std::string& accountEmail, const std::string& path);
    // The local file a row names, absolute; empty when it names none.
    static std::string LocalPathOf(const Attachment& row);

private:
    void lookUpRow();
    void send(const std::string& name, const std::string& fileId, bool writesStatus);
    void finishRow(int32_t status, const ErrorPtr& error);
    void postOutcome(const ErrorPtr& error);

    const std::string mailId_;
    const std::string ownerEmail_;
    std::string fileType_;
    const std::string attachmentId_;
    std::string localPath_;
    const std::string spaceId_;
    const std::string fileName_;
    std::shared_ptr<Attachment> attachment_;
    const bool package_ = false;
    bool retries_ = true;
};

}  // namespace wan
