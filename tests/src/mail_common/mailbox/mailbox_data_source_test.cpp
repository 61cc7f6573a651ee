// The mailbox data source on a real user database: the two unread counts
// of the recount for a table of mailboxes, when its observers hear of it,
// the visit, the mailbox name, the account-row read, and the observer list.
#include <gtest/gtest.h>

#include "driver/util/clock.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "tests/src/mail_common/mailbox/mailbox_test_support.h"
#include "tests/src/skeleton/main_loop_wait.h"

namespace {

using mailboxtest::AccountDatabase;
using mailboxtest::RecordingObserver;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;

// One Mail row to insert; store() gives it its rid. The folder rid need not belong to a stored
// folder, which the case without folders relies on.
struct Mail {
    int64_t folderRid;
    int64_t sendDate;
    bool read;
};

// One Folder row to insert. Its folder id is made from the rid, so rid 8 becomes f8. unreadCount
// is the folder's own stored number, separate from the unread mails in it.
struct Folder {
    int64_t rid;
    int32_t type;
    int32_t unreadCount = 0;
};

// The rows to store and the two numbers the recount must then leave in the Account row: since
// counts unread mails newer than lastVisited, unread is the total.
struct MailboxCase {
    const char* name;
    std::vector<Folder> folders;
    std::vector<Mail> mails;
    int64_t lastVisited;
    int32_t since;
    int32_t unread;
};

// Inbox 1, drafts 3, sent 4, trash 5, spam 6 and a user folder 8.
std::vector<Folder> mailFolders() { return {{1, 0}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {8, 8}}; }

// Unread: three in the inbox (100, 200, 300), one in each of drafts, sent,
// trash and spam (400), two in the user folder (100, 500); read: two in the
// inbox and one in the user folder, all late.
std::vector<Mail> mailboxMails() {
    // Without a visit the total is 3 + 4 + 2 = 9, and without drafts, sent, trash and spam it is 3
    // + 2 = 5. The read mails have the latest dates, so a count that ignored isRead would show in
    // both numbers.
    return {{1, 100, false}, {1, 200, false}, {1, 300, false}, {1, 900, true}, {1, 901, true},
            {3, 400, false}, {4, 400, false}, {5, 400, false}, {6, 400, false},
            {8, 100, false}, {8, 500, false}, {8, 902, true}};
}

// The list is taken by value, so each case extends its own copy.
std::vector<Folder> with(std::vector<Folder> folders, Folder more) {
    folders.push_back(more);
    return folders;
}

// The observer is registered before each test body runs, so it hears every notice the source sends
// during the test. The database is declared first and is therefore destroyed after the source that
// works on it.
class MailboxDataSource : public ::testing::Test {
protected:
    void SetUp() override { source->AddObserver(observer); }

    // Replaces all folders and mails but leaves the two stored counts alone, so the next recount
    // is compared with the previous case's result.
    void store(const MailboxCase& c) {
        std::string sql = "DELETE FROM Mail WHERE 1=1; DELETE FROM Folder WHERE 1=1;";
        for (const auto& f : c.folders) {
            sql += "INSERT INTO Folder (rid, folderID, type, unreadCount) VALUES (" + std::to_string(f.rid) + ", 'f" +
                   std::to_string(f.rid) + "', " + std::to_string(f.type) + ", " + std::to_string(f.unreadCount) +
                   ");";
        }
        // Numbering can restart at 1 on each call because the Mail table has just been emptied.
        int64_t rid = 1;
        for (const auto& m : c.mails) {
            sql += "INSERT INTO Mail (rid, folderRID, sendDate, isRead) VALUES (" + std::to_string(rid++) + ", " +
                   std::to_string(m.folderRid) + ", " + std::to_string(m.sendDate) + ", " + (m.read ? "1" : "0") +
                   ");";
        }
        sql += "UPDATE Account SET lastVisitedDate = " + std::to_string(c.lastVisited) + ";";
        db.exec(sql);
    }
    // Recounts and waits until a notice would have reached "main".
    void recount() {
        // The order matters: the write job has to finish before main is drained, or a notice
        // posted by that job could be missed and a check that nobody was told would prove nothing.
        source->UpdateMailboxUnreadCountSinceLastVisited(db.address);
        flushWrites(db.context);
        drainMain();
    }
    // Gives the count since the last visit first and the total second, the order the expected
    // pairs use. std::stoi throws on empty text, so an Account row with both numbers must exist.
    std::pair<int32_t, int32_t> stored() {
        return {std::stoi(db.value("SELECT unreadCountSinceLastVisit FROM Account")),
                std::stoi(db.value("SELECT unreadCount FROM Account"))};
    }

