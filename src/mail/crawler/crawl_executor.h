// The executors of background fetch jobs, one per item kind, chosen by the
// job's module name ("Mail" for a mail's body, "File" for an inline
// attachment), and how long the crawler's threads wait for any answer.
//
// An executor starts the work and calls `completion` exactly once, true on
// success, on any thread and possibly before it returns. The waiters do not
// rely on that alone: a job unanswered after `CrawlWaitTimeout()` counts as
// failed, so that a stalled request frees the waiting thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "account.h"
#include "mail.h"

namespace wan {

// The common base, so that executors of different item kinds share one
// registry.
class IAbstractExecuter {
public:
    virtual ~IAbstractExecuter() = default;
};

template <class Item>
class ICrawlerItemTaskExecuter : public IAbstractExecuter {
public:
    virtual void executeCrawlerItemTask(const std::shared_ptr<Account>& account, const std::shared_ptr<Item>& item,
                                        const std::string& parentItemId, int32_t bizType,
                                        std::function<void(bool)> completion) = 0;
};

// The "Mail" jobs through the process-wide mail module (looked up at each
// job); without a module the job fails at once. An adapter rather than the
// module registered itself, so that the fetcher holds no module: a module
// replaced in its slot is never the one a job reaches.
class MailModuleCrawlExecutor final : public ICrawlerItemTaskExecuter<Mail> {
public:
    void executeCrawlerItemTask(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                                const std::string& parentItemId, int32_t bizType,
                                std::function<void(bool)> completion) override;
};

// The task timeout of the task queues (120 s) plus one period of their
// health check (60 s): by then the queue has failed a task that hung, so an
// answer that has not come will not come.
inline constexpr std::chrono::milliseconds kDefaultCrawlWait{(120 + 60) * 1000};

// The bound of every wait of the crawler and the content fetcher. Tests
// shorten it; any thread.
std::chrono::milliseconds CrawlWaitTimeout();
void SetCrawlWaitTimeout(std::chrono::milliseconds timeout);

}  // namespace wan
