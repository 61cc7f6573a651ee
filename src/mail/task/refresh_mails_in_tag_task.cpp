#include "src/mail/task/refresh_mails_in_tag_task.h"

#include <utility>

#include "driver/util/log_line.h"
#include "gem/sql_query.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/tables/mail_search_extend.h"
#include "src/mail/tag/tag_util.h"

namespace wan {

namespace {

constexpr const char* kRefreshMailsInTagTaskModule = "RefreshMailsInTagTask";
constexpr int64_t kRefreshMailsInTagTaskMsPerSecond = 1000;
// A page this full says the service may hold more.
constexpr size_t kFullPage = 50;

constexpr const char* kEarliestInTag =
    "SELECT T.sendDate, T.itemID, R.tagValue FROM [Mail] T JOIN [MailTagRelation] R ON R.mailRid = T.rid "
    "WHERE R.tagValue = ? GROUP BY T.rid ORDER BY T.sendDate ASC";

}  // namespace

RefreshMailsInTagTask::RefreshMailsInTagTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                             std::string tagValue_, bool loadMore_, bool unreadOnly_)
    : MailListSearchTask(std::move(context), std::move(account)),
      tagValue(std::move(tagValue_)),
      loadMore(loadMore_),
      unreadOnly(unreadOnly_) {}

void RefreshMailsInTagTask::process() {
    auto tag = std::make_shared<std::shared_ptr<Tag>>();
    auto earliest = std::make_shared<int64_t>(0);
    const std::string value = tagValue;
    const bool unread = unreadOnly;
    auto weak = weakAs<RefreshMailsInTagTask>();
    ReadThen(
        [tag, earliest, value, unread](const std::shared_ptr<gem::ReadConnection>& c) {
            if (!unread) {
                *tag = TagUtil::tagWithValue(c, value);
                return;
            }
            auto query = gem::SQLQuery::prepare(c, kEarliestInTag, false);
            if (!query) return;
            query->bind(value);
            if (!query->next()) return;
            *earliest = query->int64ValueAtIndex(0);
            LogInfo(kRefreshMailsInTagTaskModule, "process", "", "query earliest mail in tag(%s), result is %s",
                    LogSafeText(value).c_str(), LogSafeText(query->stringValueAtIndex(1)).c_str());
        },
        [weak, tag, earliest] {
            auto self = weak.lock();
            if (!self) return;
            if (*tag || *earliest > 0) return self->DoLoadForTag(*tag, *earliest);
            self->complete(nullptr);
        });
}

void RefreshMailsInTagTask::DoLoadForTag(const std::shared_ptr<Tag>& tag, int64_t earliestLocalSendDate) {
    auto extend = std::make_shared<MailSearchExtend>();
    if (!loadMore) {
        if (!tag || tag->startTime() <= 0) {
            firstSearch = true;
        } else {
            extend->setInt64("startTime", tag->startTime() * kRefreshMailsInTagTaskMsPerSecond);
            searchStartTime = tag->startTime();
        }
    } else if (unreadOnly) {
        extend->setBool("read", false);
        if (earliestLocalSendDate > 0) extend->setInt64("endTime", earliestLocalSendDate * kRefreshMailsInTagTaskMsPerSecond);
    } else if (tag && tag->endTime() > 0) {
        extend->setInt64("endTime", tag->endTime() * kRefreshMailsInTagTaskMsPerSecond);
        searchEndTime = tag->endTime();
    }
    extend->setString("tag", tagValue);
    extend->setInt("returnStructure", 1);
    // A running tag search is not stopped: its handle is not kept.
    Search(0, kPageSize, extend);
}

void RefreshMailsInTagTask::UpdateTagWithResults(const std::vector<std::shared_ptr<Mail>>& results) {
    hasMore = results.size() >= kFullPage;
    items = results;
    if (items.empty()) return complete(nullptr);
    if (unreadOnly) return WritePage(nullptr);
    const int64_t newest = items.front()->sendDate();
    const int64_t oldest = items.back()->sendDate();
    const std::string value = tagValue;
    const bool startBound = searchStartTime > 0;
    const bool endBound = searchEndTime > 0;
    const bool more = loadMore;
    const bool first = firstSearch;
    const bool full = hasMore;
    const size_t count = items.size();
    WritePage([=](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto row = TagUtil::tagWithValue(c, value);
        if (!row) return;
        auto copy = row->mutableCopy();
        // A load more below a stored edge keeps the newest edge; a refresh
        // from a stored start keeps the oldest.
        if (!endBound && newest > 0) copy->setStartTime(newest);
        if (!startBound && oldest > 0) copy->setEndTime(oldest - 1);
        LogInfo(kRefreshMailsInTagTaskModule, "UpdateTagWithResults", "",
                "loadmore(%d) hasMore(%d), firstSearch(%d) result count = %d", static_cast<int>(more),
                static_cast<int>(full), static_cast<int>(first), static_cast<int>(count));
        if (more || first) {
            copy->setHasMore(full);
        } else if (full) {
            // A full refresh page may not reach the old window: the window
            // starts again on this page.
            copy->setStartTime(newest);
            copy->setEndTime(oldest);
        }
        copy->updateObject(c);
    });
}

void InstallRefreshMailsInTagTask() {
    MailKitSeams::Update([](MailKitSeams& seams) {
        seams.tagMailsTask = [](const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account,
                                const std::string& tagValue, bool loadMore, bool unread) {
            auto task = std::make_shared<RefreshMailsInTagTask>(context, account, tagValue, loadMore, unread);
            std::weak_ptr<RefreshMailsInTagTask> weak = task;
            return MailKitSeams::TagMailsTask{task, [weak] {
                                                  auto self = weak.lock();
                                                  return self ? self->items : std::vector<std::shared_ptr<Mail>>();
                                              }};
        };
    });
}

}  // namespace wan
