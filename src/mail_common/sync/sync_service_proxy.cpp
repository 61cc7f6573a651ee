/*
 * Runs each answer through the base service inside a database write job and delivers the outcome
 * afterwards. ProcessApiResponse numbers the answer and puts that number into the job's context;
 * the base then calls its virtual steps, which land in the overrides here and only record into the
 * pending entry of that number. CompleteResponse takes the entry out and calls the base's own
 * steps by qualified name, which do the real reporting and sending. The mutex guards the pending
 * map between the write queue and "main".
 */
#include "src/mail_common/sync/sync_service_proxy.h"

#include <utility>

#include "driver/util/log_line.h"
#include "src/mail_common/sync/increment_producer.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

constexpr const char* kSyncServiceProxyModule = "SyncServiceProxy";
constexpr const char* kSyncIdKey = "syncId";

}  // namespace

template <class T>
SyncServiceProxy<T>::SyncServiceProxy(const std::string& name, std::shared_ptr<gem::Context> database_)
    : T(name), database(std::move(database_)) {}

// The base hands out a pointer to its own type, hence the cast. The service must already be held
// by a shared pointer, or shared_from_this has nothing to share.
template <class T>
std::shared_ptr<SyncServiceProxy<T>> SyncServiceProxy<T>::Self() {
    return std::static_pointer_cast<SyncServiceProxy<T>>(this->shared_from_this());
}

// A null context counts as answer 0, and a missing entry is created. `record` runs with the mutex
// held, so it must not call anything that records again: the lock is not recursive.
template <class T>
template <class F>
void SyncServiceProxy<T>::Record(const std::shared_ptr<SyncContext>& context, F&& record) {
    const int32_t n = context ? context->value(kSyncIdKey).int_value() : 0;
    std::lock_guard<std::mutex> lock(pendingMutex_);
    record(pending_[n]);
}

template <class T>
void SyncServiceProxy<T>::ProcessApiResponse(const ParentList& parents, const std::shared_ptr<Response>& response,
                                             const SyncCallback& callback, const std::shared_ptr<SyncContext>&) {
    // fetch_add returns the value before the step, so answers are numbered 0, 1, 2 in the order
    // they reach this line, before their jobs are queued.
    const int32_t n = sequence_.fetch_add(1);
    auto self = Self();
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pending_[n].callback = callback;
    }
    if (!database) {
        // Takes the same completion as a job that failed, so the entry made above is removed and
        // the parents are answered.
        postToMain([self, n, parents, callback] {
            self->CompleteResponse(n, parents, callback, nullptr, false, "no database");
        });
        return;
    }
    // Filled by the job, read by the completion on "main" after it.
    auto store = std::make_shared<std::shared_ptr<SyncBizStoreContext>>();
    database->executeWrite(
        [self, parents, response, callback, n, store](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                      bool& rollback, gem::TransactionCompletion&) {
            LogDebug(kSyncServiceProxyModule, "ProcessApiResponse", "", "user(%s) begin process of sync sequence %d",
                     LogSafeText(self->name).c_str(), n);
            // The context needs the job's own connection, so it can only be made here. If the job
            // never runs, `*store` stays null, which both completions allow for.
            auto context = std::make_shared<SyncBizStoreContext>(connection, self->database);
            context->setValue(kSyncIdKey, json11::Json(n));
            *store = context;
            // The qualified call is needed: a virtual one would come back to this class and queue
            // another job instead of applying the answer.
            self->T::ProcessApiResponse(parents, response, callback, context);
            // One answer, one transaction: an answer that could not be
            // applied whole is not applied at all.
            if (context->failed()) rollback = true;
        },
        [self, parents, callback, n, store](const gem::TransactionResult& result) {
            const bool committed = result.committed();
            std::string why = result.message;
            if (*store && (*store)->failed()) why = (*store)->failure();
            // The context's own failure goes before the transaction's message. The text must not
            // stay empty: with code 0, SyncReportAnswersWholeRequest would take an empty one for
            // the whole request, and a refresh of several parents would end at its first report.
            if (!committed && why.empty()) why = "sync answer not applied";
            postToMain([self, n, parents, callback, store, committed, why] {
                self->CompleteResponse(n, parents, callback, *store, committed, why);
            });
        });
}

