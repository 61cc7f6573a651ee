#include "src/skeleton/offline/offline_task.h"

#include <utility>

#include "account.h"
#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/skeleton/offline/abs_task_creator.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"

namespace wan {

namespace {

constexpr const char* kOfflineTaskModule = "OfflineTask";
constexpr const char* kDeleteRow = "DELETE FROM PayloadDAO WHERE rid = ?";

}  // namespace

OfflineTask::OfflineTask(uint64_t rid) : BizBaseTask(nullptr, std::string()), gem::PayloadDAO<OfflineTask>(rid) {}

void OfflineTask::set_executor(const std::shared_ptr<BizBaseTask>& executor, const std::string& queueId) {
    executor_ = executor;
    queueId_ = queueId;
    if (!executor) return;
    name_ = std::string("offline_") + executor->className();
    setIdentifier(executor->identifier());

    std::weak_ptr<OfflineTask> weak = weak_from_this();
    executor->payloadChanged = [weak] {
        if (auto self = weak.lock()) self->rewriteRow();
    };
    auto executorSuccess = executor->successCallback;
    auto executorFailure = executor->failureCallback;
    auto executorProgress = executor->progressCallback;
    // The executor's own callback runs first; the row goes after it.
    successCallback = [weak, executorSuccess] {
        auto self = weak.lock();
        if (!self) return;
        if (executorSuccess) executorSuccess();
        self->endRiders(nullptr);
        self->CompleteWithError(nullptr);
    };
    failureCallback = [weak, executorFailure](const ErrorPtr& error) {
        auto self = weak.lock();
        if (!self) return;
        if (self->parked_.load()) {
            // Not an end: the row stays and the owner hears once the
            // service has answered a later run.
            OfflineTaskManager::Park(self);
            return;
        }
        if (executorFailure) executorFailure(error);
        self->endRiders(error);
        self->CompleteWithError(nullptr);
    };

    endOnNetworkError = executor->endOnNetworkError;
    context = executor->context;
    accountKey = executor->accountKey;
    account = executor->account;
    tokenRetryCount.store(executor->tokenRetryCount.load());
    client = executor->client;
    // The executor's request in flight stays its own: cancel is passed on
    // to the executor, which cancels it.

    // Whatever the executor reports goes through the offline task's current
    // callbacks (the queue's wrappers once it is queued).
    executor->successCallback = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->reported_.store(true);
        if (self->successCallback) self->successCallback();
    };
    executor->failureCallback = [weak](const ErrorPtr& error) {
        auto self = weak.lock();
        if (!self) return;
        self->reported_.store(true);
        if (self->failureCallback) self->failureCallback(error);
    };
    // The executor owner's progress function is kept, as its other two.
    executor->progressCallback = [weak, executorProgress](uint64_t current, uint64_t total, const std::string& info) {
        if (executorProgress) executorProgress(current, total, info);
        auto self = weak.lock();
        if (self && self->progressCallback) self->progressCallback(current, total, info);
    };
}

void OfflineTask::deleteRow(bool withCompletion) {
    auto database = payloadContext();
    if (!database) return;
    std::weak_ptr<OfflineTask> weak = weak_from_this();
    const uint64_t row = rid();
    auto job = [weak, row](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        if (auto statement = gem::SQLQuery::prepare(connection, kDeleteRow, false)) {
            statement->bind(row);
            statement->execute();
        }
        if (auto self = weak.lock()) self->finished_.store(true);
    };
    if (withCompletion) {
        database->executeReadWrite2(
            [job](const std::shared_ptr<gem::ReadWriteConnection>& connection, gem::TransactionCompletion&) {
                job(connection);
            });
    } else {
        database->executeReadWrite(job);
    }
}

void OfflineTask::CompleteWithError(const ErrorPtr&) {
    LogInfo(kOfflineTaskModule, "CompleteWithError", identifier(), "task %s complete, delete payload",
            executor_ ? executor_->className() : "");
    deleteRow(true);
}

void OfflineTask::rewriteRow() {
    auto database = payloadContext();
    if (!database) return;
    const std::string text = json11::Json(payload_to_json()).dump();
    const std::string sql = std::string("UPDATE PayloadDAO SET ") + "collection = (:collection), " +
                            "content = (:content)" + " WHERE rid = " + std::to_string(rid());
    database->executeReadWrite([sql, text](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        if (auto statement = gem::SQLQuery::prepare(connection, sql, false)) {
            statement->bind(std::string(kCollection));
            statement->bindBlob(text.data(), text.size());
            statement->execute();
        }
    });
}

