// The process-wide entry for attachment files (object pool slot 10): the
// attachment rows of an item, and downloads through the download agent of
// the account's mail protocol or, for a package, straight to a path of the
// caller's choice.
//
// Made by the common kit's account-independent set-up with the native
// agent factory registered for protocol 0; it lives until the process ends.
// A download that cannot start (no account, no row, no agent) hands out no
// cancel handle and answers its failure at once, so that every download
// ends once: a null handle with no answer would leave a caller that waits
// for the answer waiting for good.
//
// Threads: any thread. `queryAttachments` waits for a read connection and
// must not be called on one of the database's own queues. The factory map
// is locked. Callbacks run on "main".
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/mail_common/attachment/attachment_sync_agent.h"
#include "src/mail_common/zorvel_gen/file_module.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class SDKContext;

class FileModule final : public zorvel_gen::FileModule, public BaseObject {
public:
    // Null before the set-up has run.
    static std::shared_ptr<FileModule> GetInstance();

    explicit FileModule(std::shared_ptr<SDKContext> context);

    int32_t GetObjectID() override { return kRootSlotFileModule; }

    std::vector<std::shared_ptr<Attachment>> queryAttachments(const std::shared_ptr<Account>& account,
                                                              int64_t parentId, int32_t parentType,
                                                              zorvel_gen::AttachmentType type) override;
    std::shared_ptr<zorvel_gen::ICancel> downloadAttachment(
        const std::shared_ptr<Attachment>& row, const std::string& parentItemId, const std::string& ownerEmail,
        const std::shared_ptr<Account>& account, Success success, Failure failure,
        const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) override;
    std::shared_ptr<zorvel_gen::ICancel> downloadAttachment(
        const std::shared_ptr<Attachment>& row, const std::string& parentItemId, const std::string& spaceId,
        const std::string& ownerEmail, const std::shared_ptr<Account>& account, Success success, Failure failure,
        const std::shared_ptr<zorvel_gen::ProgressCallback>& progress);
    std::shared_ptr<zorvel_gen::ICancel> downloadAttachmentByID(
        const std::string& attachmentId, const std::string& parentItemId, const std::string& fileType,
        const std::string& ownerEmail, const std::shared_ptr<Account>& account,
        const std::shared_ptr<zorvel_gen::StringCallback>& success, Failure failure,
        const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) override;
    // `success` hears the local path given.
    std::shared_ptr<zorvel_gen::ICancel> downloadPackage(
        const std::string& localPath, const std::string& attachmentId, const std::string& parentItemId,
        const std::string& fileType, const std::string& ownerEmail, const std::shared_ptr<Account>& account,
        const std::shared_ptr<zorvel_gen::StringCallback>& success, Failure failure,
        const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) override;

    // Replaces a factory registered before for the protocol.
    void RegisterSyncAgentFactory(int32_t protocol, std::shared_ptr<AttachmentSyncAgentFactory> factory);
    // The agent of the account's protocol, else of protocol 0; null when
    // neither has a factory.
    std::shared_ptr<AttachmentSyncAgent> GetSyncAgent(const std::shared_ptr<Account>& account);

private:
    const std::shared_ptr<SDKContext> context_;
    std::mutex mutex_;
    std::unordered_map<int32_t, std::shared_ptr<AttachmentSyncAgentFactory>> factories_;
};

}  // namespace wan
