// Handlers of compose-page saves that send attachments with what they save
// (the calendar event save, the signature save). The compose bridge hands
// such a handler the rows of its attachment list right before it passes the
// page's request on, on the thread of the request ("main").
#pragma once

#include <memory>
#include <vector>

namespace zorvel_gen {
class WebComposeDelegate;
}  // namespace zorvel_gen

namespace wan {

class Attachment;

class AttachmentHandOver {
public:
    using Rows = std::vector<std::shared_ptr<Attachment>>;

    virtual ~AttachmentHandOver() = default;

    // Replaces the rows the next save sends; an empty list leaves none. So a
    // later save never resends the rows of an earlier one.
    virtual void AddAttachments(const Rows& rows) = 0;
};

// A save handler that tells the compose window when the save has ended.
class ComposeDelegateHandOver {
public:
    virtual ~ComposeDelegateHandOver() = default;

    // Replaces the delegate the next save tells; null leaves none.
    virtual void SetComposeDelegate(const std::shared_ptr<zorvel_gen::WebComposeDelegate>& delegate) = 0;
};

}  // namespace wan
