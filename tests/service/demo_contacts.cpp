/*
 * Seeds one account's contact folders, contacts, recent recipient and directory cards, and lists
 * contacts back in the shape of the open API. seedDemoContacts registers five folders in the
 * folder list and the change log, then files the two teams from constant tables. Single contacts
 * go into the blocked and recent folders, which it does not create, so the mailbox seed has to
 * supply them. demoContactList only reads: it picks folders by the requested id and flattens their
 * contacts into one list.
 */
#include "tests/service/demo_contacts.h"

#include <array>

#include "tests/service/mailbox_seed.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

// isSystem is written only when true; for the groups the key is absent rather than false.
json contactFolder(const std::string& id, int type, const std::string& name, int order, bool system) {
    json folder = {{"folderId", id}, {"type", type}, {"name", name}, {"level", 0}, {"order", order}};
    if (system) folder["isSystem"] = true;
    return folder;
}

// One row of the team tables. The strings may be empty but not null: file reads the first
// character of pinyin without checking the pointer.
struct Member {
    const char* name;
    const char* email;
    const char* pinyin;
    const char* jianpin;
};

// The stated size has to match the rows. With fewer rows the remaining members would hold null
// pointers, which file would then dereference; with more the table does not compile. Only the
// first row has pinyin fields, so both branches of file are used.
constexpr std::array<Member, 5> kTeamA = {{
    {"\xE6\x9E\x97\xE4\xBC\x9F", "lin.wei@partner.example", "linwei", "lw"},
    {"Marco Rossi", "marco.rossi@example.org", "", ""},
    {"Amara Okafor", "amara.okafor@example.com", "", ""},
    {"Jonas Berg", "jonas.berg@example.net", "", ""},
    {"Priya Nair", "priya.nair@example.com", "", ""},
}};

constexpr std::array<Member, 5> kTeamB = {{
    {"Li Na", "li.na@partner.example", "", ""},
    {"Lina Park", "lina.park@example.com", "", ""},
    {"Carlos Ruiz", "carlos.ruiz@example.org", "", ""},
    {"Mei Chen", "mei.chen@partner.example", "", ""},
    {"Tom Field", "tom.field@example.net", "", ""},
}};

void file(StateData& data, const std::string& account, const std::string& folderId, const Member& member) {
    json item = {{"name", member.name}, {"email", member.email}};
    // Tests for an empty string. Both pinyin keys depend on this one field, so a row with jianpin
    // but no pinyin would lose its jianpin.
    if (*member.pinyin) {
        item["nameInPinyin"] = member.pinyin;
        item["nameInJianpin"] = member.jianpin;
    }
    data.contacts.put(data.items, account, folderId, std::move(item));
}

}  // namespace

