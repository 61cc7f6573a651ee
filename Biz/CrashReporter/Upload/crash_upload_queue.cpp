/*
 * Runs submitted batches in order on one thread. submitNewCrashes queues a closure under the mutex
 * and wakes run(), which takes closures off one by one and calls them with the mutex released. The
 * destructor sets stopping_ and joins.
 */
#include "Biz/CrashReporter/Upload/crash_upload_queue.h"

#include <pthread.h>

namespace biz::upload {

CrashUploadQueue::CrashUploadQueue(std::shared_ptr<CrashReportService> service,
                                   std::optional<std::int64_t> lastUploaded, std::function<void(std::int64_t)> uploaded)
    : service_(std::move(service)),
      lastUploaded_(lastUploaded),
      uploaded_(std::move(uploaded)),
      thread_([this] { run(); }) {}

CrashUploadQueue::~CrashUploadQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CrashUploadQueue::submitNewCrashes(std::string folder, std::function<void(int)> done) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back([this, folder = std::move(folder), done = std::move(done)] {
            // lastUploaded_ is read when the batch runs, not when it is queued, so it covers what
            // earlier batches sent.
            const int count = service_->submitNewCrashes(folder, lastUploaded_, [this](std::int64_t modified) {
                lastUploaded_ = modified;
                if (uploaded_) uploaded_(modified);
            });
            if (done) done(count);
        });
    }
    wake_.notify_one();
}

void CrashUploadQueue::run() {
    pthread_setname_np(pthread_self(), std::string(kLabel).substr(0, 15).c_str());
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            // Empty after the wait means stopping_ is set; remaining work is run first, even when
            // stopping.
            if (work_.empty()) return;
            task = std::move(work_.front());
            work_.pop_front();
        }
        task();
    }
}

}  // namespace biz::upload
