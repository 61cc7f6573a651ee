#include "src/mail_common/attachment/attachment_sync_agent.h"

#include <utility>

#include "account.h"
#include "src/mail_common/attachment/download_attachment_task.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {


QuenrakAttachmentSyncAgent::QuenrakAttachmentSyncAgent(std::shared_ptr<Account> account)
    : account_(std::move(account)) {}

std::shared_ptr<zorvel_gen::ICancel> QuenrakAttachmentSyncAgent::DownloadAttachment(
    const std::shared_ptr<Attachment>& row, const std::string& mailId, const std::string& spaceId,
    const std::string& ownerEmail, Success success, Failure failure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    // Mails and signatures both ask with "0"; calendar events with "3".
    const std::string fileType = row && row->parentType() == kAttachmentParentCalendar ? "3" : "0";
    auto task = std::make_shared<DownloadAttachmentTask>(mailId, ownerEmail, row, SDKContext::sharedInstance(),
                                                         account_, fileType, spaceId);
    task->successCallback = [success = std::move(success)] {
        if (success) success();
    };
    return DownloadAttachmentTask::Enqueue(task, std::move(failure), progress, true);
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakAttachmentSyncAgent::DownloadAttachmentById(
    const std::string& attachmentId, const std::string& mailId, const std::string& fileType,
    const std::string& ownerEmail, const std::shared_ptr<zorvel_gen::StringCallback>& success, Failure failure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    auto task = std::make_shared<DownloadAttachmentTask>(mailId, ownerEmail, attachmentId, fileType,
                                                         SDKContext::sharedInstance(), account_, std::string());
    std::weak_ptr<DownloadAttachmentTask> weak = task;
    task->successCallback = [weak, success] {
        auto self = weak.lock();
        if (!self || !success) return;
        auto row = self->attachment();
        success->call(row ? row->localURL() : std::string());
    };
    return DownloadAttachmentTask::Enqueue(task, std::move(failure), progress, true);
}

std::shared_ptr<AttachmentSyncAgent> QuenrakAttachmentSyncAgentFactory::CreateAgent(
    const std::shared_ptr<Account>& account) {
    const std::string key = account ? account->email() : std::string();
    std::lock_guard<std::mutex> lock(mutex_);
    auto& agent = agents_[key];
    if (!agent) agent = std::make_shared<QuenrakAttachmentSyncAgent>(account);
    return agent;
}

}  // namespace wan
