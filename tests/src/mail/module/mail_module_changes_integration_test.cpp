// The mail module's changes of mails and conversations against the local
// test service: rows and conversations change in one write job before any
// request, the uploads bring the service into line, and every call answers
// once on "main".
#include <future>
#include <set>

#include <gtest/gtest.h>

#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"
#include "src/mail/tag/tags_globle_cache.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::Outcome;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;

class MailModuleChanges : public ::testing::Test {
protected:
    std::set<std::string> tagsOf(const json& mail) {
        std::set<std::string> out;
        if (mail.contains("tags")) {
            for (const auto& t : mail["tags"]) out.insert(t.get<std::string>());
        }
        return out;
    }
    std::string relations(const std::shared_ptr<wan::Mail>& mail) {
        std::string out;
        for (const auto& row : w.world.rows("SELECT tagValue FROM MailTagRelation WHERE mailRid = " +
                                            std::to_string(mail->rid()) + " ORDER BY tagValue")) {
            out += row[0] + ",";
        }
        return out;
    }

    // User tags "t1" and "t2", and a synced mail flagged and tagged "t1"
    // (its id; empty when the tag list never heard of the tags).
    std::string flaggedMailWithUserTag() {
        w.world.exec("INSERT INTO Tag (rid, tagName, tagValue, tagType) VALUES (9001, 'Work', 't1', 0), "
                     "(9002, 'Home', 't2', 0)");
        auto mail = json(mailworld::serverMail("tagged", "a@example.com", 1700000000000));
        mail["tags"] = json::array({"t1", "1"});
        const auto id = w.world.file("1", mail);
        if (!w.world.sync("1").ok) return "";
        // The account's tag list hears of the new rows through the database's
        // change notification; until then "t1" is no user tag to remove.
        auto cache = wan::TagsGlobleCache::GetInstance(wan::SDKContext::sharedInstance(), w.world.account);
        return runMainUntil([&] { return cache->hasTag("t1") && cache->hasTag("t2"); }) ? id : "";
    }

    ModuleWorld w;
};

TEST_F(MailModuleChanges, ReadFlagMoveAndDeleteOf120MailsReachTheServiceWithOneAnswerEach) {
    const auto ids = w.seed("1", 120);
    auto rows = w.mails(ids);
    ASSERT_EQ(rows.size(), 120u);

    {
        Outcome read;
        w.module->changeReadStatus(rows, true, w.world.account, read.success(), read.failure());
        w.wait(read);
        EXPECT_EQ(read.successes, 1);
        EXPECT_EQ(read.failures, 0);
        EXPECT_FALSE(read.offMain);
        EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE isRead = 1"), "120");
        const auto calls = w.rebuilds->all();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().mask, wan::SessionManager::kMaskRead);
        EXPECT_EQ(calls.back().rids.size(), 120u);
        for (const auto& id : ids) EXPECT_TRUE(w.serviceMail(id).value("read", false)) << id;
    }
    {
        // Nothing left to change: success, and no request.
        const auto before = w.requests("v1/items/update").size();
        Outcome again;
        w.module->changeReadStatus(w.mails(ids), true, w.world.account, again.success(), again.failure());
        w.wait(again);
        EXPECT_EQ(again.successes, 1);
        EXPECT_EQ(w.requests("v1/items/update").size(), before);
    }
    struct FlagCase {
        zorvel_gen::FlagType flag;
        const char* flagType;
        bool red;
        bool complete;
    };
    for (const auto& c : {FlagCase{zorvel_gen::FlagType::Red, "1", true, false},
                          FlagCase{zorvel_gen::FlagType::Complete, "2", false, true},
                          FlagCase{zorvel_gen::FlagType::None, "0", false, false}}) {
        Outcome flag;
        w.module->changeFlagStatus(w.mails(ids), c.flag, w.world.account, flag.success(), flag.failure());
        w.wait(flag);
        EXPECT_EQ(flag.successes, 1) << c.flagType;
        EXPECT_EQ(w.world.value(std::string("SELECT COUNT(*) FROM Mail WHERE flagType = ") + c.flagType), "120");
        EXPECT_EQ(w.rebuilds->all().back().mask, wan::SessionManager::kMaskFlags);
        const auto tags = tagsOf(w.serviceMail(ids[7]));
        EXPECT_EQ(tags.count("1") == 1, c.red) << c.flagType;
        EXPECT_EQ(tags.count("2") == 1, c.complete) << c.flagType;
        EXPECT_EQ(relations(w.world.mail(ids[7])), c.red ? "1," : c.complete ? "2," : "") << c.flagType;
    }
    {
        Outcome move;
        w.module->moveMails(w.mails(ids), w.world.folder("5"), w.world.account, move.success(), move.failure());
        w.wait(move);
        EXPECT_EQ(move.successes, 1);
        EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE folderRID = " +
                                std::to_string(w.world.folder("5")->rid())),
                  "120");
        EXPECT_EQ(w.rebuilds->all().back().mask, wan::SessionManager::kMaskAll);
        EXPECT_EQ(w.serviceMail(ids[0] + "@5").value("folderId", ""), "5");
        EXPECT_TRUE(w.serviceMail(ids[0]).is_null());
    }
    {
        // All already in the target: success without a request.
        const auto before = w.requests("v1/items/update").size();
        Outcome none;
        std::vector<std::shared_ptr<wan::Mail>> moved;
        for (const auto& row : w.world.rows("SELECT itemID FROM Mail")) moved.push_back(w.world.mail(row[0]));
        w.module->moveMails(moved, w.world.folder("5"), w.world.account, none.success(), none.failure());
        w.wait(none);
        EXPECT_EQ(none.successes, 1);
        EXPECT_EQ(w.requests("v1/items/update").size(), before);

        Outcome gone;
        w.module->deleteMails(moved, w.world.account, gone.success(), gone.failure());
        w.wait(gone);
        EXPECT_EQ(gone.successes, 1);
        EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail"), "0");
        EXPECT_TRUE(w.serviceMail(ids[0] + "@5").is_null());
    }
}

