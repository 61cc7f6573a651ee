// The process-wide store of the core's start-up configuration and of its
// open databases.
//
// It holds fourteen numbered configuration slots (application identity,
// folders, device, language, auth identity, device identification), the
// account database, the users' databases by account key, the system
// parameters, a back-pointer to the SDK root and the folder-name
// configuration used to recognise other providers' standard folders.
//
// Threads: every operation may be called from any thread. The slot table
// and the database registry are guarded by a reader-writer lock, so kits may
// read while accounts are being set up or cleared; the account database and
// the other fields have locks of their own. Completions the context posts
// (DropAllTables) run on the platform thread "main".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "driver/error/error.h"
#include "gem/context.h"
#include "src/skeleton/zorvel_gen/sdk_entrance.h"

namespace wan {

class SDKRoot;

enum SDKConfigSlot : int32_t {
    kConfigAppName = 0,
    kConfigAppKey = 1,
    kConfigAppVersion = 2,
    kConfigDocPath = 3,
    kConfigCachePath = 4,
    kConfigDbPath = 5,
    kConfigOsVersion = 6,
    kConfigDeviceModel = 7,
    kConfigDisplayName = 8,
    kConfigLanguage = 9,
    kConfigAuthName = 10,
    kConfigAuthSecret = 11,
    kConfigDeviceToken = 12,
    kConfigDeviceName = 13,
};

class SDKContext : public std::enable_shared_from_this<SDKContext> {
public:
    static constexpr int32_t kMaxConfigSlot = 13;
    // The local code of an account database that cannot be opened.
    static constexpr int32_t kAccountDatabaseClosed = 300;
    // The name the account database's file is derived from.
    static constexpr const char* kAccountDatabaseName = "bizsdk_account";
    static constexpr const char* kDatabaseFolder = "SDKdb";

    static std::shared_ptr<SDKContext> sharedInstance();

    SDKContext();

    // "" for a slot above 13 or never set.
    std::string GetConfigValue(int32_t slot);
    // Slots 0 to 13; a larger slot is ignored.
    void SetConfigValue(int32_t slot, const std::string& value);

    std::shared_ptr<gem::Context> GetContext(const std::string& name);
    bool HasDataContext(const std::string& name);
    // Registers a user's database; a second registration under a name is
    // refused and logged, the first stays.
    void SetDataContext(const std::string& name, const std::shared_ptr<gem::Context>& context);
    void RemoveDataContext(const std::string& name);

    // Opens the account database in folder + "/SDKdb/" (made when missing,
    // which sets `created`) with the key `callback` answers for 0, and sets
    // it up. ":memory:" opens a shared in-memory database instead. A database
    // that holds tokens is never opened without a key: without a callback,
    // or with an empty key, nothing is opened. Answers null when the database
    // is open, else the error (also logged), which says why: with the
    // installation's key callback, the key chain's failure.
    ErrorPtr InitializeRootContext(const std::string& folder,
                                   const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback>& callback, bool& created);
    // The account database; null until opened.
    std::shared_ptr<gem::Context> rootContext();
    // Closes the account database: its connections and their threads end
    // once no one else holds it. The next `InitializeRootContext` opens it
    // again. For a process that is done with the SDK: an unload keeps it.
    void CloseRootContext();
    // Whether the account database's set-up has run and committed.
    bool rootMigrated() const { return rootMigrated_.load(); }
    // The file of the account database inside a database folder.
    static std::string AccountDatabasePath(const std::string& folder);

    // Drops every table of the database registered under the name, then
    // posts `completion` to "main" with whether the drop was stored (false
    // when it rolled back or could not run). With nothing registered under
    // the name, nothing is dropped and the completion is posted at once with
    // true, so that a caller waiting for it always hears back.
    void DropAllTables(const std::string& name, std::function<void(bool)> completion);

    // Runs `job` on a serial queue of its own named after the database
    // `name` (never on "main": a job here may read a whole file), then posts
    // `completion` to "main". The queue counts among the database queues
    // WaitForDatabaseWork waits for until the job has run.
    void RunDatabaseJob(const std::string& name, std::function<void()> job, std::function<void()> completion);

    // Waits until the jobs queued so far on the queues of the open databases
    // (the account database and every registered user database: each
    // connection's queue, the write queue and the change queue) and of
    // RunDatabaseJob have run, and the jobs those queued in turn. The unload
    // of the SDK calls it on "main" before the databases close, so that no
    // job runs against a database, or a process, that is going away. No
    // database job waits on "main", so this wait cannot close a cycle.
    void WaitForDatabaseWork();

    // The built-in folder-name configuration, replaced by the file at `path`
    // when that parses as JSON.
    void LoadFolderNameConfig(const std::string& path);
    // The accepted folder names of a folder type (empty when unknown).
    std::unordered_set<std::string> FolderNames(const std::string& folderType);
    std::unordered_map<std::string, std::unordered_set<std::string>> folderNames();

    void SetSystemParam(const zorvel_gen::SystemParam& param);
    zorvel_gen::SystemParam GetSystemParam();

    // "<app name>_<app version>.dizu<uuid>": the identifier of a business task.
    std::string MakeTaskIdentifier();

    // Empties the sync-entity registry, the database registry and the slots,
    // and forgets the root. The account database, the system parameters and
    // the folder names stay.
    void Clear();

    SDKRoot* root() const { return root_.load(); }
    void setRoot(SDKRoot* root) { root_.store(root); }

private:
    std::shared_mutex mapsMutex_;
    std::unordered_map<std::string, std::shared_ptr<gem::Context>> contexts_;
    std::unordered_map<int32_t, std::string> configValues_;

    std::mutex rootContextMutex_;
    std::shared_ptr<gem::Context> rootContext_;
    std::atomic<bool> rootMigrated_{false};

    std::mutex valuesMutex_;
    zorvel_gen::SystemParam systemParam_;
    std::unordered_map<std::string, std::unordered_set<std::string>> folderNames_;

    std::atomic<SDKRoot*> root_{nullptr};

    std::mutex jobsMutex_;
    uint64_t nextJob_ = 1;
    std::unordered_map<uint64_t, std::shared_ptr<zorvel_gen::PlatformThread>> jobQueues_;
};

}  // namespace wan
