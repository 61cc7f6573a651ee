/*
 * Answers a tag's properties from the row in row_, falling back to the stored value, an empty text
 * or zero when there is none. The comparisons rest on categoryOrder and favoriteOrder, which place
 * tags among folders too. Sync and LoadMore share search, which queues a task made by the
 * MailKitSeams hook and reports through Answer; after a LoadMore, RefreshLocalData puts a newly
 * read row in place before the callback is called. The item must be owned by a shared_ptr, or
 * weak_from_this gives that refresh nothing to reach.
 */
#include "src/mail/tag/tag_item.h"

#include <utility>

#include "account.h"
#include "driver/error/error.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/tag/tag_util.h"
#include "src/mail/tag/tags_globle_cache.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kTagItemModule = "TagItem";

bool IsSystemValue(const std::string& value) {
    return value == TagUtil::kCompleteFlagTagValue || value == TagUtil::kRedFlagTagValue ||
           value == TagUtil::kImportantTagValue;
}

std::shared_ptr<Tag> CachedRow(const std::shared_ptr<Account>& account, const std::string& value) {
    auto cache = TagsGlobleCache::GetInstance(SDKContext::sharedInstance(), account);
    return cache ? cache->tagWithValue(value) : nullptr;
}

// Compares instead of subtracting, so two distant 64-bit orders cannot overflow or be cut to 32
// bits. Sign(0, 3) gives -1.
template <class T>
int32_t Sign(const T& a, const T& b) {
    if (a < b) return -1;
    return b < a ? 1 : 0;
}

// A null error is reported as code 0 with empty texts, which is how the callback hears success.
void Answer(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, const ErrorPtr& error) {
    if (!callback) return;
    if (error) return callback->call(error->error_code(), error->error_msg(), error->domain());
    callback->call(0, "", "");
}

}  // namespace

std::shared_ptr<acd::IACDKV> TagItem::TagItemBuilder::build(const std::shared_ptr<acd::IACDKV>& row,
                                                            const std::shared_ptr<gem::ReadConnection>&) {
    auto tag = std::dynamic_pointer_cast<Tag>(row);
    return tag ? std::make_shared<TagItem>(account_, tag, inFavoriteList_) : nullptr;
}

// Members are initialized in the order the class declares them, so row_ reads account before
// account_ moves it away. Declaring account_ first would hand CachedRow an empty pointer.
TagItem::TagItem(std::shared_ptr<Account> account, const std::string& tagValue)
    : row_(CachedRow(account, tagValue)),
      account_(std::move(account)),
      value_(tagValue),
      isSystem_(IsSystemValue(tagValue)),
      inFavoriteList_(false) {}

// The row is copied into row_, not moved, because value_ still reads the parameter; isSystem_ in
// turn needs value_ to be set.
TagItem::TagItem(std::shared_ptr<Account> account, std::shared_ptr<Tag> row, bool inFavoriteList)
    : row_(row),
      account_(std::move(account)),
      value_(row ? row->tagValue() : std::string()),
      isSystem_(IsSystemValue(value_)),
      inFavoriteList_(inFavoriteList) {}

std::string TagItem::tagId() {
    // The row is loaded once and held for the whole call, as in the other getters. Calling row()
    // twice could test one row and read another if a refresh came in between.
    auto tag = row();
    return tag ? tag->tagValue() : value_;
}

std::string TagItem::name() {
    auto tag = row();
    return tag ? tag->tagName() : std::string();
}

std::string TagItem::color() {
    auto tag = row();
    return tag ? tag->tagColor() : std::string();
}

int32_t TagItem::type() {
    auto tag = row();
    return tag ? tag->tagType() : 0;
}

int32_t TagItem::unreadCount() {
    auto tag = row();
    return tag ? tag->mailUnread() : 0;
}

int32_t TagItem::mailCount() {
    auto tag = row();
    return tag ? tag->mailTotal() : 0;
}

bool TagItem::isFavorite() {
    auto tag = row();
    return tag && tag->isFavorited();
}

bool TagItem::hasMore() {
    auto tag = row();
    return tag && tag->hasMore();
}

int64_t TagItem::order() {
    auto tag = row();
    return tag ? tag->order() : 0;
}

int64_t TagItem::orderAtFavorite() { return favoriteOrder(); }

int64_t TagItem::favoriteOrder() const {
    auto tag = row();
    return tag ? tag->orderAtFavorite() : 0;
}

