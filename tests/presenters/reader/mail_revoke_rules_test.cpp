// The recall status a screen shows for a mail, from the mail's task row
// (or its id when there is none), and how a reply of the recall API is
// readied for parsing.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mail_revoke_task_info.h"
#include "presenters/reader/mail_revoke_controller.h"

namespace {

// Two tables check pure rules without a service or a clock. This helper fills in the three task
// fields the status rule is tested on, and a null row stands for a mail without a task. The reply
// table hands each text to a callback object and reads back what it passes on.
std::shared_ptr<wan::MutableMailRevokeTaskInfo> row(int32_t status, int32_t recalled, int32_t total) {
    auto info = std::make_shared<wan::MutableMailRevokeTaskInfo>();
    info->setTaskStatus(status);
    info->setSuccRevokeRcptCnt(recalled);
    info->setTotalRcptCnt(total);
    return info;
}

// Without a row, the status is 1 only if exactly 12 characters follow the last $:
// "a$b$123456789012" counts 12, though 14 follow its first $. A row overrides the id, so
// "abc$123456789012" with a running task gives 2.
TEST(RevokeStatus, FollowsTheTaskRowOrTheFormOfTheId) {
    struct Case {
        const char* name;
        std::string mailId;
        std::shared_ptr<wan::MutableMailRevokeTaskInfo> row;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"no row, $ and 12", "abc$123456789012", nullptr, 1},
        {"no row, last $ counts", "a$b$123456789012", nullptr, 1},
        {"no row, $ and 11", "abc$12345678901", nullptr, 0},
        {"no row, $ and 13", "abc$1234567890123", nullptr, 0},
        {"no row, no $", "abc123456789012", nullptr, 0},
        {"running 0", "m", row(0, 0, 3), 2},
        {"running 2", "abc$123456789012", row(2, 0, 3), 2},
        {"finished, all", "m", row(3, 3, 3), 3},
        {"finished, 1 of 3", "m", row(3, 1, 3), 4},
        {"failed, 1 of 3", "m", row(5, 1, 3), 5},
        {"failed, all recalled", "m", row(5, 3, 3), 0},
        {"cancelled", "m", row(4, 0, 3), 0},
        {"unknown state", "m", row(7, 0, 3), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wan::MailRevokeController::RevokeStatusOf(c.mailId, c.row), c.status) << c.name;
    }
}

// A found brace does not mean the object is complete, so the parser must still cope with a broken
// tail. Without a brace the reply keeps its entities undecoded.
TEST(RevokeReply, IsDecodedAndCutToItsFirstBraceOrPassedOnAsItCame) {
    struct Case {
        const char* name;
        std::string reply;
        std::string text;
        bool found;
    };
    const std::vector<Case> cases = {
        {"plain object", "{\"resultCode\":\"success\"}", "{\"resultCode\":\"success\"}", true},
        {"entities and a preamble", "&lt;ok&gt; {&quot;resultCode&quot;: &quot;success&quot;}",
         "{\"resultCode\": \"success\"}", true},
        {"html page", "<html>&amp; busy</html>", "<html>&amp; busy</html>", false},
        {"empty", "", "", false},
        {"broken object keeps its tail", "x{\"resultCode\": \"succ", "{\"resultCode\": \"succ", true},
    };
    for (const auto& c : cases) {
        // Both start out wrong for the case, so a callback that is never called fails the checks.
        // They are read right after call(), which therefore has to answer before it returns.
        std::string text = "<not called>";
        bool found = !c.found;
        wan::MailRevokeCallback([&](const std::string& t, bool f) {
            text = t;
            found = f;
        }).call(c.reply);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
}

}  // namespace
