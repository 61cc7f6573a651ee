/*
 * Creates the upload queue at the first submission and reuses it afterwards, changing only the
 * sender's account.
 */
#include "Biz/CrashReporter/Upload/signed_in_crash_uploads.h"

#include <utility>

#include "Biz/CrashReporter/Upload/crash_report_service.h"

namespace biz::upload {

SignedInCrashUploads::SignedInCrashUploads(std::shared_ptr<EventSender> sender,
                                           std::optional<std::int64_t> lastUploaded,
                                           std::function<void(std::int64_t)> uploaded)
    : sender_(std::move(sender)), lastUploaded_(lastUploaded), uploaded_(std::move(uploaded)) {}

void SignedInCrashUploads::submitNewCrashes(const SenderConfiguration& signedIn, std::string folder,
                                            std::function<void(int)> done) {
    // The service needs an account, so the queue cannot be built earlier. Later accounts must
    // reach the sender before the folder is queued; one without an application key leaves the
    // earlier account in place.
    if (queue_) sender_->configure(signedIn);
    else queue_ = std::make_unique<CrashUploadQueue>(std::make_shared<CrashReportService>(sender_, signedIn),
                                                     lastUploaded_, uploaded_);
    queue_->submitNewCrashes(std::move(folder), std::move(done));
}

}  // namespace biz::upload
