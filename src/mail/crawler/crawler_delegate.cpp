#include "src/mail/crawler/crawler_delegate.h"

#include "driver/platform/platform_imp_holder.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"

namespace wan {

namespace {
constexpr int64_t kNotReachable = 1;
constexpr int64_t kCellular = 2;
constexpr int64_t kWifi = 3;
}  // namespace

std::shared_ptr<CrawlerDelegateImpl> CrawlerDelegateImpl::GetInstance() {
    auto root = SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<CrawlerDelegateImpl>(root->Get(kRootSlotCrawlerDelegateImpl)) : nullptr;
}

void CrawlerDelegateImpl::RegisterNetworkObserver() {
    auto holder = PlatformImpHolder::sharedInstance();
    auto reachability = holder ? holder->network_reachability.load() : nullptr;
    if (reachability) reachability->addObserver(shared_from_this());
}

void CrawlerDelegateImpl::UpdatePolicy(const zorvel_gen::MailCrawlPolicy& policy) {
    onlyWifi_ = policy.onlyWifi;
    auto config = zorvel::Singleton<SDKConfigData>::sharedInstance();
    config->setCrawlBody(policy.crawlBody);
    config->setCrawlMailLimit(policy.limitCount);
    config->setCrawlResource(policy.crawlResource);
    config->setCrawlMailAgeLimit(policy.mailTimeLimit);
    itemTimeMax_ = policy.itemTimeMax;
    itemTimeMin_ = policy.itemTimeMin;
    itemCountMax_ = policy.itemCountMax;
    itemCountMin_ = policy.itemCountMin;
    // The permission follows the next status report, not the policy.
    ApplyNetworkLimits(status_.load());
}

void CrawlerDelegateImpl::ApplyNetworkLimits(int64_t status) {
    auto config = zorvel::Singleton<SDKConfigData>::sharedInstance();
    const bool cellular = status == kCellular;
    config->setCrawlItemAgeLimit(cellular ? itemTimeMin_.load() : itemTimeMax_.load());
    config->setCrawlItemCountLimit(cellular ? itemCountMin_.load() : itemCountMax_.load());
}

void CrawlerDelegateImpl::onNetworkStatusChanged(zorvel_gen::NetworkStatus reported) {
    const auto status = static_cast<int64_t>(reported);
    const int64_t previous = status_.exchange(status);
    ApplyNetworkLimits(status);
    if (status == kWifi) {
        canCrawl_ = true;
    } else if (status == kNotReachable) {
        canCrawl_ = false;
        return;
    } else {
        canCrawl_ = !onlyWifi_.load();
        if (onlyWifi_.load()) return;
    }
    if (status == previous) return;
    if (auto target = crawler()) target->OnResume();
}

void CrawlerDelegateImpl::setCrawler(const std::weak_ptr<ICrawler>& crawler) {
    std::lock_guard<std::mutex> lock(mutex_);
    crawler_ = crawler;
}

std::shared_ptr<ICrawler> CrawlerDelegateImpl::crawler() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return crawler_.lock();
}

}  // namespace wan
