// The records of one item-sync exchange: the per-parent entries of a request
// (`SyncV1Param` for the folder sync "v1/items/sync", `SyncV2Param` for the
// space sync "v2/items/sync") and the per-parent results of its answer
// (`SyncV1Result`, `SyncResult`).
//
// Entry i of a request and result i of its answer belong to parent i of the
// call; nothing is matched by id.
//
// Threads: a record is made on one thread and handed on with its pass
// (request thread, write queue, "main"), never used by two at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/serializer/i_serializer.h"
#include "driver/serializer/i_unserialzable.h"
#include "src/mail_common/sync/sync_entity.h"

namespace wan {

// One parent's entry of a folder-sync request. Written keys, in order:
// "syncKey", "folderId" (when not empty), "folderType", "filterType" (always),
// "oldestItemId" (when not empty), "windowSize" (always), "folderAcl" (when
// not empty), "initTotal" (above 0), "getSentStatus" and "getUnreadCount"
// (1 when set), "support" and "summarySize" (above 0). isFirstSync stays
// local.
class SyncV1Param final : public ISerializable {
public:
    // The filter type of a load-more pass (older items below oldestItemId).
    static constexpr int32_t kFilterLoadMore = 9;

    SyncV1Param(std::string syncKey, std::string folderId, std::string oldestItemId, std::string folderAcl,
                int32_t folderType, int32_t filterType, int32_t windowSize, int32_t support, int32_t summarySize,
                int32_t initTotal, bool getSentStatus, bool getUnreadCount, bool isFirstSync);

    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::string syncKey;
    const std::string folderId;
    const std::string oldestItemId;
    const std::string folderAcl;
    const int32_t folderType;
    const int32_t filterType;
    const int32_t windowSize;
    const int32_t support;
    const int32_t summarySize;
    const int32_t initTotal;
    const bool getSentStatus;
    const bool getUnreadCount;
    const bool isFirstSync;
    // The pass of one sync this entry belongs to (1 for the first request,
    // one more for each further pass the service asked for); not sent.
    int32_t pass = 1;
};

// One parent's entry of a space-sync request. Written keys, in order:
// "spaceId" (when not empty), "dataScope", "scopeId" and "syncKey" (when not
// empty), "windowSize", "windowOffser" (0 or above), "loadMoreId" (when not
// empty), "queryParam" (when the map is not empty). extras, typeName and
// more stay local.
class SyncV2Param final : public ISerializable {
public:
    static constexpr int32_t kDefaultWindowSize = 20;

    SyncV2Param(std::string spaceId, int32_t dataScope, std::string scopeId, std::string typeName);

    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::string& GetSyncKey() const { return syncKey_; }
    void SetSyncKey(const std::string& key) { syncKey_ = key; }
    const std::string& GetLoadMoreId() const { return loadMoreId_; }
    void SetLoadMoreId(const std::string& id) { loadMoreId_ = id; }
    bool GetMore() const { return more_; }
    void SetMore(bool more) { more_ = more; }
    // The pass of one sync this entry belongs to (see SyncV1Param); not sent.
    int32_t Pass() const { return pass_; }
    void SetPass(int32_t pass) { pass_ = pass; }
    int32_t GetWindowSize() const { return windowSize_; }
    void SetWindowSize(int32_t size) { windowSize_ = size; }
    int32_t GetWindowOffser() const { return windowOffser_; }
    void SetWindowOffser(int32_t offset) { windowOffser_ = offset; }
    std::map<std::string, std::string>& QueryParam() { return queryParam_; }
    // Free values of the kit; never sent.
    std::string GetExtra(const std::string& key) const;
    void SetExtra(const std::string& key, const std::string& value) { extras_[key] = value; }

    const std::string& SpaceId() const { return spaceId_; }
    int32_t DataScope() const { return dataScope_; }
    const std::string& ScopeId() const { return scopeId_; }
    const std::string& TypeName() const { return typeName_; }

private:
    std::map<std::string, std::string> extras_;
    std::map<std::string, std::string> queryParam_;
    const std::string scopeId_;
    const std::string typeName_;
    std::string syncKey_;
    std::string loadMoreId_;
    const std::string spaceId_;
    const int32_t dataScope_;
    int32_t windowSize_ = kDefaultWindowSize;
    int32_t windowOffser_ = -1;
    bool more_ = false;
    int32_t pass_ = 1;
};

// One element of a folder-sync answer's "folders". A missing string reads
// as empty, a missing number as 0 (unreadCount as -1, also when null), a
// missing bool as false, a missing list as empty.
class SyncV1Result final : public IUnserialzable {
public:
    SyncV1Result() = default;
    explicit SyncV1Result(const json11::Json& json) { Unserialize(json); }

    void Unserialize(const json11::Json& json) override;

    std::string syncKey;
    std::string folderId;
    std::string oldestItemId;
    std::string folderAcl;
    // Not empty: the parent failed (the service's code, or "1" for an answer
    // dropped here because the folder changed meanwhile).
    std::string errorCode;
    int32_t folderType = 0;
    int32_t unreadCount = -1;
    std::vector<json11::Json> items;
    bool more = false;
    bool forceFullSync = false;
    // Whether the answer carried "items" as an array and a non-empty
    // "syncKey": an answer without them cannot be applied.
    bool hasItems = false;
    bool hasSyncKey = false;
    // Whether "syncKey" was there as a text (empty or not): a missing key,
    // or a number in its place, makes the answer one that cannot be applied.
    bool syncKeyIsText = false;
    // Set by the engine when it queues a further pass for the parent.
    bool willContinue = false;
    // The entities made from created items, filled by the engine.
    SyncEntityList createdEntities;
};

// One element of a space-sync answer's "sync".
class SyncResult final : public IUnserialzable {
public:
    SyncResult() = default;
    explicit SyncResult(const json11::Json& json) { Unserialize(json); }

    void Unserialize(const json11::Json& json) override;

    std::string syncKey;
    std::string loadMoreId;
    std::vector<json11::Json> items;
    std::string errorMessage;
    int32_t errorCode = 0;
    bool more = false;
    bool willContinue = false;
    bool forceFullSync = false;
    bool success = false;
    // As in SyncV1Result.
    bool hasItems = false;
    bool hasSyncKey = false;
    bool syncKeyIsText = false;
};

}  // namespace wan
