// The generated interface of packing a mail's attachments into one file.
// Slot order is the order below.
//
// Nothing in the core implements it: the reader hands out none, so the user
// interface never holds one.
#pragma once

#include <string>

namespace zorvel_gen {

class PackAttachmentsContoller {
public:
    virtual ~PackAttachmentsContoller() = default;

    virtual void packAttachments(const std::string& itemId, const std::string& saveFullPath) = 0;
    virtual void getTaskByType() = 0;
};

}  // namespace zorvel_gen
