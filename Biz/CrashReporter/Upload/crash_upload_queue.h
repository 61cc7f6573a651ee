// The crash queue: one thread of its own on which crash reports are sent,
// one batch after another, so that the blocking sends never hold up the
// caller (the main thread). Work still queued when the queue goes is
// finished first.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Biz/CrashReporter/Upload/crash_report_service.h"

namespace biz::upload {

class CrashUploadQueue {
public:
    explicit CrashUploadQueue(std::shared_ptr<CrashReportService> service);
    ~CrashUploadQueue();
    CrashUploadQueue(const CrashUploadQueue&) = delete;
    CrashUploadQueue& operator=(const CrashUploadQueue&) = delete;

    // Sends the new reports of `folder` on the queue; `done` (optional) is
    // called there with the number marked done.
    void submitNewCrashes(std::string folder, std::function<void(int)> done = nullptr);

private:
    void run();

    const std::shared_ptr<CrashReportService> service_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace biz::upload
