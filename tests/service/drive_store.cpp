/*
 * Keeps each drive as a flat map of items in which an item names its parent, and works out paths
 * and listings from that. tree finds or makes the map for an account and partition; add and remove
 * change it and end in touch, which moves the parent's change key and marks the child index stale.
 * children rebuilds the index when next asked, and nameTaken reads through it. itemInfo and
 * appendItemInfoText describe the same item, one as a value and one as text.
 */
#include "tests/service/drive_store.h"

#include <algorithm>

#include "tests/service/reply.h"

namespace quenrak::testservice {

// Ids are counted per tree, so "i1" can occur in several. The first file in the order of account
// and partition is answered; a folder with that id is passed over and the search goes on.
const DriveItem* DriveStore::findFile(const std::string& id) const {
    for (const auto& [key, tree] : trees_) {
        auto it = tree.items.find(id);
        if (it != tree.items.end() && !it->second.folder) return &it->second;
    }
    return nullptr;
}

// "ba-i7" means the drive file "i7", and "ba-temp-5" the upload "5", which counts only once all
// its announced bytes have arrived. The pointer leads into the store, so it holds only while that
// item or upload stays unchanged.
const std::string* DriveStore::bigAttachment(const std::string& attachId) const {
    if (attachId.rfind("ba-", 0) != 0) return nullptr;
    const std::string item = attachId.substr(3);
    if (const DriveItem* file = findFile(item)) return &file->content;
    if (item.rfind("temp-", 0) != 0) return nullptr;
    auto it = uploads.find(item.substr(5));
    if (it == uploads.end() || static_cast<int64_t>(it->second.received.size()) != it->second.size) return nullptr;
    return &it->second.received;
}

// The reference stays good while other trees are added, since a std::map does not move its
// entries.
DriveStore::Tree& DriveStore::tree(const std::string& account, const std::string& partition) {
    auto [it, made] = trees_.try_emplace({account, partition});
    if (made) {
        DriveItem root{.id = kRoot, .name = "#user", .folder = true};
        DriveItem share{.id = kShareRoot, .parentId = kRoot, .name = "fromshare", .folder = true};
        it->second.items.emplace(root.id, root);
        it->second.items.emplace(share.id, share);
    }
    return it->second;
}

// Neither the parent's existence nor the name is checked; callers ask nameTaken first where names
// must differ. Only the direct parent's key moves, not those of the folders above it.
std::string DriveStore::add(Tree& tree, const std::string& parentId, const std::string& name, bool folder,
                            std::string content, const std::string& creator) {
    DriveItem item{.id = "i" + std::to_string(tree.nextId++),
                   .parentId = parentId,
                   .name = name,
                   .folder = folder,
                   .content = std::move(content),
                   .creator = creator};
    const std::string id = item.id;
    tree.items.emplace(id, std::move(item));
    touch(tree, parentId);
    return id;
}

// Works from the bottom up: the children's ids are copied, each child is removed with all below
// it, then the item itself. The parent's id is copied too, as the item is gone when touch needs
// it. Both roots are refused.
bool DriveStore::remove(Tree& tree, const std::string& id) {
    auto it = tree.items.find(id);
    if (it == tree.items.end() || id == kRoot || id == kShareRoot) return false;
    const std::string parent = it->second.parentId;
    std::vector<std::string> below;
    // Read from the items themselves: each removal below changes the tree.
    for (const auto& [childId, child] : tree.items) {
        if (child.parentId == id && childId != kRoot) below.push_back(childId);
    }
    for (const auto& child : below) remove(tree, child);
    tree.items.erase(id);
    touch(tree, parent);
    return true;
}

// Climbs to the root and adds names on the way back: "a.txt" in "docs" gives "/#user/docs/a.txt".
// An unknown id gives an empty path. The parents must not form a circle, or the climb would not
// end.
std::string DriveStore::pathOf(const Tree& tree, const std::string& id) const {
    if (id == kRoot) return kRoot;
    auto it = tree.items.find(id);
    if (it == tree.items.end()) return "";
    const std::string parent = pathOf(tree, it->second.parentId);
    return parent + it->second.name + (it->second.folder ? "/" : "");
}

void DriveStore::touch(Tree& tree, const std::string& folderId) {
    tree.changeKeys[folderId]++;
    tree.childIndex.valid = false;
}

// A folder never touched answers "k0"; the lookup adds its entry, which is why the tree is not
// const here.
std::string DriveStore::keyOf(Tree& tree, const std::string& folderId) {
    return "k" + std::to_string(tree.changeKeys[folderId]);
}

const std::vector<const DriveItem*>& DriveStore::children(const Tree& tree, const std::string& folderId) const {
    static const std::vector<const DriveItem*> kNone;
    auto& index = tree.childIndex;
    // The size check notices items added or erased without touch, but not a change that leaves the
    // count the same. Ids sort as text, so "i10" comes before "i2".
    if (!index.valid || index.size != tree.items.size()) {
        index.children.clear();
        for (const auto& [id, item] : tree.items) {
            if (id != kRoot) index.children[item.parentId].push_back(&item);
        }
        index.valid = true;
        index.size = tree.items.size();
    }
    auto it = index.children.find(folderId);
    return it == index.children.end() ? kNone : it->second;
}

// A field added here must be added to appendItemInfoText as well, at its place in the sorted
// order.
nlohmann::json DriveStore::itemInfo(const Tree& tree, const DriveItem& item) const {
    // Field by field: an initializer list would build every value twice.
    nlohmann::json info = nlohmann::json::object();
    info["itemId"] = item.id;
    info["type"] = item.folder ? "dir" : "file";
    info["size"] = static_cast<int64_t>(item.content.size());
    info["cTime"]["second"] = item.cTime;
    info["uTime"]["second"] = item.uTime;
    info["creator"] = item.creator;
    info["name"] = item.name;
    info["parentItemId"] = item.parentId;
    info["path"] = pathOf(tree, item.id);
    info["shareList"] = item.shareList;
    return info;
}

namespace {

// A JSON string as dumpJson writes it: text of plain ASCII here, anything
// else (where invalid UTF-8 is replaced) through the JSON library itself.
void appendJsonString(const std::string& text, std::string& out) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative.
    // Control characters, quotes and backslashes need escaping and so take the library's way.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
    if (!plain) {
        out += dumpJson(nlohmann::json(text));
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

}  // namespace

void DriveStore::appendItemInfoText(const Tree& tree, const DriveItem& item, std::string& out,
                                    const std::string* parentPath) const {
    // The keys in the order of itemInfo's object (sorted).
    out += "{\"cTime\":{\"second\":";
    out += std::to_string(item.cTime);
    out += "},\"creator\":";
    appendJsonString(item.creator, out);
    out += ",\"itemId\":";
    appendJsonString(item.id, out);
    out += ",\"name\":";
    appendJsonString(item.name, out);
    out += ",\"parentItemId\":";
    appendJsonString(item.parentId, out);
    out += ",\"path\":";
    // `parentPath` must be the path of the item's direct parent and end with "/", as pathOf gives
    // it for a folder.
    if (parentPath) {
        appendJsonString(*parentPath + item.name + (item.folder ? "/" : ""), out);
    } else {
        appendJsonString(pathOf(tree, item.id), out);
    }
    out += ",\"shareList\":[";
    for (size_t i = 0; i < item.shareList.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonString(item.shareList[i], out);
    }
    out += "],\"size\":";
    out += std::to_string(static_cast<int64_t>(item.content.size()));
    out += ",\"type\":";
    out += item.folder ? "\"dir\"" : "\"file\"";
    out += ",\"uTime\":{\"second\":";
    out += std::to_string(item.uTime);
    out += "}}";
}

// Files and folders share one set of names, compared exactly, case included. An item already in
// the folder counts too, so renaming it to its own name finds the name taken.
bool DriveStore::nameTaken(const Tree& tree, const std::string& parentId, const std::string& name) const {
    for (const auto* child : children(tree, parentId)) {
        if (child->name == name) return true;
    }
    return false;
}

}  // namespace quenrak::testservice