// A mail marked complete, then flagged red: the old flag is taken off and
// the new one set on the service in two batches that are both stored before
// either is sent, so that neither the clear's refusal nor a restart while
// it is in flight loses the new flag.
TEST_F(MailModuleChanges, AFlagSwitchIsStoredWholeAndItsNewFlagReachesTheServiceWhateverTheClearMeets) {
    const std::string stored = "SELECT content FROM PayloadDAO WHERE collection = 'OfflineTask' ORDER BY rid";
    auto completeMail = [&](const std::string& name) {
        auto mail = json(mailworld::serverMail(name, "a@example.com", 1700000000000));
        mail["tags"] = json::array({"2"});
        const auto id = w.world.file("1", mail);
        EXPECT_TRUE(w.world.sync("1").ok) << name;
        return id;
    };
    {
        // Both requests held at the service: neither batch has ended, and
        // both are stored.
        const auto id = completeMail("in flight");
        w.world.world.service.script("api", "v1/items/update", faults::sticky(faults::stall()));
        Outcome flag;
        w.module->changeFlagStatus({w.world.mail(id)}, zorvel_gen::FlagType::Red, w.world.account, flag.success(),
                                   flag.failure());
        ASSERT_TRUE(runMainUntil([&] {
            return w.world.world.service.waitForInFlight("api", "v1/items/update", 2, std::chrono::milliseconds(0));
        }));
        const auto rows = w.world.rows(stored);
        ASSERT_EQ(rows.size(), 2u);
        const auto clear = json::parse(rows[0][0], nullptr, false).dump();
        const auto set = json::parse(rows[1][0], nullptr, false).dump();
        EXPECT_NE(clear.find(R"("action":12)"), std::string::npos) << clear;
        EXPECT_NE(clear.find(R"("tagsToChange":["2"])"), std::string::npos) << clear;
        EXPECT_NE(set.find(R"("action":11)"), std::string::npos) << set;
        w.world.world.service.clearScripts("api", "v1/items/update");
        w.world.world.service.releaseStalled();
        w.wait(flag);
        EXPECT_EQ(flag.successes, 1);
        EXPECT_EQ(flag.calls(), 1);
        EXPECT_EQ(tagsOf(w.serviceMail(id)), (std::set<std::string>{"1"}));
        EXPECT_TRUE(w.world.rows(stored).empty());
    }
    {
        // The clear goes first and is refused (one batch at a time, so that
        // the refusal meets the clear): the new flag still goes out.
        const auto id = completeMail("clear refused");
        auto queue = wan::SDKRoot::GetTaskCenter()->queueWithID("mail_task_queue", 3, true);
        ASSERT_TRUE(queue);
        const int32_t concurrent = queue->maxConcurrentCount;
        queue->maxConcurrentCount = 1;
        w.world.world.service.script("api", "v1/items/update", faults::resultCode(1500, "busy"));
        Outcome flag;
        w.module->changeFlagStatus({w.world.mail(id)}, zorvel_gen::FlagType::Red, w.world.account, flag.success(),
                                   flag.failure());
        w.wait(flag);
        queue->maxConcurrentCount = concurrent;
        EXPECT_EQ(flag.calls(), 1);
        EXPECT_EQ(flag.failures, 1);
        EXPECT_EQ(w.world.mail(id)->flagType(), 1);
        // The service shows the flag the program shows.
        EXPECT_EQ(tagsOf(w.serviceMail(id)).count("1"), 1u);
        EXPECT_TRUE(w.world.rows(stored).empty());
    }
}

