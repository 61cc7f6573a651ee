#include "tests/service/folder_store.h"

#include <algorithm>
#include <utility>

#include "tests/service/log_key.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

std::string textOf(const json& object, const char* key) {
    if (!object.is_object()) return std::string();
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t orderOf(const json& folder) {
    auto it = folder.find("order");
    return it != folder.end() && it->is_number_integer() ? it->get<int64_t>() : INT64_MAX;
}

int levelOf(const json& folder) {
    auto it = folder.find("level");
    return it != folder.end() && it->is_number_integer() ? it->get<int>() : 0;
}

bool isTopLevel(const std::string& parentId) { return parentId.empty() || parentId == "0"; }

FolderAnswer refused(int code, std::string message) {
    FolderAnswer answer;
    answer.resultCode = code;
    answer.resultMsg = std::move(message);
    return answer;
}

}  // namespace

size_t FolderStore::log(List& list, int action, json item) {
    item["action"] = action;
    list.changes.push_back(std::move(item));
    return list.changes.size() - 1;
}

json* FolderStore::find(List& list, const std::string& folderId) {
    auto it = std::find_if(list.folders.begin(), list.folders.end(),
                           [&](const json& f) { return textOf(f, "folderId") == folderId; });
    return it == list.folders.end() ? nullptr : &*it;
}

const json* FolderStore::find(const List& list, const std::string& folderId) {
    return find(const_cast<List&>(list), folderId);
}

size_t FolderStore::put(const std::string& account, json folder) {
    List& list = lists_[account];
    if (!folder.is_object()) folder = json::object();
    folder.erase("action");
    const std::string id = textOf(folder, "folderId");
    if (json* existing = find(list, id)) {
        existing->update(folder);
        return log(list, kUpdate, *existing);
    }
    list.folders.push_back(folder);
    return log(list, kAdd, std::move(folder));
}

size_t FolderStore::remove(const std::string& account, const std::string& folderId, bool withType) {
    List& list = lists_[account];
    const json* existing = find(list, folderId);
    if (!existing) return list.changes.size();
    json change = {{"folderId", folderId}, {"parentId", textOf(*existing, "parentId")}};
    if (withType && existing->contains("type")) change["type"] = (*existing)["type"];
    std::erase_if(list.folders, [&](const json& f) { return textOf(f, "folderId") == folderId; });
    list.itemCounts.erase(folderId);
    return log(list, kDelete, std::move(change));
}

size_t FolderStore::appendChange(const std::string& account, json change) {
    List& list = lists_[account];
    if (!change.is_object()) change = json::object();
    const auto action = change.value("action", json());
    const std::string id = textOf(change, "folderId");
    if (action == kAdd || action == kUpdate) {
        json folder = change;
        folder.erase("action");
        if (json* existing = find(list, id)) {
            existing->update(folder);
        } else {
            list.folders.push_back(std::move(folder));
        }
    } else if (action == kDelete) {
        std::erase_if(list.folders, [&](const json& f) { return textOf(f, "folderId") == id; });
    }
    list.changes.push_back(std::move(change));
    return list.changes.size() - 1;
}

void FolderStore::reset(const std::string& account) {
    List& list = lists_[account];
    list.epoch++;
    list.epochStart = list.changes.size();
}

void FolderStore::setItemCount(const std::string& account, const std::string& folderId, int count) {
    lists_[account].itemCounts[folderId] = count;
}

std::vector<json> FolderStore::folders(const std::string& account) const {
    auto it = lists_.find(account);
    return it == lists_.end() ? std::vector<json>() : it->second.folders;
}

std::optional<json> FolderStore::folder(const std::string& account, const std::string& folderId) const {
    auto it = lists_.find(account);
    if (it == lists_.end()) return std::nullopt;
    const json* found = find(it->second, folderId);
    return found ? std::optional<json>(*found) : std::nullopt;
}

std::string FolderStore::keyOf(const List& list, size_t position) { return logKey(list.epoch, position); }

std::string FolderStore::currentKey(const std::string& account) const {
    auto it = lists_.find(account);
    return it == lists_.end() ? keyOf(List(), 0) : keyOf(it->second, it->second.changes.size());
}

std::optional<size_t> FolderStore::positionOf(const List& list, const std::string& key) {
    return logPosition(key, list.epoch, list.epochStart, list.changes.size());
}

void FolderStore::shapeNext(FolderAnswerShape shape) { shapes_.push_back(shape); }

std::optional<FolderAnswerShape> FolderStore::takeShape(std::initializer_list<FolderAnswerShape> wanted) {
    if (shapes_.empty() || std::find(wanted.begin(), wanted.end(), shapes_.front()) == wanted.end()) {
        return std::nullopt;
    }
    const FolderAnswerShape shape = shapes_.front();
    shapes_.pop_front();
    return shape;
}

FolderAnswer FolderStore::sync(const std::string& account, const json& request) {
    List& list = lists_[account];
    const auto position = positionOf(list, textOf(request, "syncKey"));
    json folders = json::array();
    if (position) {
        for (size_t i = *position; i < list.changes.size(); ++i) folders.push_back(list.changes[i]);
    } else {
        for (json folder : list.folders) {
            folder["action"] = kAdd;
            folders.push_back(std::move(folder));
        }
    }
    FolderAnswer answer;
    answer.data = {{"syncKey", keyOf(list, list.changes.size())},
                   {"syncType", position ? 1 : 0},
                   {"shouldContinue", false},
                   {"folders", std::move(folders)}};
    using S = FolderAnswerShape;
    switch (takeShape({S::DataEmpty, S::DataNull, S::NoSyncType, S::SyncTypeText, S::DuplicateLastFolder})
                .value_or(S::CreateWithoutFolderId)) {
        case S::DataEmpty:
            answer.data = json::object();
            break;
        case S::DataNull:
            answer.data = nullptr;
            break;
        case S::NoSyncType:
            answer.data.erase("syncType");
            break;
        case S::SyncTypeText:
            answer.data["syncType"] = "0";
            break;
        case S::DuplicateLastFolder:
            if (!answer.data["folders"].empty()) answer.data["folders"].push_back(answer.data["folders"].back());
            break;
        case S::CreateWithoutFolderId:  // none taken
            break;
    }
    return answer;
}

