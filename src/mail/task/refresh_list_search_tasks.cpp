#include "src/mail/task/refresh_list_search_tasks.h"

#include <cstring>
#include <utility>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "gem/sql_query.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/tables/mail_search_extend.h"

namespace wan {

namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int32_t kFlaggedFolderType = 2;
constexpr int32_t kUnreadFolderType = 11;

constexpr const char* kOldestUnread =
    "SELECT T.sendDate, T.itemID FROM [Mail] T WHERE T.isRead = ? ORDER BY T.sendDate";
constexpr const char* kOldestWithAttachment =
    "SELECT T.sendDate, T.itemID FROM [Mail] T WHERE T.hasAttachment = ? OR T.hasBigAttachment = ? "
    "ORDER BY T.sendDate";

}  // namespace

WindowedListSearchTask::WindowedListSearchTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                               int32_t pageSize_, bool loadMore_, const char* startKey,
                                               const char* endKey, bool readEdges)
    : MailListSearchTask(std::move(context), std::move(account)),
      pageSize(pageSize_),
      loadMore(loadMore_),
      startKey_(startKey),
      endKey_(endKey) {
    if (!readEdges) return;
    storedStartTime = StoredEdge(startKey_);
    storedEndTime = StoredEdge(endKey_);
}

void WindowedListSearchTask::LoadFromEdges(const char* earliestQuery, int32_t boundValue) {
    if (!loadMore || storedEndTime != 0) return DoLoad();
    auto weak = weakAs<WindowedListSearchTask>();
    auto earliest = std::make_shared<int64_t>(0);
    ReadThen(
        [earliest, earliestQuery, boundValue](const std::shared_ptr<gem::ReadConnection>& c) {
            *earliest = EarliestSendDate(c, earliestQuery, [earliestQuery, boundValue](gem::SQLQuery& q) {
                // Every "?" of the query takes the same value.
                for (const char* at = earliestQuery; (at = std::strchr(at, '?')) != nullptr; ++at) q.bind(boundValue);
            });
        },
        [weak, earliest] {
            auto self = weak.lock();
            if (!self) return;
            self->storedEndTime = *earliest;
            self->DoLoad();
        });
}

void WindowedListSearchTask::SearchWithin(const std::shared_ptr<MailSearchExtend>& extend) {
    if (loadMore && storedEndTime > 0) extend->setInt64("endTime", storedEndTime * kMsPerSecond);
    if (!loadMore && storedStartTime > 0) extend->setInt64("startTime", storedStartTime * kMsPerSecond);
    extend->setInt("returnStructure", 1);
    Search(0, pageSize, extend);
}

void WindowedListSearchTask::UpdateWithResults(const std::vector<std::shared_ptr<Mail>>& results) {
    items = results;
    if (items.empty()) return complete(nullptr);
    // The edge is the send date itself: a page shorter than asked for is
    // the caller's sign of the end.
    const std::string key = loadMore ? endKey_ : startKey_;
    const int64_t edge = loadMore ? items.back()->sendDate() : items.front()->sendDate();
    auto weak = weakAs<WindowedListSearchTask>();
    WritePage([weak, key, edge](const std::shared_ptr<gem::ReadWriteConnection>&) {
        if (auto self = weak.lock()) self->StoreEdge(key, edge);
    });
}

RefreshGlobalUnreadMailTask::RefreshGlobalUnreadMailTask(std::shared_ptr<SDKContext> context,
                                                         std::shared_ptr<Account> account, int32_t pageSize,
                                                         bool loadMore)
    : WindowedListSearchTask(std::move(context), std::move(account), pageSize, loadMore, kStartKey, kEndKey, true) {}

void RefreshGlobalUnreadMailTask::process() { LoadFromEdges(kOldestUnread, 0); }

void RefreshGlobalUnreadMailTask::DoLoad() {
    auto extend = std::make_shared<MailSearchExtend>();
    extend->setBool("read", false);
    SearchWithin(extend);
}