json11::Json::object OfflineTask::payload_to_json() {
    json11::Json::object payload;
    if (!executor_) return payload;
    LogInfo(kOfflineTaskModule, "payload_to_json", identifier(), "task %s save payload", executor_->className());
    payload[kClassNameKey] = executor_->className();
    payload[kQueueIdKey] = queueId_;
    payload[kAccountKey] = executor_->accountKey;
    executor_->payload_to_json(payload);
    return payload;
}

void OfflineTask::payload_init_with_json(const json11::Json& payload) {
    const std::string className = payload[kClassNameKey].string_value();
    const std::string queue = payload[kQueueIdKey].string_value();
    const std::string key = payload[kAccountKey].string_value();
    auto cache = SDKRoot::GetUserCache();
    auto user = cache ? cache->GetUser(key, false) : nullptr;
    LogInfo(kOfflineTaskModule, "payload_init_with_json", "", "task %s reload", className.c_str());
    AbsTaskCreator* creator = className.empty() ? nullptr : AbsTaskCreator::GetCreator(className);
    if (!creator || !user) return;
    auto rebuilt = creator->CreateTask(SDKContext::sharedInstance(), user->account());
    if (!rebuilt) return;
    rebuilt->payload_init_with_json(payload);
    if (!rebuilt->rebuiltFromPayload()) return;
    set_executor(rebuilt, queue);
}

const char* OfflineTask::className() { return name_.empty() ? "BizBaseTask" : name_.c_str(); }

int OfflineTask::queueType() { return executor_ ? executor_->queueType() : 3; }

void OfflineTask::unpark() {
    parked_.store(false);
    retryCount = 0;
    clearCancelState();
    if (executor_) {
        executor_->retryCount = 0;
        executor_->clearCancelState();
    }
}

bool OfflineTask::cancelledWhileParked() {
    auto* own = executor_ ? static_cast<AMBaseTask*>(executor_.get()) : static_cast<AMBaseTask*>(this);
    return own->isCancel() && !own->isPaused();
}

void OfflineTask::endParked(const ErrorPtr& error) {
    parked_.store(false);
    // The task left its queue: the owner's callbacks are put back in place
    // of the queue's wrappers, which would drop a report of a past stay.
    if (auto restore = restoreCallbacks) restore();
    if (failureCallback) failureCallback(error);
}

void OfflineTask::process() {
    reported_.store(false);
    parked_.store(false);
    if (executor_) {
        executor_->process();
    } else {
        BizBaseTask::process();
    }
}

void OfflineTask::willTerminate() {
    if (executor_) executor_->willTerminate();
    if (!finished_.load() && !reported_.load() && !parked_.load()) deleteRow(false);
}

void OfflineTask::cancel() {
    if (executor_) {
        executor_->cancel();
    } else {
        BizBaseTask::cancel();
    }
    // No queue holds a parked task to end it.
    if (parked_.load()) OfflineTaskManager::RunParkedTaskSoon(this);
}

void OfflineTask::cancelWithError(const ErrorPtr& error) {
    if (executor_) executor_->cancelWithError(error);
    // The queue reads the cancel and its error from the task it holds, which
    // is this one: it reports that error to the owner.
    BizBaseTask::cancelWithError(error);
    if (parked_.load()) OfflineTaskManager::RunParkedTaskSoon(this);
}

void OfflineTask::pause(const ErrorPtr& error) {
    if (executor_) {
        executor_->pause(error);
    } else {
        BizBaseTask::pause(error);
    }
}

bool OfflineTask::waiting(const ErrorPtr& error) {
    return executor_ ? executor_->waiting(error) : BizBaseTask::waiting(error);
}

KVTaskRetryType OfflineTask::retryType(const ErrorPtr& error) {
    if (!executor_) return BizBaseTask::retryType(error);
    // The queue counts the retries on this task; the executor's rule reads
    // its own count, which would otherwise stay 0 and retry for ever.
    executor_->retryCount = retryCount;
    const KVTaskRetryType asked = executor_->retryType(error);
    // The queue asks before it lets the task go (and before the task leaves
    // it), so the decision to keep the row is made here.
    parked_.store(asked == KVTaskRetryTypeNone && Error::IsNetworkError(error) && !executor_->endOnNetworkError);
    return asked;
}

