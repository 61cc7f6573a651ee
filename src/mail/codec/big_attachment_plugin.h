// The big-attachment plug-in as the mail kit sees it: the assistant services
// register one with the mail module, which hands it (weakly) to the mail sync
// entity factory and the send task. Until those services are in the process
// no plug-in is set and big attachments are kept as the service sent them.
//
// Threads: `CompleteBigAttachment` is called on the database's write queue,
// inside the job that applies a server answer.
#pragma once

#include <memory>

#include "big_attachment.h"

namespace wan {

class BigAttachmentPlugin {
public:
    virtual ~BigAttachmentPlugin() = default;
    // Fills the values the service left out of a parsed big attachment.
    virtual void CompleteBigAttachment(const std::shared_ptr<MutableBigAttachment>& bigAttachment) = 0;
};

}  // namespace wan
