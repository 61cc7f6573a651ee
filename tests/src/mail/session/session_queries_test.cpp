// The conversation look-ups and copy rules, and what the Session and
// relation tables add to the generated rows: the last sent mail relation,
// change bits after a write, and the tag relations' conversation index.
#include <gtest/gtest.h>

#include "src/mail/session/biz_session_builder.h"
#include "src/mail/session/session_util.h"
#include "tests/src/mail/session/session_test_support.h"

namespace {

using namespace sessiontest;
using SqlTexts = std::vector<std::string>;

// Four mails make three conversations, and each look-up is asked both for something it must find
// and for something it must not: an unknown or empty id, a biz type no mail has, a folder without
// mails of "plain".
TEST(SessionUtil, LookUpsAnswerTheirRowsOnly) {
    CalendarHelper helper(true);
    SessionDatabase db;
    db.add({.id = "i", .session = "cal", .date = 10, .bizType = 1, .bizKey = "k"});
    db.add({.id = "a", .session = "plain", .folder = kUser, .date = 20});
    db.add({.id = "b", .session = "plain", .folder = kUser, .date = 30});
    db.add({.id = "r", .session = "read", .folder = kUser, .date = 40, .read = true});
    // The look-ups read conversation rows, which the rebuild derives from the stored mails, so it
    // has to come after the last add.
    db.rebuild({"i", "a", "b", "r"});
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        EXPECT_FALSE(wan::SessionUtil::sessionWithSessionID(c, "nobody"));
        EXPECT_FALSE(wan::SessionUtil::sessionWithSessionID(c, ""));
        // Biz type 1 on mail "i" gives a parent row besides "cal". The parent has an id of its
        // own, and "cal" hangs below it as its single child.
        const auto parent = wan::SessionUtil::parentSessionWithBizType(c, 1);
        ASSERT_TRUE(parent);
        EXPECT_NE(parent->sessionID(), "cal");
        const auto children = wan::SessionUtil::sessionsWithParentSessionID(c, parent->sessionID());
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0]->sessionID(), "cal");
        EXPECT_FALSE(wan::SessionUtil::parentSessionWithBizType(c, 3));

        // Two unread mails in the folder: the conversation once; the read
        // one never.
        const auto unread =
            wan::SessionUtil::unreadSessionsInFolder(c, static_cast<int64_t>(db.folders[kUser]));
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_EQ(unread[0]->sessionID(), "plain");
        const auto plain = wan::SessionUtil::sessionWithSessionID(c, "plain");
        ASSERT_TRUE(plain);
        // Mails "a" and "b" lie in the same folder, so the conversation has one relation to it,
        // not one per mail.
        EXPECT_EQ(wan::SessionUtil::folderRelationsOfSession(c, static_cast<int64_t>(plain->rid())).size(), 1u);
        EXPECT_TRUE(wan::SessionUtil::folderRelation(c, static_cast<int64_t>(plain->rid()),
                                                     static_cast<int64_t>(db.folders[kUser])));
        EXPECT_FALSE(wan::SessionUtil::folderRelation(c, static_cast<int64_t>(plain->rid()),
                                                      static_cast<int64_t>(db.folders[kInbox])));
    });
}

TEST(SessionUtil, MergingAChildKeepsNonEmptyTextsAndTheNewerDate) {
    // The child fields are the input; date, brief and subject are what the parent must hold after
    // the merge.
    struct MergeCase {
        int64_t childDate;
        std::string childBrief;
        std::string childSubject;
        int64_t date;
        std::string brief;
        std::string subject;
    };
    // The parent starts with date 100. An equal date with empty texts keeps its brief but takes
    // over the empty subject; date 101 replaces all three; date 99 still hands over "b" and "s"
    // while the parent's date stays 100. So the texts do not depend on which side is newer.
    for (const auto& c : {MergeCase{100, "", "", 100, "parent brief", ""},
                          MergeCase{101, "child brief", "child subject", 101, "child brief", "child subject"},
                          MergeCase{99, "b", "s", 100, "b", "s"}}) {
        wan::MutableSession parent;
        parent.setSendDate(100);
        parent.setBrief("parent brief");
        parent.setSubject("parent subject");
        parent.setBizKey("pk");
        wan::MutableSession child;
        child.setSendDate(c.childDate);
        child.setBrief(c.childBrief);
        child.setSubject(c.childSubject);
        wan::SessionUtil::mergeChildSession(parent, child);
        EXPECT_EQ(parent.sendDate(), c.date) << c.childDate;
        EXPECT_EQ(parent.brief(), c.brief) << c.childDate;
        EXPECT_EQ(parent.subject(), c.subject) << c.childDate;
        // The child has no biz key set, and the merge must not clear the parent's with it.
        EXPECT_EQ(parent.bizKey(), "pk") << c.childDate;
    }
}