RefreshMailWithAttachmentTask::RefreshMailWithAttachmentTask(std::shared_ptr<SDKContext> context,
                                                             std::shared_ptr<Account> account,
                                                             std::shared_ptr<Folder> folder_, int32_t pageSize,
                                                             bool loadMore)
    : WindowedListSearchTask(std::move(context), std::move(account), pageSize, loadMore, kStartKey, kEndKey, true),
      folder(std::move(folder_)) {}

RefreshMailWithAttachmentTask::RefreshMailWithAttachmentTask(std::shared_ptr<SDKContext> context,
                                                             std::shared_ptr<Account> account,
                                                             std::shared_ptr<Tag> tag_, int32_t pageSize,
                                                             bool loadMore)
    : WindowedListSearchTask(std::move(context), std::move(account), pageSize, loadMore, kStartKey, kEndKey, false),
      tag(std::move(tag_)) {}

void RefreshMailWithAttachmentTask::process() { LoadFromEdges(kOldestWithAttachment, 1); }

void RefreshMailWithAttachmentTask::DoLoad() {
    auto extend = std::make_shared<MailSearchExtend>();
    extend->setBool("hasAttach", true);
    if (folder && folder->isLocalFolder()) {
        if (folder->type() == kFlaggedFolderType) extend->setBool("tag", true);
        if (folder->type() == kUnreadFolderType) extend->setBool("read", false);
    } else if (folder) {
        extend->setString("folderId", folder->folderID());
    } else if (tag) {
        extend->setString("tag", tag->tagValue());
    }
    SearchWithin(extend);
}

RefreshChatMailListTask::RefreshChatMailListTask(std::shared_ptr<SDKContext> context,
                                                 std::shared_ptr<Account> account, std::string address_,
                                                 int32_t offset_, int32_t limit_)
    : MailListSearchTask(std::move(context), std::move(account)),
      address(std::move(address_)),
      offset(offset_),
      limit(limit_) {}

void RefreshChatMailListTask::process() {
    // Cancelled while queued: nothing is sent, and the caller still hears.
    if (cancelled_ || isCancel()) return complete(getError());
    auto extend = std::make_shared<MailSearchExtend>();
    extend->setString("chatStrings", json11::Json(json11::Json::array{address}).dump());
    searchHandle_ = Search(offset, limit, extend);
}

void RefreshChatMailListTask::cancel() {
    cancelled_ = true;
    if (searchHandle_) searchHandle_->cancel();
    MailListSearchTask::cancel();
}

void InstallListSearchTasks() {
    auto seams = MailModuleSeams::Get();
    seams.globalUnreadTask = [](const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account,
                                int32_t pageLength, bool loadMore) {
        auto task = std::make_shared<RefreshGlobalUnreadMailTask>(context, account, pageLength, loadMore);
        std::weak_ptr<RefreshGlobalUnreadMailTask> weak = task;
        return MailModuleSeams::PageTask{task, [weak] {
                                             auto self = weak.lock();
                                             return self ? self->items : MailRows();
                                         }};
    };
    seams.attachmentMailsTask = [](const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account,
                                   const std::shared_ptr<Folder>& folder, const std::shared_ptr<Tag>& tag,
                                   int32_t pageLength, bool loadMore) {
        auto task = folder ? std::make_shared<RefreshMailWithAttachmentTask>(context, account, folder, pageLength,
                                                                             loadMore)
                           : std::make_shared<RefreshMailWithAttachmentTask>(context, account, tag, pageLength,
                                                                             loadMore);
        std::weak_ptr<RefreshMailWithAttachmentTask> weak = task;
        return MailModuleSeams::PageTask{task, [weak] {
                                             auto self = weak.lock();
                                             return self ? self->items : MailRows();
                                         }};
    };
    seams.chatMailsTask = [](const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account,
                             const std::string& address, int32_t offset, int32_t limit) {
        auto task = std::make_shared<RefreshChatMailListTask>(context, account, address, offset, limit);
        std::weak_ptr<RefreshChatMailListTask> weak = task;
        return MailModuleSeams::PageTask{task, [weak] {
                                             auto self = weak.lock();
                                             return self ? self->items : MailRows();
                                         }};
    };
    MailModuleSeams::Set(seams);
}

}  // namespace wan