    AccountDatabase db;
    std::shared_ptr<wan::MailboxDataSource> source =
        std::make_shared<wan::MailboxDataSource>(wan::SDKContext::sharedInstance());
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
};

TEST_F(MailboxDataSource, RecountsBothUnreadNumbersAndTellsTheObserversOnMainOnlyWhenOneChanged) {
    const std::vector<MailboxCase> cases = {
        // Never visited: every unread mail outside drafts, sent, trash and
        // spam arrived since; those four still count in the total.
        {"never visited", mailFolders(), mailboxMails(), 0, 5, 9},
        // Visited at 250: the inbox's 300 and the user folder's 500.
        {"visited at 250", mailFolders(), mailboxMails(), 250, 2, 9},
        // The unread folder's own count replaces the total when above 0.
        {"unread folder with a count", with(mailFolders(), {11, 11, 42}), mailboxMails(), 0, 5, 42},
        {"unread folder without a count", with(mailFolders(), {11, 11, 0}), mailboxMails(), 0, 5, 9},
        // Only the first drafts folder is set apart.
        {"a second drafts folder", with(mailFolders(), {13, 3}),
         [] {
             // The mail in the second drafts folder, rid 13, counts in both numbers: 5 + 1 = 6
             // since the last visit and 9 + 1 = 10 in total.
             auto mails = mailboxMails();
             mails.push_back({13, 400, false});
             return mails;
         }(),
         0, 6, 10},
        {"nothing unread", mailFolders(), {{1, 100, true}}, 0, 0, 0},
        {"no folders at all", {}, {{1, 100, false}, {3, 100, false}}, 50, 2, 2},
    };
    // Holds the counts the previous case left. The cases share one Account row, so their order
    // decides whether a notice is due. From the first case to the second the pair goes from (5, 9)
    // to (2, 9): one number changes, and that is enough for one notice.
    std::pair<int32_t, int32_t> before{0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store(c);
        const size_t heardBefore = observer->count();
        recount();
        EXPECT_EQ(stored(), std::make_pair(c.since, c.unread));
        const bool changed = stored() != before;
        // This has to stop the test on a mismatch, because back() below needs at least one
        // recorded notice.
        ASSERT_EQ(observer->count(), heardBefore + (changed ? 1 : 0));
        if (changed) {
            const auto heard = observer->heard().back();
            EXPECT_EQ(heard.email, db.address);
            EXPECT_EQ(heard.kind, wan::MailboxDataSource::kUnreadCountsChanged);
            EXPECT_TRUE(heard.onMain);
        }
        // The same counts again: stored again, nobody told.
        recount();
        EXPECT_EQ(stored(), std::make_pair(c.since, c.unread));
        EXPECT_EQ(observer->count(), heardBefore + (changed ? 1 : 0));
        before = stored();
    }
}

// The preset 7 and 5 differ from the expected results, so a visit that wrote nothing could not
// pass.
TEST_F(MailboxDataSource, AVisitStoresNowAndNothingArrivedSinceThenTellsTheObservers) {
    db.exec("UPDATE Account SET unreadCountSinceLastVisit = 7, lastVisitedDate = 5");
    // The replaced clock serves the whole process. It stays until the notice has arrived, so that
    // the visit's work sees the fixed time, and is then put back for later tests.
    wan::SetNowSecondsSource([] { return int64_t{1'700'000'123}; });
    source->VisitMailbox(db.address);
    ASSERT_TRUE(runMainUntil([&] { return observer->count() == 1; }));
    wan::SetNowSecondsSource(nullptr);
    EXPECT_EQ(db.value("SELECT lastVisitedDate FROM Account"), "1700000123");
    EXPECT_EQ(db.value("SELECT unreadCountSinceLastVisit FROM Account"), "0");
    EXPECT_EQ(observer->heard()[0].email, db.address);
    EXPECT_EQ(observer->heard()[0].kind, 1);
    EXPECT_TRUE(observer->heard()[0].onMain);
}

// Uses no fixture, because it needs a database whose Account table is empty. The visit's notice is
// awaited first, so any later rise of the count would come from the other three operations.
TEST(MailboxDataSourceWithoutRow, AVisitWritesNothingButStillTellsAndTheOtherOperationsDoNothing) {
    AccountDatabase db("bo@example.com", false);
    auto source = std::make_shared<wan::MailboxDataSource>(wan::SDKContext::sharedInstance());
    auto observer = std::make_shared<RecordingObserver>();
    source->AddObserver(observer);
    source->VisitMailbox(db.address);
    ASSERT_TRUE(runMainUntil([&] { return observer->count() == 1; }));

    bool read = false;
    source->QueryMailboxInfo(db.address, [&](const std::shared_ptr<wan::Account>&) { read = true; });
    source->UpdateMailboxName(db.address, "Bo");
    source->UpdateMailboxUnreadCountSinceLastVisited(db.address);
    // After the flush and the drain, a callback or notice from these operations would have run, so
    // the unchanged flag and count below mean that none was sent. The callback also refers to a
    // local variable and must not run after the test ends.
    flushWrites(db.context);
    drainMain();
    EXPECT_FALSE(read);
    EXPECT_EQ(observer->count(), 1u);
    // None of the operations may create the missing Account row, not even the visit, which does
    // tell its observers.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Account"), "0");
}

// The fixture's own database exists under another address, so this also shows that the operations
// do not fall back to it. With no database for the address there are no writes to flush, and
// draining main is enough.
TEST_F(MailboxDataSource, AnAddressWithoutADatabaseIsLeftAlone) {
    bool read = false;
    source->QueryMailboxInfo("nobody@example.com", [&](const std::shared_ptr<wan::Account>&) { read = true; });
    source->VisitMailbox("nobody@example.com");
    source->UpdateMailboxName("nobody@example.com", "x");
    source->UpdateMailboxUnreadCountSinceLastVisited("nobody@example.com");
    drainMain();
    EXPECT_FALSE(read);
    EXPECT_EQ(observer->count(), 0u);
}

TEST_F(MailboxDataSource, TheAccountRowIsReadOnMainAndTheMailboxNameStored) {
    source->UpdateMailboxName(db.address, "Ana's mail");
    // The name has to be stored before the query starts, or the row could still be read with the
    // old name.
    flushWrites(db.context);
    std::shared_ptr<wan::Account> row;
    bool onMain = false;
    source->QueryMailboxInfo(db.address, [&](const std::shared_ptr<wan::Account>& account) {
        row = account;
        onMain = wan::onMainThread();
    });
    ASSERT_TRUE(runMainUntil([&] { return row != nullptr; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(row->email(), db.address);
    EXPECT_EQ(row->mailboxName(), "Ana's mail");
    // Storing a name is not a change of the unread counts, so the observer hears nothing.
    EXPECT_EQ(observer->count(), 0u);
}

// SetUp has already added the fixture's observer, so the list becomes observer, other, observer,
// and one visit tells them two times and one time.
TEST_F(MailboxDataSource, AnObserverAddedTwiceHearsTwiceAndRemovingTakesOneEntryAway) {
    auto other = std::make_shared<RecordingObserver>();
    source->AddObserver(other);
    source->AddObserver(observer);
    EXPECT_EQ(source->Observers().size(), 3u);
    source->VisitMailbox(db.address);
    ASSERT_TRUE(runMainUntil([&] { return observer->count() == 2 && other->count() == 1; }));

    // The first matching entry is the one removed: observer, other, observer becomes other,
    // observer, and the later registration stays in force.
    source->RemoveObserver(observer);
    EXPECT_EQ(source->Observers(), (std::vector<std::shared_ptr<wan::MailboxDataSourceObserver>>{other, observer}));
    // Removing an observer that was never added leaves the list as it is.
    source->RemoveObserver(std::make_shared<RecordingObserver>());
    EXPECT_EQ(source->Observers().size(), 2u);
}

}  // namespace
