// Where each outgoing mail of one signed-in user stands in sending: the step
// it has reached and the code and text of its last failure, by the rid of
// its Mail row. Memory only; one cache per user, in slot 4 of the user's
// object pool.
//
// Threads: the send task calls the cache on "main" while mail items call it
// from other threads, so every operation runs under the cache's lock. The
// listener hears the changes in the order they were stored, after the lock
// is let go (it may therefore use the cache itself): a change is queued
// under the lock, and the thread that finds no delivery running delivers the
// queue, its own change and those other threads queue meanwhile; a call
// may therefore return before its change was told. States are
// immutable and shared: a state once handed out keeps its values after the
// cache has replaced it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "src/mail/zorvel_gen/mail_values.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class User;

class MailSendStatus : public zorvel_gen::MailSendStatus {
public:
    MailSendStatus(zorvel_gen::SendingStep step, int32_t errCode, std::string errMsg)
        : step_(step), errCode_(errCode), errMsg_(std::move(errMsg)) {}

    zorvel_gen::SendingStep step() override { return step_; }
    int32_t errCode() override { return errCode_; }
    std::string errMsg() override { return errMsg_; }

private:
    const zorvel_gen::SendingStep step_;
    const int32_t errCode_;
    const std::string errMsg_;
};

class MailSendingStateCache : public BaseObject {
public:
    // (mail rid, step, error code); the error text is not passed on.
    using StateListener = std::function<void(int64_t rid, zorvel_gen::SendingStep step, int32_t errCode)>;

    // The cache of the signed-in user with this address; null when no such
    // user is loaded or the user has no cache.
    static std::shared_ptr<MailSendingStateCache> InstanceForEmail(const std::string& email);
    // The cache in slot 4 of the user's pool; null when the slot is empty.
    static std::shared_ptr<MailSendingStateCache> InstanceForUser(const std::shared_ptr<User>& user);

    int32_t GetObjectID() override { return kUserSlotMailSendingStateCache; }

    // Registers the mail at step 0 with no error, unless it has a state
    // already (which then stays, whatever its step, and nothing is told).
    // The listener hears (rid, 0, 0) only when `notify` is set.
    void AddSendingMail(int64_t rid, bool notify);
    // Stores the state, new or replacing, and tells the listener, also when
    // nothing changed.
    void UpdateState(int64_t rid, zorvel_gen::SendingStep step, int32_t errCode, const std::string& errMsg);
    // For a mail with a state: keeps its step, takes the new error, and tells
    // the listener. A mail without a state is left alone.
    void UpdateError(int64_t rid, int32_t errCode, const std::string& errMsg);
    // Drops the mail's state without telling anyone; rids of 0 and below
    // are ignored.
    void RemoveSendingMail(int64_t rid);
    // Null for a mail without a state.
    std::shared_ptr<MailSendStatus> GetState(int64_t rid);

    // Installs (or, with an empty function, removes) the one listener. A
    // setter rather than a public member: the listener is read under the
    // cache's lock, by whichever thread delivers a change.
    void setStateListener(StateListener listener);

private:
    struct Notice {
        StateListener listener;
        int64_t rid;
        zorvel_gen::SendingStep step;
        int32_t errCode;
    };
    // Under the lock: queues the change for the listener of the moment.
    void queueLocked(int64_t rid, zorvel_gen::SendingStep step, int32_t errCode);
    // After the lock is let go: delivers the queue unless another thread is.
    void deliver();

    std::mutex mutex_;
    std::deque<Notice> pending_;
    bool delivering_ = false;
    std::unordered_map<int64_t, std::shared_ptr<MailSendStatus>> states_;
    StateListener stateListener_;
};

}  // namespace wan
