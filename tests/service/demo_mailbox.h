// The demo account's mailbox that the program quenrak-testservice serves:
// the account's folder list (mailbox_seed.h) with two user folders, one
// nested in the other, and about 300 mails over the past year in the inbox,
// sent, drafts, trash and user folders: threads of several mails, subjects
// in Chinese, Japanese and with emoji, HTML and plain bodies, attachments,
// and a few flagged and unread mails; three user tags (Work "t1", Family
// "t2", Travel "t3") on some inbox mails. Mails the account sends to itself
// arrive in its inbox too. Its correspondents are the people the search
// suggestions offer; its calendar is demo_calendar.h's.
//
// The content is fixed (a seeded generator), so two runs serve the same
// mailbox; only the dates follow the clock (`nowMs`).
#pragma once

#include <cstdint>
#include <string>

#include "tests/service/service_state.h"

namespace quenrak::testservice {

struct DemoMailbox {
    static constexpr int kMailCount = 300;
    // The text of the demo's one signature, marked for new mails.
    static constexpr const char* kSignatureText = "Demo User, Quenrak test team";
    static constexpr const char* kProjectsFolderId = "21";
    static constexpr const char* kArchiveFolderId = "22";  // inside "Projects"
    static constexpr int kTagCount = 3;
};

// Seeds `account`'s folders and mails; answers the number of mails filed.
int seedDemoMailbox(StateData& data, const std::string& account, int64_t nowMs);
// The mailbox's eight correspondents, as the people the web mail's search
// suggestions offer `account` (part of `seedDemoMailbox`).
void seedDemoSuggestPeople(StateData& data, const std::string& account);
// `count` plain mails more in the inbox, older than the demo's (so filed
// before them), for trying a big mailbox: mail i is "stored mail i" with
// summary "brief i", sent i minutes after two years ago (the newest last),
// read when i is odd, a conversation of its own; the shape of the
// benchmarks' stored folders.
void seedStoredMails(StateData& data, const std::string& account, int64_t nowMs, long count);

}  // namespace quenrak::testservice
