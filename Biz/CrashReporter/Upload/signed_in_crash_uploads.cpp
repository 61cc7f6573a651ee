#include "Biz/CrashReporter/Upload/signed_in_crash_uploads.h"

#include <utility>

#include "Biz/CrashReporter/Upload/crash_report_service.h"

namespace biz::upload {

SignedInCrashUploads::SignedInCrashUploads(std::shared_ptr<EventSender> sender) : sender_(std::move(sender)) {}

void SignedInCrashUploads::submitNewCrashes(const SenderConfiguration& signedIn, std::string folder,
                                            std::function<void(int)> done) {
    if (queue_) sender_->configure(signedIn);
    else queue_ = std::make_unique<CrashUploadQueue>(std::make_shared<CrashReportService>(sender_, signedIn));
    queue_->submitNewCrashes(std::move(folder), std::move(done));
}

}  // namespace biz::upload
