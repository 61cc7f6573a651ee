// Lets other kits react, inside the same database write, when a user's
// folder data is rebuilt: the folder sync entity fires event 1 after a full
// folder sync has removed the server folders it replaces, and each handler
// that accepts the event does its work on the write job's connection, so it
// commits or rolls back with the sync.
//
// One trigger lives in slot 15 of the SDK root's pool. Handlers are added
// while the kits load their account-independent services; `Trigger` runs on
// the caller's write queue. The handler list is locked, so a late
// registration never races a sync; handlers run outside the lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "gem/connection.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class FolderDataTriggerHandler {
public:
    virtual ~FolderDataTriggerHandler() = default;
    // Whether the handler wants the event.
    virtual bool CanHandle(int32_t event) = 0;
    // Does the handler's work on the caller's read-write connection.
    virtual void Handle(const std::shared_ptr<gem::ReadWriteConnection>& connection) = 0;
};

class FolderDataTrigger final : public BaseObject {
public:
    // A full folder sync has begun and the server folders of the synced
    // space have just been deleted.
    static constexpr int32_t kEventFullSyncBegin = 1;

    int32_t GetObjectID() override { return kRootSlotFolderDataTrigger; }

    // Appends the handler (the list owns it; the same handler added twice is
    // called twice). A null handler is ignored.
    void AddHandler(const std::shared_ptr<FolderDataTriggerHandler>& handler);
    // Offers the event to the handlers in the order they were added; each
    // that accepts it handles the connection before the next is asked.
    void Trigger(const std::shared_ptr<gem::ReadWriteConnection>& connection, int32_t event);

    // The trigger in slot 15 of `pool`, or null.
    static std::shared_ptr<FolderDataTrigger> GetInstance(ObjectPool* pool);

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<FolderDataTriggerHandler>> handlers_;
};

}  // namespace wan