FolderAnswer FolderStore::add(const std::string& account, const json& request) {
    List& list = lists_[account];
    const std::string name = textOf(request, "folderName");
    const std::string parentId = textOf(request, "parentId");
    const std::string kind = textOf(request, "folderType");
    if (name.empty()) return refused(kBadRequest, "folderName is empty");
    const json* parent = isTopLevel(parentId) ? nullptr : find(list, parentId);
    if (!isTopLevel(parentId) && !parent) return refused(kUnknownFolder, "no such parent folder");
    const int type = kind == "1" ? kUserMailType : kind == "2" ? kUserContactType : kCalendarType;
    const std::string id = std::to_string(list.nextId++);
    put(account, {{"folderId", id},
                  {"type", type},
                  {"name", name},
                  {"parentId", isTopLevel(parentId) ? "0" : parentId},
                  {"level", parent ? levelOf(*parent) + 1 : 0},
                  {"isSystem", false}});
    using S = FolderAnswerShape;
    FolderAnswer answer;
    answer.data = {{"folderId", id}};
    switch (takeShape({S::DataEmpty, S::DataNull, S::CreateWithoutFolderId}).value_or(S::NoSyncType)) {
        case S::DataEmpty:
        case S::CreateWithoutFolderId:
            answer.data = json::object();
            break;
        case S::DataNull:
            answer.data = nullptr;
            break;
        default:
            break;
    }
    return answer;
}

FolderAnswer FolderStore::removeFolder(const std::string& account, const json& request, bool hasItems) {
    List& list = lists_[account];
    const std::string id = textOf(request, "folderId");
    if (!find(list, id)) return refused(kUnknownFolder, "no such folder");
    const bool hasChildren = std::any_of(list.folders.begin(), list.folders.end(),
                                         [&](const json& f) { return textOf(f, "parentId") == id; });
    auto count = list.itemCounts.find(id);
    if (hasChildren || hasItems || (count != list.itemCounts.end() && count->second > 0)) {
        return refused(kNotEmpty, "folder is not empty");
    }
    remove(account, id);
    return FolderAnswer();
}

FolderAnswer FolderStore::rename(const std::string& account, const json& request) {
    List& list = lists_[account];
    const std::string id = textOf(request, "folderId");
    const std::string name = textOf(request, "newFolderName");
    if (!find(list, id)) return refused(kUnknownFolder, "no such folder");
    if (name.empty()) return refused(kBadRequest, "newFolderName is empty");
    put(account, {{"folderId", id}, {"name", name}});
    return FolderAnswer();
}

FolderAnswer FolderStore::changeOrder(const std::string& account, const json& request) {
    List& list = lists_[account];
    const std::string id = textOf(request, "folderId");
    const std::string nextId = textOf(request, "nextFolderId");
    const std::string newParentId = textOf(request, "newParentId");
    json* moved = find(list, id);
    if (!moved) return refused(kUnknownFolder, "no such folder");
    if (!nextId.empty() && (nextId == id || !find(list, nextId))) return refused(kUnknownFolder, "no such next folder");
    if (!newParentId.empty() && !isTopLevel(newParentId) && (newParentId == id || !find(list, newParentId))) {
        return refused(kUnknownFolder, "no such parent folder");
    }
    if (!newParentId.empty()) {
        const json* parent = isTopLevel(newParentId) ? nullptr : find(list, newParentId);
        const json change = {{"folderId", id},
                             {"parentId", isTopLevel(newParentId) ? "0" : newParentId},
                             {"level", parent ? levelOf(*parent) + 1 : 0}};
        if (change["parentId"] != (*moved)["parentId"] || change["level"] != (*moved)["level"]) put(account, change);
        moved = find(list, id);
    }
    const std::string parentId = textOf(*moved, "parentId");
    if (!nextId.empty() && textOf(*find(list, nextId), "parentId") != parentId) {
        return refused(kBadRequest, "next folder has another parent");
    }

    // The siblings in their current order, the moved one taken out and put
    // back before the next one (or last).
    std::vector<std::string> siblings;
    std::vector<const json*> ordered;
    for (const json& f : list.folders) {
        if (textOf(f, "parentId") == parentId && textOf(f, "folderId") != id) ordered.push_back(&f);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const json* a, const json* b) { return orderOf(*a) < orderOf(*b); });
    for (const json* f : ordered) siblings.push_back(textOf(*f, "folderId"));
    auto at = std::find(siblings.begin(), siblings.end(), nextId);
    siblings.insert(nextId.empty() ? siblings.end() : at, id);
    for (size_t i = 0; i < siblings.size(); ++i) {
        const int64_t order = static_cast<int64_t>(i) + 1;
        if (orderOf(*find(list, siblings[i])) != order) put(account, {{"folderId", siblings[i]}, {"order", order}});
    }
    return FolderAnswer();
}

}  // namespace quenrak::testservice
