// The crash queue: one thread of its own on which crash reports are sent,
// one batch after another, so that the blocking sends never hold up the
// caller (the main thread). Work still queued when the queue goes is
// finished first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Biz/CrashReporter/Upload/crash_report_service.h"

namespace biz::upload {

class CrashUploadQueue {
public:
    // `lastUploaded`: the modification time (ms since 1970) of the newest
    // report sent before, none when none was; `uploaded` (optional) is told,
    // on the queue's thread, each report's time once it is sent. The queue
    // keeps the newest itself, so that a batch never sends again what an
    // earlier one sent.
    explicit CrashUploadQueue(std::shared_ptr<CrashReportService> service,
                              std::optional<std::int64_t> lastUploaded = std::nullopt,
                              std::function<void(std::int64_t)> uploaded = nullptr);
    ~CrashUploadQueue();
    CrashUploadQueue(const CrashUploadQueue&) = delete;
    CrashUploadQueue& operator=(const CrashUploadQueue&) = delete;

    // The queue's label. Linux names a thread in at most 15 characters: the
    // queue's thread carries the label's first 15 ("com.marovex.cra").
    static constexpr char kLabel[] = "com.marovex.crashReport";

    // Sends the new reports of `folder` on the queue; `done` (optional) is
    // called there with the number marked done.
    void submitNewCrashes(std::string folder, std::function<void(int)> done = nullptr);

private:
    void run();

    const std::shared_ptr<CrashReportService> service_;
    // The queue's thread's only.
    std::optional<std::int64_t> lastUploaded_;
    const std::function<void(std::int64_t)> uploaded_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace biz::upload
