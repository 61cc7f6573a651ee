// Fetches an account's compose signatures: makes sure the account's
// database has the signature folder (service id "8", local type 500), then
// runs one item sync of it with item type "signature", whose entities turn
// the service's items into ComposeSignature rows.
//
// Ends exactly once: success after the sync's final report, failure with
// the sync's (or the folder write's) error. A task released meanwhile stops
// silently.
//
// Threads: `process` and the completion run on "main" (the queue
// "normal_queue_id"); the folder look-up and insert on the write queue.
#pragma once

#include <memory>
#include <string>

#include "folder.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class RefreshSignaturesTask final : public BizBaseTask, public std::enable_shared_from_this<RefreshSignaturesTask> {
public:
    static constexpr const char* kQueueId = "normal_queue_id";
    static constexpr int32_t kWindowSize = 20;

    RefreshSignaturesTask(std::shared_ptr<SDKContext> context, const std::string& accountKey);

    const char* className() override { return "RefreshSignaturesTask"; }
    void process() override;
    void DoSync(const std::shared_ptr<Folder>& folder);
};

}  // namespace wan
