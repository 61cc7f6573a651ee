// The big-attachment plug-in as the interface sees it: the interface only
// installs it (with the mail and drive kits it needs, when they are not
// there yet); the service object offers it no operation of its own.
#pragma once

#include <memory>

#include "assistant/bigattachment/zorvel_gen/big_attachment_service.h"

class WANBigAttachmentService {
public:
    static void Install();
    // One bridge object per core object; null before the SDK set up its
    // process-wide services.
    static std::shared_ptr<WANBigAttachmentService> GetInstance();
    // The one proxy of a live core service; null for null.
    static std::shared_ptr<WANBigAttachmentService> fromCore(
        const std::shared_ptr<zorvel_gen::BigAttachmentService>& core);
    explicit WANBigAttachmentService(std::shared_ptr<zorvel_gen::BigAttachmentService> core)
        : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::BigAttachmentService>& toCore() const { return core_; }

private:
    std::shared_ptr<zorvel_gen::BigAttachmentService> core_;
};
