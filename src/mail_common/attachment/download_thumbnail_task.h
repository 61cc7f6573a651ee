// A scaled image of an attachment from the preview server, handed to the
// caller's data callback in memory ("preview/img/single"; "rule" only for a
// positive width and height, always at quality 90). Nothing is written.
//
// The data callback hears the image once, before success, and never after
// a cancel; an answer that is the service's JSON refusal instead of an
// image is a failure, not an image.
//
// Threads: `process` and the answers run on "main" (the queue
// "normal_queue_id"); cancel may come from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/callbacks.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class DownloadThumbnailTask final : public BizBaseTask, public std::enable_shared_from_this<DownloadThumbnailTask> {
public:
    DownloadThumbnailTask(const std::string& accountKey, std::shared_ptr<zorvel_gen::DataCallback> dataCallback,
                          std::string bizType, std::string bizId, std::string attachId, std::string objectId,
                          int32_t width, int32_t height);

    const char* className() override { return "DownloadThumbnailTask"; }
    void process() override;

    const std::shared_ptr<zorvel_gen::DataCallback> dataCallback;
    const std::string bizType;
    const std::string bizId;
    const std::string attachId;
    const std::string objectId;
    const int32_t width;
    const int32_t height;
};

}  // namespace wan
