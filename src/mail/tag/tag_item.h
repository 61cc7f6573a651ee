// `wan::TagItem`: the view object of one tag that the sidebar, the tag lists
// and a mail's or conversation's tags show. It answers the tag's properties
// from its Tag row, orders itself against other tag items and folder items,
// and starts the service search of the tag's mails (`Sync` the first page,
// `LoadMore` the next one, after which the row is read again).
//
// An item made from a value the account's user-tag list does not hold (a
// system value, "6", a moxbin tag, a list not loaded yet) has no row: it
// answers the value as its tagId, empty texts and zeros elsewhere, and
// compares and searches by that value.
//
// Threads: read from any thread; the row is replaced, whole, on a database
// read queue after a LoadMore, so readers see the old row or the new one.
// Sync and LoadMore only build and queue the search; callbacks are called on
// "main".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "acd/model_builder_ex.h"
#include "acd/values/iacd_kv.h"
#include "src/mail/zorvel_gen/mail_items.h"
#include "tag.h"

namespace wan {

class Account;

class TagItem final : public zorvel_gen::TagItem, public acd::IACDKV, public std::enable_shared_from_this<TagItem> {
public:
    // Wraps the Tag rows of a live list into tag items.
    class TagItemBuilder final : public acd::ModelBuilderEx {
    public:
        TagItemBuilder(std::shared_ptr<Account> account, bool inFavoriteList)
            : account_(std::move(account)), inFavoriteList_(inFavoriteList) {}
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;

    private:
        const std::shared_ptr<Account> account_;
        const bool inFavoriteList_;
    };

    // The sidebar categories.
    static constexpr int64_t kFavoriteCategory = 0;
    static constexpr int64_t kTagCategory = 3;
    // The queue the tag's mail searches run on.
    static constexpr const char* kQueueId = "normal_queue_id";
    // What the callback of Sync or LoadMore hears when no search task can be
    // made in this process.
    static constexpr int64_t kNoSearchCode = 300;

    // The row the account's tag cache holds for the value (none when the
    // list does not hold it).
    TagItem(std::shared_ptr<Account> account, const std::string& tagValue);
    TagItem(std::shared_ptr<Account> account, std::shared_ptr<Tag> row, bool inFavoriteList);

    std::string tagId() override;
    std::string name() override;
    std::string color() override;
    int32_t type() override;
    int32_t unreadCount() override;
    int32_t mailCount() override;
    bool isSystem() override { return isSystem_; }
    bool isFavorite() override;
    int64_t orderAtCategory() override { return categoryOrder(); }
    bool hasMore() override;
    int64_t order() override;
    int64_t orderAtFavorite() override;
    void Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void LoadMore(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    int32_t Compare(const std::shared_ptr<zorvel_gen::TagItem>& other) override;
    int32_t CompareWithFolder(const std::shared_ptr<zorvel_gen::FolderItem>& folder) override;

    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "TagItem"; }

    // The row id of the item's row (0 without one); the live lists key
    // items by it.
    int64_t rid() const;
    // Reads the row again by the item's value, then posts `completion` to
    // "main" (also without a database, or when the row is gone: the old row
    // stays then).
    void RefreshLocalData(std::function<void()> completion);

    // The current row (may be null).
    std::shared_ptr<Tag> row() const { return row_.load(); }
    bool inFavoriteList() const { return inFavoriteList_; }
    // The same as the interface's answers, for callers holding a const item.
    const std::string& value() const { return value_; }
    int64_t categoryOrder() const;
    int64_t favoriteOrder() const;

private:
    void search(const char* point, bool loadMore, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);

    std::atomic<std::shared_ptr<Tag>> row_;
    const std::shared_ptr<Account> account_;
    // The value the item was made for; the row's value when made from a row.
    const std::string value_;
    const bool isSystem_;
    const bool inFavoriteList_;
};

}  // namespace wan
