/*
 * Looks up attachment rows and starts attachment downloads for an account. Ordinary downloads go
 * through an agent made by the factory registered for the account's mail protocol, with protocol 0
 * as fallback; a package download builds its own task and needs no agent. The download methods
 * check their input first and report a failed start through the failure callback, returning null.
 * The factory map is the only state that changes after construction, and a mutex guards it.
 */
#include "src/mail_common/file/file_module.h"

#include <utility>

#include "account.h"
#include "driver/util/log_line.h"
#include "src/mail_common/attachment/download_attachment_task.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kFileModuleModule = "FileModule";

// Reads the protocol from `account`, so callers must have ruled out null first, as both do.
void logNoAgent(const char* point, const std::shared_ptr<Account>& account) {
    LogError(kFileModuleModule, point, "", "sync agent not found for protocol(%d)", account->emailProtocolType());
}

}  // namespace

// Null when there is no process root, when the slot is empty, or when the slot holds an object of
// another type.
std::shared_ptr<FileModule> FileModule::GetInstance() {
    auto root = SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<FileModule>(root->Get(kRootSlotFileModule)) : nullptr;
}

FileModule::FileModule(std::shared_ptr<SDKContext> context) : context_(std::move(context)) {}

// Returns an empty list when the account, the context or the account's database is missing, so a
// caller can't tell these cases from an item without attachments.
std::vector<std::shared_ptr<Attachment>> FileModule::queryAttachments(const std::shared_ptr<Account>& account,
                                                                      int64_t parentId, int32_t parentType,
                                                                      zorvel_gen::AttachmentType type) {
    std::vector<std::shared_ptr<Attachment>> kept;
    if (!account || !context_) return kept;
    auto database = context_->GetContext(account->email());
    if (!database) return kept;
    // The rows belong to a temporary list, so the kept ones are moved out of it instead of copied.
    for (auto& row : AttachmentEntity::attachmentsInParent(parentId, database, parentType)) {
        // `All` keeps each row. Otherwise a row stays when its inline flag equals "inline was
        // asked for": `Inline` keeps the inline rows, and another type keeps the rows that are not
        // inline.
        if (type == zorvel_gen::AttachmentType::All || row->isInline() == (type == zorvel_gen::AttachmentType::Inline)) {
            kept.push_back(std::move(row));
        }
    }
    return kept;
}

// Same as the overload below with an empty space id.
std::shared_ptr<zorvel_gen::ICancel> FileModule::downloadAttachment(
    const std::shared_ptr<Attachment>& row, const std::string& parentItemId, const std::string& ownerEmail,
    const std::shared_ptr<Account>& account, Success success, Failure failure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    return downloadAttachment(row, parentItemId, std::string(), ownerEmail, account, std::move(success),
                              std::move(failure), progress);
}

std::shared_ptr<zorvel_gen::ICancel> FileModule::downloadAttachment(
    const std::shared_ptr<Attachment>& row, const std::string& parentItemId, const std::string& spaceId,
    const std::string& ownerEmail, const std::shared_ptr<Account>& account, Success success, Failure failure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    // A download that cannot start still ends, through its failure.
    if (!account || !row) {
        // The failure is called before this method returns, so a caller must be ready for it
        // before it has a handle. The account is tested first: with both missing, the message is
        // "no account".
        if (failure) failure(std::make_shared<Error>(-1, account ? "no attachment row" : "no account", false));
        return nullptr;
    }
    auto agent = GetSyncAgent(account);
    if (!agent) {
        logNoAgent("downloadAttachment", account);
        if (failure) failure(std::make_shared<Error>(-1, "no attachment agent for the account", false));
        return nullptr;
    }
    // From here the agent holds the callbacks and its return value is the cancel handle; this
    // method keeps neither.
    return agent->DownloadAttachment(row, parentItemId, spaceId, ownerEmail, std::move(success), std::move(failure),
                                     progress);
}

// Works from an attachment id where no row is at hand. The id is passed on unchecked, so only a
// missing account or agent is refused here.
std::shared_ptr<zorvel_gen::ICancel> FileModule::downloadAttachmentByID(
    const std::string& attachmentId, const std::string& parentItemId, const std::string& fileType,
    const std::string& ownerEmail, const std::shared_ptr<Account>& account,
    const std::shared_ptr<zorvel_gen::StringCallback>& success, Failure failure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    if (!account) {
        if (failure) failure(std::make_shared<Error>(-1, "no account", false));
        return nullptr;
    }
    auto agent = GetSyncAgent(account);
    if (!agent) {
        logNoAgent("downloadAttachmentByID", account);
        if (failure) failure(std::make_shared<Error>(-1, "no attachment agent for the account", false));
        return nullptr;
    }
    return agent->DownloadAttachmentById(attachmentId, parentItemId, fileType, ownerEmail, success,
                                         std::move(failure), progress);
}

// Goes straight to a download task because the target path is the caller's choice. The account's
// protocol therefore plays no part, and a package can be downloaded even when no agent factory is
// registered.
std::shared_ptr<zorvel_gen::ICancel> FileModule::downloadPackage(
    const std::string& localPath, const std::string& attachmentId, const std::string& parentItemId,
    const std::string& fileType, const std::string& ownerEmail, const std::shared_ptr<Account>& account,
    const std::shared_ptr<zorvel_gen::StringCallback>& success, Failure failure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    if (!account) {
        if (failure) failure(std::make_shared<Error>(-1, "no account", false));
        return nullptr;
    }
    auto task = std::make_shared<DownloadAttachmentTask>(parentItemId, localPath, ownerEmail, attachmentId, fileType,
                                                         context_, account, std::string());
    // The path is captured by value, since the caller's string may be gone when the download ends.
    // The task itself is not captured, which would make it own itself through its callback.
    task->successCallback = [success, localPath] {
        if (success) success->call(localPath);
    };
    // No agent is involved, and the task carries no fingerprint.
    return DownloadAttachmentTask::Enqueue(task, std::move(failure), progress, false);
}

// The last registration for a protocol wins. Taking the lock lets this run while another thread is
// looking up an agent.
void FileModule::RegisterSyncAgentFactory(int32_t protocol, std::shared_ptr<AttachmentSyncAgentFactory> factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    factories_[protocol] = std::move(factory);
}

std::shared_ptr<AttachmentSyncAgent> FileModule::GetSyncAgent(const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    std::shared_ptr<AttachmentSyncAgentFactory> factory;
    {
        // The lock is held only to copy the factory pointer. The copy keeps the factory alive if
        // it is replaced meanwhile, and `CreateAgent` runs unlocked, so it may call back into this
        // module without a deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = factories_.find(account->emailProtocolType());
        // An account of protocol 3 with only protocol 0 registered gets the agent of protocol 0.
        if (it == factories_.end()) it = factories_.find(0);
        if (it != factories_.end()) factory = it->second;
    }
    return factory ? factory->CreateAgent(account) : nullptr;
}

}  // namespace wan
