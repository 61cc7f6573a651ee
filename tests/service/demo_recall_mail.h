// The demo's mail the user sent to itself, for the reader's recall: one
// sent copy in the sent folder and one received copy in the inbox (one
// message id), with two attachments the reader shows as tiles. Its recall
// is scripted to run for two task-list reads ("2", "2") and then finish
// ("3"), when the inbox copy leaves the inbox (recall_store.h).
#pragma once

#include <cstdint>
#include <string>

#include "tests/service/service_state.h"

namespace quenrak::testservice {

struct DemoRecallMail {
    static constexpr const char* kSubject = "Note to self: the launch checklist";
    static constexpr const char* kSentId = "demo-self-sent";
    static constexpr const char* kInboxId = "demo-self-inbox";
    static constexpr const char* kSentFolderId = "4";
};

// Files both copies in `account`'s folders, dated `nowMs`, with their
// attachments' contents, and scripts their recall. Answers the inbox copy's id.
std::string seedDemoRecallMail(StateData& data, const std::string& account, int64_t nowMs);

}  // namespace quenrak::testservice
