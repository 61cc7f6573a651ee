/*
 * Keeps business tasks alive across restarts and network failures by pairing them with stored
 * rows. Scheduling claims a row number, writes the payload and then queues the task on main;
 * reloading rebuilds tasks from the rows and queues those whose row no live task claims. A task
 * that failed for lack of network waits in the parking lot until a timer, a network report or a
 * load of its account takes it out. The claim table holds tasks weakly and the parking lot holds
 * them strongly, so a parked task keeps its claim and a released one loses it.
 */
#include "src/skeleton/offline/offline_task_manager.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/skeleton/offline/offline_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kOfflineTaskManagerModule = "OfflineTaskManager";
// The values are bound by position and no columns are named, so this relies on the column order
// rid, collection, content. ReloadOfflineTasks relies on the same order when it reads columns 0
// and 2.
constexpr const char* kInsertRow = "INSERT INTO PayloadDAO VALUES (:rid, :collection, :content)";
// Rows are stored under OfflineTask::kCollection; the literal here and in the next query must stay
// equal to it, or stored tasks would not be found.
constexpr const char* kReloadRows = "SELECT * FROM PayloadDAO WHERE collection = 'OfflineTask'";
constexpr const char* kStoredRowsInOrder =
    "SELECT content FROM PayloadDAO WHERE collection = 'OfflineTask' ORDER BY rid";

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
    // Entries of released tasks are swept first. Otherwise try_emplace would find the dead entry
    // of a row and refuse the new task for it, and the map would keep growing.
    for (auto it = live.tasks.begin(); it != live.tasks.end();) {
        it = it->second.expired() ? live.tasks.erase(it) : std::next(it);
    }
    // An existing entry is left alone: if row 7 of an account has a live task, a second task for
    // row 7 gets false and the first keeps the claim. Row numbers come from the account's own
    // database, so the email has to be part of the key.
    auto [it, inserted] = live.tasks.try_emplace({email, task->rid()}, task);
    return inserted;
}

void addToCentre(const std::shared_ptr<OfflineTask>& task) {
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, task->queueId());
}

// The parked tasks, held strongly (no queue holds them meanwhile), each
// with the timer of its next run.
struct Parked {
    std::shared_ptr<OfflineTask> task;
    std::string email;
    int32_t timer = 0;
    // The centre the task ran in: a task whose SDK has gone since is let go
    // (its row waits for the next load of its account).
    std::weak_ptr<AMTaskCenter> center;
};

class ParkingLot;

// Runs every parked task when the network comes back. The reachability
// service keeps its observers for good; this one holds nothing.
class NetworkBack final : public zorvel_gen::NetworkReachableObserver {
public:
    // The work is posted because the service chooses the thread it reports on. The empty email
    // picks the parked tasks of every account.
    void onNetworkStatusChanged(zorvel_gen::NetworkStatus status) override {
        if (status == zorvel_gen::NetworkStatus::kNotReachable) return;
        postToMain([] { OfflineTaskManager::RunParkedTasks(std::string()); });
    }
};

class ParkingLot {
public:
    std::mutex mutex;
    std::map<OfflineTask*, Parked> parked;
    // The reachability service observed, so that one injected later is
    // observed too.
    std::weak_ptr<zorvel_gen::NetworkReachability> observed;
    std::shared_ptr<NetworkBack> observer = std::make_shared<NetworkBack>();

    // Takes the chosen entries out (their timers stopped) and hands them back.
    template <class Pick>
    std::vector<Parked> take(Pick pick) {
        // The entries are handed out so that their tasks are queued or released after the lock is
        // gone; code run by a task's destructor can then use the parking lot without a deadlock.
        // An entry goes to one caller at most, which settles a race between its timer and a
        // network report.
        std::vector<Parked> out;
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = parked.begin(); it != parked.end();) {
            if (!pick(it->second)) {
                ++it;
                continue;
            }
            out.push_back(std::move(it->second));
            it = parked.erase(it);
        }
        auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
        for (const auto& entry : out) {
            if (timer && entry.timer > 0) timer->InvalidateTimer(entry.timer);
        }
        return out;
    }
};

ParkingLot& parkingLot() {
    static ParkingLot* lot = new ParkingLot();  // lives as long as the process
    return *lot;
}

void observeNetwork() {
    auto reachability = zorvel_gen::NetworkTools::networkReachability();
    if (!reachability) return;
    ParkingLot& lot = parkingLot();
    {
        std::lock_guard<std::mutex> lock(lot.mutex);
        // Compared by identity: one service is observed once however often tasks park, while a
        // service that replaced it does not match and gets the observer too.
        if (lot.observed.lock() == reachability) return;
        lot.observed = reachability;
    }
    reachability->addObserver(lot.observer);
}

void runAgain(std::vector<Parked> entries) {
    const auto center = SDKRoot::GetTaskCenter();
    for (auto& entry : entries) {
        // An entry from another centre, or any entry when there is no centre now, is dropped with
        // the vector. Its row is not touched, so the task can be rebuilt at the next load of its
        // account.
        if (!center || entry.center.lock() != center) continue;
        // A task cancelled while parked is ended here, since no queue holds it to do so. The
        // executor's error is used, or the task's own when there is no executor; 213 stands in
        // when that error is null.
        if (entry.task->cancelledWhileParked()) {
            auto own = entry.task->executor();
            const ErrorPtr error = own ? own->getError() : entry.task->getError();
            entry.task->endParked(error ? error : std::make_shared<Error>(213, "cancelled", false));
            continue;
        }
        LogInfo(kOfflineTaskManagerModule, "RunParkedTasks", entry.task->identifier(), "task %s runs again",
                entry.task->className());
        entry.task->unpark();
        addToCentre(entry.task);
    }
}

}  // namespace

