/*
 * Turns the in-memory records of an item sync into request fields and reads the answer's JSON back
 * into records. On the way out, each `serialize` writes keys in a fixed order and drops optional
 * values that are unset. On the way in, each `Unserialize` goes through `textOf` and `itemsOf`, so
 * a missing or mistyped value becomes an empty default instead of an error. Flags beside those
 * defaults keep what they would hide, such as an absent item list.
 */
#include "src/mail_common/sync/sync_params.h"

#include <utility>

#include "driver/serializer/map_serializer.h"

namespace wan {

namespace {

// A number or null gives an empty string, so callers that must tell "empty" from "not a text" have
// to test the JSON value themselves.
std::string textOf(const json11::Json& value) { return value.is_string() ? value.string_value() : std::string(); }

// Returns a copy, which lets the result outlive the parsed answer.
std::vector<json11::Json> itemsOf(const json11::Json& value) {
    return value.is_array() ? value.array_items() : std::vector<json11::Json>();
}

}  // namespace

// Six `int32_t` arguments stand side by side, followed by three `bool`s: two swapped ones still
// compile, and the const members cannot be corrected afterwards.
SyncV1Param::SyncV1Param(std::string syncKey_, std::string folderId_, std::string oldestItemId_,
                         std::string folderAcl_, int32_t folderType_, int32_t filterType_, int32_t windowSize_,
                         int32_t support_, int32_t summarySize_, int32_t initTotal_, bool getSentStatus_,
                         bool getUnreadCount_, bool isFirstSync_)
    : syncKey(std::move(syncKey_)),
      folderId(std::move(folderId_)),
      oldestItemId(std::move(oldestItemId_)),
      folderAcl(std::move(folderAcl_)),
      folderType(folderType_),
      filterType(filterType_),
      windowSize(windowSize_),
      support(support_),
      summarySize(summarySize_),
      initTotal(initTotal_),
      getSentStatus(getSentStatus_),
      getUnreadCount(getUnreadCount_),
      isFirstSync(isFirstSync_) {}

void SyncV1Param::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!syncKey.empty()) serializer->setString("syncKey", syncKey);
    if (!folderId.empty()) serializer->setString("folderId", folderId);
    serializer->setInt("folderType", folderType);
    serializer->setInt("filterType", filterType);
    if (!oldestItemId.empty()) serializer->setString("oldestItemId", oldestItemId);
    serializer->setInt("windowSize", windowSize);
    if (!folderAcl.empty()) serializer->setString("folderAcl", folderAcl);
    if (initTotal > 0) serializer->setInt("initTotal", initTotal);
    // Flags travel as the integer 1 and are left out when false; 0 is never written.
    if (getSentStatus) serializer->setInt("getSentStatus", 1);
    if (getUnreadCount) serializer->setInt("getUnreadCount", 1);
    if (support > 0) serializer->setInt("support", support);
    if (summarySize > 0) serializer->setInt("summarySize", summarySize);
}

SyncV2Param::SyncV2Param(std::string spaceId, int32_t dataScope, std::string scopeId, std::string typeName)
    : scopeId_(std::move(scopeId)), typeName_(std::move(typeName)), spaceId_(std::move(spaceId)),
      dataScope_(dataScope) {}

// Looks up with `find` because `operator[]` would insert and cannot be used in a const method. An
// unset key and one stored as empty look the same to the caller.
std::string SyncV2Param::GetExtra(const std::string& key) const {
    auto it = extras_.find(key);
    return it == extras_.end() ? std::string() : it->second;
}

void SyncV2Param::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!spaceId_.empty()) serializer->setString("spaceId", spaceId_);
    serializer->setInt("dataScope", dataScope_);
    if (!scopeId_.empty()) serializer->setString("scopeId", scopeId_);
    if (!syncKey_.empty()) serializer->setString("syncKey", syncKey_);
    serializer->setInt("windowSize", windowSize_);
    // Offset 0 is a real value and is sent; the initial -1 means unset and is not.
    if (windowOffser_ >= 0) serializer->setInt("windowOffser", windowOffser_);
    if (!loadMoreId_.empty()) serializer->setString("loadMoreId", loadMoreId_);
    if (!queryParam_.empty()) {
        // `queryParam_` is sorted by key, but this copy is unordered, so the order of its entries
        // must not be relied on.
        std::unordered_map<std::string, std::string> strings(queryParam_.begin(), queryParam_.end());
        serializer->setObject("queryParam", std::make_shared<MapSerializer>(std::move(strings)));
    }
}

void SyncV1Result::Unserialize(const json11::Json& json) {
    syncKey = textOf(json["syncKey"]);
    folderId = textOf(json["folderId"]);
    oldestItemId = textOf(json["oldestItemId"]);
    folderAcl = textOf(json["folderAcl"]);
    errorCode = textOf(json["errorCode"]);
    folderType = json["folderType"].int_value();
    const json11::Json& unread = json["unreadCount"];
    // Keeps "not reported" (-1) apart from a reported count of 0, which `int_value()` alone would
    // merge.
    unreadCount = unread.is_null() ? -1 : unread.int_value();
    items = itemsOf(json["items"]);
    // `items` is empty both for `[]` and for a missing list; only this flag separates them.
    hasItems = json["items"].is_array();
    hasSyncKey = !syncKey.empty();
    // With `"syncKey": ""` this is true while `hasSyncKey` is false; with `"syncKey": 5` both are
    // false.
    syncKeyIsText = json["syncKey"].is_string();
    more = json["more"].bool_value();
    forceFullSync = json["forceFullSync"].bool_value();
}

void SyncResult::Unserialize(const json11::Json& json) {
    syncKey = textOf(json["syncKey"]);
    loadMoreId = textOf(json["loadMoreId"]);
    items = itemsOf(json["items"]);
    hasItems = json["items"].is_array();
    hasSyncKey = !syncKey.empty();
    syncKeyIsText = json["syncKey"].is_string();
    more = json["more"].bool_value();
    forceFullSync = json["forceFullSync"].bool_value();
    // An absent "success" reads as false, so an answer must state its success explicitly.
    success = json["success"].bool_value();
}

}  // namespace wan
