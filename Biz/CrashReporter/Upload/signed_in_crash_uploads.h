// The program's crash uploads across its sessions: one sender and one
// queue for the whole run, made at the first sign-in. Each sign-in names
// its account to the sender before the crash folder's new reports are
// sent, so that reports sent after another account signs in carry that
// account, not the first one.
//
// Main thread only; the sends themselves run on the queue's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Biz/CrashReporter/Upload/crash_upload_queue.h"
#include "Biz/CrashReporter/Upload/event_sender.h"

namespace biz::upload {

class SignedInCrashUploads {
public:
    explicit SignedInCrashUploads(std::shared_ptr<EventSender> sender);

    // Sends the new reports of `folder` as `signedIn` (the account signed in
    // now); `done` (optional) is called on the queue's thread with the
    // number marked done.
    void submitNewCrashes(const SenderConfiguration& signedIn, std::string folder,
                          std::function<void(int)> done = nullptr);

private:
    const std::shared_ptr<EventSender> sender_;
    std::unique_ptr<CrashUploadQueue> queue_;
};

}  // namespace biz::upload