int64_t TagItem::categoryOrder() const {
    auto tag = row();
    const std::string& value = tag ? tag->tagValue() : value_;
    // The red flag and the important tag always sit with the favourites; a
    // favourited tag only in the favourites list itself.
    if (value == TagUtil::kRedFlagTagValue || value == TagUtil::kImportantTagValue) return kFavoriteCategory;
    if (inFavoriteList_ && tag && tag->isFavorited()) return kFavoriteCategory;
    // The same favourited tag thus has category 0 as an item of the favourites list and 3 as an
    // item of another list.
    return kTagCategory;
}

int32_t TagItem::Compare(const std::shared_ptr<zorvel_gen::TagItem>& other) {
    if (!other) return 1;
    const int64_t category = categoryOrder();
    // A favourite (0) against a plain tag (3) gives -1 and comes first; the later rules only see
    // items of equal category.
    if (const int32_t byCategory = Sign(category, other->orderAtCategory())) return byCategory;
    // Plain tags are ordered by the text of their ids, so "10" comes before "9". The result may be
    // any negative or positive number, so callers should test its sign only.
    if (category != kFavoriteCategory) return tagId().compare(other->tagId());
    return Sign(favoriteOrder(), other->orderAtFavorite());
}

int32_t TagItem::CompareWithFolder(const std::shared_ptr<zorvel_gen::FolderItem>& folder) {
    if (!folder) return 1;
    if (const int32_t byCategory = Sign(categoryOrder(), folder->order_at_category())) return byCategory;
    // Within one category the favourite order alone decides, with no fallback to ids; equal orders
    // give 0.
    return Sign(favoriteOrder(), folder->order_at_favorite());
}

acd::ACDVariant TagItem::valueForKey(const std::string& key) const {
    auto tag = row();
    return tag ? tag->valueForKey(key) : acd::ACDVariant();
}

int64_t TagItem::rid() const {
    auto tag = row();
    return tag ? static_cast<int64_t>(tag->rid()) : 0;
}

void TagItem::Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    search("Sync", false, callback);
}

void TagItem::LoadMore(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    search("LoadMore", true, callback);
}

void TagItem::search(const char* point, bool loadMore,
                     const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    const std::string value = tagId();
    LogInfo(kTagItemModule, point, "", "tag(%s) value = %s", LogSafeText(name()).c_str(), LogSafeText(value).c_str());
    auto make = MailKitSeams::Get().tagMailsTask;
    MailKitSeams::TagMailsTask made;
    if (make) made = make(SDKContext::sharedInstance(), account_, value, loadMore, false);
    auto center = SDKRoot::GetTaskCenter();
    // made keeps a null task when no hook is installed, so this test covers a missing hook, a hook
    // that made no task and a missing task center.
    if (!made.task || !center) {
        return postToMain([callback] {
            Answer(callback, std::make_shared<Error>(kNoSearchCode, "tag mail search unavailable", false));
        });
    }
    if (loadMore) {
        // The page may have moved the tag's window: the row is read again
        // first, unless the item is gone by then.
        std::weak_ptr<TagItem> weak = weak_from_this();
        // The caller is answered even when the item is gone; only the new read of the row is
        // dropped. Otherwise the answer waits for that read, so hasMore() asked in the callback
        // reflects the row it found.
        made.task->successCallback = [weak, callback] {
            auto self = weak.lock();
            if (!self) return Answer(callback, nullptr);
            self->RefreshLocalData([callback] { Answer(callback, nullptr); });
        };
    } else {
        made.task->successCallback = [callback] { Answer(callback, nullptr); };
    }
    made.task->failureCallback = [callback](const ErrorPtr& error) { Answer(callback, error); };
    // Queued last, so both callbacks are set before the task can run.
    center->addTask(made.task, kQueueId);
}

void TagItem::RefreshLocalData(std::function<void()> completion) {
    auto database = account_ ? SDKContext::sharedInstance()->GetContext(account_->email()) : nullptr;
    std::weak_ptr<TagItem> weak = weak_from_this();
    const std::string value = tagId();
    const bool queued = database && database->executeRead([weak, value, completion](
                                                                 const std::shared_ptr<gem::ReadConnection>& c) {
        if (auto self = weak.lock()) {
            if (auto fresh = TagUtil::tagWithValue(c, value)) {
                LogInfo(kTagItemModule, "RefreshLocalData", "", "tag(%s) update hasmore(%d)",
                        LogSafeText(fresh->tagName()).c_str(), fresh->hasMore() ? 1 : 0);
                // Swaps the pointer atomically. A reader that already holds the old row keeps it
                // alive until it is done.
                self->row_.store(std::move(fresh));
            }
        }
        // Placed outside both tests, so a missing row or a released item still leads to the
        // completion that LoadMore's callback depends on.
        postToMain(completion);
    });
    // The read's lambda took a copy of completion, so it is still whole here and can be moved when
    // no read was queued.
    if (!queued) postToMain(std::move(completion));
}

}  // namespace wan
