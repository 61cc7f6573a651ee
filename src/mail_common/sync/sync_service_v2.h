// The space sync: the items of space-like parents through "v2/items/sync".
//
// One request carries every parent of a call. Each answer is applied
// parent by parent: a result that failed is reported; otherwise the
// result's sync key, load-more id and more flag go into the parent's entry,
// the parent stores the new sync point and every item goes through a fresh
// entity of the entry's item type (actions 0, 1, 2, 50, 51 create or modify,
// 3 and 52 delete, anything else is the entity's). A parent whose answer
// says more changes wait is reported only once its last pass has ended.
// Space passes publish no increments.
//
// Always used through `SyncServiceProxy<SyncServiceV2>`, as the folder sync
// is (sync_service_v1.h); see sync_service.h for the callback's contract.
//
// Threads: as the folder sync.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/mail_common/sync/api_sync_item_requests.h"
#include "src/mail_common/sync/sync_service.h"

namespace wan {

class SyncServiceV2 : public ISyncService<IAsSyncV2Parent>, public std::enable_shared_from_this<SyncServiceV2> {
public:
    // As the folder sync's (sync_service_v1.h): an answer that cannot be
    // applied fails its request once with 300 and is applied not at all.
    static constexpr int32_t kMalformedAnswerCode = 300;
    static constexpr int32_t kMaxPasses = 1000;

    explicit SyncServiceV2(std::string name);

    // `filterType` is the data scope; `windowSize` is not used (20 per pass).
    // Returns the one request sent (none for no parents).
    std::shared_ptr<zorvel_gen::ICancel> SyncItemsInParents(const ParentList& parents, int32_t dataScope,
                                                            const std::string& typeName, const SyncCallback& callback,
                                                            int32_t windowSize, int32_t reserved) override;
    void ProcessApiResponse(const ParentList& parents, const std::shared_ptr<ApiSyncItemV2Response>& response,
                            const SyncCallback& callback, const std::shared_ptr<SyncContext>& context) override;
    void ContinueSyncInParents(const std::shared_ptr<ParentList>& parents, const std::shared_ptr<SyncV2Param>& param,
                               const std::string& typeName, const SyncCallback& callback,
                               const std::shared_ptr<SyncContext>& context) override;
    void NotifyComplete(const std::shared_ptr<SyncResult>& result, const SyncCallback& callback,
                        const std::shared_ptr<IncrementDataGroup>& group,
                        const std::shared_ptr<SyncContext>& context) override;

    const std::string name;

private:
    std::shared_ptr<zorvel_gen::ICancel> syncPass(const ParentList& parents, int32_t dataScope,
                                                  const std::string& typeName, const SyncCallback& callback,
                                                  int32_t pass);

protected:
    virtual void NotifyRequestFailure(const SyncCallback& callback, int32_t code, const std::string& message,
                                      const std::shared_ptr<SyncContext>& context);
};

}  // namespace wan