// Doubles from 5 s with each park: parks 1 to 6 give 5, 10, 20, 40, 80 and 160 s, and the 7th
// reaches 320, cut to 300. The loop stops at the first value of 300 or more, so a large count
// cannot overflow; a count of 0 or less gives 5 s.
std::chrono::seconds OfflineTaskManager::ParkingWait(int parks) {
    std::chrono::seconds wait = kFirstParkingWait;
    for (int i = 1; i < parks && wait < kLongestParkingWait; ++i) wait *= 2;
    return std::min(wait, kLongestParkingWait);
}

void OfflineTaskManager::Park(const std::shared_ptr<OfflineTask>& task) {
    if (!task) return;
    // Counted first, so that the wait includes this park: when the count reaches 2 the wait is 10
    // s.
    task->countPark();
    const auto wait = ParkingWait(task->parkCount());
    LogInfo(kOfflineTaskManagerModule, "Park", task->identifier(),
            "task %s kept after a network failure; runs again in %lld s", task->className(),
            static_cast<long long>(wait.count()));
    observeNetwork();
    ParkingLot& lot = parkingLot();
    // Tasks of an SDK that has gone are of no use any more.
    lot.take([](const Parked& p) { return p.center.expired(); });
    OfflineTask* key = task.get();
    int32_t timerId = 0;
    if (auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load()) {
        // The callback captures the address and not the task, and only compares it, so a leftover
        // timer does not prolong the task's life.
        timerId = timer->CreateTimer(static_cast<double>(wait.count()), false, [key] {
            postToMain([key] { runAgain(parkingLot().take([key](const Parked& p) { return p.task.get() == key; })); });
        });
    }
    std::lock_guard<std::mutex> lock(lot.mutex);
    // The timer exists before its entry does. Park runs on main and the timer's work is posted
    // there too, so that work comes after the entry is stored; calling Park on another thread
    // would break this.
    lot.parked[key] = Parked{task, task->accountKey, timerId, SDKRoot::GetTaskCenter()};
}

void OfflineTaskManager::RunParkedTaskSoon(const OfflineTask* task) {
    postToMain([task] { runAgain(parkingLot().take([task](const Parked& p) { return p.task.get() == task; })); });
}

void OfflineTaskManager::RunParkedTasks(const std::string& email) {
    runAgain(parkingLot().take([&](const Parked& p) { return email.empty() || p.email == email; }));
}

void OfflineTaskManager::ForgetParkedTasks(const std::string& email) {
    parkingLot().take([&](const Parked& p) { return email.empty() || p.email == email; });
}

size_t OfflineTaskManager::ParkedTaskCount(const std::string& email) {
    ParkingLot& lot = parkingLot();
    std::lock_guard<std::mutex> lock(lot.mutex);
    size_t count = 0;
    for (const auto& [key, entry] : lot.parked) {
        // An entry whose centre has gone stays in the map until something takes it out, so it is
        // left out of the count here.
        count += !entry.center.expired() && (email.empty() || entry.email == email) ? 1 : 0;
    }
    return count;
}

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
    // Claimed before the row is written, so a reload that reads the row as soon as it is committed
    // finds it taken and does not queue a second task.
    claimRow(account->email(), task);
    const std::string text = json11::Json(task->payload_to_json()).dump();
    std::weak_ptr<gem::Context> weakDatabase = database;
    database->executeReadWrite2([task, text, weakDatabase](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                           gem::TransactionCompletion& completion) {
        auto own = weakDatabase.lock();
        bool inserted = false;
        // The row goes only into the database that numbered it; with row number 0, or when that
        // database has gone, the insert is skipped and the task is queued without a stored row.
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

std::vector<json11::Json> OfflineTaskManager::StoredPayloads(const std::shared_ptr<Account>& account,
                                                             const std::string& className) {
    std::vector<json11::Json> payloads;
    if (!account) return payloads;
    auto database = SDKContext::sharedInstance()->GetContext(account->email());
    if (!database) return payloads;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto query = gem::SQLQuery::prepare(connection, kStoredRowsInOrder, false);
        while (query && query->next()) {
            const gem::BlobRange blob = query->blobValueAtIndex(0);
            const std::string text(static_cast<const char*>(blob.data), blob.data ? blob.size : 0);
            std::string error;
            json11::Json payload = json11::Json::parse(text, error);
            // Text that does not parse gives a null payload, whose class name reads as empty, so a
            // damaged row is passed over and the rows after it are still read.
            if (payload[OfflineTask::kClassNameKey].string_value() == className) payloads.push_back(std::move(payload));
        }
    });
    return payloads;
}

void OfflineTaskManager::ReloadOfflineTasks(const std::shared_ptr<Account>& account) {
    if (!account) return;
    auto database = SDKContext::sharedInstance()->GetContext(account->email());
    if (!database) {
        LogError(kOfflineTaskManagerModule, "ReloadOfflineTasks", "", "no user database for %s", account->email().c_str());
        return;
    }
    const std::string email = account->email();
    // The parked tasks of the account hold their rows: they run now, and the
    // read below leaves their rows to them.
    postToMain([email] { RunParkedTasks(email); });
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
        // The block holds the tasks strongly until main adds them to the centre; without that
        // their weak claims would expire and another reload could build the same tasks again.
        offlineTaskManagerPostToMain([tasks] {
            for (const auto& task : tasks) addToCentre(task);
        });
    });
}

}  // namespace wan
