#include "src/skeleton/offline/offline_task_manager.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/skeleton/offline/offline_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kOfflineTaskManagerModule = "OfflineTaskManager";
constexpr const char* kInsertRow = "INSERT INTO PayloadDAO VALUES (:rid, :collection, :content)";
constexpr const char* kReloadRows = "SELECT * FROM PayloadDAO WHERE collection = 'OfflineTask'";

void offlineTaskManagerPostToMain(std::function<void()> fn) {
    zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->DispatchAsync(std::move(fn));
}

// The offline tasks alive in this process, by account and row: a reload
// (a second account load in the same process, or one racing a scheduling)
// must not queue a second task for a row whose task is still queued.
struct LiveTasks {
    std::mutex mutex;
    std::map<std::pair<std::string, uint64_t>, std::weak_ptr<OfflineTask>> tasks;
};

LiveTasks& liveTasks() {
    static LiveTasks* live = new LiveTasks();
    return *live;
}

// Records the task unless a live one holds the row already; false then.
bool claimRow(const std::string& email, const std::shared_ptr<OfflineTask>& task) {
    LiveTasks& live = liveTasks();
    std::lock_guard<std::mutex> lock(live.mutex);
    for (auto it = live.tasks.begin(); it != live.tasks.end();) {
        it = it->second.expired() ? live.tasks.erase(it) : std::next(it);
    }
    auto [it, inserted] = live.tasks.try_emplace({email, task->rid()}, task);
    return inserted;
}

void addToCentre(const std::shared_ptr<OfflineTask>& task) {
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, task->queueId());
}

}  // namespace

void OfflineTaskManager::ScheduleOfflineTask(const std::shared_ptr<BizBaseTask>& executor,
                                             const std::shared_ptr<Account>& account,
                                             const std::shared_ptr<AMTaskQueue>& queue) {
    ScheduleOfflineTask(executor, account, queue ? queue->queueID : std::string());
}

void OfflineTaskManager::ScheduleOfflineTask(const std::shared_ptr<BizBaseTask>& executor,
                                             const std::shared_ptr<Account>& account, const std::string& queueId) {
    if (!account || !executor) return;
    auto database = SDKContext::sharedInstance()->GetContext(account->email());
    if (!database) {
        LogError(kOfflineTaskManagerModule, "ScheduleOfflineTask", executor->identifier(), "no user database for %s; task %s not kept",
                 account->email().c_str(), executor->className());
        executor->complete(std::make_shared<Error>(-999, "no user database for the account", false));
        return;
    }
    auto task = std::make_shared<OfflineTask>(0);
    task->set_executor(executor, queueId);
    task->setPayloadContext(database);
    task->setRid(database->nextRID(kPayloadClassID));
    claimRow(account->email(), task);
    const std::string text = json11::Json(task->payload_to_json()).dump();
    std::weak_ptr<gem::Context> weakDatabase = database;
    database->executeReadWrite2([task, text, weakDatabase](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                           gem::TransactionCompletion& completion) {
        auto own = weakDatabase.lock();
        bool inserted = false;
        if (task->rid() != 0 && own && own == connection->getContext()) {
            if (auto statement = gem::SQLQuery::prepare(connection, kInsertRow, false)) {
                statement->bind(task->rid());
                statement->bind(std::string(OfflineTask::kCollection));
                statement->bindBlob(text.data(), text.size());
                inserted = statement->execute();
            }
        }
        // Queued only once the row is written (or known not to be).
        completion = [task, inserted](const gem::TransactionResult& result) {
            if (!inserted || !result.committed()) {
                LogError(kOfflineTaskManagerModule, "ScheduleOfflineTask", task->identifier(),
                         "the payload of %s was not stored; it will not survive a restart", task->className());
            }
            offlineTaskManagerPostToMain([task] { addToCentre(task); });
        };
    });
}

void OfflineTaskManager::ReloadOfflineTasks(const std::shared_ptr<Account>& account) {
    if (!account) return;
    auto database = SDKContext::sharedInstance()->GetContext(account->email());
    if (!database) {
        LogError(kOfflineTaskManagerModule, "ReloadOfflineTasks", "", "no user database for %s", account->email().c_str());
        return;
    }
    const std::string email = account->email();
    database->executeRead([email](const std::shared_ptr<gem::ReadConnection>& connection) {
        std::vector<std::shared_ptr<OfflineTask>> tasks;
        auto query = gem::SQLQuery::prepare(connection, kReloadRows, false);
        while (query && query->next()) {
            auto task = std::make_shared<OfflineTask>(static_cast<uint64_t>(query->int64ValueAtIndex(0)));
            const gem::BlobRange blob = query->blobValueAtIndex(2);
            const std::string text(static_cast<const char*>(blob.data), blob.data ? blob.size : 0);
            std::string error;
            const json11::Json payload = json11::Json::parse(text, error);
            task->payload_init_with_json(payload);
            task->setPayloadContext(connection->getContext());
            if (!task->executor()) {
                // The row is kept for a later load (a kit installed then, or
                // the user back): dropping it would lose the work silently.
                LogError(kOfflineTaskManagerModule, "ReloadOfflineTasks", "", "stored task %s (row %llu) cannot be rebuilt; kept",
                         payload[OfflineTask::kClassNameKey].string_value().c_str(),
                         static_cast<unsigned long long>(task->rid()));
                continue;
            }
            if (!claimRow(email, task)) continue;  // its task is still queued
            tasks.push_back(std::move(task));
        }
        offlineTaskManagerPostToMain([tasks] {
            for (const auto& task : tasks) addToCentre(task);
        });
    });
}

}  // namespace wan
