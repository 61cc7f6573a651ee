// Renaming and removing a tag against the local test service: what is sent,
// which answers apply, and that every task ends exactly once.
#include <gtest/gtest.h>

#include "driver/error/error.h"
#include "src/mail/tag/create_tag_task.h"
#include "src/mail/tag/remove_tag_task.h"
#include "src/mail/tag/update_tag_task.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::MailWorld;
using Rows = std::vector<std::vector<std::string>>;
namespace testservice = quenrak::testservice;

class TagChange : public ::testing::Test {
protected:
    void SetUp() override {
        // "t1" on the service and here, on a mail and a conversation.
        ASSERT_TRUE(world.run(std::make_shared<wan::CreateTagTask>("Work", context(), world.account)).ok);
        world.exec("INSERT INTO MailTagRelation (tagValue, mailRid) VALUES ('t1', 5), ('other', 5)");
        world.exec("INSERT INTO SessionTagRelation (tagValue, sessionRid) VALUES ('t1', 6), ('other', 6)");
    }
    static std::shared_ptr<wan::SDKContext> context() { return wan::SDKContext::sharedInstance(); }
    MailWorld::Outcome update(const std::string& id, const std::string& name, const std::string& color) {
        return world.run(std::make_shared<wan::UpdateTagTask>(id, name, color, context(), world.account));
    }
    MailWorld::Outcome remove(const std::string& id) {
        return world.run(std::make_shared<wan::RemoveTagTask>(id, context(), world.account));
    }
    // The "data" objects sent to a path.
    std::vector<json> sent(const std::string& path) {
        std::vector<json> out;
        for (const auto& request : world.world.service.requestsTo("api", path)) {
            if (auto data = testservice::auth_support::dataObject(request)) out.push_back(*data);
        }
        return out;
    }
    Rows tagRow() { return world.rows("SELECT tagName, tagColor, isTop, tagType FROM Tag WHERE tagValue = 't1'"); }
    Rows relations() {
        return world.rows("SELECT 'm', tagValue FROM MailTagRelation UNION ALL "
                          "SELECT 's', tagValue FROM SessionTagRelation ORDER BY 1, 2");
    }

    MailWorld world;
};

TEST_F(TagChange, TheServiceGetsExactlyTheseFields) {
    ASSERT_TRUE(update("t1", "", "").ok);
    ASSERT_TRUE(remove("t1").ok);
    const auto updates = sent("v1/tag/update");
    const auto removals = sent("v1/tag/remove");
    ASSERT_EQ(updates.size(), 1u);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(updates[0], (json{{"name", ""}, {"id", "t1"}, {"color", ""}, {"moxbin", false}}));
    EXPECT_EQ(removals[0], (json{{"id", "t1"}, {"moxbin", false}}));
}

TEST_F(TagChange, AnAcceptedUpdateRewritesTheRowEvenWithEmptyTexts) {
    world.exec("UPDATE Tag SET tagType = 1, isTop = 0, mailTotal = 9 WHERE tagValue = 't1'");
    const auto outcome = update("t1", "", "#00f");
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(tagRow(), (Rows{{"", "#00f", "1", "0"}}));
    EXPECT_EQ(world.value("SELECT mailTotal FROM Tag WHERE tagValue = 't1'"), "9");
}

TEST_F(TagChange, AnAcceptedRemovalTakesTheTagOffMailsAndConversationsToo) {
    const auto outcome = remove("t1");
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Tag WHERE tagValue = 't1'"), "0");
    EXPECT_EQ(relations(), (Rows{{"m", "other"}, {"s", "other"}}));
}

TEST_F(TagChange, ATagWithoutALocalRowStillEndsWell) {
    // Known to the service, not here (a sync not yet run).
    world.exec("DELETE FROM Tag WHERE tagValue = 't1'");
    const auto before = world.value("SELECT COUNT(*) FROM Tag");
    EXPECT_TRUE(update("t1", "Home", "#fff").ok);
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Tag"), before) << "no row is made";
    EXPECT_TRUE(remove("t1").ok);
    // Its relations are of a tag that is gone.
    EXPECT_EQ(relations(), (Rows{{"m", "other"}, {"s", "other"}}));
}

TEST_F(TagChange, AnswersOtherThanSuccessFailOnceAndChangeNothing) {
    struct Case {
        const char* what;
        testservice::FaultScript fault;
        int64_t code;
        const char* message;
    };
    const Case cases[] = {
        // The RPC client takes these as success; only "success" says the
        // service did it.
        {"numeric 200", testservice::faults::resultCode(200, "ok"), wan::TagChangeTask::kNotAppliedCode, ""},
        {"no resultCode", testservice::faults::withoutResultCode(), wan::TagChangeTask::kNotAppliedCode, ""},
        {"refused", testservice::faults::resultCode(1701, "tag is locked"),
         wan::Error(1701, "tag is locked", true).error_code(), "tag is locked"},
        // No answer of the service: whatever the transport reports.
        {"server error", testservice::faults::status(503), 0, nullptr},
    };
    for (const auto& c : cases) {
        for (const char* path : {"v1/tag/update", "v1/tag/remove"}) {
            world.world.service.script("api", path, c.fault);
            const auto outcome = std::string(path) == "v1/tag/update" ? update("t1", "Home", "#fff") : remove("t1");
            EXPECT_FALSE(outcome.ok) << c.what << " " << path;
            EXPECT_EQ(outcome.calls, 1) << c.what << " " << path;
            if (c.message) {
                EXPECT_EQ(outcome.code, c.code) << c.what << " " << path;
                EXPECT_EQ(outcome.message, c.message) << c.what << " " << path;
            }
            EXPECT_EQ(tagRow(), (Rows{{"Work", "#e5484d", "1", "0"}})) << c.what << " " << path;
            EXPECT_EQ(relations(), (Rows{{"m", "other"}, {"m", "t1"}, {"s", "other"}, {"s", "t1"}})) << c.what;
        }
    }
}

TEST_F(TagChange, AnUnknownTagIsAnErrorOfTheService) {
    const auto outcome = remove("t404");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.message, wan::Error(404, "tag not found", true).error_msg());
}

}  // namespace
