// Empties the persistent queue of fetch jobs (table CrawlerItemTask of each
// signed-in account): every cycle takes the most urgent pending job of each
// logged-in account (priority, then newest mail first), hands it to the
// executor of its module and records the outcome (3 done, 2 failed); taking
// a job also lets the owner's refill top the queue up. Cycles follow each
// other 1 s apart while there is work, 10 s apart otherwise.
//
// The queue is kept sound across crashes: the first cycle that sees an
// account returns its taken rows (left by a crash) to pending and deletes
// its done rows and the rows whose mail or attachment is gone. A job whose
// executor does not answer within `CrawlWaitTimeout()` is failed and frees
// the thread. Six failures since the last `resume` pause the fetcher after
// their cycle, as does `pause`, which lets the cycle in flight finish.
//
// Threads: `start`, `pause`, `resume` and the cycle timer on "main"; cycles
// on the serial thread "MailCrawler-Content-Fetcher"; completions on the
// executor's thread. Fields are atomic or locked; every posted function
// holds the fetcher weakly.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "account.h"
#include "src/mail/crawler/crawl_executor.h"

namespace gem {
class Context;
class ReadWriteConnection;
}

namespace wan {

class MailContentFetcher final : public std::enable_shared_from_this<MailContentFetcher> {
public:
    static constexpr const char* kThreadName = "MailCrawler-Content-Fetcher";
    enum State : int32_t { kIdle = 0, kRunning = 1, kPaused = 2 };
    static constexpr double kBusyInterval = 1.0;
    static constexpr double kIdleInterval = 10.0;
    static constexpr int32_t kFailureLimit = 5;

    // Registers the attachment executor under "File" and the mail module's
    // under "Mail".
    MailContentFetcher();
    ~MailContentFetcher();

    void registerExecutor(const std::string& name, const std::shared_ptr<IAbstractExecuter>& executor);
    // Called on the account's read-write connection, in the transaction
    // that takes a job, once the job is taken, so that the queue can be
    // topped up as it drains (the crawler queues the mails that still lack
    // a body). Set before `start`.
    void setRefill(std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)> refill);
    void start();
    void pause();
    void resume();
    // One cycle; whether a job was handed to an executor. Fetcher thread.
    bool runOnce();

    int32_t state() const { return state_.load(); }
    int32_t failureCount() const { return failures_.load(); }

private:
    struct Picked;
    void cycle();
    void armTimer(bool busy);
    // Returns the account's queue to a sound state, once for each load of
    // the account (each database it is signed in with): a job taken when the
    // account was logged out, or when the process died, never ended.
    void recover(const std::shared_ptr<Account>& account, const std::shared_ptr<gem::Context>& database);
    bool runJob(const std::shared_ptr<Account>& account, const std::shared_ptr<gem::Context>& database);
    std::shared_ptr<IAbstractExecuter> executor(const std::string& name);

    std::atomic<int32_t> state_{kIdle};
    std::atomic<bool> pauseRequested_{false};
    std::atomic<int32_t> timerId_{-1};
    std::atomic<int32_t> failures_{0};
    std::shared_ptr<zorvel_gen::PlatformThread> thread_;
    std::mutex mutex_;  // guards the executors, the refill and the recovered databases
    std::map<std::string, std::shared_ptr<IAbstractExecuter>> executors_;
    std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)> refill_;
    // By account: the database its queue was last recovered in.
    std::map<std::string, std::weak_ptr<gem::Context>> recovered_;
};

}  // namespace wan
