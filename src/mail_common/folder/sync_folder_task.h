// Brings an account's folder list up to date with the service: reads the
// account's folder sync key (user database, else the account database),
// sends "v1/folders/sync" with it and applies the answer in ONE write job on
// the user database: a full sync's clean-up (syncType 0), every folder item
// in order, the parents' child flags (once per distinct parent), the unread
// folder, the tree order (when items came) and the new key. The job commits
// or rolls back as a whole, so the rows and the key never disagree.
//
// Outcomes, each reported exactly once through `complete`:
// - success once the job has committed;
// - failure with the answer's code and message when the request fails;
// - failure (code 300) when the answer has no "data"
//   object or no numeric "syncType": nothing is changed and the key stays;
// - failure (300, the database's message) when the job does not commit;
// - failure (300) when the account row is in neither database, or the user
//   database is missing (no request sent).
// A task released before its answer arrives changes nothing and reports
// nothing. "ForceFullSyncBegin" is posted before the job of a full sync and
// "ForceFullSyncOccured" always follows it on "main", after the callback,
// whether the job committed, failed or found the task gone.
//
// Threads: `process`, the callbacks and the notices run on "main"; the
// reads on read queues; the apply job on the user database's write queue.
// Continuations hold the task weakly.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gem/connection.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class Account;
class ApiFolderSyncResponse;

class SyncFolderTask final : public BizBaseTask, public std::enable_shared_from_this<SyncFolderTask> {
public:
    static constexpr const char* kFullSyncBeginNotice = "ForceFullSyncBegin";
    static constexpr const char* kFullSyncOccuredNotice = "ForceFullSyncOccured";
    // The code of the task's own failures: an answer without a usable
    // folder list, an account in neither database, a missing database, a
    // write that did not commit (each with its own message).
    static constexpr int32_t kLocalFailureCode = 300;

    SyncFolderTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    const char* className() override { return "SyncFolderTask"; }
    void process() override;

    void getAccountFromUserDB();
    void getAccountFromMasterDB();
    void doSync(const std::shared_ptr<Account>& account);
    // Applies a usable answer in one write job; `completion` runs on "main"
    // after a committed job.
    void processFolderSyncResponse(const std::shared_ptr<ApiFolderSyncResponse>& response,
                                   std::function<void()> completion);
    // Stores the key in the user database's Account row of the task's
    // account, on the given connection. False when the statement fails.
    bool updateAccountFolderSyncKey(const std::string& syncKey,
                                    const std::shared_ptr<gem::ReadWriteConnection>& connection);

private:
    // Reads the task's Account row on a read connection of `database`;
    // posts `found` or `missing` to "main" (both hold the task weakly).
    void readAccount(const std::shared_ptr<gem::Context>& database, void (SyncFolderTask::*missing)());
    // Reports a failure on "main".
    void fail(int32_t code, const std::string& message, bool translate = false);
    void noAccount();
};

}  // namespace wan
