// Synchronises the folders of one space with the version-2 item sync. The
// space is the account's Space row stored under `MakeSpaceBizType(bizType,
// owner)`; without one, the task asks the service for the space list (data
// scope 0), stores every space it does not hold yet in one write job, and
// goes on with the one of its business type. The space's folders then come
// through `SyncServiceV2` with a `SpaceSyncEntity` as the only parent, data
// scope 11 and the item type "folder".
//
// Outcomes, each reported exactly once through `complete`: success when the
// folder sync succeeds; failure with the answer's code and message when the
// space list or the folder sync fails (a sync rolled back without a code
// fails with 300, never as a success); failure 200 with an empty message
// when the list holds no space of the task's business type; failure 300
// with the database's message when the space rows cannot be stored. A task
// released before an answer arrives changes nothing and reports nothing.
//
// Threads: `process`, `DoSync` and `GetSpaceFromServer` run on "main"; the
// Space read on a read queue and `SaveSpaces` on the user database's write
// queue. Continuations hold the task weakly.
#pragma once

#include <memory>
#include <string>

#include "space.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class Account;
class ApiSyncItemV2Response;

class SyncFolderV2Task final : public BizBaseTask, public std::enable_shared_from_this<SyncFolderV2Task> {
public:
    // The code of a space list without the task's space (the one the
    // callers know; it is not a success here).
    static constexpr int32_t kNoSpaceCode = 200;
    // The code of the task's own failures: no user database, space rows
    // not stored, a folder sync rolled back without a code of its own.
    static constexpr int32_t kLocalFailureCode = 300;

    SyncFolderV2Task(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string bizType,
                     std::string owner);

    const char* className() override { return "SyncFolderV2Task"; }
    void process() override;

    void GetSpaceFromLocal();
    void GetSpaceFromServer();
    void SaveSpaces(const std::shared_ptr<ApiSyncItemV2Response>& response);
    void DoSync(const std::shared_ptr<Space>& space);

    const std::string bizType;
    const std::string owner;

private:
    // The key the task's space is stored under.
    std::string spaceKey() const;
    // Reports a failure on "main".
    void fail(int32_t code, const std::string& message, bool translate = false);
};

}  // namespace wan
