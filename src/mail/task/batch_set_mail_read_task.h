// Marks every mail of a folder, or every mail carrying a tag, read (or
// unread): first the local rows in one write, then the service, 100 mails
// per request ("batch_set_read", "v1/mail/batchsetreadremaining"), until it
// answers that none remain.
//
// The caller hears once: success after the last answer; the write's failure
// when the local rows could not be committed (then nothing is sent); or the
// first refused request (rows already marked stay marked).
//
// Threads: `process` runs on the task's queue; the local step on the
// database's write queue; every batch step on "main", where the RPC client
// answers, so `total_` and `remaining_` are touched by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"
#include "folder.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class ApiBatchSetReadResponse final : public ApiBaseResponse {
public:
    explicit ApiBatchSetReadResponse(const json11::Json& answer);

    // "data"."remaining"; 0 when absent or not a number.
    int32_t remaining = 0;
};

class ApiBatchSetReadRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "batch_set_read";
    static const ApiDefinition& Definition();

    // `id` is a folder id when `isFolder`, else a tag value.
    ApiBatchSetReadRequest(const std::string& id, int32_t size, bool read, bool isFolder);

    std::string name() override { return kName; }
    // "fp", then "folderId" or "tagId", "read", "size".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    std::string tagId;
    std::string folderId;
    const int32_t size;
    const bool read;
    const bool isFolder;
};

class BatchSetMailReadTask final : public BizBaseTask, public std::enable_shared_from_this<BatchSetMailReadTask> {
public:
    static constexpr int32_t kBatchSize = 100;
    // What the caller hears when the local rows could not be written.
    static constexpr int32_t kNotStoredCode = 300;

    // Folder mode: total and remaining start at the folder's stored unread count.
    BatchSetMailReadTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                         std::shared_ptr<Folder> folder, bool read);
    // Tag mode: sized from the local rows alone.
    BatchSetMailReadTask(std::shared_ptr<SDKContext> context, const std::string& accountKey, std::string tagValue,
                         bool read);

    const char* className() override { return "BatchSetMailReadTask"; }
    const char* taskName() const { return "BatchSetMailReadTask"; }
    void process() override;
    void NextBatch();

    int32_t total() const { return total_; }
    int32_t remaining() const { return remaining_; }

private:
    // Marks the local rows on the write connection; answers how many.
    bool markLocalRows(const std::shared_ptr<gem::ReadWriteConnection>& connection, size_t& count);

    const std::shared_ptr<Folder> folder_;
    const std::string tagValue_;
    int32_t total_ = 0;
    int32_t remaining_ = 0;
    const bool read_;
    const bool folderMode_;
};

}  // namespace wan
