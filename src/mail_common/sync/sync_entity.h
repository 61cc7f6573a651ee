// One server item of one kind, able to apply itself to the local rows.
//
// The sync services make a fresh entity for every item of an answer through
// the factory registered under the kit's item type name
// (`ISyncEntityFactory::Find(name)->Create()`), parse the item into it and
// call the steps below in the order the services document. Every call
// receives the pass's context; inside the sync services that is a
// `SyncBizStoreContext`, whose read-write connection is the only way an
// entity reaches the database. An entity whose write fails says so with
// `SyncBizStoreContext::MarkFailed` (or throws): the whole response is then
// rolled back.
//
// Threads: every call runs on the database's write queue, inside the job of
// one response. Entities live for that response; the created ones also in
// the list handed to the caller's callback.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/skeleton/registry/sync_entity_factory.h"

namespace wan {

class IncrementDataGroup;
class ISyncEntity;

using SyncEntityList = std::vector<std::shared_ptr<ISyncEntity>>;

class ISyncEntity {
public:
    // Virtual: held and let go of through this interface (shared pointers).
    virtual ~ISyncEntity() = default;

    // Called first for every item, with the item's JSON object.
    virtual void ParseItem(const json11::Json& item) = 0;
    virtual int32_t Index() { return index_; }
    // The item's 0-based position in its parent's item list (folder sync only).
    virtual void SetIndex(int32_t index) { index_ = index; }
    // Once per parent result that asks for a full resync, before its first
    // item is applied (also when it carries no items): the entity drops the
    // parent's local items, which the items that follow then bring back.
    virtual void OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) { (void)context; }
    // Around each item's action (folder sync only).
    virtual void OnItemBegin(const std::shared_ptr<SyncContext>& context, bool first) {
        (void)context;
        (void)first;
    }
    virtual void OnItemEnd(const std::shared_ptr<SyncContext>& context, bool last) {
        (void)context;
        (void)last;
    }
    // Whether a local row for the item exists (create-or-modify actions).
    virtual bool ExistsLocally(const std::shared_ptr<SyncContext>& context) = 0;
    virtual void OnCreate(const std::shared_ptr<SyncContext>& context) = 0;
    virtual void OnModify(const std::shared_ptr<SyncContext>& context) = 0;
    virtual void OnDelete(const std::shared_ptr<SyncContext>& context) = 0;
    // Any action code the service has no generic meaning for.
    virtual void OnAction(int32_t action, const std::shared_ptr<SyncContext>& context) {
        (void)action;
        (void)context;
    }
    // Whether `OnAction` applies `action` (one of the codes the service has
    // no generic meaning for). An item whose action the kind does not know
    // cannot be applied: in a full resync its row would be dropped and never
    // brought back. By default every code is the entity's.
    virtual bool KnowsAction(int32_t action) const {
        (void)action;
        return true;
    }
    // Why `item` (a JSON object, read as `action`) cannot be applied, or
    // null when it can: the kind's own reading of the fields it matches and
    // stores rows by (an id that is missing or not a text, a number past
    // what the JSON reader keeps exactly). `fullSync`: the item belongs to a
    // full resync, which drops every row it does not bring back, so an item
    // that would merely be skipped in a list of changes is unreadable there.
    // Called on an entity of the kind for every item of an answer before any
    // item is applied; an answer with such an item is applied not at all.
    virtual const char* UnreadableItem(const json11::Json& item, int32_t action, bool fullSync) const {
        (void)item;
        (void)action;
        (void)fullSync;
        return nullptr;
    }
    // Folder sync only: once per parent result after all its items, on an
    // entity made for the batch. Fills `group` with the rows of the entities
    // it reports as created, modified and deleted.
    virtual void PostBatchProcessIfNeeded(const std::shared_ptr<SyncContext>& context,
                                          const std::shared_ptr<IncrementDataGroup>& group,
                                          const SyncEntityList& created, const SyncEntityList& modified,
                                          const SyncEntityList& deleted) {
        (void)context;
        (void)group;
        (void)created;
        (void)modified;
        (void)deleted;
    }

private:
    int32_t index_ = 0;
};

}  // namespace wan
