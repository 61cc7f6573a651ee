// What the crawler asks before it works, and the object that answers from
// the crawl policy and the network.
//
// `CrawlerDelegateImpl` lives in slot 2 of the process pool: the global mail
// service makes it with the first crawl policy and hands it every later
// one; the mail module points it at the crawler it makes. The policy's item
// limits follow the network: the minimums on a cellular link, the maximums
// otherwise. Only Wi-Fi (on by default): crawling stops off Wi-Fi. A change
// of the network status resumes the crawler.
//
// Threads: `onNetworkStatusChanged` on "main" (the reachability service),
// `UpdatePolicy` on its caller's thread; every field is atomic, so the
// crawler reads them from its own threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "driver/zorvel_gen/network_reachability.h"
#include "src/mail/global/mail_crawl_policy.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

// The crawler as its delegate sees it.
class ICrawler {
public:
    virtual ~ICrawler() = default;
    // The network became usable again (or changed).
    virtual void OnResume() = 0;
};

class CrawlerDelegate {
public:
    virtual ~CrawlerDelegate() = default;
    // May jobs be queued for newly notified mails now.
    virtual bool canCrawlNewMails() = 0;
    // May a crawl pass start now.
    virtual bool canStartCrawl() = 0;
};

class CrawlerDelegateImpl final : public CrawlerDelegate,
                                  public BaseObject,
                                  public zorvel_gen::NetworkReachableObserver,
                                  public std::enable_shared_from_this<CrawlerDelegateImpl> {
public:
    // The delegate in slot 2 of the process pool, or null before the first
    // crawl policy.
    static std::shared_ptr<CrawlerDelegateImpl> GetInstance();

    int32_t GetObjectID() override { return kRootSlotCrawlerDelegateImpl; }

    // Adds the delegate to the platform's reachability service, which keeps
    // it; once, right after construction.
    void RegisterNetworkObserver();
    void UpdatePolicy(const zorvel_gen::MailCrawlPolicy& policy);
    // The item limits of the crawl for `status` (2: cellular).
    void ApplyNetworkLimits(int64_t status);
    void onNetworkStatusChanged(zorvel_gen::NetworkStatus status) override;

    bool canCrawlNewMails() override { return canCrawl_.load(); }
    bool canStartCrawl() override { return canCrawl_.load(); }

    void setCrawler(const std::weak_ptr<ICrawler>& crawler);
    int64_t networkStatus() const { return status_.load(); }

private:
    std::shared_ptr<ICrawler> crawler() const;

    mutable std::mutex mutex_;  // guards the crawler reference
    std::weak_ptr<ICrawler> crawler_;
    std::atomic<int64_t> status_{3};
    std::atomic<int64_t> itemTimeMax_{0};
    std::atomic<int64_t> itemTimeMin_{0};
    std::atomic<int64_t> itemCountMax_{0};
    std::atomic<int64_t> itemCountMin_{0};
    std::atomic<bool> onlyWifi_{true};
    std::atomic<bool> canCrawl_{true};
};

}  // namespace wan
