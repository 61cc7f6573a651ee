// The ordering wrapper of the item-sync services, the object the registry
// hands out for both (`SyncServiceProxy<SyncServiceV1>` and
// `SyncServiceProxy<SyncServiceV2>`).
//
// It numbers the answers as they arrive and applies each one as one job,
// in one transaction, on the database's write queue, in arrival order. What
// the service reports, publishes and continues while it applies an answer
// is held back and delivered on "main" once the job has ended: the
// parents' reports first (in the order recorded), then the increment groups,
// then the further pass. Listeners therefore see a parent's result only
// after its rows are committed, and every report of answer n before any of
// answer n + 1. An answer whose job does not commit (an entity marked it
// failed, a statement or the commit failed, the database is gone) reports
// each parent of its request as failed (false, 0, why, {}, false) and
// publishes and continues nothing.
//
// Threads: answers arrive on "main"; the application runs on the write
// queue; the held-back maps are used on "main" only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gem/context.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/mail_common/sync/sync_service_v2.h"

namespace wan {

template <class T>
class SyncServiceProxy final : public T {
public:
    using ParentList = typename T::ParentList;
    using Param = typename T::Param;
    using Result = typename T::Result;
    using Response = typename T::Response;

    SyncServiceProxy(const std::string& name, std::shared_ptr<gem::Context> database);

    // Without a database nothing is sent: the callback hears one failure,
    // 300, on "main".
    std::shared_ptr<zorvel_gen::ICancel> SyncItemsInParents(const ParentList& parents, int32_t filterType,
                                                            const std::string& typeName, const SyncCallback& callback,
                                                            int32_t windowSize, int32_t reserved) override;
    void ProcessApiResponse(const ParentList& parents, const std::shared_ptr<Response>& response,
                            const SyncCallback& callback, const std::shared_ptr<SyncContext>& context) override;
    void ContinueSyncInParents(const std::shared_ptr<ParentList>& parents, const std::shared_ptr<Param>& param,
                               const std::string& typeName, const SyncCallback& callback,
                               const std::shared_ptr<SyncContext>& context) override;
    void NotifyComplete(const std::shared_ptr<Result>& result, const SyncCallback& callback,
                        const std::shared_ptr<IncrementDataGroup>& group,
                        const std::shared_ptr<SyncContext>& context) override;

    const std::shared_ptr<gem::Context> database;

protected:
    void NotifyRequestFailure(const SyncCallback& callback, int32_t code, const std::string& message,
                              const std::shared_ptr<SyncContext>& context) override;

private:
    struct RequestFailure {
        int32_t code = 0;
        std::string message;
    };
    struct Continuation {
        std::shared_ptr<ParentList> parents;
        std::shared_ptr<Param> param;
        std::string typeName;
    };
    // What one answer's job recorded, delivered once the job has ended: one
    // record per sequence number in place of six maps, taken out in one step
    // so that no part of an answer can be left behind.
    struct Pending {
        SyncCallback callback;
        std::vector<RequestFailure> failures;
        std::vector<std::shared_ptr<Result>> results;
        std::vector<std::shared_ptr<IncrementDataGroup>> increments;
        std::shared_ptr<Continuation> continuation;
    };

    // On "main", once the job of answer `n` has ended.
    void CompleteResponse(int32_t n, const ParentList& parents, const SyncCallback& callback,
                          const std::shared_ptr<SyncBizStoreContext>& context, bool committed,
                          const std::string& why);
    // Runs `record` on the pending entry of the context's answer.
    template <class F>
    void Record(const std::shared_ptr<SyncContext>& context, F&& record);
    std::shared_ptr<SyncServiceProxy> Self();

    // Written by the answers' jobs on the write queue, taken on "main": the
    // lock orders the two, whatever thread a kit runs its passes on.
    std::mutex pendingMutex_;
    std::unordered_map<int32_t, Pending> pending_;
    std::atomic<int32_t> sequence_{0};
};

extern template class SyncServiceProxy<SyncServiceV1>;
extern template class SyncServiceProxy<SyncServiceV2>;

}  // namespace wan
