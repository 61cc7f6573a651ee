// The generated interfaces of attachments as the user interface sees them:
// one attachment (`AttachmentItem`) and the ordered list of one owner
// (`Attachments`), with the one-shot text callback of the downloads.
//
// Threads: an item or a list is used from one thread at a time; callbacks
// arrive on the core thread that finished the work ("main").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/asset.h"
#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"

namespace zorvel_gen {

class StringCallback {
public:
    virtual ~StringCallback() = default;
    virtual void call(const std::string& text) = 0;
};

// A null cancel handle returned by the asynchronous operations means that
// nothing was started: the failure (or completion) callback has been told
// why, once, with code -1.
class AttachmentItem {
public:
    virtual ~AttachmentItem() = default;

    virtual int32_t index() = 0;
    virtual int64_t size() = 0;
    virtual std::string fileName() = 0;
    virtual std::string localPath() = 0;
    virtual std::string attachmentId() = 0;
    virtual std::string itemId() = 0;
    virtual std::string contentId() = 0;
    virtual int64_t downloadStatus() = 0;
    virtual bool previewable() = 0;
    virtual std::string thumbnailUrl(float width, float height) = 0;
    virtual std::string downloadUrl() = 0;
    virtual std::shared_ptr<ICancel> GetPreviewURL(const std::shared_ptr<StringCallback>& success,
                                                   const std::shared_ptr<BaseErrorCallback>& failure) = 0;
    virtual void Delete() = 0;
    virtual std::shared_ptr<ICancel> SaveAsFile(const std::string& targetPath,
                                                const std::shared_ptr<ProgressCallback>& progress,
                                                const std::shared_ptr<BaseErrorCallback>& completion) = 0;
    virtual std::shared_ptr<ICancel> GetThumbnail(float width, float height,
                                                  const std::shared_ptr<ProgressCallback>& progress,
                                                  const std::shared_ptr<DataCallback>& data,
                                                  const std::shared_ptr<BaseErrorCallback>& failure) = 0;
};

}  // namespace zorvel_gen
