/*
 * Fills a test account's folder list and item logs so that a client's first sync finds a mailbox
 * ready. seedMailbox writes two stores side by side: data.folders holds what the folder list
 * shows, and data.items has to know the same folder id before that folder can be synced.
 * profileItem builds a sample profile that a test can place in MailboxSeed::profile, which is null
 * unless set.
 */
#include "tests/service/mailbox_seed.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

// Marks the folder as a system one, which is why the user folder "Work" is written out by hand in
// seedMailbox.
json folder(const std::string& id, int type, const std::string& name, int order) {
    return {{"folderId", id}, {"type", type}, {"name", name}, {"level", 0}, {"order", order}, {"isSystem", true}};
}

}  // namespace

json MailboxSeed::profileItem(const std::string& account) {
    const std::string domain = account.substr(account.find('@') + 1);
    return {{"itemId", "profile-" + account},
            {"email", account},
            {"name", "Ada Lovelace"},
            {"mailDisplayName", "Ada"},
            {"avatarAddr", "avatar-4711"},
            {"faceCertifyEnabled", true},
            {"defaultName", "ada"},
            {"limitAttachMaxSize", 3221225472LL},
            {"limitRecipientCount", 500},
            {"loadFaceCertify", false},
            {"departmentId", "dept-7"},
            {"friendDomains", json::array({"partner.example"})},
            {"aliases", json::array({account, "ada.l@" + domain})},
            {"popAccounts", json::array({json{{"popAccount", "ada@pop.example"}}})},
            {"smtpAccounts", json::array({json{{"smtpAccount", "ada@smtp.example"}}})}};
}

void seedMailbox(StateData& data, const std::string& account, const MailboxSeed& seed) {
    // The order numbers are fixed: without the inbox the list starts at 2 and the other folders
    // keep their places.
    if (seed.inbox) data.folders.put(account, folder(MailboxSeed::kInboxId, 2, "Inbox", 1));
    data.folders.put(account, folder("3", 3, "Drafts", 2));
    data.folders.put(account, folder("4", 5, "Sent", 3));
    data.folders.put(account, folder("5", 4, "Trash", 4));
    data.folders.put(account, folder("6", 6, "Spam", 5));
    data.folders.put(account, {{"folderId", "20"}, {"type", 12}, {"name", "Work"}, {"level", 0}, {"order", 6}});
    // A listed folder syncs, empty or not, as the service's own do: an
    // unknown folder is refused, and a client paging its folders would
    // meet that refusal on every empty one.
    if (seed.inbox) data.items.addFolder(account, MailboxSeed::kInboxId);
    for (const char* id : {"3", "4", "5", "6", "20"}) data.items.addFolder(account, id);
    if (seed.profileFolder) {
        data.folders.put(account, folder(MailboxSeed::kProfileFolderId, MailboxSeed::kProfileServerType, "Profile", 7));
        data.items.addFolder(account, MailboxSeed::kProfileFolderId);
        if (!seed.profile.is_null()) {
            // A missing "itemId" falls back to "profile"; value() throws when the profile is not
            // an object or its "itemId" is not a string.
            const std::string id = seed.profile.value("itemId", std::string("profile"));
            data.items.put(account, MailboxSeed::kProfileFolderId, id, seed.profile);
        }
    }
    data.folders.put(account, folder(MailboxSeed::kContactFolderId, MailboxSeed::kContactServerType, "ungrouped", 8));
    data.folders.put(account, folder(MailboxSeed::kRecentContactsFolderId, MailboxSeed::kRecentContactsServerType,
                                     "recent", 9));
    data.folders.put(account, folder(MailboxSeed::kBlockedFolderId, MailboxSeed::kBlockedServerType, "blocked", 10));
    for (const char* id : {MailboxSeed::kContactFolderId, MailboxSeed::kRecentContactsFolderId,
                           MailboxSeed::kBlockedFolderId}) {
        data.items.addFolder(account, id);
    }
    // The account's own sync point has no folder id.
    data.items.addFolder(account, "");
}

}  // namespace quenrak::testservice
