// The cloud drive of each account, as the drive routes serve it: a tree of
// items under "/#user/" (with "/#user/fromshare/" and a domain partition
// beside it) with ids, creators, tags and shares, a change key per folder
// that moves on every change below it, the uploads in progress and the
// partitions' permissions. Guarded by the service state's lock.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quenrak::testservice {

struct DriveItem {
    std::string id;
    std::string parentId;
    std::string name;
    bool folder = false;
    std::string content;  // a file's bytes
    std::string creator;
    std::vector<std::string> shareList;
    std::vector<std::string> tags;
    int64_t cTime = 1700000000;
    int64_t uTime = 1700000000;
};

struct DriveUpload {
    int64_t size = 0;
    std::string received;
};

class DriveStore {
public:
    static constexpr const char* kRoot = "/#user/";
    static constexpr const char* kShareRoot = "/#user/fromshare/";

    // The account's tree (made with its two roots on first use); one per
    // account and partition ("" is the personal drive).
    struct Tree {
        std::map<std::string, DriveItem> items;
        std::map<std::string, int64_t> changeKeys;  // folder id -> key
        int64_t nextId = 1;
        // The children of each folder in id order, made again on the first
        // look after a change (every change below a folder moves its key)
        // or after items were added or erased directly: a listing of a
        // large folder, page after page, reads the whole tree once. Whoever
        // gives an item another parent by hand calls `touch`, as the move
        // route does.
        struct ChildIndex {
            std::map<std::string, std::vector<const DriveItem*>> children;
            bool valid = false;
            size_t size = 0;
            ChildIndex() = default;
            // A copied tree holds other items: its index is made anew.
            ChildIndex(const ChildIndex&) {}
            ChildIndex& operator=(const ChildIndex&) {
                children.clear();
                valid = false;
                return *this;
            }
        };
        mutable ChildIndex childIndex;
    };
    Tree& tree(const std::string& account, const std::string& partition);

    // Adds an item below `parentId` and moves the folder's key; the new id.
    std::string add(Tree& tree, const std::string& parentId, const std::string& name, bool folder,
                    std::string content = std::string(), const std::string& creator = std::string());
    // A file of that id in any account's tree, or null.
    const DriveItem* findFile(const std::string& id) const;
    // The bytes of a big attachment by its attachment id ("ba-" and the
    // item id: a drive file, or "temp-" and a completed upload), or null.
    const std::string* bigAttachment(const std::string& attachId) const;
    // Removes the item and everything below it; false when unknown.
    bool remove(Tree& tree, const std::string& id);
    // The path of an item: folders end with "/".
    std::string pathOf(const Tree& tree, const std::string& id) const;
    // Moves the key of a folder (after a change below it).
    void touch(Tree& tree, const std::string& folderId);
    std::string keyOf(Tree& tree, const std::string& folderId);
    // Valid until the tree changes (and only under the state's lock).
    const std::vector<const DriveItem*>& children(const Tree& tree, const std::string& folderId) const;
    nlohmann::json itemInfo(const Tree& tree, const DriveItem& item) const;
    // The same item's JSON text, as dumpJson writes itemInfo's value,
    // appended to `out` without building the value first. A listing of one
    // folder gives that folder's path (pathOf), so that each item's path is
    // not looked up through all the folders above it again.
    void appendItemInfoText(const Tree& tree, const DriveItem& item, std::string& out,
                            const std::string* parentPath = nullptr) const;
    bool nameTaken(const Tree& tree, const std::string& parentId, const std::string& name) const;

    std::map<std::string, DriveUpload> uploads;
    int64_t nextUpload = 1;
    // Partition -> permission text ("1111111111" when not set).
    std::map<std::string, std::string> permissions;
    int64_t capacity = 10737418240;
    // Scripted: the completing chunk is confirmed without its fileInfo.
    bool completeWithoutFileInfo = false;
    // Scripted: each upload chunk and download block waits this long first,
    // so that a test can stop a program halfway through a transfer.
    int64_t transferDelayMs = 0;
    // While not 0, every upload chunk is refused with this result code (a
    // scripted failure; 421 is the service's answer to a refused token).
    int32_t refuseUploadChunks = 0;

private:
    std::map<std::pair<std::string, std::string>, Tree> trees_;
};

}  // namespace quenrak::testservice
