// `wan::FavoritesGlobleCache`: per signed-in account, the one live list of
// the favourites the sidebar pins: the favourited folders and the
// favourited tags (the two flag tags "1" and "2" left out) of the account's
// database, merged into one section ordered by `orderAtFavorite`, smaller
// first, folders and tags interleaved. The shortcut-list save reads its rows
// to rebuild the whole list it sends, and only once both tables have been
// read (`isSqlModelReady`).
//
// A cache belongs to the database it was made on. A later `GetInstance` for
// the same address that finds another open database (the account signed in
// again) makes a new cache, and a logout drops the address's cache, so that
// no list of a closed database is ever sent for the new one.
//
// Threads: `GetInstance` and `Drop` from any thread (the registry is
// locked). The lists read on the database's read connections and deliver
// their rows, and the loaded flags, on "main"; read the list there.
// `isSqlModelReady` from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "acd/composite_model.h"
#include "acd/filter_sort_proxy_model.h"
#include "acd/filter_sort_sql_model.h"
#include "folder.h"
#include "tag.h"

namespace gem {
class Context;
}

namespace wan {

class Account;
class SDKContext;

class FavoritesGlobleCache final {
public:
    static constexpr const char* kFolderCondition = "isFavorited = 1";
    static constexpr const char* kTagCondition = "isFavorited = 1 and tagValue not in('1','2')";
    static constexpr const char* kSortTerms = "orderAtFavorite";
    static constexpr int32_t kFolderLoaded = 0x01;
    static constexpr int32_t kTagLoaded = 0x10;
    static constexpr int32_t kBothLoaded = kFolderLoaded | kTagLoaded;

    using FolderList = acd::FilterSortSQLModel<Folder, Folder>;
    using TagList = acd::FilterSortSQLModel<Tag, Tag>;

    // The account's cache on its open database, made on first use (null
    // without an account).
    static std::shared_ptr<FavoritesGlobleCache> GetInstance(const std::shared_ptr<SDKContext>& context,
                                                             const std::shared_ptr<Account>& account);
    // Forgets the address's cache (at logout); holders of its list keep it.
    static void Drop(const std::string& email);

    // Looks the account's database up and sets the lists up on it. Without
    // a database the lists stay empty and never become ready.
    FavoritesGlobleCache(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    // Makes whatever list is still missing; a second run changes nothing.
    void prepareSqlModel();
    // The merged, ordered list.
    std::shared_ptr<acd::FilterSortProxyModel> getSqlModel() const { return proxy_; }
    // Both lists have delivered their first rows; stays true from then on.
    bool isSqlModelReady() const { return loaded_->load() == kBothLoaded; }
    // The database the lists follow (null once it is closed).
    std::shared_ptr<gem::Context> database() const { return database_.lock(); }
    const std::shared_ptr<Account>& account() const { return account_; }

private:
    template <class List>
    void setUp(const std::shared_ptr<List>& list, const std::shared_ptr<gem::Context>& db, const char* condition,
               int32_t bit);

    const std::shared_ptr<SDKContext> context_;
    const std::shared_ptr<Account> account_;
    std::weak_ptr<gem::Context> database_;
    std::shared_ptr<FolderList> folders_;
    std::shared_ptr<TagList> tags_;
    std::shared_ptr<acd::CompositeModel> composite_;
    std::shared_ptr<acd::FilterSortProxyModel> proxy_;
    // Set by the lists' first loads on "main"; shared with them, so that a
    // load that ends after the cache is gone writes nothing of it.
    const std::shared_ptr<std::atomic<int32_t>> loaded_ = std::make_shared<std::atomic<int32_t>>(0);
};

}  // namespace wan
