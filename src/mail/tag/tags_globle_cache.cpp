/*
 * Keeps one live tag list per account address in a process-wide registry and answers look-ups by
 * value from it. A change in the list reaches the delegate through the proxy, and the delegate
 * makes the cache publish a fresh, immutable copy of the rows. Look-ups go through one method that
 * picks the live list or that copy by thread, so the code above it needs no locking of its own.
 * Two separate locks are used, one for the registry and one for the pointer to the published copy.
 */
#include "src/mail/tag/tags_globle_cache.h"

#include "account.h"
#include "acd/model_delegate.h"
#include "gem/context.h"
#include "src/mail/favorites/favorites_globle_cache.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

// The mutex guards the map alone; a cache handed out from it is used without this lock.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<TagsGlobleCache>> caches;
};

Registry& registry() {
    // Lives until the process ends, past every static that might ask it.
    static auto* instance = new Registry();
    return *instance;
}

}  // namespace

// Replaces the cache's copy of the rows after every change of the list.
class TagsGlobleCache::SnapshotDelegate final : public acd::ModelDelegate {
public:
    explicit SnapshotDelegate(std::weak_ptr<TagsGlobleCache> cache) : cache_(std::move(cache)) {}

    void acdModelDidChangeContent(acd::Model*) override { refresh(); }
    void acdModelReset(acd::Model*) override { refresh(); }
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta&) override { refresh(); }

private:
    void refresh() {
        if (auto cache = cache_.lock()) cache->refreshSnapshot();
    }

    // Weak because the cache owns this delegate: a strong pointer back would form a cycle, and
    // neither would be freed.
    const std::weak_ptr<TagsGlobleCache> cache_;
};

std::shared_ptr<TagsGlobleCache> TagsGlobleCache::GetInstance(const std::shared_ptr<SDKContext>& context,
                                                              const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    // Done before the registry lock is taken, so the making of the favourites cache never runs
    // under it.
    FavoritesGlobleCache::GetInstance(context, account);
    const std::string email = account->email();
    auto db = context ? context->GetContext(email) : nullptr;
    auto& r = registry();
    // Declared before the lock guard and so destroyed after it: if this was the last holder, the
    // old cache is torn down with the registry unlocked.
    std::shared_ptr<TagsGlobleCache> replaced;
    std::lock_guard<std::mutex> lock(r.mutex);
    auto& cache = r.caches[email];
    // A cache made on another database than the open one (the address
    // signed in again) would list that database's tags.
    if (!cache || cache->database() != db) {
        replaced = std::move(cache);
        cache = std::make_shared<TagsGlobleCache>(context, account);
        // A separate step after make_shared, since weak_from_this() yields an empty pointer while
        // the constructor still runs.
        cache->setUp();
    }
    return cache;
}

void TagsGlobleCache::Drop(const std::string& email) {
    auto& r = registry();
    // Outlives the lock guard for the same reason as in GetInstance.
    std::shared_ptr<TagsGlobleCache> dropped;
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.caches.find(email);
    if (it == r.caches.end()) return;
    dropped = std::move(it->second);
    r.caches.erase(it);
}

TagsGlobleCache::TagsGlobleCache(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : context_(std::move(context)), account_(std::move(account)), snapshot_(std::make_shared<const Rows>()) {}

void TagsGlobleCache::setUp() {
    auto db = context_ && account_ ? context_->GetContext(account_->email()) : nullptr;
    database_ = db;
    tagList_ = std::make_shared<TagList>();
    proxy_ = acd::FilterSortProxyModel::create(tagList_);
    delegate_ = std::make_shared<SnapshotDelegate>(weak_from_this());
    // Registered on "main", where the list delivers, so that the delegate
    // list of the proxy is only ever touched there.
    auto proxy = proxy_;
    auto delegate = delegate_;
    runOnMain([proxy, delegate] { proxy->addDelegate(delegate); });
    // Without a database the list and proxy still exist but are never filled, so look-ups find
    // nothing instead of meeting null pointers.
    if (!db) return;
    // Every row read afresh, carrying the empty text as its attached value.
    tagList_->setup(db, kUserTagCondition, kSortTerms, "", -1, nullptr, nullptr, false, nullptr,
                    acd::ACDVariant(std::string()), false);
}

TagsGlobleCache::Rows TagsGlobleCache::listRows() const {
    Rows rows;
    if (!proxy_) return rows;
    const uint32_t count = proxy_->numberOfObjects();
    rows.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        bool groupRow = false;
        const auto ip = proxy_->acdipForRow(i, false, groupRow);
        // An entry that holds no Tag is left out, so the result can be shorter than `count` and
        // its positions need not match the proxy's.
        if (auto tag = std::dynamic_pointer_cast<Tag>(proxy_->objectAtACDIP(ip).objectValue())) {
            rows.push_back(std::move(tag));
        }
    }
    return rows;
}

void TagsGlobleCache::refreshSnapshot() {
    // The rows are read before the lock is taken, so readers wait only for the pointer swap.
    auto fresh = std::make_shared<const Rows>(listRows());
    std::lock_guard<std::mutex> lock(snapshotMutex_);
    snapshot_ = std::move(fresh);
}

TagsGlobleCache::Rows TagsGlobleCache::rows() const {
    if (onMainThread()) return listRows();
    std::shared_ptr<const Rows> snapshot;
    {
        // Only the pointer is copied under the lock. The rows behind it are const and kept alive
        // by the copy, so a swap meanwhile does no harm.
        std::lock_guard<std::mutex> lock(snapshotMutex_);
        snapshot = snapshot_;
    }
    return snapshot ? *snapshot : Rows();
}

bool TagsGlobleCache::hasTag(const std::string& value) const { return tagWithValue(value) != nullptr; }

std::shared_ptr<Tag> TagsGlobleCache::tagWithValue(const std::string& value) const {
    for (auto& tag : rows()) {
        if (tag->tagValue() == value) return tag;
    }
    return nullptr;
}

std::unordered_map<std::string, std::shared_ptr<Tag>> TagsGlobleCache::allTags() const {
    std::unordered_map<std::string, std::shared_ptr<Tag>> tags;
    for (auto& tag : rows()) tags[tag->tagValue()] = tag;
    return tags;
}

std::pair<std::set<std::string>, std::set<std::string>> TagsGlobleCache::splitMailTags(
    const std::shared_ptr<Mail>& mail, const std::set<std::string>& wanted) const {
    std::set<std::string> kept;
    std::set<std::string> removed;
    // One copy of the rows for the whole split, so that it reads one state.
    const auto current = allTags();
    if (mail) {
        // With user tags a, b and c, a mail tagged 1, a, b and wanted b, c: this loop keeps 1 and
        // removes a, b. The two steps below then leave 1, b, c kept and only a removed. A null
        // mail gives just `wanted` and nothing removed.
        for (const auto& value : mail->tags()) {
            if (current.count(value)) {
                removed.insert(value);
            } else {
                kept.insert(value);
            }
        }
    }
    for (const auto& value : wanted) removed.erase(value);
    kept.insert(wanted.begin(), wanted.end());
    return {std::move(kept), std::move(removed)};
}

}  // namespace wan
