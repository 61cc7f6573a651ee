// The program's crash uploads across its sessions: one sender and one
// queue for the whole run, made at the first sign-in. Each sign-in names
// its account to the sender before the crash folder's new reports are
// sent, so that reports sent after another account signs in carry that
// account, not the first one.
//
// Main thread only; the sends themselves run on the queue's thread.
#pragma once

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Biz/CrashReporter/Upload/crash_upload_queue.h"
#include "Biz/CrashReporter/Upload/event_sender.h"

namespace biz::upload {

class SignedInCrashUploads {
public:
    // `lastUploaded` and `uploaded` as the queue takes them.
    explicit SignedInCrashUploads(std::shared_ptr<EventSender> sender,
                                  std::optional<std::int64_t> lastUploaded = std::nullopt,
                                  std::function<void(std::int64_t)> uploaded = nullptr);

    // Sends the new reports of `folder` as `signedIn` (the account signed in
    // now); `done` (optional) is called on the queue's thread with the
    // number marked done.
    void submitNewCrashes(const SenderConfiguration& signedIn, std::string folder,
                          std::function<void(int)> done = nullptr);

private:
    const std::shared_ptr<EventSender> sender_;
    const std::optional<std::int64_t> lastUploaded_;
    const std::function<void(std::int64_t)> uploaded_;
    std::unique_ptr<CrashUploadQueue> queue_;
};

}  // namespace biz::upload
