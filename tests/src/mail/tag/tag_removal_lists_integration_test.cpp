// A tag removed through the mail module leaves the live lists of its mails
// and conversations at the next change notice.
#include <gtest/gtest.h>

#include "src/mail/tag/tag_util.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::ModuleWorld;
using moduleworld::Outcome;
using quenrak::test::runMainUntil;

TEST(TagRemovalLists, TheTagsMailAndConversationListsEmptyAtTheNextNotice) {
    ModuleWorld w;
    Outcome created;
    w.module->createTag("Work", w.world.account, created.success(), created.failure());
    w.wait(created);
    ASSERT_EQ(created.successes, 1);
    auto tag = w.module->readTag(w.world.account, "t1");
    ASSERT_TRUE(tag);

    for (const char* subject : {"first", "second"}) {
        auto mail = mailworld::serverMail(subject, "a@example.com", 1700000000000);
        mail["tags"] = {"t1"};
        mail["sessionId"] = "s-work";
        w.world.file("1", mail);
    }
    // The sync's conversation rebuild relates the conversation to the tag.
    ASSERT_TRUE(w.world.sync("1").ok);
    ASSERT_EQ(w.world.value("SELECT COUNT(*) FROM SessionTagRelation WHERE tagValue = 't1'"), "1");

    auto mails = w.module->mailSQLModelForTag(w.world.account, tag);
    auto sessions = w.module->sessionSQLModelForTag(w.world.account, tag);
    ASSERT_TRUE(mails && sessions);
    ASSERT_EQ(w.world.value("SELECT COUNT(*) FROM MailTagRelation WHERE tagValue = 't1'"), "2");
    ASSERT_TRUE(runMainUntil([&] { return mails->numberOfObjects() == 2 && sessions->numberOfObjects() == 1; }))
        << mails->numberOfObjects() << " mails, " << sessions->numberOfObjects() << " conversations";

    Outcome removed;
    w.module->removeTag("t1", w.world.account, removed.success(), removed.failure());
    w.wait(removed);
    ASSERT_EQ(removed.successes, 1);
    EXPECT_FALSE(removed.offMain);
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Tag WHERE tagValue = 't1'"), "0");

    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM SessionTagRelation WHERE tagValue = 't1'"), "0");

    // The service took the tag off its mails; the next sync brings that,
    // and its rebuild of the conversation row is the lists' notice.
    ASSERT_TRUE(w.world.sync("1").ok);
    EXPECT_TRUE(runMainUntil([&] { return mails->numberOfObjects() == 0 && sessions->numberOfObjects() == 0; }))
        << mails->numberOfObjects() << " mails, " << sessions->numberOfObjects() << " conversations";
}

}  // namespace
