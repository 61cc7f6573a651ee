// The tag and unread lists on a real user database, through the live list
// model: which rows a tag's lists show, and which rows stay or come in when
// rows change under an open list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acd/filter_sort_sql_model.h"
#include "mail.h"
#include "session.h"
#include "src/mail/service/list_sql_makers.h"
#include "tests/src/mail/service/mail_database.h"
#include "tests/support/live_list_wait.h"

namespace {

using Rids = std::vector<int64_t>;

template <class Row>
class LiveList {
public:
    LiveList(mailtest::MailDb& db, std::shared_ptr<acd::SQLMaker> maker, int64_t window) : db_(db) {
        model_ = std::make_shared<acd::FilterSortSQLModel<Row, Row>>();
        EXPECT_TRUE(model_->setup(db.context, "", "sendDate:0", "", window, nullptr, nullptr, false, std::move(maker),
                                  acd::ACDVariant(), true));
        settle();
    }

    // The listed rids in list order, once every change has been taken in.
    Rids shown() {
        settle();
        Rids rids;
        for (uint32_t r = 0; r < model_->numberOfRowsInSection(0); ++r) {
            rids.push_back(model_->objectAtACDIP(makeACDIP(0, r)).valueForKey("rid").longLongValue());
        }
        return rids;
    }

private:
    void settle() { quenrak::test::quiesceLiveList(db_.context, model_->engine()->readConnection()); }

    mailtest::MailDb& db_;
    std::shared_ptr<acd::FilterSortSQLModel<Row, Row>> model_;
};

class ListSQLMakerRows : public ::testing::Test {
protected:
    // Mails newest first by rid: sendDate is 100 times the rid.
    void mails(const std::string& values) {
        db.exec("INSERT INTO Mail (rid, itemID, folderRID, isRead, sendDate) VALUES " + values);
    }
    void mailTags(const std::string& values) {
        db.exec("INSERT INTO MailTagRelation (tagValue, mailRid) VALUES " + values);
    }

