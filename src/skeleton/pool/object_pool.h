// Fixed-size pools of long-lived objects, found by slot number.
//
// The kits keep their long-lived objects in pools rather than in globals, so
// that they can be found by number and dropped together: the process-wide
// pool is the SDK root itself, and every signed-in user owns one. A pooled
// object knows its own slot (`GetObjectID`); storing it needs no number.
//
// Threads: slots are written while the SDK is set up (process-wide pool) or
// while a user's account loads (a user's pool) and read from any core thread;
// the slot table is guarded by a lock, so a read never races a write.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace wan {

inline constexpr int32_t kRootPoolSize = 30;
inline constexpr int32_t kUserPoolSize = 15;

// Slots of the process-wide pool (the SDK root).
enum RootPoolSlot : int32_t {
    kRootSlotPlatform = 0,
    kRootSlotSyncDispatcher = 1,
    kRootSlotCrawlerDelegateImpl = 2,
    kRootSlotUnused3 = 3,
    kRootSlotUnused4 = 4,
    kRootSlotUnused5 = 5,
    kRootSlotUnused6 = 6,
    kRootSlotFeedback = 7,
    kRootSlotMailModule = 8,
    kRootSlotFolderModule = 9,
    kRootSlotFileModule = 10,
    kRootSlotContactModule = 11,
    kRootSlotCalendarModule = 12,
    kRootSlotDisplayNameModule = 13,
    kRootSlotDisplayNameService = 14,
    kRootSlotFolderDataTrigger = 15,
    kRootSlotAutoSyncBizContainer = 16,
    kRootSlotMailGlobalServiceImpl = 17,
    kRootSlotBigAttachmentService = 18,
    kRootSlotMailAgentProvider = 19,
    kRootSlotFolderSyncAgentProvider = 20,
    kRootSlotLoginRouterImpl = 21,
    kRootSlotUnused22 = 22,
    kRootSlotIncrementProducer = 23,
    kRootSlotMailboxDataSource = 24,
};

// Slots of a user's pool.
enum UserPoolSlot : int32_t {
    kUserSlotFolderCache = 0,
    kUserSlotMailRoot = 1,
    kUserSlotMailService = 2,
    kUserSlotMailRevokeTaskCache = 3,
    kUserSlotMailSendingStateCache = 4,
    kUserSlotCalendarService = 5,
    kUserSlotAccountProfileService = 6,
    kUserSlotContactService = 7,
    kUserSlotRetrievalService = 8,
    kUserSlotCFileServiceImp = 9,
    kUserSlotNoteService = 10,
    kUserSlotRevokeStatusRefresher = 11,
    kUserSlotUnused12 = 12,
};

// The base of every pooled object; a pooled class derives from it next to
// its other bases and is stored through it.
class BaseObject {
public:
    virtual ~BaseObject() = default;
    // The object's slot number, a constant of its class.
    virtual int32_t GetObjectID() = 0;
};

class ObjectPool {
public:
    explicit ObjectPool(int32_t slotCount);
    virtual ~ObjectPool();

    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Stores the object in the slot it names, releasing the previous
    // occupant; an object naming a slot outside the pool is not stored.
    void Set(const std::shared_ptr<BaseObject>& object);
    // Null for an empty slot or a number outside 0 .. count - 1.
    std::shared_ptr<BaseObject> Get(int32_t slot);
    // Releases every object; the pool keeps its slot count.
    virtual void Clear();

    int32_t slotCount() const { return slotCount_; }

private:
    const int32_t slotCount_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<BaseObject>> slots_;
};

}  // namespace wan
