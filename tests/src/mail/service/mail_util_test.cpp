// The mail look-ups and folder counts on a real database: an unsent mail
// (no server id) is never found by an empty id, conversations come newest
// first, and the counts write only what changed.
#include <gtest/gtest.h>

#include "folder.h"
#include "mail.h"
#include "src/mail/service/mail_util.h"
#include "tests/src/mail/service/mail_database.h"
#include "tests/src/skeleton/main_loop_wait.h"

namespace {

using mailtest::MailDb;

// Folder 1 (rid 1): three mails, two unread, one an unsent mail without
// server id; folder 2 (rid 2): one read mail.
void fill(MailDb& db) {
    // The stored counts 7 and 7 of folder 1 disagree with its three mails and two unread ones, so
    // a recount is visible. Its last visit, 1700000150, lies between the unread mails 10 (sent at
    // 1700000100) and 12 (sent at 1700000300), so only mail 12 is unread since that visit.
    db.exec(
        "INSERT INTO Folder (rid, folderID, type, name, mailsCount, unreadCount, lastVisitDate) VALUES "
        "(1, 'f1', 0, 'Inbox', 7, 7, 1700000150), (2, 'f2', 8, 'User', 1, 0, 0);"
        "INSERT INTO Mail (rid, itemID, localID, subject, folderRID, isRead, sendDate, sessionID, flagType, receipt, "
        "shouldDetail, unReadReceiverCount, totoalReceiverCount) VALUES "
        "(10, 'm1', 'l1', 'a', 1, 0, 1700000100, 's1', 0, '', 0, 0, 0),"
        "(11, 'm2', 'l2', 'b', 1, 1, 1700000200, 's1', 0, '', 0, 0, 0),"
        "(12, '', 'l3', 'unsent', 1, 0, 1700000300, 's1', 0, '', 0, 0, 0),"
        "(13, 'm4', 'l4', 'c', 2, 1, 1700000400, 's2', 0, '', 0, 0, 0)");
}

std::vector<uint64_t> ridsOf(const std::vector<std::shared_ptr<wan::Mail>>& mails) {
    std::vector<uint64_t> rids;
    for (const auto& mail : mails) rids.push_back(mail->rid());
    return rids;
}

TEST(MailLookups, ServerAndLocalIdsFindTheirMailAndAnEmptyIdFindsNone) {
    MailDb db;
    fill(db);
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        ASSERT_NE(wan::MailUtil::mailWithItemId(c, "m2"), nullptr);
        EXPECT_EQ(wan::MailUtil::mailWithItemId(c, "m2")->rid(), 11u);
        EXPECT_EQ(wan::MailUtil::mailWithItemId(c, ""), nullptr);
        EXPECT_EQ(wan::MailUtil::mailWithItemId(c, "nobody"), nullptr);
        ASSERT_NE(wan::MailUtil::mailWithLocalId(c, "l3"), nullptr);
        EXPECT_EQ(wan::MailUtil::mailWithLocalId(c, "l3")->rid(), 12u);
        EXPECT_EQ(wan::MailUtil::mailWithLocalId(c, ""), nullptr);
        // Newest first by send date: 300, 200 and 100 past 1700000000 give 12, 11, 10. The unsent
        // mail is part of its conversation although it has no server id.
        EXPECT_EQ(ridsOf(wan::MailUtil::mailsInSession(c, "s1")), (std::vector<uint64_t>{12, 11, 10}));
        // Mails 10 and 12 are the unread ones; only their number is compared, so no order is fixed
        // here.
        EXPECT_EQ(ridsOf(wan::MailUtil::mailsInFolderWithReadStatus(c, 1, false)).size(), 2u);
        EXPECT_EQ(wan::MailUtil::mailCountInFolder(c, 1), 3);
        EXPECT_EQ(wan::MailUtil::unreadMailCountInFolder(c, 1), 2);
        EXPECT_EQ(wan::MailUtil::mailCountInFolder(c, 99), 0);
    });
    // Another row with the same id: none but the row itself here.
    EXPECT_EQ(wan::MailUtil::mailWithItemId(db.context, "m2", 11), nullptr);
    // Gives mail 13 the id of mail 11. The last argument is the rid to leave out, so the look-up
    // for 11 now finds 13 where it found nothing before.
    db.exec("UPDATE Mail SET itemID = 'm2' WHERE rid = 13");
    ASSERT_NE(wan::MailUtil::mailWithItemId(db.context, "m2", 11), nullptr);
    EXPECT_EQ(wan::MailUtil::mailWithItemId(db.context, "m2", 11)->rid(), 13u);
    // Mail 12 has an empty id and is not rid 11, so a plain comparison would return it; the empty
    // id has to be refused first.
    EXPECT_EQ(wan::MailUtil::mailWithItemId(db.context, "", 11), nullptr);
}

