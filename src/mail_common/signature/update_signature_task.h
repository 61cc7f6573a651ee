// The upload of one compose signature: every image of it that the service
// does not have yet (no temporary location, no attachment id) is uploaded
// first, one after another in collection order, each location written to
// its row before the next starts; then the signature goes as one item of
// "v1/items/update" ("mails"), through the generic items-update task. A
// delete sends only the item ("itemId", action 3) and uploads nothing.
//
// The handler gives the signature the item id of the answer
// ("data"."mails"[0]."itemId"); the first failure ends the task with the
// failing step's code and message. Ends exactly once; a released task
// stops silently.
//
// Threads: `process` runs on "main" (the queue "normal_queue_id"); the
// answers on "main"; row writes and the resource reload on the write
// queue. Both of the creator's functions are called on "main".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "attachment.h"
#include "src/mail_common/sync/update_items_task.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class Signature;

class UpdateSignatureHandler final : public IUpdatable, public std::enable_shared_from_this<UpdateSignatureHandler> {
public:
    static constexpr int32_t kActionUpdate = 2;
    static constexpr int32_t kActionDelete = 3;

    UpdateSignatureHandler(std::shared_ptr<Signature> signature, int32_t action);

    const std::string& getItemName() override;
    std::vector<std::shared_ptr<ISerializable>> getUpdateItems() override;
    void onUpdateWillBegin(const std::shared_ptr<gem::Context>&, const std::shared_ptr<Account>&) override {}
    void onUpdateComplete(const std::shared_ptr<gem::Context>& context,
                          const std::shared_ptr<ItemsUpdateResponseV1>& response) override;
    void fromJson(const json11::Json&) override {}
    json11::Json toJson() override { return json11::Json(); }
    std::shared_ptr<zorvel_gen::Error> completionError() override { return completionError_; }

private:
    const std::shared_ptr<Signature> signature_;
    const int32_t action_;
    std::shared_ptr<zorvel_gen::Error> completionError_;
};

class UpdateSignatureTask final : public BizBaseTask, public std::enable_shared_from_this<UpdateSignatureTask> {
public:
    static constexpr const char* kQueueId = "normal_queue_id";

    UpdateSignatureTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                        std::shared_ptr<Signature> signature, bool isDelete);

    const char* className() override { return "UpdateSignatureTask"; }
    void process() override;

    void UploadNext();
    void doUpload(const std::shared_ptr<Attachment>& row);
    void doUpdate();
    void failWithError(const ErrorPtr& error);

private:
    void doUpdateItems();

    std::shared_ptr<UpdateItemsTask> itemsTask_;
    const std::shared_ptr<Signature> signature_;
    std::vector<std::shared_ptr<Attachment>> uploads_;
    const bool delete_;
};

}  // namespace wan