    mailtest::MailDb db;
};

// A value with a quote matches exactly itself, one that would end the
// literal early matches nothing else, and a row with two relation rows for
// the tag is listed once.
TEST_F(ListSQLMakerRows, TagListsShowExactlyTheRowsOfTheTagOnceEach) {
    mails("(1, 'm1', 7, 0, 100), (2, 'm2', 7, 0, 200), (3, 'm3', 7, 0, 300), (4, 'm4', 7, 0, 400), "
          "(5, 'm5', 7, 0, 500), (6, 'm6', 7, 1, 600)");
    mailTags("('it''s', 1), ('it''s', 2), ('it''s', 2), ('its', 3), ('it''''s', 4), ('it', 5), "
             "(''' OR ''1''=''1', 6), ('it''s', 6)");
    db.exec("INSERT INTO Session (rid, sessionID, parentSessionID, mailCount, sendDate) VALUES "
            "(11, 's11', '', 1, 100), (12, 's12', '', 2, 200), (13, 's13', '', 1, 300)");
    db.exec("INSERT INTO SessionTagRelation (tagValue, sessionRid) VALUES ('it''s', 11), ('it''s', 11), ('its', 12), "
            "('it''s', 13)");

    struct Case {
        std::string tag;
        Rids mails;
        Rids unreadMails;
    };
    const std::vector<Case> cases = {
        {"it's", {6, 2, 1}, {2, 1}},
        {"it''s", {4}, {4}},
        {"its", {3}, {3}},
        {"' OR '1'='1", {6}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        LiveList<wan::Mail> all(db, std::make_shared<wan::MailTagSQLMaker>("Mail", "", "sendDate:0", c.tag), 50);
        EXPECT_EQ(all.shown(), c.mails) << c.tag;
        LiveList<wan::Mail> unread(db, std::make_shared<UnreadTagMailSQLMaker>("isRead = 0", "sendDate:0", c.tag), 50);
        EXPECT_EQ(unread.shown(), c.unreadMails) << c.tag;
    }
    LiveList<wan::Session> sessions(db,
                                    std::make_shared<wan::MailTagSQLMaker>(
                                        "Session", "IFNULL(parentSessionID, '') = '' AND mailCount > 0", "sendDate:0",
                                        "it's"),
                                    50);
    EXPECT_EQ(sessions.shown(), (Rids{13, 11}));
}

// The list pages through the join: a window of 2 shows the two newest
// mails of the tag, each once, whatever rows of other tags lie between.
TEST_F(ListSQLMakerRows, TagWindowCountsRowsNotRelations) {
    mails("(1, 'm1', 7, 0, 100), (2, 'm2', 7, 0, 200), (3, 'm3', 7, 0, 300), (4, 'm4', 7, 0, 400)");
    mailTags("('t', 1), ('t', 2), ('t', 3), ('t', 3), ('t', 3), ('u', 4)");
    LiveList<wan::Mail> list(db, std::make_shared<wan::MailTagSQLMaker>("Mail", "", "sendDate:0", "t"), 2);
    EXPECT_EQ(list.shown(), (Rids{3, 2}));
}

TEST_F(ListSQLMakerRows, UnreadFolderListKeepsAShownMailThatIsReadAndAddsNoReadOne) {
    mails("(1, 'm1', 7, 0, 100), (2, 'm2', 7, 0, 200), (3, 'm3', 7, 1, 300), (4, 'm4', 8, 0, 400)");
    auto maker = std::make_shared<UnreadMailSQLMaker>("folderRID = 7 AND isRead = 0", "sendDate:0");
    maker->keepCondition = "folderRID = 7";
    LiveList<wan::Mail> list(db, maker, 50);
    EXPECT_EQ(list.shown(), (Rids{2, 1}));

    // Read while shown: stays. A read mail that was not shown changes: not added.
    db.exec("UPDATE Mail SET isRead = 1 WHERE rid = 2; UPDATE Mail SET subject = 'new' WHERE rid = 3");
    EXPECT_EQ(list.shown(), (Rids{2, 1}));
    // Read and moved out of the folder: the keep condition fails, it leaves;
    // a new unread mail of the folder comes in.
    db.exec("UPDATE Mail SET folderRID = 8 WHERE rid = 2");
    mails("(5, 'm5', 7, 0, 50)");
    EXPECT_EQ(list.shown(), (Rids{1, 5}));
}

TEST_F(ListSQLMakerRows, UnreadTagListKeepsAShownMailWhileItCarriesTheTag) {
    mails("(1, 'm1', 7, 0, 100), (2, 'm2', 7, 0, 200), (3, 'm3', 7, 1, 300)");
    mailTags("('t', 1), ('t', 2), ('t', 3)");
    LiveList<wan::Mail> list(db, std::make_shared<UnreadTagMailSQLMaker>("isRead = 0", "sendDate:0", "t"), 50);
    EXPECT_EQ(list.shown(), (Rids{2, 1}));

    db.exec("UPDATE Mail SET isRead = 1 WHERE rid = 2; UPDATE Mail SET subject = 'new' WHERE rid = 3");
    EXPECT_EQ(list.shown(), (Rids{2, 1}));
    // The tag taken off mail 2 (its row rewritten in the same job): it leaves.
    db.exec("DELETE FROM MailTagRelation WHERE mailRid = 2; UPDATE Mail SET subject = 'untagged' WHERE rid = 2");
    EXPECT_EQ(list.shown(), (Rids{1}));
}

TEST_F(ListSQLMakerRows, ConversationLosingTheLastRelationOfItsTagLeavesTheTagList) {
    db.exec("INSERT INTO Session (rid, sessionID, parentSessionID, mailCount, sendDate) VALUES "
            "(11, 's11', '', 1, 100), (12, 's12', '', 1, 200)");
    db.exec("INSERT INTO SessionTagRelation (rid, tagValue, sessionRid) VALUES (1, 't', 11), (2, 't', 11), "
            "(3, 't', 12)");
    LiveList<wan::Session> list(db,
                                std::make_shared<wan::MailTagSQLMaker>(
                                    "Session", "IFNULL(parentSessionID, '') = '' AND mailCount > 0", "sendDate:0", "t"),
                                50);
    EXPECT_EQ(list.shown(), (Rids{12, 11}));

    db.exec("DELETE FROM SessionTagRelation WHERE rid = 1; UPDATE Session SET subject = 'a' WHERE rid = 11");
    EXPECT_EQ(list.shown(), (Rids{12, 11}));
    db.exec("DELETE FROM SessionTagRelation WHERE rid = 2; UPDATE Session SET subject = 'b' WHERE rid = 11");
    EXPECT_EQ(list.shown(), (Rids{12}));
}

}  // namespace
