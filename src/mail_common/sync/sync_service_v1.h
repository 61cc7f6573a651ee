// The folder sync: the items of folder-like parents through "v1/items/sync".
//
// One request carries at most five parents; more parents go out in further
// requests of the same pass. Each answer is applied parent by parent: a
// failed result is reported; otherwise the parent's new sync point is
// stored, every item goes through a fresh entity of the item type (actions
// 1 and 2 create or modify, 3 deletes, anything else is the entity's), the
// batch step fills the parent's increment group and the parent is
// reported. Parents whose answer says more changes wait get a further pass.
//
// An answer that cannot be applied (see `kMalformedAnswerCode`) is applied
// not at all and fails the request once.
//
// Before anything is applied the answer is checked against the stored
// folders: a folder that is gone, or whose sync key (for a load-more pass:
// oldest item id) changed since the request was built, means the answer is
// stale; it is then dropped whole and every parent of the request fails with
// "1".
//
// Always used through `SyncServiceProxy<SyncServiceV1>` (the registry makes
// nothing else), which runs each answer as one transaction on the
// database's write queue and delivers its reports, increments and further
// pass on "main" once it has committed. See sync_service.h for the
// callback's contract.
//
// Threads: requests are built on the caller's thread; answers arrive on the
// RPC client's thread ("main"); application runs on the write queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/mail_common/sync/api_sync_item_requests.h"
#include "src/mail_common/sync/sync_service.h"

namespace wan {

class SyncServiceV1 : public ISyncService<IAsSyncV1Parent>, public std::enable_shared_from_this<SyncServiceV1> {
public:
    static constexpr int32_t kParentsPerRequest = 5;
    static constexpr const char* kDroppedErrorCode = "1";
    // A request failure for an answer that cannot be applied: a
    // result without its item list or without a text sync key, an item
    // that cannot be read (not an object, an action that is not a whole
    // 32-bit number or unknown to the item kind, or what the kind's
    // `UnreadableItem` refuses), a further pass asked for without a new
    // sync key, or more than `kMaxPasses` passes in one sync.
    static constexpr int32_t kMalformedAnswerCode = 300;
    // The text of that failure for an answer without results.
    static constexpr const char* kNoResultsMessage = "the sync answer has no results";
    static constexpr int32_t kMaxPasses = 1000;

    // `name`: the account's e-mail address, the key of its RPC client.
    explicit SyncServiceV1(std::string name);

    // Returns a `CancelItems` over the requests sent (none for no parents).
    std::shared_ptr<zorvel_gen::ICancel> SyncItemsInParents(const ParentList& parents, int32_t filterType,
                                                            const std::string& typeName, const SyncCallback& callback,
                                                            int32_t windowSize, int32_t reserved) override;
    void ProcessApiResponse(const ParentList& parents, const std::shared_ptr<ApiSyncItemV1Response>& response,
                            const SyncCallback& callback, const std::shared_ptr<SyncContext>& context) override;
    void ContinueSyncInParents(const std::shared_ptr<ParentList>& parents, const std::shared_ptr<SyncV1Param>& param,
                               const std::string& typeName, const SyncCallback& callback,
                               const std::shared_ptr<SyncContext>& context) override;
    void NotifyComplete(const std::shared_ptr<SyncV1Result>& result, const SyncCallback& callback,
                        const std::shared_ptr<IncrementDataGroup>& group,
                        const std::shared_ptr<SyncContext>& context) override;

    // Sends one request for at most five parents and returns it.
    std::shared_ptr<ApiSyncItemV1Request> DoSyncItemsInParents(const ParentList& parents, int32_t filterType,
                                                               const std::string& typeName,
                                                               const SyncCallback& callback, int32_t windowSize,
                                                               int32_t reserved, int32_t pass = 1);

    const std::string name;

private:
    std::shared_ptr<zorvel_gen::ICancel> syncPass(const ParentList& parents, int32_t filterType,
                                                  const std::string& typeName, const SyncCallback& callback,
                                                  int32_t windowSize, int32_t pass);

protected:
    // One failure for a whole request whose answer could not be applied at
    // all: the callback hears (false, code, message, {}, false); an answer
    // without results gives (false, 0, "", {}, false).
    virtual void NotifyRequestFailure(const SyncCallback& callback, int32_t code, const std::string& message,
                                      const std::shared_ptr<SyncContext>& context);
};

}  // namespace wan