TEST_F(MailModuleChanges, RowsChangeBeforeTheRequestAndStayWhenTheServiceFails) {
    const auto ids = w.seed("1", 6);
    struct FaultCase {
        const char* name;
        quenrak::testservice::FaultScript script;
    };
    for (auto& c : {FaultCase{"500", faults::serverError()}, FaultCase{"drop", faults::drop()}}) {
        w.world.world.service.script("api", "v1/items/update", c.script);
        const bool read = std::string(c.name) == "500";
        Outcome outcome;
        w.module->changeReadStatus(w.mails(ids), read, w.world.account, outcome.success(), outcome.failure());
        w.wait(outcome);
        // A dropped upload is retried by the queue; either way one answer.
        EXPECT_EQ(outcome.calls(), 1) << c.name;
        if (read) EXPECT_EQ(outcome.failures, 1) << c.name;
        // Nothing is rolled back: the rows keep the user's change.
        EXPECT_EQ(w.world.value(std::string("SELECT COUNT(*) FROM Mail WHERE isRead = ") + (read ? "1" : "0")), "6")
            << c.name;
    }
}

TEST_F(MailModuleChanges, TagsRemoveThenAddAndTheImportantMarkBringsTheLocalTag) {
    const auto id = flaggedMailWithUserTag();
    ASSERT_FALSE(id.empty());

    Outcome change;
    w.module->changeMailTags({w.world.mail(id)}, {"t2"}, w.world.account, change.success(), change.failure());
    w.wait(change);
    EXPECT_EQ(change.successes, 1);
    EXPECT_EQ(change.failures, 0);
    auto updates = w.requests("v1/items/update");
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0]["mails"][0]["action"], 12);
    EXPECT_EQ(updates[0]["mails"][0]["tags"], json::array({"t1"}));
    EXPECT_EQ(updates[1]["mails"][0]["action"], 11);
    EXPECT_EQ(tagsOf(w.serviceMail(id)), (std::set<std::string>{"1", "t2"}));
    EXPECT_EQ(relations(w.world.mail(id)), "1,t2,");

    Outcome important;
    w.module->addTagsOnMails({w.world.mail(id)}, {"6"}, w.world.account, important.success(), important.failure());
    w.wait(important);
    EXPECT_EQ(important.successes, 1);
    EXPECT_EQ(relations(w.world.mail(id)), "1,11,6,t2,");

    // The caller's row is older than the stored one: the plan follows the
    // stored tags, so the user tag added since goes too.
    auto stale = w.world.mail(id);
    Outcome added;
    w.module->addTagsOnMails({w.world.mail(id)}, {"t1"}, w.world.account, added.success(), added.failure());
    w.wait(added);
    Outcome cleared;
    w.module->changeMailTags({stale}, {}, w.world.account, cleared.success(), cleared.failure());
    w.wait(cleared);
    EXPECT_EQ(cleared.successes, 1);
    EXPECT_EQ(relations(w.world.mail(id)), "1,11,6,");

    // Two mails, one answer.
    const auto two = w.seed("1", 2, 1, 1700001000000, "pair");
    Outcome both;
    w.module->changeMailTags(w.mails(two), {"t1"}, w.world.account, both.success(), both.failure());
    w.wait(both);
    EXPECT_EQ(both.calls(), 1);
    EXPECT_EQ(both.successes, 1);
}

