// The download agent of an account's mail protocol. The service's own
// protocol (0) has the only one: it turns each call into a
// `DownloadAttachmentTask` on "download_task", with the caller's functions
// connected to it, and returns the queued task as the cancel handle.
//
// Threads: the agents and the factory's cache may be used from any thread
// (the cache is locked); the caller's functions run on "main".
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "attachment.h"
#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"

namespace wan {

class Account;

class AttachmentSyncAgent {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const std::shared_ptr<zorvel_gen::Error>&)>;

    virtual std::shared_ptr<zorvel_gen::ICancel> DownloadAttachment(
        const std::shared_ptr<Attachment>& row, const std::string& mailId, const std::string& spaceId,
        const std::string& ownerEmail, Success success, Failure failure,
        const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) = 0;
    // `success` hears the found row's `localURL` (a file URL).
    virtual std::shared_ptr<zorvel_gen::ICancel> DownloadAttachmentById(
        const std::string& attachmentId, const std::string& mailId, const std::string& fileType,
        const std::string& ownerEmail, const std::shared_ptr<zorvel_gen::StringCallback>& success, Failure failure,
        const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) = 0;

protected:
    // Not virtual: nothing deletes an agent through this interface (shared
    // pointers delete through the type they were made as).
    ~AttachmentSyncAgent() = default;
};

class AttachmentSyncAgentFactory {
public:
    virtual std::shared_ptr<AttachmentSyncAgent> CreateAgent(const std::shared_ptr<Account>& account) = 0;

protected:
    ~AttachmentSyncAgentFactory() = default;
};

class QuenrakAttachmentSyncAgent final : public AttachmentSyncAgent {
public:
    explicit QuenrakAttachmentSyncAgent(std::shared_ptr<Account> account);

    std::shared_ptr<zorvel_gen::ICancel> DownloadAttachment(
        const std::shared_ptr<Attachment>& row, const std::string& mailId, const std::string& spaceId,
        const std::string& ownerEmail, Success success, Failure failure,
        const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) override;
    std::shared_ptr<zorvel_gen::ICancel> DownloadAttachmentById(
        const std::string& attachmentId, const std::string& mailId, const std::string& fileType,
        const std::string& ownerEmail, const std::shared_ptr<zorvel_gen::StringCallback>& success, Failure failure,
        const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) override;

    const std::shared_ptr<Account>& account() const { return account_; }

private:
    const std::shared_ptr<Account> account_;
};

// One agent per account key, made on first use and kept.
class QuenrakAttachmentSyncAgentFactory final : public AttachmentSyncAgentFactory {
public:
    std::shared_ptr<AttachmentSyncAgent> CreateAgent(const std::shared_ptr<Account>& account) override;

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<QuenrakAttachmentSyncAgent>> agents_;
};

}  // namespace wan