TEST(MailLookups, FolderCountsAreRecountedAndOnlyChangesWritten) {
    MailDb db;
    fill(db);
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        EXPECT_EQ(wan::MailUtil::updateFolderMailCount(c, wan::Folder::objectWithRID(1, c)), 3);
        // A missing folder counts as 0 and leaves the transaction usable for the calls after it.
        EXPECT_EQ(wan::MailUtil::updateFolderMailCount(c, nullptr), 0);
        wan::MailUtil::updateFolderUnreadCount(c, 1);
        wan::MailUtil::updateFolderUnreadSinceLastVisited(c, 1);
    });
    // Three mails, two of them unread, and one unread mail sent after the stored visit.
    EXPECT_EQ(db.column("SELECT mailsCount || '/' || unreadCount || '/' || unreadCountSinceLastVisit FROM Folder "
                        "WHERE rid = 1"),
              std::vector<std::string>{"3/2/1"});
    // The counts now match the rows, so a second run has to leave no statement in the trace.
    const auto unchanged = db.traced([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        wan::MailUtil::updateFolderMailCount(c, wan::Folder::objectWithRID(1, c));
        wan::MailUtil::updateFolderUnreadCount(c, 1);
        wan::MailUtil::updateFolderUnreadSinceLastVisited(c, 1);
    });
    // front() on an empty list would be undefined, but the message is evaluated only when the
    // check fails, and then the list has an entry.
    EXPECT_TRUE(unchanged.empty()) << unchanged.front();

    // A visit: unread mails sent after it.
    wan::MailUtil::updateFolderUnreadSinceLastVisited(db.context, 1, 1700000000);
    quenrak::test::flushWrites(db.context);
    // The visit moves back to 1700000000, before both unread mails, so the count rises from 1 to 2
    // and the given date is stored.
    EXPECT_EQ(db.column("SELECT unreadCountSinceLastVisit || '/' || lastVisitDate FROM Folder WHERE rid = 1"),
              std::vector<std::string>{"2/1700000000"});
}

TEST(MailLookups, FlagTypesAndTheirTags) {
    struct Case {
        std::set<std::string> tags;
        int32_t flag;
    };
    // Tag 1 wins over tag 2 when both are present, and tags such as 6 and 11 give no flag type.
    for (const auto& c : {Case{{}, 0}, Case{{"1"}, 1}, Case{{"2"}, 2}, Case{{"2", "1"}, 1}, Case{{"6", "11"}, 0}}) {
        EXPECT_EQ(wan::MailUtil::flagTypeFromTags(c.tags), c.flag);
    }
    using Tags = std::set<std::string>;
    // Tags 1 and 2 exclude each other: setting a flag type removes both, adds the one wanted, if
    // any, and keeps the other tags such as 6.
    EXPECT_EQ(wan::MailUtil::tagsWithFlagType({"1", "2", "6"}, 0), (Tags{"6"}));
    EXPECT_EQ(wan::MailUtil::tagsWithFlagType({"2", "6"}, 1), (Tags{"1", "6"}));
    EXPECT_EQ(wan::MailUtil::tagsWithFlagType({"1"}, 2), (Tags{"2"}));
    auto important = std::make_shared<wan::MutableMail>();
    important->setTags({"11"});
    EXPECT_TRUE(wan::MailUtil::isImportantMail(important));
    important->setTags({"1", "2"});
    EXPECT_FALSE(wan::MailUtil::isImportantMail(important));
}

}  // namespace