TEST(SessionTable, TheLastSentMailIsNullForNoneAndForADeletedMail) {
    SessionDatabase db;
    db.add({.id = "in", .session = "c", .date = 1});
    db.rebuild({"in"});
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) { EXPECT_FALSE(db.session("c")->lastestSentMail(c)); });
    db.add({.id = "out", .session = "c", .folder = kSent, .date = 2});
    db.rebuild({"out"});
    // The row is fetched once and used again after the delete, so both look-ups start from the
    // same stored relation.
    const auto row = db.session("c");
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        const auto sent = row->lastestSentMail(c);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->itemID(), "out");
    });
    // No rebuild follows, so the row in hand is unchanged; the look-up has to query the mail again
    // and answer null when it is gone.
    db.exec("DELETE FROM Mail WHERE itemID = 'out'");
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) { EXPECT_FALSE(row->lastestSentMail(c)); });
}

TEST(SessionTable, AFurtherUpdateWritesTheEarlierChangesAgainWithTheNewOne) {
    SessionDatabase db;
    auto row = std::make_shared<wan::MutableSession>(db.context);
    // The insert stays outside the traced calls, so the texts compared below are those of the
    // updates alone. A failed ASSERT in here leaves the lambda, not the test.
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) { ASSERT_TRUE(row->insertObject(c)); });
    row->setSubject("s");
    row->setSortIndex(1);
    const auto first = db.traced([&](const auto& c) { EXPECT_TRUE(row->updateObject(c)); });
    EXPECT_EQ(first, (SqlTexts{"UPDATE Session SET [subject] = (:subject), [sortIndex] = (:sortIndex) WHERE rid = ?"}));
    // A successful update does not clear the change bits, which is why the second update names
    // subject and sortIndex again.
    EXPECT_EQ(row->changeBits(), wan::MutableSession::kSubjectBit | wan::MutableSession::kSortIndexBit);
    row->setBrief("b");
    const auto second = db.traced([&](const auto& c) { EXPECT_TRUE(row->updateObject(c)); });
    // The columns do not follow the order of the setter calls: brief was set last but stands
    // between the other two.
    EXPECT_EQ(second, (SqlTexts{"UPDATE Session SET [subject] = (:subject), [brief] = (:brief), [sortIndex] = "
                                "(:sortIndex) WHERE rid = ?"}));
    // Joining "s", "b" and 1 gives "sb1"; a column left NULL would make the whole result NULL.
    EXPECT_EQ(db.value("SELECT subject || brief || sortIndex FROM Session"), "sb1");
}

// The tag relations are deleted by conversation on every tag rebuild; the
// index that makes that cheap survives the next set-up's index sweep.
TEST(SessionTable, TagRelationsKeepTheirConversationIndexAcrossSetUps) {
    SessionDatabase db;
    // The first pass sees the indexes of the first set-up, the second those after one reopen. The
    // whole list is compared, so an additional index fails as well as a lost one.
    for (int setup = 0; setup < 2; ++setup) {
        EXPECT_EQ(db.column("SELECT name FROM pragma_index_list('SessionTagRelation') ORDER BY name"),
                  (SqlTexts{"SessionTagRelation_sessionRid_idx", "SessionTagRelation_tagValue_idx"}))
            << "set-up " << setup + 1;
        db.reopen();
    }
    // A matching name does not show what is indexed, so the column is checked too, after the
    // reopen that ends the second pass.
    EXPECT_EQ(db.column("SELECT name FROM pragma_index_info('SessionTagRelation_sessionRid_idx')"),
              (SqlTexts{"sessionRid"}));
}

}  // namespace
