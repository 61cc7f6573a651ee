/*
 * Runs the polling loop for recalls that are still under way. `AddListener` starts it with `Tick`,
 * which queues a read of the task list; the read fills the recall cache, and `CheckRevokeStatus`
 * then compares the cache with the waiting listeners and arms a timer for the next `Tick`. The
 * `polling_` flag stays set across the whole loop, so listeners added meanwhile join it instead of
 * starting a second one. Tasks and timers hold the refresher weakly, so the loop ends by itself
 * once the refresher is gone.
 */
#include "src/mail/recall/revoke_status_refresher.h"

#include <atomic>
#include <unordered_set>
#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "src/mail/recall/mail_revoke_info.h"
#include "src/mail/recall/mail_revoke_task_cache.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kRevokeStatusRefresherModule = "RevokeStatusRefresher";
constexpr int32_t kRevokeStatusRefresherFinalStatus = 3;

// Ten minutes by default, held as 600000 milliseconds. The value is atomic, so it may be set and
// read on different threads.
std::atomic<int64_t>& waitLimitMillis() {
    static std::atomic<int64_t> limit{std::chrono::milliseconds(std::chrono::minutes(10)).count()};
    return limit;
}

}  // namespace

RefreshRevokeListTask::RefreshRevokeListTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                                             std::shared_ptr<MailRevokeTaskCache> cache)
    : RecallWebTask(std::move(context), accountKey, kPath), cache_(std::move(cache)) {}

void RefreshRevokeListTask::HandleResponse(const std::string& body) {
    std::string error;
    // A body that is no JSON parses to a null value, whose fields are null as well. It therefore
    // fails the test below and the task still completes without an error.
    const json11::Json answer = json11::Json::parse(body, error);
    const json11::Json& code = answer["resultCode"];
    if (code.is_string() && code.string_value() == "success" && answer["taskList"].is_array() && cache_) {
        // Ids already stored from this answer. With entries A (3), A (1), B (1), A keeps 3;
        // without the set the older A entry would overwrite it with 1. The type is tested first,
        // so a task of another kind doesn't use up a mail's id.
        std::unordered_set<std::string> seen;
        for (const auto& entry : answer["taskList"].array_items()) {
            if (!entry["taskType"].is_string() || entry["taskType"].string_value() != kMailRevokeTaskType) continue;
            const json11::Json& mailId = entry["createMailRevokeTaskReq"]["mailId"];
            const std::string id = mailId.is_string() ? mailId.string_value() : std::string();
            // The list names the newest task of a mail first.
            if (!seen.insert(id).second) continue;
            cache_->UpdateTaskInfo(RevokeRowOfEntry(entry, id));
        }
    }
    complete(nullptr);
}

RevokeStatusRefresher::RevokeStatusRefresher(std::weak_ptr<User> user) : user_(std::move(user)) {}

std::shared_ptr<RevokeStatusRefresher> RevokeStatusRefresher::GetInstance(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return nullptr;
    return std::dynamic_pointer_cast<RevokeStatusRefresher>(user->pool()->Get(kUserSlotRevokeStatusRefresher));
}

void RevokeStatusRefresher::SetWaitLimit(std::chrono::milliseconds limit) { waitLimitMillis() = limit.count(); }

std::chrono::milliseconds RevokeStatusRefresher::WaitLimit() {
    return std::chrono::milliseconds(waitLimitMillis().load());
}

void RevokeStatusRefresher::AddListener(const std::shared_ptr<RevokeStatusListener>& listener) {
    if (listener) {
        bool known = false;
        // Compares objects, not mail ids: two listeners for the same mail are both kept and both
        // told.
        for (const auto& waiting : listeners_) known = known || waiting == listener;
        if (!known) listeners_.push_back(listener);
    }
    if (!polling_ && !listeners_.empty()) Tick();
}

void RevokeStatusRefresher::Tick() {
    // Set before the read is queued, so that a listener added while the answer is pending doesn't
    // start another read.
    polling_ = true;
    auto user = user_.lock();
    auto center = SDKRoot::GetTaskCenter();
    if (!user || !center) {
        // Nothing can be read for a user that is gone; the check still tells
        // the listeners whose final state the cache holds.
        CheckRevokeStatus();
        return;
    }
    auto task = std::make_shared<RefreshRevokeListTask>(SDKContext::sharedInstance(), user->email(),
                                                        MailRevokeTaskCache::GetInstance(user));
    std::weak_ptr<RevokeStatusRefresher> weak = weak_from_this();
    auto check = [weak] {
        if (auto self = weak.lock()) self->CheckRevokeStatus();
    };
    task->successCallback = check;
    // A failed read leaves the cache as it was; checking anyway arms the
    // next read, so that a passing outage does not end polling for good.
    task->failureCallback = [check](const ErrorPtr&) { check(); };
    center->addTask(task, kQueueId);
}

void RevokeStatusRefresher::CheckRevokeStatus() {
    auto cache = MailRevokeTaskCache::GetInstance(user_.lock());
    // Walks backwards because erasing moves only the later elements, which were already checked:
    // with three listeners, dropping index 1 leaves index 0 in place. A listener added from a
    // callback lands at the end and waits for the next check.
    for (size_t i = listeners_.size(); i-- > 0;) {
        auto info = cache ? cache->GetRevokeInfo(listeners_[i]->GetMailId()) : nullptr;
        if (!info || info->status() < kRevokeStatusRefresherFinalStatus) continue;
        auto listener = std::move(listeners_[i]);
        // Dropped before it is told, so that a listener that registers
        // again from its callback is kept.
        listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
        listener->OnRevokeStatusChanged(info);
    }
    if (listeners_.empty()) {
        LogInfo(kRevokeStatusRefresherModule, "CheckRevokeStatus", "", "polling stop");
        polling_ = false;
        return;
    }
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    if (!timer) {
        LogError(kRevokeStatusRefresherModule, "CheckRevokeStatus", "", "no platform timer, polling stop");
        // The listeners stay registered; with the flag cleared, the next `AddListener` call starts
        // polling for them again.
        polling_ = false;
        return;
    }
    std::weak_ptr<RevokeStatusRefresher> weak = weak_from_this();
    // Armed only after a read has been checked, so a slow read pushes the next one back: if a read
    // takes 5 seconds, the next starts about 7 seconds after it began.
    timer->CreateTimer(kIntervalSeconds, false, [weak] {
        if (!weak.lock()) return;
        if (onMainThread()) {
            if (auto self = weak.lock()) self->Tick();
            return;
        }
        // The listener list has no lock, so a timer firing on another thread must hand over to
        // main. The refresher may go away in between, hence the second lock of the weak pointer.
        postToMain([weak] {
            if (auto self = weak.lock()) self->Tick();
        });
    });
}

void InstallMailRecall() {
    MailKitSeams::Update([](MailKitSeams& seams) {
        // Only builds a new task per call; queueing it and setting its callbacks is left to
        // whoever asks for it.
        seams.revokeListTask = [](const std::shared_ptr<SDKContext>& context, const std::string& accountKey,
                                  const std::shared_ptr<MailRevokeTaskCache>& cache) -> std::shared_ptr<BizBaseTask> {
            return std::make_shared<RefreshRevokeListTask>(context, accountKey, cache);
        };
    });
}

}  // namespace wan
