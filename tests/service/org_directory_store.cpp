/*
 * Keeps each account's company directory in memory and answers queries about it as JSON. The add
 * and set methods create an account's Directory on first use, while the const queries look it up
 * through of() and give an empty or null result for an unknown account. Paged answers gather the
 * whole filtered list first and let orgPage() cut it, so offset and length count matching entries
 * only. mailGroupReplyBody() is a separate last step that turns an answer object into the text to
 * send.
 */
#include "tests/service/org_directory_store.h"

#include <algorithm>
#include <cctype>

#include "tests/service/reply.h"

namespace quenrak::testservice {

using nlohmann::json;

namespace {

std::string orgLower(std::string text) {
    // The lambda takes unsigned char because tolower() is undefined for negative values, which
    // bytes of 0x80 and up would be as a signed char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A length of zero or less means no limit, and an offset past the end gives an empty array. With
// five entries, offset 2 and length 2 give the entries at 2 and 3.
json orgPage(const std::vector<json>& all, int offset, int length) {
    json page = json::array();
    for (int i = std::max(0, offset); i < static_cast<int>(all.size()) && (length <= 0 || i < offset + length); ++i) {
        page.push_back(all[static_cast<size_t>(i)]);
    }
    return page;
}

}  // namespace

// Null for an unknown account, so that reading never creates one. The pointer refers to the map's
// own element, which adding other accounts does not move.
const OrgDirectoryStore::Directory* OrgDirectoryStore::of(const std::string& account) const {
    auto found = directories_.find(account);
    return found == directories_.end() ? nullptr : &found->second;
}

void OrgDirectoryStore::addDepartment(const std::string& account, const std::string& id, const std::string& parentId,
                                      const std::string& name) {
    // The parent is not checked, so departments may be added in any order; the links are resolved
    // when children() is asked.
    directories_[account].departments.push_back({id, parentId, name});
}

void OrgDirectoryStore::addMember(const std::string& account, const std::string& departmentId,
                                  const std::string& email, const std::string& name, const std::string& nickName) {
    // The department itself need not have been added. These objects must not gain an "id" key,
    // since children() tells departments from members by it.
    directories_[account].members[departmentId].push_back(
        {{"email", email}, {"name", name}, {"nickName", nickName}});
}

void OrgDirectoryStore::setCard(const std::string& account, const std::string& email, json card) {
    // A second card for the same address replaces the first.
    directories_[account].cards[email] = std::move(card);
}

void OrgDirectoryStore::addMailGroup(const std::string& account, MailGroup group) {
    directories_[account].groups.push_back(std::move(group));
}

json OrgDirectoryStore::children(const std::string& account, const json& request) const {
    // A missing departmentId means the top, whose children are the departments with an empty
    // parentId. value() falls back only for a missing key; one of an incompatible type makes it
    // throw.
    const std::string id = request.value("departmentId", "");
    const int offset = request.value("offset", 0);
    const int length = request.value("length", 0);
    std::vector<json> departments, members;
    json parent = nullptr;
    if (const Directory* d = of(account)) {
        for (const auto& dept : d->departments) {
            if (dept.parentId == id) departments.push_back({{"id", dept.id}, {"name", dept.name}});
        }
        if (auto found = d->members.find(id); found != d->members.end()) members = found->second;
        // The departments above it, the direct parent outermost in the JSON.
        std::vector<const Department*> chain;
        auto self = std::find_if(d->departments.begin(), d->departments.end(),
                                 [&](const Department& x) { return x.id == id; });
        // Walks upwards from the parent, so the chain holds the nearest department first. An
        // unknown department or one at the top gives an empty chain.
        for (std::string at = self == d->departments.end() ? "" : self->parentId; !at.empty();) {
            auto it = std::find_if(d->departments.begin(), d->departments.end(),
                                   [&](const Department& x) { return x.id == at; });
            // An unknown parent ends the chain. The size check ends it when parent ids form a
            // loop, as the chain can then outgrow the number of departments.
            if (it == d->departments.end() || chain.size() > d->departments.size()) break;
            chain.push_back(&*it);
            at = it->parentId;
        }
        // Builds from the top downwards, each node wrapping the one before. For C under B under A
        // the chain is B, A; A is made first, then B with A as its parent, and B is what the
        // answer carries.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            json node = {{"id", (*it)->id}, {"name", (*it)->name}};
            if (!parent.is_null()) node["parent"] = parent;
            parent = node;
        }
    }
    // One joined list lets a page run across the boundary: with three departments and four
    // members, offset 2 and length 2 give the last department and the first member.
    std::vector<json> all = departments;
    all.insert(all.end(), members.begin(), members.end());
    json page = orgPage(all, offset, length);
    json data = {{"departments", json::array()}, {"members", json::array()},
                 {"total", static_cast<int>(all.size())}};
    // Sorts the cut page back into its two lists; "total" was taken from the list before the cut.
    for (const auto& entry : page) data[entry.contains("id") ? "departments" : "members"].push_back(entry);
    if (!parent.is_null()) data["parent"] = parent;
    return data;
}

json OrgDirectoryStore::card(const std::string& account, const std::string& email) const {
    const Directory* d = of(account);
    if (!d) return nullptr;
    auto found = d->cards.find(email);
    return found == d->cards.end() ? json(nullptr) : found->second;
}

std::vector<json> OrgDirectoryStore::membersMatching(const std::string& account, const std::string& keyword) const {
    std::vector<json> found;
    const Directory* d = of(account);
    if (!d) return found;
    const std::string key = orgLower(keyword);
    // Results are ordered by department id, as the map is. Someone filed under two departments
    // appears twice, each time with that department's id.
    for (const auto& [departmentId, members] : d->members) {
        for (const auto& m : members) {
            // The line breaks keep a keyword from matching across two fields: name "Ann" and
            // nickname "Bo" are not found by "nb". An empty keyword matches every member.
            const std::string text = orgLower(m.value("name", "") + "\n" + m.value("email", "") + "\n" +
                                              m.value("nickName", ""));
            if (text.find(key) == std::string::npos) continue;
            found.push_back({{"itemId", "member-" + m.value("email", "")}, {"name", m.value("name", "")},
                             {"email", m.value("email", "")}, {"departmentId", departmentId}, {"type", 1},
                             {"folderType", 9}});
        }
    }
    return found;
}

json OrgDirectoryStore::mailGroups(const std::string& account, bool mineOnly, int offset, int length) const {
    std::vector<json> all;
    if (const Directory* d = of(account)) {
        for (const auto& group : d->groups) {
            if (!mineOnly || group.mine) all.push_back(group.entry);
        }
    }
    return {{"resultCode", "success"}, {"resultMsg", ""}, {"dataList", orgPage(all, offset, length)}};
}

json OrgDirectoryStore::mailGroupMembers(const std::string& account, const std::string& email, int offset,
                                         int length) const {
    std::vector<json> members;
    if (const Directory* d = of(account)) {
        for (const auto& group : d->groups) {
            // The address is compared exactly, case included. If two groups share it the later one
            // wins, and an unknown address still answers "success" with an empty list.
            if (group.entry.value("email", "") == email) members = group.members;
        }
    }
    return {{"resultCode", "success"}, {"resultMsg", ""}, {"dataList", orgPage(members, offset, length)}};
}

json OrgDirectoryStore::adminsAndApprovers(const std::string& account, const std::string& email) const {
    // Both lists start as empty arrays, so the answer has the same shape when no group matches.
    json answer = {{"resultCode", "success"}, {"resultMsg", ""}, {"admins", {{"dataList", json::array()}}},
                   {"approvers", {{"dataList", json::array()}}}};
    if (const Directory* d = of(account)) {
        for (const auto& group : d->groups) {
            if (group.entry.value("email", "") != email) continue;
            answer["admins"]["dataList"] = group.admins;
            answer["approvers"]["dataList"] = group.approvers;
        }
    }
    return answer;
}

void OrgDirectoryStore::setMailGroupReplyText(const std::string& account, MailGroupReplyText text) {
    directories_[account].replyText = std::move(text);
}

std::string OrgDirectoryStore::mailGroupReplyBody(const std::string& account, const json& answer) const {
    const Directory* d = of(account);
    // An account without a directory gets a default form, which is the plain JSON with nothing
    // ahead of it.
    const MailGroupReplyText form = d ? d->replyText : MailGroupReplyText{};
    std::string body = dumpJson(answer);
    // Works on the finished text, so it replaces the quotes of the JSON syntax as well as those
    // inside strings, where \" becomes \&quot;. `before` is added afterwards and stays as it was
    // set.
    if (form.entities) {
        std::string written;
        for (char c : body) {
            if (c == '"') {
                written += "&quot;";
            } else {
                written.push_back(c);
            }
        }
        body = std::move(written);
    }
    return form.before + body;
}

}  // namespace quenrak::testservice