// A tag change is in the rows when the call returns (the removal of a tag
// edit included); the uploads follow.
TEST_F(MailModuleChanges, TagChangesAreStoredWhenTheCallReturns) {
    const auto id = flaggedMailWithUserTag();
    ASSERT_FALSE(id.empty());

    Outcome added;
    w.module->addTagsOnMails({w.world.mail(id)}, {"6"}, w.world.account, added.success(), added.failure());
    EXPECT_EQ(relations(w.world.mail(id)), "1,11,6,t1,");
    w.wait(added);

    // Edited to t2: t1 is gone from the row and its relations at once; t2
    // comes with the add step after the removal's upload.
    Outcome change;
    w.module->changeMailTags({w.world.mail(id)}, {"t2"}, w.world.account, change.success(), change.failure());
    EXPECT_EQ(w.world.mail(id)->tags().count("t1"), 0u);
    EXPECT_EQ(relations(w.world.mail(id)), "1,11,6,");
    w.wait(change);
    EXPECT_EQ(change.successes, 1);
    EXPECT_EQ(relations(w.world.mail(id)), "1,11,6,t2,");
    EXPECT_EQ(tagsOf(w.serviceMail(id)), (std::set<std::string>{"1", "6", "t2"}));

    // Nothing to change: no upload, and the caller still hears once.
    const auto before = w.requests("v1/items/update").size();
    auto bare = w.seed("1", 1, 1, 1700002000000, "bare");
    Outcome nothing;
    w.module->changeMailTags(w.mails(bare), {}, w.world.account, nothing.success(), nothing.failure());
    w.wait(nothing);
    EXPECT_EQ(nothing.calls(), 1);
    EXPECT_EQ(nothing.successes, 1);
    EXPECT_EQ(w.requests("v1/items/update").size(), before);
}

TEST_F(MailModuleChanges, ConversationsMoveWithoutTheirSentRepliesAndDeleteOnce) {
    const auto inbox = w.seed("1", 4, 4, 1700000000000, "conv");
    auto reply = json(mailworld::serverMail("reply", mailworld::kEmail, 1700000900000, true));
    reply["sessionId"] = "conv-s0";
    const auto replyId = w.world.file("3", reply);
    ASSERT_TRUE(w.world.sync("3").ok);
    ASSERT_NE(w.world.mail(replyId), nullptr);
    // Moves give the mails new server ids: rows are followed by row id.
    std::vector<std::string> rids;
    for (const auto& row : w.mails(inbox)) rids.push_back(std::to_string(row->rid()));
    auto session = std::make_shared<wan::MutableSession>();
    session->setSessionID("conv-s0");

    Outcome move;
    w.module->moveSessions({session}, w.world.folder("5"), w.world.account, move.success(), move.failure());
    w.wait(move);
    EXPECT_EQ(move.successes, 1);
    EXPECT_EQ(w.world.mail(replyId)->folderRID(), w.world.folder("3")->rid());
    EXPECT_EQ(w.world.value("SELECT folderRID FROM Mail WHERE rid = " + rids[0]),
              std::to_string(w.world.folder("5")->rid()));

    // Two of the four into the trash locally, then delete the conversation:
    // the trashed ones go for good, the others move to the trash; one answer.
    w.world.exec("UPDATE Mail SET folderRID = " + std::to_string(w.world.folder("4")->rid()) +
                 " WHERE rid IN (" + rids[0] + ", " + rids[1] + ")");
    Outcome remove;
    w.module->deleteSessions({session}, w.world.account, remove.success(), remove.failure());
    w.wait(remove);
    EXPECT_EQ(remove.calls(), 1);
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE rid IN (" + rids[0] + ", " + rids[1] + ")"), "0");
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE sessionID = 'conv-s0' AND folderRID = " +
                            std::to_string(w.world.folder("4")->rid())),
              "3");

    // A conversation without mails: success at once.
    auto empty = std::make_shared<wan::MutableSession>();
    empty->setSessionID("nothing-here");
    Outcome nothing;
    w.module->deleteSessions({empty}, w.world.account, nothing.success(), nothing.failure());
    w.wait(nothing);
    EXPECT_EQ(nothing.successes, 1);
}

