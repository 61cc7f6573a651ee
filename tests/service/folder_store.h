// The service's folder lists for the folder endpoints: per account, the list
// of folders the folder-list sync serves ("v1/folders/sync") with a change
// log, changed by the folder add, remove and rename routes, by the open
// API's folder reorder and by tests.
//
// A folder is held as the item the client reads: "folderId", "type" (the
// service's folder type), "name", "parentId", "level", "order", "isSystem"
// and whatever else a test puts in it. A sync key names a position in the
// log ("<epoch>:<position>"); an empty or unknown key (another epoch, past
// the end, not a key) is answered with syncType 0 and the whole list, a
// known one with syncType 1 and the changes since, each with its "action"
// (1 added, 2 changed, 3 removed). `reset` starts a new epoch.
//
// Tests can also spoil the next answers (no "data", no "syncType", ...).
//
// Not thread-safe on its own: it lives in the service state and is used
// under the state's lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

// How the next answer of a folder route is spoiled.
enum class FolderAnswerShape {
    DataEmpty,              // "data" is {}
    DataNull,               // "data" is null
    NoSyncType,             // the sync answer lacks "syncType"
    SyncTypeText,           // "syncType" is the text "0"
    DuplicateLastFolder,    // the sync answer's "folders" repeats its last entry
    CreateWithoutFolderId,  // the add answer's "data" lacks "folderId"
};

// What a folder route answers: {"resultCode", "resultMsg", "data"}.
struct FolderAnswer {
    nlohmann::json resultCode = 200;
    std::string resultMsg = "success";
    nlohmann::json data = nlohmann::json::object();
};

class FolderStore final {
public:
    static constexpr int kAdd = 1;
    static constexpr int kUpdate = 2;
    static constexpr int kDelete = 3;
    // The service folder types the add route gives per "folderType".
    static constexpr int kUserMailType = 12;
    // A user's own contact folder (15 is the recent-contacts folder).
    static constexpr int kUserContactType = 14;
    static constexpr int kCalendarType = 8;
    // Result codes of refused changes.
    static constexpr int kBadRequest = 400;
    static constexpr int kUnknownFolder = 404;
    static constexpr int kNotEmpty = 409;

    // Adds a folder, or changes the one with its "folderId" (the given keys
    // replace the stored ones); logs the change. Answers its log position.
    size_t put(const std::string& account, nlohmann::json folder);
    // Removes a folder and logs a delete with "folderId", "parentId" and,
    // unless `withType` is false, "type". Nothing happens for an unknown id.
    size_t remove(const std::string& account, const std::string& folderId, bool withType = true);
    // Logs a change as given; actions 1 and 2 add or change the folder, 3
    // removes it, any other action leaves the list as it is.
    size_t appendChange(const std::string& account, nlohmann::json change);
    // A new epoch: every key handed out so far becomes unknown.
    void reset(const std::string& account);
    // A folder holding items cannot be removed.
    void setItemCount(const std::string& account, const std::string& folderId, int count);

    // The current folders, in the order they were added.
    std::vector<nlohmann::json> folders(const std::string& account) const;
    std::optional<nlohmann::json> folder(const std::string& account, const std::string& folderId) const;
    // The key of the log's end.
    std::string currentKey(const std::string& account) const;

    void shapeNext(FolderAnswerShape shape);

    // The routes' answers. `request` is the request's "data" object (the
    // open-API reorder: its parameters "folderId", "nextFolderId",
    // "newParentId"). `hasItems` tells remove that the item logs hold
    // items of the folder.
    FolderAnswer sync(const std::string& account, const nlohmann::json& request);
    FolderAnswer add(const std::string& account, const nlohmann::json& request);
    FolderAnswer removeFolder(const std::string& account, const nlohmann::json& request, bool hasItems);
    FolderAnswer rename(const std::string& account, const nlohmann::json& request);
    FolderAnswer changeOrder(const std::string& account, const nlohmann::json& request);

private:
    struct List {
        uint64_t epoch = 1;
        size_t epochStart = 0;
        // Each change: the folder item with "action".
        std::vector<nlohmann::json> changes;
        std::vector<nlohmann::json> folders;
        std::map<std::string, int> itemCounts;
        int nextId = 1000;
    };

    static size_t log(List& list, int action, nlohmann::json item);
    static nlohmann::json* find(List& list, const std::string& folderId);
    static const nlohmann::json* find(const List& list, const std::string& folderId);
    static std::optional<size_t> positionOf(const List& list, const std::string& key);
    static std::string keyOf(const List& list, size_t position);
    std::optional<FolderAnswerShape> takeShape(std::initializer_list<FolderAnswerShape> wanted);

    std::map<std::string, List> lists_;
    std::deque<FolderAnswerShape> shapes_;
};

}  // namespace quenrak::testservice
