// The big-attachment plug-in as the mail kit sees it: the assistant services
// register one with the mail module, which hands it (weakly) to the mail sync
// entity factory and the send task. Until those services are in the process
// no plug-in is set and big attachments are kept as the service sent them.
//
// Threads: `CompleteBigAttachInfo` is called on the database's write queue,
// inside the job that applies a server answer. `GenerateBigAttachWithNetDiskId`
// is called on "main" by the send task; the plug-in answers once, through
// either callback, on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "big_attachment.h"
#include "driver/zorvel_gen/callbacks.h"

namespace wan {

class Account;
class SDKContext;

// What the plug-in answers for a cloud-drive file: the attachment id and the
// download link the sent mail carries.
class GenerateBigAttachInfoCallback {
public:
    virtual ~GenerateBigAttachInfoCallback() = default;
    virtual void call(const std::string& attachmentId, const std::string& downloadUrl) = 0;
};

// The callback interfaces over plain functions.
class GenerateBigAttachInfoFunction final : public GenerateBigAttachInfoCallback {
public:
    explicit GenerateBigAttachInfoFunction(std::function<void(const std::string&, const std::string&)> fn)
        : fn_(std::move(fn)) {}
    void call(const std::string& attachmentId, const std::string& downloadUrl) override {
        if (fn_) fn_(attachmentId, downloadUrl);
    }

private:
    std::function<void(const std::string&, const std::string&)> fn_;
};

class BaseErrorFunction final : public zorvel_gen::BaseErrorCallback {
public:
    explicit BaseErrorFunction(std::function<void(int64_t, const std::string&, const std::string&)> fn)
        : fn_(std::move(fn)) {}
    void call(int64_t code, const std::string& msg, const std::string& domain) override {
        if (fn_) fn_(code, msg, domain);
    }

private:
    std::function<void(int64_t, const std::string&, const std::string&)> fn_;
};

class BigAttachmentPlugin {
public:
    virtual ~BigAttachmentPlugin() = default;
    // Fills the values the service left out of a parsed big attachment.
    virtual void CompleteBigAttachInfo(const std::shared_ptr<MutableBigAttachment>& bigAttachment) = 0;
    // Turns the cloud-drive file `bigAttachmentId` into a download link for
    // a mail about to be sent. A plug-in that cannot answers the error.
    virtual void GenerateBigAttachWithNetDiskId(const std::shared_ptr<SDKContext>& context,
                                                const std::shared_ptr<Account>& account,
                                                const std::string& bigAttachmentId,
                                                const std::shared_ptr<GenerateBigAttachInfoCallback>& info,
                                                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& error) = 0;
};

}  // namespace wan
