// An account's mailbox as a client signing in first sees it: the folder list
// of the folder-list sync with the inbox (folder id "2", service type 2), the
// drafts, sent, trash and spam folders, the profile folder (service type 17)
// a user folder and the contact folders; the profile folder's item log with the account's one
// profile item; and the account's own sync point (folder id "", service
// type 20), whose log keeps its own key.
//
// Tests leave parts out (a list without the inbox or the profile folder),
// give the profile item other values or keys of the wrong kind, and change
// or delete it afterwards through the item store.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tests/service/service_state.h"

namespace quenrak::testservice {

struct MailboxSeed {
    static constexpr const char* kInboxId = "2";
    static constexpr const char* kProfileFolderId = "90";
    static constexpr int kProfileServerType = 17;
    static constexpr int kAccountSyncType = 20;
    // The contact folders: the personal "ungrouped" one, the recent
    // contacts and the blocked addresses, each with an empty item log.
    static constexpr const char* kContactFolderId = "31";
    static constexpr int kContactServerType = 9;
    static constexpr const char* kRecentContactsFolderId = "32";
    static constexpr int kRecentContactsServerType = 15;
    static constexpr const char* kBlockedFolderId = "33";
    static constexpr int kBlockedServerType = 16;

    bool inbox = true;
    bool profileFolder = true;
    // The profile item; null: none in the folder's log.
    nlohmann::json profile = nullptr;

    // A profile item with every key of the account's profile.
    static nlohmann::json profileItem(const std::string& account);
};

void seedMailbox(StateData& data, const std::string& account, const MailboxSeed& seed);

}  // namespace quenrak::testservice
