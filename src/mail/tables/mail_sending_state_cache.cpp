/*
 * Maps mail rids to immutable send states and passes changes to a listener through a queue. A call
 * that reports a change stores it and queues its notice under one hold of the lock, then calls
 * deliver once the lock is released, which keeps notices in the order of the stored changes.
 */
#include "src/mail/tables/mail_sending_state_cache.h"

#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"

namespace wan {

std::shared_ptr<MailSendingStateCache> MailSendingStateCache::InstanceForEmail(const std::string& email) {
    auto users = SDKRoot::GetUserCache();
    if (!users) return nullptr;
    return InstanceForUser(users->GetUser(email, false));
}

std::shared_ptr<MailSendingStateCache> MailSendingStateCache::InstanceForUser(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return nullptr;
    // The cast gives null for an empty slot and also for an object of another type.
    return std::dynamic_pointer_cast<MailSendingStateCache>(user->pool()->Get(kUserSlotMailSendingStateCache));
}

void MailSendingStateCache::queueLocked(int64_t rid, zorvel_gen::SendingStep step, int32_t errCode) {
    // The notice carries its own copy of the listener, so setStateListener affects only changes
    // queued after it.
    if (stateListener_) pending_.push_back({stateListener_, rid, step, errCode});
}

void MailSendingStateCache::deliver() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A listener that calls UpdateState comes back here and returns at once; the outer loop
    // delivers that change after the current one.
    if (delivering_) return;
    delivering_ = true;
    while (!pending_.empty()) {
        Notice notice = std::move(pending_.front());
        pending_.pop_front();
        // The mutex is not recursive, so a listener calling the cache would deadlock if it were
        // still held. The notice was moved out first because other threads may change the queue
        // meanwhile.
        lock.unlock();
        notice.listener(notice.rid, notice.step, notice.errCode);
        lock.lock();
    }
    // Cleared under the same hold of the lock that found the queue empty, so a notice queued later
    // finds no delivery running and none is stranded.
    delivering_ = false;
}

void MailSendingStateCache::AddSendingMail(int64_t rid, bool notifyListener) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A new entry starts as a null pointer and is filled before the lock is released, so
        // GetState does not see it unfilled.
        auto [where, added] = states_.try_emplace(rid);
        if (!added) return;
        where->second = std::make_shared<MailSendStatus>(zorvel_gen::SendingStep::Sending, 0, std::string());
        if (!notifyListener) return;
        queueLocked(rid, zorvel_gen::SendingStep::Sending, 0);
    }
    deliver();
}

void MailSendingStateCache::UpdateState(int64_t rid, zorvel_gen::SendingStep step, int32_t errCode,
                                        const std::string& errMsg) {
    auto state = std::make_shared<MailSendStatus>(step, errCode, errMsg);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        states_[rid] = std::move(state);
        queueLocked(rid, step, errCode);
    }
    deliver();
}

void MailSendingStateCache::UpdateError(int64_t rid, int32_t errCode, const std::string& errMsg) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = states_.find(rid);
        if (found == states_.end()) return;
        const zorvel_gen::SendingStep step = found->second->step();
        // Replaced rather than edited, because callers of GetState may still hold the old state.
        found->second = std::make_shared<MailSendStatus>(step, errCode, errMsg);
        queueLocked(rid, step, errCode);
    }
    deliver();
}

void MailSendingStateCache::RemoveSendingMail(int64_t rid) {
    if (rid <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    states_.erase(rid);
}

std::shared_ptr<MailSendStatus> MailSendingStateCache::GetState(int64_t rid) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = states_.find(rid);
    return found == states_.end() ? nullptr : found->second;
}

void MailSendingStateCache::setStateListener(StateListener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    stateListener_ = std::move(listener);
}

}  // namespace wan