TEST_F(MailModuleChanges, DeleteSessionsWithoutATrashFolderFailsAndMovesNothing) {
    const auto ids = w.seed("1", 3, 3, 1700000000000, "solo");
    w.world.exec("DELETE FROM Folder WHERE type = 5");
    auto session = std::make_shared<wan::MutableSession>();
    session->setSessionID("solo-s0");
    Outcome outcome;
    w.module->deleteSessions({session}, w.world.account, outcome.success(), outcome.failure());
    w.wait(outcome);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.code, 300);
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE folderRID = " + std::to_string(w.world.folder("1")->rid())),
              "3");
    EXPECT_TRUE(w.requests("v1/items/update").empty());
}

TEST_F(MailModuleChanges, UnsupportedOperationsAndMissingDatabasesFailOnceWith300) {
    auto stranger = std::make_shared<wan::MutableAccount>();
    stranger->setEmail("nobody@example.com");
    std::vector<std::pair<const char*, std::function<void(Outcome&)>>> cases = {
        {"refreshSessionsForFolder",
         [&](Outcome& o) { w.module->refreshSessionsForFolder(nullptr, w.world.account, o.success(), o.failure()); }},
        {"loadMoreSessionsForFolder",
         [&](Outcome& o) { w.module->loadMoreSessionsForFolder(nullptr, w.world.account, o.success(), o.failure()); }},
        {"refreshMailsForSessions",
         [&](Outcome& o) { w.module->refreshMailsForSessions({}, w.world.account, o.success(), o.failure()); }},
        {"loadMoreMailsForSession",
         [&](Outcome& o) { w.module->loadMoreMailsForSession(nullptr, w.world.account, o.success(), o.failure()); }},
        {"cancelMailSend",
         [&](Outcome& o) { w.module->cancelMailSend(nullptr, w.world.account, o.success(), o.failure()); }},
        {"batchUpdateMails",
         [&](Outcome& o) {
             EXPECT_EQ(w.module->batchUpdateMails(0, nullptr, w.world.account, o.success(), o.failure(), nullptr),
                       nullptr);
         }},
        {"searchChatMails", [&](Outcome& o) { w.module->searchChatMails("x", w.world.account, nullptr, o.failure()); }},
        {"changeReadStatus without database",
         [&](Outcome& o) { w.module->changeReadStatus({}, true, stranger, o.success(), o.failure()); }},
        {"moveMails without folder",
         [&](Outcome& o) { w.module->moveMails({}, nullptr, w.world.account, o.success(), o.failure()); }},
    };
    for (auto& [name, call] : cases) {
        Outcome outcome;
        call(outcome);
        w.wait(outcome);
        EXPECT_EQ(outcome.failures, 1) << name;
        EXPECT_EQ(outcome.successes, 0) << name;
        EXPECT_EQ(outcome.code, 300) << name;
    }
}