template <class T>
void SyncServiceProxy<T>::NotifyComplete(const std::shared_ptr<Result>& result, const SyncCallback& callback,
                                         const std::shared_ptr<IncrementDataGroup>& group,
                                         const std::shared_ptr<SyncContext>& context) {
    Record(context, [&](Pending& pending) {
        pending.results.push_back(result);
        LogDebug(kSyncServiceProxyModule, "NotifyComplete", "", "enqueue result for sequence %d, item count %d",
                 context ? context->value(kSyncIdKey).int_value() : 0, static_cast<int>(pending.results.size()));
        if (!pending.callback) pending.callback = callback;
        if (group && !group->IsEmpty()) pending.increments.push_back(group);
    });
}

template <class T>
void SyncServiceProxy<T>::ContinueSyncInParents(const std::shared_ptr<ParentList>& parents,
                                                const std::shared_ptr<Param>& param, const std::string& typeName,
                                                const SyncCallback& callback,
                                                const std::shared_ptr<SyncContext>& context) {
    Record(context, [&](Pending& pending) {
        if (!pending.callback) pending.callback = callback;
        // The first continuation recorded is kept, so one answer leads to one further pass at
        // most.
        if (pending.continuation) return;
        pending.continuation = std::make_shared<Continuation>(Continuation{parents, param, typeName});
    });
}

template <class T>
void SyncServiceProxy<T>::NotifyRequestFailure(const SyncCallback& callback, int32_t code, const std::string& message,
                                               const std::shared_ptr<SyncContext>& context) {
    Record(context, [&](Pending& pending) {
        if (!pending.callback) pending.callback = callback;
        pending.failures.push_back(RequestFailure{code, message});
    });
}

template <class T>
void SyncServiceProxy<T>::CompleteResponse(int32_t n, const ParentList& parents, const SyncCallback& callback,
                                           const std::shared_ptr<SyncBizStoreContext>& context, bool committed,
                                           const std::string& why) {
    // The entry is moved out under the lock and used after it is released, because the callbacks
    // below may lead to code that takes the same mutex.
    Pending pending;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        auto it = pending_.find(n);
        if (it != pending_.end()) {
            pending = std::move(it->second);
            pending_.erase(it);
        }
    }
    const SyncCallback& notify = pending.callback ? pending.callback : callback;
    if (!committed) {
        // Nothing of the answer is in the database: what was recorded while
        // it was applied is void. Every parent hears one failure; nothing is
        // published and no further pass is sent.
        LogError(kSyncServiceProxyModule, "ProcessApiResponse_DB_onComplete", "", "sync sequence %d of user(%s) not applied: %s", n,
                 LogSafeText(this->name).c_str(), LogSafeText(why).c_str());
        if (notify) {
            // Code 0 with a text counts as one parent's failure, so a WholeRefreshTally of 3
            // parents reaches its end on the third of these calls.
            for (size_t i = 0; i < parents.size(); ++i) notify(false, 0, why, {}, false);
        }
        return;
    }
    // Work that waited for the commit runs before any report, so listeners find it done.
    if (context) {
        for (auto& work : context->TakeAfterCommit()) work();
    }
    LogDebug(kSyncServiceProxyModule, "ProcessApiResponse_DB_onComplete", "", "notify result(%d) of sync sequence %d",
             static_cast<int>(pending.results.size()), n);
    // Qualified again: the overrides would record these into a new pending entry and nobody would
    // be called.
    for (const auto& failure : pending.failures) T::NotifyRequestFailure(notify, failure.code, failure.message, context);
    for (const auto& result : pending.results) T::NotifyComplete(result, notify, nullptr, context);
    if (!pending.increments.empty()) {
        if (auto producer = IncrementProducer::GetInstance(nullptr)) {
            for (const auto& group : pending.increments) producer->PublishIncrement(group);
        }
    }
    // Sent last, so the callbacks have heard this pass before the next one's requests go out.
    if (pending.continuation) {
        T::ContinueSyncInParents(pending.continuation->parents, pending.continuation->param,
                                 pending.continuation->typeName, notify, context);
    }
}

// The member templates are defined in this file and the header declares both instantiations
// extern, so a further service type needs its own line here to link.
template class SyncServiceProxy<SyncServiceV1>;
template class SyncServiceProxy<SyncServiceV2>;

}  // namespace wan
