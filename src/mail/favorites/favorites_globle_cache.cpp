#include "src/mail/favorites/favorites_globle_cache.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "account.h"
#include "gem/context.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<FavoritesGlobleCache>> caches;
};

Registry& registry() {
    // Lives until the process ends, past every static that might ask it.
    static auto* instance = new Registry();
    return *instance;
}

}  // namespace

std::shared_ptr<FavoritesGlobleCache> FavoritesGlobleCache::GetInstance(const std::shared_ptr<SDKContext>& context,
                                                                        const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    const std::string email = account->email();
    auto db = context ? context->GetContext(email) : nullptr;
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto& cache = r.caches[email];
    // A cache made on another database than the open one (the address
    // signed in again) would list and send that database's favourites.
    if (!cache || cache->database() != db) cache = std::make_shared<FavoritesGlobleCache>(context, account);
    return cache;
}

void FavoritesGlobleCache::Drop(const std::string& email) {
    auto& r = registry();
    std::shared_ptr<FavoritesGlobleCache> dropped;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.caches.find(email);
        if (it == r.caches.end()) return;
        dropped = std::move(it->second);
        r.caches.erase(it);
    }
    // Released outside the lock: its lists may take their time to go.
}

FavoritesGlobleCache::FavoritesGlobleCache(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : context_(std::move(context)), account_(std::move(account)) {
    prepareSqlModel();
}

template <class List>
void FavoritesGlobleCache::setUp(const std::shared_ptr<List>& list, const std::shared_ptr<gem::Context>& db,
                                 const char* condition, int32_t bit) {
    if (!db) return;
    std::weak_ptr<std::atomic<int32_t>> loaded = loaded_;
    list->engine()->setFirstLoadCallback([loaded, bit] {
        if (auto flags = loaded.lock()) flags->fetch_or(bit);
    });
    list->setup(db, condition, "", "", -1, nullptr, nullptr, false, nullptr, acd::ACDVariant(std::string()), false);
}

void FavoritesGlobleCache::prepareSqlModel() {
    auto db = context_ && account_ ? context_->GetContext(account_->email()) : nullptr;
    const bool newFolders = !folders_;
    const bool newTags = !tags_;
    if (newFolders && newTags) database_ = db;
    if (newFolders) folders_ = std::make_shared<FolderList>();
    if (newTags) tags_ = std::make_shared<TagList>();
    if (!proxy_) {
        if (!composite_) composite_ = acd::CompositeModel::create({tags_, folders_});
        proxy_ = acd::FilterSortProxyModel::create(composite_);
        proxy_->setSortTerms(kSortTerms);
        proxy_->reindex();
    }
    // The chain stands before the first rows can arrive on "main".
    if (newFolders) setUp(folders_, db, kFolderCondition, kFolderLoaded);
    if (newTags) setUp(tags_, db, kTagCondition, kTagLoaded);
}

}  // namespace wan
