/*
 * Keeps every account's contacts in a map and writes each create, change, move and delete to the
 * item store's folder logs as well. update() takes a request's items in order: deletes go to
 * remove(), creates and changes to apply(), which merges the members and hands the result to put()
 * or change(). The map is updated before file() logs an entry, because file() reads the item and
 * folder from it. Items already applied stay applied when a later one in the same request fails.
 */
#include "tests/service/contact_store.h"

#include <utility>

namespace quenrak::testservice {

namespace {

using nlohmann::json;

struct Syllable {
    const char* character;  // UTF-8
    const char* pinyin;
};

// The characters of the seeded Chinese names.
constexpr Syllable kSyllables[] = {
    {"\xE5\xBC\xA0", "zhang"}, {"\xE7\x8E\x8B", "wang"}, {"\xE6\x9D\x8E", "li"},  {"\xE8\xB5\xB5", "zhao"},
    {"\xE9\x99\x88", "chen"},  {"\xE4\xB8\x89", "san"},  {"\xE5\x9B\x9B", "si"},  {"\xE4\xBC\x9F", "wei"},
    {"\xE8\x8A\xB3", "fang"},  {"\xE5\xA8\x9C", "na"},   {"\xE5\xBC\xBA", "qiang"},
};

// Each character here and in kChineseGiven needs its row in kSyllables; without one it would
// silently vanish from the pinyin.
constexpr const char* kChineseFamilies[] = {"\xE5\xBC\xA0", "\xE7\x8E\x8B", "\xE6\x9D\x8E", "\xE8\xB5\xB5",
                                            "\xE9\x99\x88"};
constexpr const char* kChineseGiven[] = {"\xE4\xB8\x89", "\xE5\x9B\x9B", "\xE4\xBC\x9F", "\xE8\x8A\xB3",
                                         "\xE5\xA8\x9C", "\xE5\xBC\xBA"};
constexpr const char* kLatinNames[] = {"Ada", "bruno", "Chloe", "Dmitri", "eve", "Farah", "Goran", "7 Hills"};

// Walks the name's characters: ASCII as one byte, anything else as the
// UTF-8 sequence its lead byte announces.
template <class F>
void eachCharacter(const std::string& name, F f) {
    for (size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // A lead byte of 0xE5 announces three bytes. In malformed text a stray continuation byte
        // counts as the start of a pair, and substr() clips a sequence cut off at the end, so the
        // loop still finishes.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        f(name.substr(i, length));
        i += length;
    }
}

const char* syllableOf(const std::string& character) {
    for (const auto& s : kSyllables) {
        if (character == s.character) return s.pinyin;
    }
    return nullptr;
}

// Digits, spaces and punctuation pass unchanged; a multi-byte character gives an empty string, so
// one without a syllable adds nothing to the pinyin.
std::string lowered(const std::string& character) {
    if (character.size() == 1 && character[0] >= 'A' && character[0] <= 'Z') {
        return std::string(1, static_cast<char>(character[0] - 'A' + 'a'));
    }
    return character.size() == 1 ? character : std::string();
}

}  // namespace

std::string ContactStore::pinyinOf(const std::string& name) {
    std::string out;
    eachCharacter(name, [&](const std::string& c) {
        const char* syllable = syllableOf(c);
        out += syllable ? std::string(syllable) : lowered(c);
    });
    return out;
}

// Takes only the first letter of each syllable but keeps Latin text whole: the characters for
// zhang and san give "zs", while "Ada 2" gives "ada 2", the same as its full pinyin.
std::string ContactStore::jianpinOf(const std::string& name) {
    std::string out;
    eachCharacter(name, [&](const std::string& c) {
        const char* syllable = syllableOf(c);
        out += syllable ? std::string(1, syllable[0]) : lowered(c);
    });
    return out;
}

// The contact must already be in the map, since operator[] would otherwise add an empty entry and
// log that.
void ContactStore::file(ItemStore& items, const std::string& account, const std::string& id, int action) {
    const Entry& entry = contacts_[account][id];
    items.change(account, entry.folderId, id, action, entry.item);
}

std::vector<std::string> ContactStore::seed(ItemStore& items, const std::string& account,
                                            const std::string& folderId, int count) {
    items.addFolder(account, folderId);
    std::vector<std::string> ids;
    ids.reserve(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        const std::string number = std::to_string(nextId_);
        json item = json::object();
        if (n % 2 == 0) {
            // The family name changes with every Chinese contact and the given name after every
            // five, so the 30 pairs repeat only from n = 60. For n = 12 the indexes are 6 % 5 = 1
            // and 1 % 6 = 1, which gives "wangsi" and "ws".
            const std::string name = std::string(kChineseFamilies[n / 2 % 5]) + kChineseGiven[n / 10 % 6];
            item["name"] = name;
            item["nameInPinyin"] = pinyinOf(name);
            item["nameInJianpin"] = jianpinOf(name);
        } else {
            // In a fresh store n = 3 picks index 1 and number 4: "bruno 4".
            item["name"] = std::string(kLatinNames[n / 2 % 8]) + " " + number;
        }
        item["email"] = "contact" + number + "@example.com";
        item["mobile"] = "1380000" + number;
        if (n % 3 == 0) {
            item["extend"] = json::array({{{"flag", 1}, {"name", "email"}, {"value", "other" + number + "@example.com"}},
                                          {{"flag", 5}, {"name", "title"}, {"value", "Engineer"}}});
        }
        if (n % 5 == 0) item["aliases"] = json::array({"alias" + number + "@example.com"});
        ids.push_back(put(items, account, folderId, std::move(item)));
    }
    return ids;
}

std::string ContactStore::put(ItemStore& items, const std::string& account, const std::string& folderId, json item,
                              std::string id) {
    if (id.empty()) id = "contact-" + std::to_string(nextId_++);
    // Anything but an object is replaced by an empty one, because erase() and the string keys
    // below would throw on it.
    if (!item.is_object()) item = json::object();
    item.erase("action");
    item["itemId"] = id;
    item["folderId"] = folderId;
    // Asked before the entry is written, as the assignment below would make any id look present.
    const bool exists = contacts_[account].count(id) != 0;
    // Has to precede the overwrite: remove() learns from the old entry which folder's log gets the
    // delete.
    if (exists && contacts_[account][id].folderId != folderId) remove(items, account, id);
    contacts_[account][id] = Entry{folderId, std::move(item)};
    file(items, account, id, exists ? ItemStore::kModify : ItemStore::kCreate);
    return id;
}

bool ContactStore::change(ItemStore& items, const std::string& account, const std::string& id, const json& members) {
    auto& mine = contacts_[account];
    auto it = mine.find(id);
    if (it == mine.end()) return false;
    // Merges into a copy, so the stored contact still holds its old folder while the code decides
    // whether this is a move.
    json item = it->second.item;
    for (const auto& [key, value] : members.items()) {
        if (key != "action") item[key] = value;
    }
    // Put back after the merge, so that `members` cannot give the contact another id.
    item["itemId"] = id;
    // A renamed contact's pinyin forms follow its name.
    if (members.contains("name") && !members.contains("nameInPinyin") && item.contains("nameInPinyin")) {
        item["nameInPinyin"] = pinyinOf(item.value("name", std::string()));
        item["nameInJianpin"] = jianpinOf(item.value("name", std::string()));
    }
    const std::string folderId = item.value("folderId", it->second.folderId);
    if (folderId == it->second.folderId) {
        it->second.item = std::move(item);
        file(items, account, id, ItemStore::kModify);
        return true;
    }
    // A move: gone from the old folder's log, new in the other one's.
    items.change(account, it->second.folderId, id, ItemStore::kDelete, {{"itemId", id}});
    // Replaced between the two log writes: the delete above needs the old folder, and file() reads
    // the new one from the entry.
    it->second = Entry{folderId, std::move(item)};
    file(items, account, id, ItemStore::kCreate);
    return true;
}

bool ContactStore::remove(ItemStore& items, const std::string& account, const std::string& id) {
    auto& mine = contacts_[account];
    auto it = mine.find(id);
    if (it == mine.end()) return false;
    // Logged before the erase, because the folder id passed here lives in the entry.
    items.change(account, it->second.folderId, id, ItemStore::kDelete, {{"itemId", id}});
    mine.erase(it);
    return true;
}

void ContactStore::reset(ItemStore& items, const std::string& account, const std::string& folderId) {
    items.reset(account, folderId, true);
}

// Looks up without operator[], so asking for an unknown account or id adds nothing, and answers a
// copy that the caller may alter freely.
std::optional<json> ContactStore::find(const std::string& account, const std::string& id) const {
    auto a = contacts_.find(account);
    if (a == contacts_.end()) return std::nullopt;
    auto it = a->second.find(id);
    if (it == a->second.end()) return std::nullopt;
    return it->second.item;
}

std::map<std::string, json> ContactStore::contacts(const std::string& account, const std::string& folderId) const {
    std::map<std::string, json> out;
    auto a = contacts_.find(account);
    if (a == contacts_.end()) return out;
    for (const auto& [id, entry] : a->second) {
        if (entry.folderId == folderId) out.emplace(id, entry.item);
    }
    return out;
}

// Applies one create or change; answers a failure, or adds the contact's
// answer to `answered`.
std::optional<ContactStore::Outcome> ContactStore::apply(ItemStore& items, const std::string& account,
                                                         const json& item, json& answered) {
    const int action = item.value("action", 0);
    const std::string id = item.value("itemId", std::string());
    const std::string folderId = item.value("folderId", std::string());
    // A create must name a folder the item store knows; a change is checked only if it names one,
    // since otherwise the contact stays where it is.
    if ((action == ItemStore::kCreate || !folderId.empty()) && !items.hasFolder(account, folderId)) {
        return Outcome{404, "no such contact folder", nullptr};
    }
    json merged = json::object();
    // A change starts from the stored item, so members the request leaves out survive; a create
    // starts empty.
    if (action == ItemStore::kModify) {
        auto current = find(account, id);
        if (!current) return Outcome{404, "no such contact", nullptr};
        merged = std::move(*current);
    }
    for (const auto& [key, value] : item.items()) {
        // These members steer the request and are not merged into the contact. An empty or
        // non-string "folderId" is ignored as well, which leaves a changed contact in its folder.
        if (key == "action" || key == "folderType" || key == "itemId" || key == "clientId") continue;
        if (key == "folderId" && (!value.is_string() || value.get<std::string>().empty())) continue;
        merged[key] = value;
    }
    // The service writes the name's pinyin forms itself.
    const std::string name = merged.value("name", std::string());
    merged["nameInPinyin"] = pinyinOf(name);
    merged["nameInJianpin"] = jianpinOf(name);
    std::string stored = id;
    if (action == ItemStore::kCreate) {
        // The exchange empties nextCreateId_, so a preset id serves one create only; with none
        // set, put() numbers the contact itself.
        stored = put(items, account, folderId, merged, std::exchange(nextCreateId_, std::string()));
    } else {
        // The result can be ignored: find() has already shown that the id exists.
        change(items, account, id, merged);
    }
    answered.push_back(
        {{"itemId", stored}, {"nameInPinyin", merged["nameInPinyin"]}, {"nameInJianpin", merged["nameInJianpin"]}});
    return std::nullopt;
}

ContactStore::Outcome ContactStore::update(ItemStore& items, const std::string& account, const json& request) {
    json answered = json::array();
    const json contacts = request.value("contacts", json::array());
    // Stands before the loop, so a refused request touches neither contacts nor filed answers.
    if (refuseCode_ != 0) {
        for (const auto& item : contacts) received_.push_back(item);
        return Outcome{refuseCode_, refuseMessage_, nullptr};
    }
    const auto now = std::chrono::system_clock::now();
    for (const auto& item : contacts) {
        received_.push_back(item);
        if (!item.is_object()) return Outcome{400, "a contact is not an object", nullptr};
        const int action = item.value("action", 0);
        const std::string id = item.value("itemId", std::string());
        // Deletes are handled ahead of the client id check and add no answer. Repeating one
        // therefore gives 404, and "contacts" in the reply can be shorter than in the request.
        if (action == ItemStore::kDelete) {
            if (!remove(items, account, id)) return Outcome{404, "no such contact", nullptr};
            continue;
        }
        if (action != ItemStore::kCreate && action != ItemStore::kModify) return Outcome{400, "unknown action", nullptr};
        const bool named = item.contains("clientId") && item["clientId"].is_string();
        // The account is part of the key, so two accounts may use the same client id
        // independently.
        const auto key = std::make_pair(account, named ? item["clientId"].get<std::string>() : std::string());
        if (named) {
            auto filed = filed_.find(key);
            // Measured from the first request; repeats do not extend it. From exactly 24 hours on,
            // the item is applied anew and its count restarts at 1.
            if (filed != filed_.end() && now - filed->second.at < std::chrono::hours(24)) {
                // A repeat of a change the service has made already.
                filed->second.requests++;
                answered.push_back(filed->second.answer);
                continue;
            }
        }
        // A failure is not filed, so the same client id may try again. If item A succeeds and item
        // B fails, the reply carries only B's error, but resending both within the day answers A
        // from filed_ without creating it twice.
        if (auto failed = apply(items, account, item, answered)) return *failed;
        if (named) filed_[key] = Filed{answered.back(), now, 1};
    }
    return Outcome{200, "", {{"contacts", answered}}};
}

int ContactStore::requestsWithClientId(const std::string& account, const std::string& clientId) const {
    auto filed = filed_.find({account, clientId});
    return filed == filed_.end() ? 0 : filed->second.requests;
}

std::vector<nlohmann::json> ContactStore::all(const std::string& account) const {
    std::vector<nlohmann::json> items;
    auto found = contacts_.find(account);
    if (found == contacts_.end()) return items;
    // The ids are ordered as text, so "contact-10" comes before "contact-2".
    for (const auto& [id, entry] : found->second) items.push_back(entry.item);
    return items;
}

}  // namespace quenrak::testservice
