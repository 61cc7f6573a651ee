// The service's item data for the item-sync and item-update endpoints: per
// account, folders and spaces, each an ordered change log of opaque items
// (JSON objects with an "id"; what else they hold is the client kit's).
//
// A sync key names a position in one log ("<epoch>:<position>"); an answer
// carries at most windowSize changes after it, the new key and whether more
// wait. A key the log does not know (another epoch, past the end, not a
// key) is answered with a full resync: "forceFullSync" and the log's current
// items. `reset` starts a new epoch, so that every key handed out before is
// unknown. Load-more answers page the current items older than a given id.
//
// Once `listFirstSyncsNewestFirst` is set (the service program sets it for
// the mailboxes it serves), a first sync (no key) that asks for an
// "initTotal" is answered as a mail service answers one: the folder's
// newest items, at most that many, newest first and a window a page; the
// last page's key is the log's position when the listing began, so that
// later changes come as changes, and the oldest item listed is the point
// from which load-more pages the older ones. Otherwise a first sync replays
// the whole log, oldest first, as the tests written against it expect.
//
// Version-2 requests are served by data scope: 0 answers the account's
// space list, 11 a space's folders (when folders were put in it), any other
// scope the space's items.
//
// Tests can also shape the next answers of a route into malformed ones
// ("data" not an object, a list one entry short, items without "action").
//
// Not thread-safe on its own: it lives in the service state and is used
// under the state's lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

// How a route's next answer is spoiled.
enum class AnswerShape {
    DataNotObject,  // "data" is a string
    ShortList,      // the result list lacks its last entry
    EmptyList,      // the result list is empty
    NoAction,       // items carry no "action"
};

class ItemStore final {
public:
    // The item change codes of the logs.
    static constexpr int kCreate = 1;
    static constexpr int kModify = 2;
    static constexpr int kDelete = 3;
    static constexpr const char* kUnknownFolderError = "404";
    // The version-2 data scopes with answers of their own.
    static constexpr int kSpaceListScope = 0;
    static constexpr int kSpaceFolderScope = 11;
    // The account's own sync point (folder type 20, no folder id) serves the
    // log of the account's tags, kept under this reserved folder id.
    static constexpr int kAccountFolderType = 20;
    static constexpr const char* kTagLog = "#tags";

    // Folders and spaces exist once added (adding again keeps the log).
    void addFolder(const std::string& account, const std::string& folderId);
    void addSpace(const std::string& account, const std::string& spaceId);
    void removeFolder(const std::string& account, const std::string& folderId);
    bool hasFolder(const std::string& account, const std::string& folderId) const;

    // Appends a change: a create for an id the log holds no item of, else a
    // modify. `item` is stored as given, with "id" set. Answers the change's
    // position (0-based).
    size_t put(const std::string& account, const std::string& folderId, const std::string& id,
               nlohmann::json item = nlohmann::json::object());
    size_t remove(const std::string& account, const std::string& folderId, const std::string& id);
    // Appends a change of another kind (the client kit's codes above 3) for
    // an item the log holds; the item replaces the stored one.
    size_t change(const std::string& account, const std::string& folderId, const std::string& id, int action,
                  nlohmann::json item);
    // Appends `change` exactly as given ("action" and "id" included or not):
    // for answers the client must cope with (no "id", a numeric one).
    size_t appendRaw(const std::string& account, const std::string& folderId, nlohmann::json change);
    // The same for spaces.
    size_t putInSpace(const std::string& account, const std::string& spaceId, const std::string& id,
                      nlohmann::json item = nlohmann::json::object());
    size_t removeFromSpace(const std::string& account, const std::string& spaceId, const std::string& id);
    // The space list that data scope 0 answers: one entry {"id", "bizType"}
    // per call, in order; `id` may be a number or a text.
    void listSpace(const std::string& account, const nlohmann::json& id, const std::string& bizType);
    // The folders of a space, served for data scope 11 from the space's own
    // log (kept apart from its items, which scope 11 serves only while the
    // space has no folder log); `folderId` becomes the item's "id".
    size_t putSpaceFolder(const std::string& account, const std::string& spaceId, const std::string& folderId,
                          nlohmann::json folder = nlohmann::json::object());
    size_t removeSpaceFolder(const std::string& account, const std::string& spaceId, const std::string& folderId);
    // A new epoch of a space's folder log, with its folders kept.
    void resetSpaceFolders(const std::string& account, const std::string& spaceId);
    std::vector<nlohmann::json> spaceFolders(const std::string& account, const std::string& spaceId) const;
    // A new epoch: the keys handed out so far become unknown. `keepItems`
    // false also empties the folder.
    void reset(const std::string& account, const std::string& folderId, bool keepItems);

