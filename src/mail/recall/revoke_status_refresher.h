// Status polling of the user's running recalls.
//
// `RevokeStatusRefresher` (one per signed-in user, in the user's pool at
// slot 11) keeps the listeners waiting for a mail's final recall state.
// While it has any, it reads the service's recall task list
// (`RefreshRevokeListTask`) into the recall cache, tells each listener
// whose mail reached a final state (3 or more), last registered first, and
// drops it; then, while listeners remain, it reads again 2 seconds later
// (one one-shot timer per check). When none remain it logs "polling stop"
// and idles until the next listener.
//
// A listener hears only a final state: a recall the service has not
// finished keeps polling running. A failed read counts as a read that
// changed nothing (the next one follows 2 seconds later), since a passing
// outage would otherwise stop polling for good with listeners still
// waiting.
//
// Threads: "main" only; the timer fires there.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/mail/recall/mail_revoke_task.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class MailRevokeInfo;
class MailRevokeTaskCache;
class User;

class RevokeStatusListener {
public:
    virtual ~RevokeStatusListener() = default;
    // The server id of the mail the listener waits for.
    virtual std::string GetMailId() = 0;
    // The mail's recall state once it is final.
    virtual void OnRevokeStatusChanged(const std::shared_ptr<MailRevokeInfo>& info) = 0;
};

// Reads the recall task list ("quenrak/openapi/task/getTaskByType.txt?")
// into the cache: the first recall entry of each mail, converted as
// `RevokeRowOfEntry` does. Any answer the request layer accepted succeeds,
// also one whose "resultCode" is not "success" (which changes nothing).
class RefreshRevokeListTask final : public RecallWebTask {
public:
    static constexpr const char* kPath = "quenrak/openapi/task/getTaskByType.txt?";

    RefreshRevokeListTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                          std::shared_ptr<MailRevokeTaskCache> cache);

    const char* className() override { return "RefreshRevokeListTask"; }
    void HandleResponse(const std::string& body) override;

private:
    const std::shared_ptr<MailRevokeTaskCache> cache_;
};

class RevokeStatusRefresher : public BaseObject, public std::enable_shared_from_this<RevokeStatusRefresher> {
public:
    static constexpr double kIntervalSeconds = 2.0;
    static constexpr const char* kQueueId = "normal_queue_id";

    // The user is held weakly: the refresher lives in the user's own pool.
    explicit RevokeStatusRefresher(std::weak_ptr<User> user);
    int32_t GetObjectID() override { return kUserSlotRevokeStatusRefresher; }
    // The refresher in the user's pool, or null.
    static std::shared_ptr<RevokeStatusRefresher> GetInstance(const std::shared_ptr<User>& user);

    // How long the reader's own recall polling waits for a final state
    // (process-wide); the refresher itself waits for as long as it takes.
    static void SetWaitLimit(std::chrono::milliseconds limit);
    static std::chrono::milliseconds WaitLimit();

    // Adds the listener once; starts polling when it is idle.
    void AddListener(const std::shared_ptr<RevokeStatusListener>& listener);
    // Reads the task list, then checks.
    void Tick();
    // Tells and drops the listeners that are done; arms the next tick or
    // stops polling.
    void CheckRevokeStatus();

    std::shared_ptr<User> user() const { return user_.lock(); }
    bool polling() const { return polling_; }
    size_t listenerCount() const { return listeners_.size(); }

private:
    const std::weak_ptr<User> user_;
    std::vector<std::shared_ptr<RevokeStatusListener>> listeners_;
    bool polling_ = false;
};

// Lets the mail service read the recall task list on demand
// (`RefreshAllRevokeStatus`) with `RefreshRevokeListTask`.
void InstallMailRecall();

}  // namespace wan
