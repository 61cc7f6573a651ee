// A business task that survives a restart. It wraps the real task (its
// executor), keeps a JSON description of it as one row of "PayloadDAO" in
// the account's user database, runs in the executor's place and deletes the
// row once the executor has finished (after the executor's own callback) or
// it leaves its queue for good. A failure the queue retries keeps the row.
//
// A task merged into this one (a second send of a mail still waiting, or
// the queued twin a failed task takes over) leaves its queue at once, but its
// owner is not forgotten: it hears this task's end, once, right after this
// task's own owner, whatever stays, parks or merges come before it.
//
// A change is the user's data until the service has answered it: a network
// failure that outlasts the queue's immediate retries parks the task
// instead of ending it (unless the executor gives up on an unreachable
// network): its row stays, its owner hears nothing yet, and the manager runs
// it again later (offline_task_manager.h). Only an answer of the service, a
// cancel or a failure of another kind ends it and deletes the row.
//
// Every task operation is passed on to the executor; without one the
// business task's behaviour applies. Threads: used on its queue's thread;
// the row work runs on the user database's write queue; every callback holds
// the task weakly.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "gem/payload_dao.h"

namespace wan {

class OfflineTask final : public BizBaseTask,
                          public gem::PayloadDAO<OfflineTask>,
                          public std::enable_shared_from_this<OfflineTask> {
public:
    static constexpr const char* kCollection = "OfflineTask";
    static constexpr const char* kClassNameKey = "task_class_name_key";
    static constexpr const char* kQueueIdKey = "task_queue_id_key";
    static constexpr const char* kAccountKey = "task_account_key";

    explicit OfflineTask(uint64_t rid);

    std::string collection() const override { return kCollection; }

    void set_executor(const std::shared_ptr<BizBaseTask>& executor, const std::string& queueId);
    // Deletes the payload row (the error is not used).
    void CompleteWithError(const ErrorPtr& error);
    json11::Json::object payload_to_json();
    // Rebuilds the executor from a stored payload (through the creator of
    // its class name) and binds it.
    void payload_init_with_json(const json11::Json& payload) override;

    const std::shared_ptr<BizBaseTask>& executor() const { return executor_; }
    const std::string& queueId() const { return queueId_; }
    bool finished() const { return finished_.load(); }
    // The last failure parked the task; it is waiting to run again.
    bool parked() const { return parked_.load(); }
    // How often the task has been parked in this process.
    int parkCount() const { return parkCount_; }
    // Makes a parked task ready for another stay in its queue.
    void unpark();
    // Whether the owner cancelled the task while it was parked.
    bool cancelledWhileParked();
    // Ends a parked task for good with `error`: the owner hears it and the
    // row goes.
    void endParked(const ErrorPtr& error);
    void countPark() { ++parkCount_; }

    // Forwarded to the executor.
    const char* className() override;
    int queueType() override;
    void process() override;
    void willTerminate() override;
    void cancel() override;
    void cancelWithError(const ErrorPtr& error) override;
    void pause(const ErrorPtr& error) override;
    bool waiting(const ErrorPtr& error) override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;
    std::string slot_name() override;
    void mergeWithAnotherSelf(const AMTaskPtr& other) override;
    void onAnotherSelfSucceeded(const AMTaskPtr& task) override;
    bool absorbTask(const AMTaskPtr& other) override;
    void addSubTask(const AMTaskPtr& task) override;
    std::vector<AMTaskPtr> subTasks(bool recursive) override;
    void clearSubTasks() override;
    void removeSubTasks(const std::vector<AMTaskPtr>& tasks) override;
    void onParentSucceeded(const AMTaskPtr& task) override;
    bool allowsStart() override;
    bool allowsStartAnyway() override;
    bool finishesAfterCancelling() override;
    std::vector<std::string> cancelSlotNames() override;
    std::vector<std::string> followSlotNames() override;
    int64_t timeout() override;
    bool isTimeoutEnabled() override;
    void payload_to_json(json11::Json::object& out) override;

private:
    void deleteRow(bool withCompletion);
    void rewriteRow();
    // Ends the tasks merged into this one with this task's outcome (success
    // without an error).
    void endRiders(const ErrorPtr& error);

    std::shared_ptr<BizBaseTask> executor_;
    std::string queueId_;
    std::string name_;
    std::atomic<bool> finished_{false};
    // The executor has reported this attempt's outcome: the row then goes
    // through the owner's callback (after the executor's own), not through
    // leaving the queue, which the queue does before it tells the owner.
    std::atomic<bool> reported_{false};
    std::atomic<bool> parked_{false};
    int parkCount_ = 0;
    // The tasks whose work this one took over, kept (with their owners'
    // callbacks) until this one ends. Used on the queue's thread.
    std::vector<AMTaskPtr> riders_;
};

}  // namespace wan
