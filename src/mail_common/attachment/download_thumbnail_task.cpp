/*
 * Fetches one scaled attachment image and hands its bytes to the caller's data callback. `process`
 * puts a filter between the RPC client and that callback; it passes image bytes on and keeps a
 * JSON refusal as an error. The request's success handler then completes the task with whatever
 * the filter kept, so a transfer that succeeded can still end as a failure. This needs the body to
 * arrive before the success handler runs. The filter and the handlers refer to the task only
 * weakly, so none of them keeps it alive.
 */
#include "src/mail_common/attachment/download_thumbnail_task.h"

#include <cstdlib>
#include <utility>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/mail_common/requests/api_content_requests.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

// Between the RPC client and the caller's callback: an image goes on (once,
// and not once the task was cancelled); the preview server's JSON refusal
// ({"status", "message"} or a result envelope) is kept as the failure the
// request's success handler then reports.
class ThumbnailBody final : public zorvel_gen::DataCallback {
public:
    ThumbnailBody(std::shared_ptr<zorvel_gen::DataCallback> target, std::weak_ptr<DownloadThumbnailTask> task)
        : target_(std::move(target)), task_(std::move(task)) {}

    void call(const std::vector<uint8_t>& data, const std::string& mimeType) override {
        // Only a body labelled as JSON is inspected. If it doesn't parse, or isn't an object, it
        // falls through and is delivered like an image.
        if (mimeType == "application/json" || mimeType == "text/json") {
            std::string error;
            const auto answer = json11::Json::parse(std::string(data.begin(), data.end()), error);
            if (error.empty() && answer.is_object()) {
                // A missing "resultCode" counts as 0, which hands the decision to "status" below.
                int64_t code = answer["resultCode"].is_null() ? 0 : ApiBaseResponse(answer).resultCode;
                std::string message = answer["resultMsg"].string_value();
                if (code == 0) {
                    // "status" may be a string or a number. json11 gives an empty string for a
                    // number, so `atoll` yields 0 and `int_value` is tried next: both "404" and
                    // 404 end as 404.
                    code = std::atoll(answer["status"].string_value().c_str());
                    if (code == 0) code = answer["status"].int_value();
                    message = answer["message"].string_value();
                }
                // An object with code 200 is not a refusal and goes on as data. An object with no
                // usable code, such as {}, ends as failure -2.
                if (code != 200) {
                    failure_ = std::make_shared<Error>(code == 0 ? -2 : code, message, false);
                    return;
                }
            }
        }
        auto task = task_.lock();
        if (!task || task->isCancel() || delivered_) return;
        // Set before the callback runs, so a nested call can't deliver a second time.
        delivered_ = true;
        if (target_) target_->call(data, mimeType);
    }

    // Null as long as no refusal has been seen.
    ErrorPtr failure() const { return failure_; }

private:
    const std::shared_ptr<zorvel_gen::DataCallback> target_;
    const std::weak_ptr<DownloadThumbnailTask> task_;
    ErrorPtr failure_;
    bool delivered_ = false;
};

}  // namespace

DownloadThumbnailTask::DownloadThumbnailTask(const std::string& accountKey,
                                             std::shared_ptr<zorvel_gen::DataCallback> dataCallback_,
                                             std::string bizType_, std::string bizId_, std::string attachId_,
                                             std::string objectId_, int32_t width_, int32_t height_)
    : BizBaseTask(SDKContext::sharedInstance(), accountKey),
      dataCallback(std::move(dataCallback_)),
      bizType(std::move(bizType_)),
      bizId(std::move(bizId_)),
      attachId(std::move(attachId_)),
      objectId(std::move(objectId_)),
      width(width_),
      height(height_) {}

void DownloadThumbnailTask::process() {
    auto request = std::make_shared<ApiDownloadThumbnailRequest>(bizType, bizId, attachId, objectId, width, height);
    // Empty unless a shared_ptr owns the task; with an empty pointer the filter drops the image
    // and the handlers do nothing, so the task must be created as shared.
    std::weak_ptr<DownloadThumbnailTask> weak = weak_from_this();
    auto body = std::make_shared<ThumbnailBody>(dataCallback, weak);
    // The handler shares the filter and reads its failure only when it runs, after the body has
    // been judged.
    request->onSuccess = [weak, body](const std::shared_ptr<ApiBaseResponse>&) {
        if (auto self = weak.lock()) self->complete(body->failure());
    };
    // A missing response is reported as code -1 with an empty message.
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        // The transport's code as it came, not translated: a cancel stays -4,
        // which the caller tells apart from a failed transfer.
        self->complete(std::make_shared<Error>(response ? response->resultCode : -1,
                                               response ? response->resultMsg : std::string(), false));
    };
    request->onDownloadProgress = [weak](int64_t done, int64_t total) {
        auto self = weak.lock();
        if (self && self->progressCallback) {
            self->progressCallback(static_cast<uint64_t>(done), static_cast<uint64_t>(total), std::string());
        }
    };
    sendDataRequest(request, body);
}

}  // namespace wan