void seedDemoContacts(StateData& data, const std::string& account) {
    // "all" and "friend" take the personal folder type and are system folders; the three below
    // take the group type and are not. Their orders run from 11 to 15.
    data.folders.put(account, contactFolder(DemoContacts::kAllFolderId, MailboxSeed::kContactServerType, "all", 11, true));
    data.folders.put(account,
                     contactFolder(DemoContacts::kFriendFolderId, MailboxSeed::kContactServerType, "friend", 12, true));
    data.folders.put(account,
                     contactFolder(DemoContacts::kTeamAFolderId, DemoContacts::kGroupServerType, "Team A", 13, false));
    data.folders.put(account,
                     contactFolder(DemoContacts::kTeamBFolderId, DemoContacts::kGroupServerType, "Team B", 14, false));
    data.folders.put(account,
                     contactFolder(DemoContacts::kArchiveFolderId, DemoContacts::kGroupServerType, "Archive", 15, false));
    // All five folders are added before any contact is filed, including those that stay empty. A
    // new folder needs an entry here as well as in the folder list above.
    for (const char* id : {DemoContacts::kAllFolderId, DemoContacts::kFriendFolderId, DemoContacts::kTeamAFolderId,
                           DemoContacts::kTeamBFolderId, DemoContacts::kArchiveFolderId}) {
        data.items.addFolder(account, id);
    }
    for (const Member& member : kTeamA) file(data, account, DemoContacts::kTeamAFolderId, member);
    for (const Member& member : kTeamB) file(data, account, DemoContacts::kTeamBFolderId, member);
    data.contacts.put(data.items, account, MailboxSeed::kBlockedFolderId,
                      {{"name", "Spam Sender"}, {"email", "spam@bad.example"}});
    // Someone demo wrote to from the web: the service lists him among the
    // recent recipients and finds him by name, but no mail here names him.
    data.contacts.put(data.items, account, MailboxSeed::kRecentContactsFolderId,
                      {{"name", "Ravi Kumar"}, {"email", "ravi.kumar@example.org"}});
    // The same address as the recent contact above, given to the web's recipient list, which is a
    // separate store.
    data.webDirectory.setRecipients(account, {WebDirectoryStore::recipient("ravi.kumar@example.org", "Ravi Kumar", "")});

    // Cards are stored per account and looked up by address, so the email field repeats the key
    // and the two should be changed together.
    data.directory.setCard(account, "bob@quenrak.test",
                           {{"email", "bob@quenrak.test"},
                            {"name", "Bob Stone"},
                            {"nickName", "Bob"},
                            {"jobTitle", "Support Lead"},
                            {"departmentId", ""},
                            {"departmentName", "Support"},
                            {"workNo", "Q-0042"},
                            {"mobile", "13800001111"}});
    // The name uses the same bytes as the Team A row for this address, so contact and card show
    // the same name.
    data.directory.setCard(account, "lin.wei@partner.example",
                           {{"email", "lin.wei@partner.example"},
                            {"name", "\xE6\x9E\x97\xE4\xBC\x9F"},
                            {"nickName", "Lin"},
                            {"jobTitle", "Partner Manager"},
                            {"departmentId", ""},
                            {"departmentName", "Partnerships"},
                            {"workNo", "P-0007"},
                            {"mobile", "13900002222"}});
    // The company address Team B's Mei Chen can be given in place of her
    // partner one.
    data.directory.setCard(account, "mei.chen@quenrak.test",
                           {{"email", "mei.chen@quenrak.test"},
                            {"name", "Mei Chen"},
                            {"nickName", "Mei"},
                            {"jobTitle", "Data Analyst"},
                            {"departmentId", ""},
                            {"departmentName", "Research"},
                            {"workNo", "R-0311"},
                            {"mobile", "13700003333"}});
}

// Collects the contacts folder by folder, in the order of the folders vector. Nothing is merged: a
// contact filed in two of the folders appears twice and counts twice in the total.
json demoContactList(const StateData& data, const std::string& account, const std::string& folderId) {
    std::vector<std::string> folders;
    // "all" is the API's own word, not the id of the folder named "all", which is "34". Asking for
    // "34" lists that single folder.
    if (folderId.empty() || folderId == "all") {
        // Groups are left out, and so are the blocked and recent folders; each of them can still
        // be listed by its own id.
        folders = {MailboxSeed::kContactFolderId, DemoContacts::kAllFolderId, DemoContacts::kFriendFolderId};
    } else {
        folders = {folderId};
    }
    json list = json::array();
    for (const std::string& folder : folders) {
        for (const auto& [id, item] : data.contacts.contacts(account, folder)) {
            // folderId comes from the loop, not from the contact. A missing name or email becomes
            // an empty string, so each entry has all four keys.
            list.push_back({{"itemId", id},
                            {"folderId", folder},
                            {"name", item.value("name", std::string())},
                            {"email", item.value("email", std::string())}});
        }
    }
    // Taken before the list is moved. Braced initialisers run from left to right, so a size() call
    // inside the return would read the moved-from list and give 0.
    const auto total = list.size();
    return {{"list", std::move(list)}, {"total", total}};
}

}  // namespace quenrak::testservice
