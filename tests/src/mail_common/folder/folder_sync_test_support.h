// A small world for the folder-list and space folder sync tests: the item
// sync world (SDK over the local test service, one signed-in account) with
// the "folder" item kind registered, the folder data trigger in its pool
// slot with a recording handler, and one ordered log of what the tests
// watch: the full-sync notices, the trigger's handling and the task's
// callbacks.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/event/notification_center.h"
#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/folder/sync_folder_task.h"
#include "src/mail_common/folder/sync_folder_v2_task.h"
#include "tests/service/auth_support.h"
#include "tests/support/database_jobs.h"
#include "tests/src/mail_common/sync/sync_test_support.h"

namespace foldersynctest {

using nlohmann::json;
using synctest::kEmail;
namespace testservice = quenrak::testservice;

// What happened, in order, from any thread.
class EventLog {
public:
    void add(const std::string& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    bool has(const std::string& event) {
        auto events = all();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

inline EventLog& events() {
    static EventLog* log = new EventLog();
    return *log;
}

// Logs "trigger" when a full sync fires it, with whether the job's
// transaction is open, and writes a row of its own that must share that
// transaction's fate.
class RecordingTriggerHandler final : public wan::FolderDataTriggerHandler {
public:
    bool CanHandle(int32_t event) override { return event == wan::FolderDataTrigger::kEventFullSyncBegin; }
    void Handle(const std::shared_ptr<gem::ReadWriteConnection>& connection) override {
        const bool open = sqlite3_get_autocommit(connection->handle()) == 0;
        sqlite3_exec(connection->handle(), "INSERT INTO TriggerMark (at) VALUES ('full sync')", nullptr, nullptr,
                     nullptr);
        events().add(open ? "trigger" : "trigger outside a transaction");
    }
};

struct Outcome {
    int calls = 0;
    bool ok = false;
    int64_t code = 0;
    std::string message;
};

class FolderSyncWorld : public synctest::SyncWorld {
public:
    FolderSyncWorld() {
        static wan::FolderSyncEntityFactory* factory = new wan::FolderSyncEntityFactory();
        if (!wan::ISyncEntityFactory::Find(wan::FolderSyncEntityFactory::kItemType)) {
            wan::ISyncEntityFactory::Register(wan::FolderSyncEntityFactory::kItemType, factory);
        }
        auto root = world.root();
        auto trigger = wan::FolderDataTrigger::GetInstance(root.get());
        if (!trigger) {
            trigger = std::make_shared<wan::FolderDataTrigger>();
            root->Set(trigger);
        }
        trigger->AddHandler(std::make_shared<RecordingTriggerHandler>());
        exec("CREATE TABLE IF NOT EXISTS TriggerMark (at TEXT)");
        // The mail root gave the user database its copy of the account row
        // at sign-in; the tests choose whether there is one.
        exec("DELETE FROM Account");
        auto center = wan::NotificationCenter::defaultCenter();
        for (const char* name : {wan::SyncFolderTask::kFullSyncBeginNotice, wan::SyncFolderTask::kFullSyncOccuredNotice}) {
            const std::string label = name == std::string(wan::SyncFolderTask::kFullSyncBeginNotice) ? "begin" : "occured";
            registrations_.push_back(center->addObserver(name, [label](const std::shared_ptr<wan::Notification>& n) {
                const auto it = n ? n->userInfo.find("account") : json11::Json::object::const_iterator();
                const bool mine = n && it != n->userInfo.end() && it->second == json11::Json(kEmail);
                events().add(label + (mine ? "" : " for another account"));
            }));
        }
        events().clear();
    }
    ~FolderSyncWorld() {
        auto center = wan::NotificationCenter::defaultCenter();
        for (const auto& r : registrations_) center->removeObserver(r);
    }

    template <class F>
    decltype(auto) folders(F&& f) {
        return service().state().with([&](testservice::StateData& d) { return f(d.folders); });
    }
    // The account's row in the user database, with its folder sync key.
    void addUserAccountRow(const std::string& key) {
        exec("INSERT INTO Account (rid, email, folderSyncKey) VALUES (77, '" + std::string(kEmail) + "', '" + key + "')");
    }
    std::string userKey() { return value("SELECT folderSyncKey FROM Account WHERE email = '" + std::string(kEmail) + "'"); }

    // Runs one task to its callback; the notices posted after the callback
    // have reached the log when this returns (the main loop is drained).
    template <class Task>
    Outcome run(const std::shared_ptr<Task>& task) {
        auto outcome = std::make_shared<Outcome>();
        task->successCallback = [outcome] {
            outcome->calls++;
            outcome->ok = true;
            events().add("success");
        };
        task->failureCallback = [outcome](const wan::ErrorPtr& error) {
            outcome->calls++;
            outcome->code = error ? error->error_code() : -1;
            outcome->message = error ? error->error_msg() : "";
            events().add("failure");
        };
        task->process();
        EXPECT_TRUE(quenrak::test::runMainUntil([&] { return outcome->calls > 0; }));
        quenrak::test::flushWrites(database);
        quenrak::test::drainMain();
        return *outcome;
    }
    Outcome syncFolders() { return run(std::make_shared<wan::SyncFolderTask>(wan::SDKContext::sharedInstance(), account)); }

    // Column 0 of each row of `sql` in the user database; the first, or "<no row>".
    std::vector<std::string> column(const std::string& sql) { return jobs_.column(sql); }
    std::string value(const std::string& sql) { return jobs_.value(sql); }
    // Every Folder row, in rid order, with the columns a sync writes.
    std::vector<std::string> folderRows() {
        return column(
            "SELECT rid || '|' || folderID || '|' || type || '|' || name || '|' || ifnull(path, '') || '|' || ifnull(level, '') "
            "|| '|' || spaceRID || '|' || isLocalFolder || '|' || ifnull(hasChildFolder, '') FROM Folder ORDER BY rid");
    }
    // The "data" parameters of the folder-list requests, in order.
    std::vector<json> folderSyncRequests() {
        std::vector<json> out;
        for (const auto& r : service().requestsTo("api", "v1/folders/sync")) {
            out.push_back(json::parse(testservice::auth_support::param(r, "data"), nullptr, false));
        }
        return out;
    }

private:
    struct UserDatabaseJobs : quenrak::test::DatabaseJobs<UserDatabaseJobs> {
        std::shared_ptr<gem::Context> context;
    };

    UserDatabaseJobs jobs_{{}, database};
    std::vector<wan::NotificationCenter::RegistrationPtr> registrations_;
};

}  // namespace foldersynctest
