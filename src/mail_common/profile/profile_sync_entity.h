// The account profile as an item of the item sync: item type "profile", one
// item under the user's profile folder (local type 103), stored as the one
// row of table AccountProfile.
//
// `ProfileSyncEntity` reads the item into a new AccountProfile row and
// applies it: a stored row with the item's "itemId" is rewritten in every
// column (also those the item lacks, which become empty, false or 0); a new
// one is inserted under the next row id; a deleted item removes its row; a
// full sync of the type first removes every profile row. Rows are written
// only while the folder being synced still exists.
//
// `ProfileSyncEntityFactory` makes one entity per item; the mail-common kit
// registers it under "profile".
//
// Threads: entities run inside the sync engine's write job of one answer, on
// the user database's write queue, through the job's connection.
#pragma once

#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "account_profile.h"
#include "src/mail_common/sync/sync_entity.h"

namespace wan {

// Its operations carry the sync entity's names (`ParseItem`, `ExistsLocally`,
// the base's `Index`), as every kit's entity does.
class ProfileSyncEntity final : public ISyncEntity {
public:
    static constexpr const char* kItemType = "profile";

    // Reads the item once; a second call keeps the first row.
    void ParseItem(const json11::Json& item) override;
    void OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) override;
    // Whether a row with the item's "itemId" is stored; when one is, it
    // becomes the entity's row with every column set from the item.
    bool ExistsLocally(const std::shared_ptr<SyncContext>& context) override;
    void OnCreate(const std::shared_ptr<SyncContext>& context) override;
    void OnModify(const std::shared_ptr<SyncContext>& context) override;
    void OnDelete(const std::shared_ptr<SyncContext>& context) override;

    // The row read from the item (or the stored row it rewrites); null
    // before `ParseItem` and after a write found its folder gone.
    const std::shared_ptr<MutableAccountProfile>& row() const { return row_; }

    // Every column of `from` onto `to`, each marked changed.
    static void CopyColumns(const AccountProfile& from, MutableAccountProfile& to);

private:
    std::shared_ptr<MutableAccountProfile> row_;
};

class ProfileSyncEntityFactory final : public ISyncEntityFactory {
public:
    std::shared_ptr<ISyncEntity> Create() override { return std::make_shared<ProfileSyncEntity>(); }
};

}  // namespace wan
