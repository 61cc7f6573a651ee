// What the crawler's parts share: the accounts of the account module, the
// login test, an account's database, and posting to a serial thread or to
// "main" while holding the poster weakly.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/thread/semaphore.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "account.h"
#include "src/mail/crawler/crawl_executor.h"

namespace gem {
class Context;
}

namespace wan {

inline constexpr const char* kCrawlerLogModule = "MailCrawler";

std::vector<std::shared_ptr<Account>> CrawlAccounts();
bool CrawlAccountLoggedIn(const std::shared_ptr<Account>& account);
std::shared_ptr<gem::Context> CrawlDatabase(const std::shared_ptr<Account>& account);
// A new serial platform thread (null without a thread factory).
std::shared_ptr<zorvel_gen::PlatformThread> MakeCrawlThread(const std::string& name);
// `work` on `thread`, or at once without one.
void RunOnCrawlThread(const std::shared_ptr<zorvel_gen::PlatformThread>& thread, std::function<void()> work);

// "<ZorvelSDK> <MailCrawler> " followed by the message, at debug level.
void CrawlerDebug(const std::string& message);

// An answer awaited for at most `CrawlWaitTimeout()`: the answer and the
// waiter's give-up each `claim` it, and only the first claim counts, so a
// late answer after the give-up changes nothing. Any thread.
class BoundedAnswer {
public:
    bool claim() { return !claimed_.exchange(true); }
    void signal() { signal_.notify(); }
    // Whether `signal` came within the bound.
    bool wait() { return signal_.waitFor(CrawlWaitTimeout()); }

private:
    zorvel::Semaphore signal_;
    std::atomic<bool> claimed_{false};
};

template <class T>
std::function<void()> Weakly(const std::shared_ptr<T>& owner, std::function<void(T&)> work) {
    std::weak_ptr<T> weak = owner;
    return [weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    };
}

}  // namespace wan
