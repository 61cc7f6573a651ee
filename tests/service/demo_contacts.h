// The demo account's contact folders beside "ungrouped", "recent" and
// "blocked" (mailbox_seed.h), and ravi.kumar@example.org in "recent" and
// in the service's recipient search: a second personal folder "all" with no
// contacts of its own, "friend", the groups "Team A" and "Team B" of five
// contacts each (lin.wei@partner.example, a correspondent of the demo
// mailbox, in "Team A") and the empty group "Archive"; spam@bad.example in
// "blocked"; and the business cards of bob@quenrak.test,
// lin.wei@partner.example and mei.chen@quenrak.test in the company
// directory (none for the foreign olivia.brown@example.com).
#pragma once

#include <string>
#include <vector>

#include "tests/service/service_state.h"

namespace quenrak::testservice {

struct DemoContacts {
    static constexpr const char* kAllFolderId = "34";
    static constexpr const char* kFriendFolderId = "35";
    static constexpr const char* kTeamAFolderId = "36";
    static constexpr const char* kTeamBFolderId = "37";
    static constexpr const char* kArchiveFolderId = "38";
    static constexpr int kGroupServerType = 14;
};

void seedDemoContacts(StateData& data, const std::string& account);

// The open API's contact list ("openapi/contact/getList"): {"list": [{"name",
// "email", "itemId", "folderId"}], "total"} of the folder "folderId" names,
// "all" (or none) for every personal folder that is not a group.
nlohmann::json demoContactList(const StateData& data, const std::string& account, const std::string& folderId);

}  // namespace quenrak::testservice
