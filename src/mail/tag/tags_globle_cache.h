// `wan::TagsGlobleCache`: per signed-in account, the one live list of the
// account's user tags (Tag rows of tagType 0 whose value is none of "1",
// "2", "6" and "11", by tag value, without a window), and look-ups of tags
// by value over the rows that list holds. The mail module reads it for a
// mail's tag edit and the tag list it shows; tag items read it for their
// rows.
//
// A cache belongs to the database it was made on: a later `GetInstance` for
// the same address that finds another open database (a new sign-in) makes a
// new cache, and `Drop` (at logout) forgets the address's cache.
//
// Threads: `GetInstance` and `Drop` from any thread (the registry is
// locked). The list changes on "main". Look-ups on "main" read the list
// itself; look-ups on any other thread read a copy of its rows that is
// replaced, whole, on "main" after each change of the list, so that they
// never see a change half applied.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "acd/filter_sort_proxy_model.h"
#include "acd/filter_sort_sql_model.h"
#include "mail.h"
#include "tag.h"

namespace gem {
class Context;
}

namespace wan {

class Account;
class SDKContext;

class TagsGlobleCache final : public std::enable_shared_from_this<TagsGlobleCache> {
public:
    static constexpr const char* kUserTagCondition = "tagValue not in('1','2','6','11') and tagType = 0";
    static constexpr const char* kSortTerms = "tagValue";
    using TagList = acd::FilterSortSQLModel<Tag, Tag>;
    using Rows = std::vector<std::shared_ptr<Tag>>;

    // The account's cache on its open database, made on first use (null
    // without an account). The account's favourites cache is made with it.
    static std::shared_ptr<TagsGlobleCache> GetInstance(const std::shared_ptr<SDKContext>& context,
                                                        const std::shared_ptr<Account>& account);
    // Forgets the address's cache; holders of it keep it.
    static void Drop(const std::string& email);

    // Use GetInstance; public for make_shared.
    TagsGlobleCache(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    bool hasTag(const std::string& value) const;
    // The first row of the list with the value, or null.
    std::shared_ptr<Tag> tagWithValue(const std::string& value) const;
    // One entry per row; of two rows with one value the later one stays.
    std::unordered_map<std::string, std::shared_ptr<Tag>> allTags() const;
    // The split of a mail's tags against the user tags it shall carry: the
    // mail's new full tag set (its values that are no user tag, plus
    // `wanted`) and the user tags it loses.
    std::pair<std::set<std::string>, std::set<std::string>> splitMailTags(const std::shared_ptr<Mail>& mail,
                                                                         const std::set<std::string>& wanted) const;

    std::shared_ptr<acd::FilterSortProxyModel> proxyModel() const { return proxy_; }
    // The database the list follows (null once it is closed).
    std::shared_ptr<gem::Context> database() const { return database_.lock(); }

private:
    class SnapshotDelegate;

    void setUp();
    // The rows as the list holds them now ("main" only).
    Rows listRows() const;
    // The rows a look-up reads on this thread.
    Rows rows() const;
    void refreshSnapshot();

    const std::shared_ptr<SDKContext> context_;
    const std::shared_ptr<Account> account_;
    std::weak_ptr<gem::Context> database_;
    std::shared_ptr<TagList> tagList_;
    std::shared_ptr<acd::FilterSortProxyModel> proxy_;
    std::shared_ptr<SnapshotDelegate> delegate_;

    mutable std::mutex snapshotMutex_;
    std::shared_ptr<const Rows> snapshot_;
};

}  // namespace wan