    // The current items of a folder, oldest first.
    std::vector<nlohmann::json> items(const std::string& account, const std::string& folderId) const;
    std::vector<nlohmann::json> spaceItems(const std::string& account, const std::string& spaceId) const;
    // The items a client holds once it has applied everything up to `key`
    // (oldest first); none when the key is unknown to the log.
    std::optional<std::vector<nlohmann::json>> itemsAtKey(const std::string& account, const std::string& folderId,
                                                          const std::string& key) const;
    // The key of the log's end.
    std::string currentKey(const std::string& account, const std::string& folderId) const;

    void shapeNext(const std::string& route, AnswerShape shape);
    // From now on the folder's load-more answers bring no item and say that
    // more waits (a service that pages without end).
    void pageEndlessly(const std::string& account, const std::string& folderId);
    // From now on a sync of the folder without a key answers only its
    // newest `count` items, the key of the log's end and the oldest of them
    // as the oldest id, as a server does with a large mailbox: the older
    // items wait to be paged in.
    void startWithNewest(const std::string& account, const std::string& folderId, size_t count);
    // First syncs that ask for an initial total get the newest items only
    // (see above), in every folder.
    void listFirstSyncsNewestFirst(bool on) { newestFirst_ = on; }

    // The answers' "data" objects.
    nlohmann::json syncV1(const std::string& account, const nlohmann::json& request);
    nlohmann::json syncV2(const std::string& account, const nlohmann::json& request);
    // Applies each item of `request`'s member `itemName` to its folder's log:
    // "action" 3 deletes, anything else puts; the item names its folder by
    // "folderId" and itself by "itemID", "itemId" or "id". Answers one result
    // per item, in order.
    nlohmann::json update(const std::string& account, const nlohmann::json& request);

private:
    struct Log {
        uint64_t epoch = 1;
        // Each change: the item as stored, with "action".
        std::vector<nlohmann::json> changes;
        // Changes before this position belong to an older epoch and are no
        // longer served; the current items are still replayed from 0.
        size_t epochStart = 0;
        // `oldestCurrentId` as last worked out, for the epoch and length of
        // the log it was worked out at (pages of one sync ask it again).
        mutable std::optional<std::pair<std::pair<uint64_t, size_t>, std::string>> oldest;
        // For each id named by a change, whether its last change leaves it
        // current (not a delete): tests file tens of thousands of mails, and
        // each put would otherwise scan the log.
        std::unordered_map<std::string, bool> live;
        // For each current item, the position of the change that gave it its
        // place in the replay (its first put since its last delete), and
        // those positions in order: the oldest current item is the first of
        // them, without a replay of the log on each sync. Kept while every
        // change names itself by a string id; a raw change that does not
        // leaves `oldestCurrentId` to the replay.
        std::unordered_map<std::string, size_t> placeOfId;
        // For each current item, the position of its last change: what the
        // replay holds for it.
        std::unordered_map<std::string, size_t> lastOfId;
        std::set<size_t> places;
        bool placesKept = true;
    };
    using Logs = std::map<std::string, std::map<std::string, Log>>;

    static size_t append(Log& log, const std::string& id, int action, nlohmann::json item);
    // Keeps the log's places up to date with a change about to be appended.
    static void notePlace(Log& log, const std::string& id, int action);
    static std::vector<nlohmann::json> current(const Log& log, size_t end = SIZE_MAX);
    // The id of the first current item ("" for none).
    static std::string oldestCurrentId(const Log& log);
    static std::string keyOf(const Log& log, size_t position);
    // The position a key names in the log, or none when it is unknown.
    static std::optional<size_t> positionOf(const Log& log, const std::string& key);
    static nlohmann::json window(const Log& log, const std::string& key, int windowSize, bool& forceFullSync,
                                 std::string& newKey, bool& more);
    // Where a first sync's listing of a folder's newest items stands: the
    // log's end when it began (its changes from there come after it as
    // changes), the place below which it goes on, and how many items it
    // may still give.
    struct Listing {
        size_t start;
        size_t cursor;
        size_t left;
    };
    // The listing a key names: a new one for no key, one under way for a
    // key of a listing's page; none for any other key.
    static std::optional<Listing> listingOf(const Log& log, const std::string& key);
    // One page of a listing into `result`: the items newest first, the key
    // of the next page, or of the listing's start after the last one, and
    // the oldest item given so far.
    static void listNewest(const Log& log, const Listing& listing, int initTotal, int windowSize,
                           nlohmann::json& result);
    std::optional<AnswerShape> takeShape(const std::string& route);
    static void applyShape(nlohmann::json& data, const std::string& list, std::optional<AnswerShape> shape);

    static const Log* logOf(const Logs& logs, const std::string& account, const std::string& id);
    static nlohmann::json serveSpaceLog(const Log* log, const nlohmann::json& entry);

    Logs folders_;
    Logs spaces_;
    Logs spaceFolders_;
    std::map<std::string, std::vector<nlohmann::json>> spaceLists_;
    std::map<std::string, std::deque<AnswerShape>> shapes_;
    std::set<std::pair<std::string, std::string>> endless_;
    std::map<std::pair<std::string, std::string>, size_t> startWithNewest_;
    bool newestFirst_ = false;
};

}  // namespace quenrak::testservice
