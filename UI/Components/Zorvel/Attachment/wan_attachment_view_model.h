// What the attachment strip asks of one attachment it shows. The mail kind
// (`WANMailAttachmentViewModel`) answers from a mail's stored rows; the
// compose window and the calendar screens bring kinds of their own over
// their presenters' rows. A view model never changes what it describes
// after construction; its answers may be read on any thread.
#pragma once

#include <QString>
#include <memory>

#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_big_attachment.h"

class WANAttachmentViewModel {
public:
    virtual ~WANAttachmentViewModel() = default;

    virtual bool isBigAttachment() const = 0;
    virtual qint32 modelId() const = 0;
    // A file URL of where the attachment's file is or will be stored; empty
    // for a big attachment.
    virtual QString localUrl() const = 0;
    virtual QString thumbnailUrl() const = 0;
    virtual WANAttachment dataModel() const = 0;
    virtual WANBigAttachment bigDataModel() const = 0;
    // The server id of the mail that carries the attachment.
    virtual QString hostItemId() const = 0;
    virtual QString fileName() const = 0;
    virtual QString extension() const = 0;
    virtual QString displaySize() const = 0;
    // Whether a complete file lies at `fullPath()`.
    virtual bool isLocalExist() const = 0;

    // The file-system path of `localUrl` (percent escapes decoded); empty
    // when there is no URL.
    QString fullPath() const;
};

using WANAttachmentViewModelPtr = std::shared_ptr<WANAttachmentViewModel>;
