// The sync parent of one space in the version-2 item sync: it names the
// space to ask for, holds a sync key per data scope (the Space row's
// `folderSyncKey` under data scope 11) and, when a pass ends, stores the new
// key in the Space row and points the pass's context at the space's rid, so
// that the folder entities of the pass store their rows in that space. It
// applies no items itself; `Parse` reads a space of the space list.
//
// Threads: set up by its maker, then used inside the version-2 service's
// write job; never shared between threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "gem/connection.h"
#include "space.h"
#include "src/mail_common/sync/sync_entity.h"
#include "src/mail_common/sync/sync_parents.h"

namespace wan {

// The Space row with that space id, or with that business-type key
// ("bizType = ?"); null when there is none. On the given connection.
std::shared_ptr<Space> FindSpaceWithSpaceId(const std::shared_ptr<gem::Connection>& connection,
                                            const std::string& spaceId);
std::shared_ptr<Space> FindSpaceWithBizType(const std::shared_ptr<gem::Connection>& connection,
                                            const std::string& bizType);

class SpaceSyncEntity final : public ISyncEntity, public IAsSyncV2Parent {
public:
    // The data scope of a space's folders.
    static constexpr int32_t kFolderDataScope = 11;

    // ---- sync entity: only parsing does anything
    void ParseItem(const json11::Json& item) override { Parse(item); }
    // "id" as a number gives its decimal text, as a text that text; any
    // other kind leaves the space id as it was. "bizType" gives its text.
    void Parse(const json11::Json& item);
    bool ExistsLocally(const std::shared_ptr<SyncContext>&) override { return false; }
    void OnCreate(const std::shared_ptr<SyncContext>&) override {}
    void OnModify(const std::shared_ptr<SyncContext>&) override {}
    void OnDelete(const std::shared_ptr<SyncContext>&) override {}

    // ---- version-2 parent
    std::string SpaceId() override { return spaceId_; }
    std::string SyncKey(int32_t dataScope) override;
    std::string ReservedKey() override { return std::string(); }
    std::string ScopeId() override { return std::string(); }
    int32_t ReservedValue() override { return 0; }
    // Keeps the pass's key for its data scope, writes the data-scope-11 key
    // to the Space row (made with only its space id when it is gone) and
    // sets the context's rid to the row's rid.
    void OnSyncPointV2Update(const std::shared_ptr<SyncV2Param>& param,
                             const std::shared_ptr<SyncContext>& context) override;

    // Takes the row's space id and business type, and its folder sync key
    // for data scope 11 unless a key is held for that scope already.
    void InitWithSpace(const std::shared_ptr<Space>& space);

    const std::string& spaceId() const { return spaceId_; }
    const std::string& bizType() const { return bizType_; }

private:
    std::string spaceId_;
    std::string bizType_;
    std::unordered_map<int32_t, std::string> syncKeys_;
};

}  // namespace wan