std::string OfflineTask::slot_name() { return executor_ ? executor_->slot_name() : BizBaseTask::slot_name(); }

void OfflineTask::mergeWithAnotherSelf(const AMTaskPtr& other) {
    if (executor_) {
        auto offline = std::dynamic_pointer_cast<OfflineTask>(other);
        if (offline) {
            if (offline->executor_) executor_->mergeWithAnotherSelf(offline->executor_);
            // What the other carried for tasks before it goes on here.
            riders_.insert(riders_.end(), offline->riders_.begin(), offline->riders_.end());
            offline->riders_.clear();
        } else {
            executor_->mergeWithAnotherSelf(other);
        }
        if (other && other.get() != this) riders_.push_back(other);
    } else {
        BizBaseTask::mergeWithAnotherSelf(other);
    }
    rewriteRow();
}

void OfflineTask::endRiders(const ErrorPtr& error) {
    // Taken off first: a rider's owner may queue work that merges into a
    // task again, and each rider ends once.
    auto riders = std::move(riders_);
    riders_.clear();
    for (const auto& rider : riders) {
        if (error) {
            if (rider->failureCallback) rider->failureCallback(error);
        } else if (rider->successCallback) {
            rider->successCallback();
        }
    }
}

void OfflineTask::onAnotherSelfSucceeded(const AMTaskPtr& task) {
    if (executor_) {
        executor_->onAnotherSelfSucceeded(task);
    } else {
        BizBaseTask::onAnotherSelfSucceeded(task);
    }
}

bool OfflineTask::absorbTask(const AMTaskPtr& other) {
    return executor_ ? executor_->absorbTask(other) : BizBaseTask::absorbTask(other);
}

bool OfflineTask::allowsStart() { return executor_ ? executor_->allowsStart() : BizBaseTask::allowsStart(); }

bool OfflineTask::allowsStartAnyway() {
    return executor_ ? executor_->allowsStartAnyway() : BizBaseTask::allowsStartAnyway();
}

bool OfflineTask::finishesAfterCancelling() {
    return executor_ ? executor_->finishesAfterCancelling() : BizBaseTask::finishesAfterCancelling();
}

std::vector<std::string> OfflineTask::cancelSlotNames() {
    return executor_ ? executor_->cancelSlotNames() : BizBaseTask::cancelSlotNames();
}

void OfflineTask::addSubTask(const AMTaskPtr& task) {
    if (executor_) {
        executor_->addSubTask(task);
    } else {
        BizBaseTask::addSubTask(task);
    }
}

std::vector<AMTaskPtr> OfflineTask::subTasks(bool recursive) {
    return executor_ ? executor_->subTasks(recursive) : BizBaseTask::subTasks(recursive);
}

void OfflineTask::clearSubTasks() {
    if (executor_) {
        executor_->clearSubTasks();
    } else {
        BizBaseTask::clearSubTasks();
    }
}

void OfflineTask::removeSubTasks(const std::vector<AMTaskPtr>& tasks) {
    if (executor_) {
        executor_->removeSubTasks(tasks);
    } else {
        BizBaseTask::removeSubTasks(tasks);
    }
}

void OfflineTask::onParentSucceeded(const AMTaskPtr& task) {
    if (executor_) {
        executor_->onParentSucceeded(task);
    } else {
        BizBaseTask::onParentSucceeded(task);
    }
}

std::vector<std::string> OfflineTask::followSlotNames() {
    return executor_ ? executor_->followSlotNames() : BizBaseTask::followSlotNames();
}

int64_t OfflineTask::timeout() { return executor_ ? executor_->timeout() : BizBaseTask::timeout(); }

bool OfflineTask::isTimeoutEnabled() {
    return executor_ ? executor_->isTimeoutEnabled() : BizBaseTask::isTimeoutEnabled();
}

void OfflineTask::payload_to_json(json11::Json::object& out) {
    if (executor_) executor_->payload_to_json(out);
}

}  // namespace wan