TEST_F(MailModuleChanges, AMoveOfMailsFromSeveralFoldersRecountsTheDraftsItLeaves) {
    const auto inbox = w.seed("1", 2, 3, 1700000000000, "i");
    const auto drafts = w.seed("2", 4, 3, 1700000000000, "d");
    const std::string draftsCount = "SELECT mailsCount FROM Folder WHERE type = 3";
    struct Case {
        const char* name;
        std::vector<std::string> moved;
        const char* left;
    };
    // A conversation's mails come in any order: the draft need not be first.
    for (const auto& c : {Case{"inbox mail first", {inbox[0], drafts[0]}, "3"},
                          Case{"draft first", {drafts[1], inbox[1]}, "2"}}) {
        w.world.exec("UPDATE Folder SET mailsCount = 99 WHERE type = 3");
        Outcome move;
        w.module->moveMails(w.mails(c.moved), w.world.folder("5"), w.world.account, move.success(), move.failure());
        w.wait(move);
        EXPECT_EQ(move.successes, 1) << c.name;
        EXPECT_EQ(w.world.value(draftsCount), c.left) << c.name;
    }
}

TEST_F(MailModuleChanges, PinningIsLocalAndLocalDeleteRecountsTheOutbox) {
    auto session = std::make_shared<wan::MutableSession>(w.world.database);
    session->setSessionID("pinned");
    w.world.database->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { session->insertObject(c); });
    w.module->setSessionsTop({session}, true, w.world.account);
    EXPECT_EQ(w.world.value("SELECT sortIndex FROM Session WHERE sessionID = 'pinned'"), "1");
    w.module->setSessionsTop({session}, false, w.world.account);
    EXPECT_EQ(w.world.value("SELECT sortIndex FROM Session WHERE sessionID = 'pinned'"), "0");

    auto draft = w.module->createMail(w.world.account);
    ASSERT_NE(draft, nullptr);
    w.world.exec("UPDATE Mail SET folderRID = (SELECT rid FROM Folder WHERE type = 7) WHERE rid = " +
                 std::to_string(draft->rid()));
    // A delete the database refuses rolls back and says so.
    w.world.exec("CREATE TRIGGER keep_mail BEFORE DELETE ON Mail BEGIN SELECT RAISE(ABORT, 'kept'); END");
    EXPECT_FALSE(w.module->localDeleteMails({draft}, w.world.account));
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(draft->rid())), "1");
    w.world.exec("DROP TRIGGER keep_mail");

    EXPECT_TRUE(w.module->localDeleteMails({draft}, w.world.account));
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(draft->rid())), "0");
    EXPECT_EQ(w.world.value("SELECT mailsCount FROM Folder WHERE type = 7"), "0");
    EXPECT_TRUE(w.requests("v1/items/update").empty());
}

// A move of a whole folder cancelled before its write job runs changes
// nothing; cancelled once its local step has committed, it still reaches
// the service, since the rows here stay moved.
TEST_F(MailModuleChanges, AMoveOfAWholeFolderCancelledAfterItsLocalStepStillReachesTheService) {
    const auto ids = w.seed("1", 3);
    const std::string inTrash =
        "SELECT COUNT(*) FROM Mail WHERE folderRID = " + std::to_string(w.world.folder("5")->rid());
    {
        // The write queue is held until the handle is cancelled.
        std::promise<void> release;
        auto held = release.get_future().share();
        w.world.database->executeReadWrite([held](const std::shared_ptr<gem::ReadWriteConnection>&) { held.wait(); });
        auto handle = w.module->moveAllMails(w.world.account, w.world.folder("1"), w.world.folder("5"));
        ASSERT_NE(handle, nullptr);
        handle->cancel();
        release.set_value();
        quenrak::test::flushWrites(w.world.database);
        quenrak::test::drainMain();
        EXPECT_EQ(w.world.value(inTrash), "0");
        EXPECT_TRUE(w.requests("v1/items/update").empty());
    }
    auto handle = w.module->moveAllMails(w.world.account, w.world.folder("1"), w.world.folder("5"));
    ASSERT_NE(handle, nullptr);
    // The local step has committed; its upload waits for "main".
    quenrak::test::flushWrites(w.world.database);
    EXPECT_EQ(w.world.value(inTrash), "3");
    handle->cancel();
    EXPECT_TRUE(runMainUntil([&] {
        for (const auto& id : ids) {
            if (w.serviceMail(id + "@5").is_null()) return false;
        }
        return true;
    }));
    for (const auto& id : ids) EXPECT_TRUE(w.serviceMail(id).is_null()) << id;
    EXPECT_EQ(w.world.value(inTrash), "3");
}

}  // namespace
