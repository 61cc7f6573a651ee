// The service's contact item applied to the Contact and BadKeyValue tables:
// the item sync makes one entity per item of a contact folder's answer
// ("contact" items), and the server contact search uses the same reading
// for its result rows, which are not stored.
//
// Applying an item: creations, changes and unknown actions all insert or
// update (the service's create of an id the device already holds is a
// change); deletes remove the folder's row with the item id, and its
// extension rows go with it (table trigger). In a personal folder (types 100
// and 104) the item's "folderId" names its folder: a contact found by item
// id in any folder moves there. The recent-contacts folder (101) takes every
// item afresh and keeps its 50 newest rows after each answer.
//
// A full resync of a folder drops its rows that the service knows (those
// with an item id) and keeps the ones made here whose creation is still on
// its way up: the upload gives them their id, or gives way to the service's
// copy if the sync brought that first. A full resync with an item that has
// no text item id is not applied at all (UnreadableItem).
//
// A contact whose update or delete is still queued for the service is left
// alone by every step (contact_pending_changes.h): its edit is not
// overwritten and a deleted one does not come back before the service has
// the change. So is a contact whose create or update the service refused
// (its row marked with the change that waits): it stays as the user made it
// until the change is sent again or the user drops it.
//
// The contact folders of the account (types 100 to 106) are read once per
// answer, at its first item, into a list that belongs to the write thread
// applying the answer: answers of different accounts run on different
// write threads.
//
// Threads: every step runs inside the sync's write job; "contactChanged" is
// posted after the job has committed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "bad_key_value.h"
#include "contact.h"
#include "src/mail_common/sync/sync_entity.h"

namespace gem {
class Context;
}  // namespace gem

namespace wan {

class ContactSyncEntity final : public ISyncEntity {
public:
    static constexpr const char* kItemType = "contact";
    // The server search's item kind and result list for contacts. The
    // contact search engine, their one reader, takes them and
    // ParseSearchResult from here: a searchable-item interface would have
    // one implementation and one caller.
    static constexpr int32_t kSearchKind = 3;
    static constexpr const char* kListKey = "contactList";
    static constexpr const char* kContactChanged = "contactChanged";
    // The recent-contacts folder keeps this many rows.
    static constexpr int64_t kRecentLimit = 50;

    void ParseItem(const json11::Json& item) override { item_ = item; }
    void OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) override;
    void OnItemBegin(const std::shared_ptr<SyncContext>& context, bool first) override;
    void OnItemEnd(const std::shared_ptr<SyncContext>& context, bool last) override;
    // Always false: creations and changes alike go through OnCreate.
    bool ExistsLocally(const std::shared_ptr<SyncContext>&) override { return false; }
    void OnCreate(const std::shared_ptr<SyncContext>& context) override;
    void OnModify(const std::shared_ptr<SyncContext>& context) override { OnCreate(context); }
    void OnDelete(const std::shared_ptr<SyncContext>& context) override;
    void OnAction(int32_t, const std::shared_ptr<SyncContext>& context) override { OnCreate(context); }
    // In a full resync, an item without a text "itemId" cannot stand for
    // the stored row the resync drops.
    const char* UnreadableItem(const json11::Json& item, int32_t action, bool fullSync) const override;

    // Builds the search result from the item: a new row bound to `database`
    // (it takes a rid), nothing written. The account's database is all of a
    // search's context that the row needs.
    void ParseSearchResult(const std::shared_ptr<gem::Context>& database);
    const std::shared_ptr<MutableContact>& searchResult() const { return searchResult_; }
    const json11::Json& item() const { return item_; }

    // Sets the row's columns from a contact item; answers the item's
    // extension fields as new rows owned by the row (bound to `database`,
    // not stored), or none when the item has no "extend".
    static std::vector<std::shared_ptr<MutableBadKeyValue>> ApplyItemJson(const json11::Json& item,
                                                                          MutableContact& row,
                                                                          const std::shared_ptr<gem::Context>& database);

private:
    json11::Json item_;
    std::shared_ptr<MutableContact> searchResult_;
};

class ContactSyncEntityFactory final : public ISyncEntityFactory {
public:
    std::shared_ptr<ISyncEntity> Create() override { return std::make_shared<ContactSyncEntity>(); }
};

}  // namespace wan
