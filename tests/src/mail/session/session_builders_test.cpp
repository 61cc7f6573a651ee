// The conversation rebuild on a user database: the ordinary builder's
// columns and relations, the calendar conversations under their aggregate,
// the folder relation rewrite and the folder type cache.
#include <functional>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "src/mail/draft/localized_text.h"
#include "src/mail/session/biz_session_builder.h"
#include "src/mail/session/session_builder.h"
#include "tests/src/mail/session/session_test_support.h"

namespace {

using sessiontest::CalendarHelper;
using sessiontest::MailFixture;
using sessiontest::SessionDatabase;
using namespace sessiontest;
using SqlTexts = std::vector<std::string>;

// Fills a SessionDatabase with a few mails, rebuilds their conversations and reads back the
// Session rows with their folder and tag relations. The ordinary cases run from a table, each on a
// new database; the calendar tests switch the helper on or off and also look at the aggregate
// above the invitations. Mail dates are mostly small numbers, as their order is what counts, but
// the main calendar test uses the clock, because the aggregate is dated by it. The folder type
// tests use two databases with equal rids to show what the manager may reuse.
std::vector<std::string> senderEmailsAndNames(const wan::Session& row) {
    std::vector<std::string> out;
    for (const auto& s : row.senders()) out.push_back(s ? s->email() + "/" + s->name() : "null");
    return out;
}

// Each case builds a conversation "c" and checks what the rebuild left.
struct BuildCase {
    const char* name;
    // Adds the mails and rebuilds. A failed ASSERT in it leaves only this function, so check still
    // runs afterwards.
    std::function<void(SessionDatabase&)> run;
    // Gets the row of conversation "c" as read after run, or null when there is none, so a case
    // that expects a row asserts it before using it.
    std::function<void(SessionDatabase&, const std::shared_ptr<wan::Session>&)> check;
};

TEST(NormalSessionBuilder, ConversationsHoldWhatTheirLiveMailsSay) {
    const std::vector<BuildCase> cases = {
        {"a mail to oneself: the inbox copy is last, the sent copy is the last sent",
         [](SessionDatabase& db) {
             db.profile(kAccount);
             db.add({.id = "in", .session = "c", .folder = kInbox, .date = 200, .from = kAccount});
             db.add({.id = "out", .session = "c", .folder = kSent, .date = 201, .from = kAccount});
             db.rebuild({"in", "out"});
         },
         [](SessionDatabase& db, const std::shared_ptr<wan::Session>& row) {
             ASSERT_TRUE(row);
             // The sent copy is newer, 201 against 200, yet it is neither counted nor taken as the
             // last mail. It still serves as the last sent mail and adds the sent folder to the
             // relations.
             EXPECT_EQ(row->mailCount(), 1);
             EXPECT_EQ(row->lastMailRID(), db.mailRid("in"));
             EXPECT_EQ(static_cast<int64_t>(row->lastestSentMailRID()), db.mailRid("out"));
             EXPECT_EQ(row->subject(), "subject in");
             EXPECT_EQ(db.folderTypesOf(row), (std::set<int32_t>{kInbox, kSent}));
         }},
        {"only a self copy: counted 0 and still the last mail",
         [](SessionDatabase& db) {
             // The account's address comes in the list here and not as the main address, and the
             // mail still has to be known as a self copy.
             db.profile("someone@example.com", {kAccount});
             db.add({.id = "out", .session = "c", .folder = kSent, .date = 300, .from = kAccount});
             db.rebuild({"out"});
         },
         [](SessionDatabase& db, const std::shared_ptr<wan::Session>& row) {
             ASSERT_TRUE(row);
             // No counted mail exists, so the count is 0, but the self copy still supplies last
             // mail, subject and date. A count of 0 therefore does not mean that the row may be
             // deleted.
             EXPECT_EQ(row->mailCount(), 0);
             EXPECT_EQ(row->lastMailRID(), db.mailRid("out"));
             EXPECT_EQ(row->subject(), "subject out");
             EXPECT_EQ(row->sendDate(), 300);
         }},
        {"an address differing in case is not the account's",
         [](SessionDatabase& db) {
             db.profile(kAccount);
             db.add({.id = "in", .session = "c", .folder = kInbox, .date = 100});
             db.add({.id = "out", .session = "c", .folder = kSent, .date = 101, .to = {"Mia@Example.com"}});
             db.rebuild({"in", "out"});
         },
         [](SessionDatabase& db, const std::shared_ptr<wan::Session>& row) {
             ASSERT_TRUE(row);
             // Addresses are compared exactly, so the sent mail is no self copy: both mails count
             // and the newer one, 101, is the last.
             EXPECT_EQ(row->mailCount(), 2);
             EXPECT_EQ(row->lastMailRID(), db.mailRid("out"));
         }},
        {"every mail in the trash: the row and its relations go",
         [](SessionDatabase& db) {
             db.add({.id = "a", .session = "c", .date = 1, .tags = {"1"}});
             db.add({.id = "b", .session = "c", .folder = kUser, .date = 2});
             db.rebuild({"a", "b"});
             // Read before the mails move, because the rid is needed for the relation checks once
             // the row is gone.
             const auto before = db.session("c");
             ASSERT_TRUE(before);
             // Two relations, one for the inbox and one for the user folder; without this the zero
             // checks below could pass on relations that were never there.
             ASSERT_EQ(db.relationRows("SessionFolderRelation", before->rid()), 2u);
             db.change({.id = "a", .session = "c", .folder = kTrash, .date = 1, .tags = {"1"}});
             db.change({.id = "b", .session = "c", .folder = kTrash, .date = 2});
             db.rebuild({"a", "b"});
             EXPECT_EQ(db.relationRows("SessionFolderRelation", before->rid()), 0u);
             EXPECT_EQ(db.relationRows("SessionTagRelation", before->rid()), 0u);
         },
         [](SessionDatabase& db, const std::shared_ptr<wan::Session>& row) {
             EXPECT_FALSE(row);
             EXPECT_EQ(db.value("SELECT COUNT(*) FROM Session"), "0");
         }},
        {"drafts and outbox count for nothing: no row is made",
         [](SessionDatabase& db) {
             db.add({.id = "d", .session = "c", .folder = kDrafts, .date = 1});
             db.add({.id = "o", .session = "c", .folder = kOutbox, .date = 2});
             db.rebuild({"d", "o"});
         },
         [](SessionDatabase&, const std::shared_ptr<wan::Session>& row) { EXPECT_FALSE(row); }},
        {"the service's important tag brings the local one",
         [](SessionDatabase& db) {
             db.add({.id = "a", .session = "c", .date = 1, .tags = {"6"}});
             db.rebuild({"a"});
         },
         [](SessionDatabase& db, const std::shared_ptr<wan::Session>& row) {
             ASSERT_TRUE(row);
             // Tag 11 is added to the relation rows only; the row's own tag set stays as the mail
             // has it.
             EXPECT_EQ(row->tags(), (std::set<std::string>{"6"}));
             EXPECT_EQ(db.tagRelationsOf(row->rid()), (std::set<std::string>{"6", "11"}));
             EXPECT_FALSE(row->hasRedFlag());
         }},
        {"the red flag among the tags of several mails",
         [](SessionDatabase& db) {
             db.add({.id = "a", .session = "c", .date = 1, .tags = {"2"}});
             db.add({.id = "b", .session = "c", .date = 2, .tags = {"1"}});
             db.rebuild({"a", "b"});
         },
         [](SessionDatabase& db, const std::shared_ptr<wan::Session>& row) {
             ASSERT_TRUE(row);
             // The tags of all mails are merged, and the red flag follows tag 1 although it is on
             // only one of the two mails.
             EXPECT_EQ(row->tags(), (std::set<std::string>{"1", "2"}));
             EXPECT_EQ(db.tagRelationsOf(row->rid()), (std::set<std::string>{"1", "2"}));
             EXPECT_TRUE(row->hasRedFlag());
         }},
        {"senders: one per address, newest first, the newest mail's name",
         [](SessionDatabase& db) {
             db.add({.id = "a", .session = "c", .date = 1, .from = "ann@example.com", .fromName = "Ann Old"});
             db.add({.id = "b", .session = "c", .date = 2, .from = "bob@example.com", .fromName = "Bob"});
             db.add({.id = "c", .session = "c", .date = 3, .from = "ann@example.com", .fromName = "Ann New"});
             db.add({.id = "d", .session = "c", .date = 0, .from = ""});
             db.rebuild({"a", "b", "c", "d"});
         },
         [](SessionDatabase&, const std::shared_ptr<wan::Session>& row) {
             ASSERT_TRUE(row);
             // Mails a and c share an address and make one entry with the name from c, dated 3
             // against 1. Mail d has no sender address and adds no entry, but it is still counted,
             // hence 4 below.
             EXPECT_EQ(senderEmailsAndNames(*row), (SqlTexts{"ann@example.com/Ann New", "bob@example.com/Bob"}));
             EXPECT_EQ(row->mailCount(), 4);
         }},
        {"the read mask changes the read state only",
         [](SessionDatabase& db) {
             db.add({.id = "a", .session = "c", .date = 1, .read = true, .tags = {"5"}});
             db.add({.id = "b", .session = "c", .date = 2, .read = false, .tags = {"5"}, .attach = true});
             db.rebuild({"a", "b"});
             ASSERT_FALSE(db.session("c")->isRead());
             // The mail changes its tag and sender and no longer asks for an attachment, along
             // with becoming read. With the read mask only the last of these may reach the row.
             db.change({.id = "b", .session = "c", .date = 2, .read = true, .tags = {"7"}, .from = "zed@example.com"});
             // A third mail in another folder would change both the count and the folder relations
             // in a full rebuild. Its date 0 keeps it from becoming the last mail.
             db.add({.id = "x", .session = "c", .folder = kUser, .date = 0, .read = true});
             db.rebuild({"b"}, wan::SessionManager::kMaskRead);
         },
         [](SessionDatabase& db, const std::shared_ptr<wan::Session>& row) {
             ASSERT_TRUE(row);
             // All three mails are read now; before, the unread mail b made the whole conversation
             // unread.
             EXPECT_TRUE(row->isRead());
             EXPECT_EQ(row->tags(), (std::set<std::string>{"5"}));
             EXPECT_EQ(row->mailCount(), 2);
             EXPECT_TRUE(row->hasAttach());
             EXPECT_EQ(senderEmailsAndNames(*row), (SqlTexts{"ann@example.com/Ann"}));
             EXPECT_EQ(db.folderTypesOf(row), (std::set<int32_t>{kInbox}));
         }},
        {"mask 0 keeps the aggregates and refreshes the last mail",
         [](SessionDatabase& db) {
             db.add({.id = "a", .session = "c", .date = 1});
             db.rebuild({"a"});
             db.add({.id = "b", .session = "c", .date = 2, .priority = 1});
             // Mail b becomes the last mail and brings its priority 1, while the count stays 1 and
             // the subject stays that of mail a, since no mask bit asks for them.
             db.rebuild({"b"}, 0);
         },
         [](SessionDatabase& db, const std::shared_ptr<wan::Session>& row) {
             ASSERT_TRUE(row);
             EXPECT_EQ(row->lastMailRID(), db.mailRid("b"));
             EXPECT_EQ(row->priority(), 1);
             EXPECT_EQ(row->mailCount(), 1);
             EXPECT_EQ(row->subject(), "subject a");
         }},
        {"a mail whose folder row is gone does not count",
         [](SessionDatabase& db) {
             db.add({.id = "a", .session = "c", .date = 1});
             db.add({.id = "ghost", .session = "c", .folder = 999, .date = 5});
             db.rebuild({"a", "ghost"});
         },
         [](SessionDatabase& db, const std::shared_ptr<wan::Session>& row) {
             ASSERT_TRUE(row);
             EXPECT_EQ(row->mailCount(), 1);
             // The ghost mail is newer, 5 against 1, so it would be the last mail if it were
             // looked at before its folder is checked.
             EXPECT_EQ(row->lastMailRID(), db.mailRid("a"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, so the conversation id "c" and the mail ids can be used
        // again.
        SessionDatabase db;
        c.run(db);
        c.check(db, db.session("c"));
    }
}

TEST(NormalSessionBuilder, MailsWithoutAConversationIdChangeNothing) {
    SessionDatabase db;
    // An empty id is no conversation: a row for it would gather unrelated mails.
    db.add({.id = "a", .session = "", .date = 1});
    db.rebuild({"a"});
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Session"), "0");
}

TEST(SessionBuilder, FolderRelationsBecomeTheWantedSet) {
    SessionDatabase db;
    // Conversation 40 has folders 5 and 9 and wants 5 and 7; row 903 ties another conversation to
    // folder 9.
    db.exec("INSERT INTO SessionFolderRelation (rid, sessionRid, folderRid) VALUES (901, 40, 5), (902, 40, 9), (903, 41, 9)");
    db.write([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        wan::SessionBuilder::RebuildFolderRelations(c, 40, {5, 7});
    });
    // Row 901 keeps its rid because folder 5 stays wanted, 902 goes, and folder 7 gets a new row.
    // Its rid is assigned during the rewrite, so the expected text reads it from the table.
    EXPECT_EQ(db.column("SELECT rid || ':' || folderRid FROM SessionFolderRelation WHERE sessionRid = 40 ORDER BY "
                        "folderRid"),
              (SqlTexts{"901:5", db.value("SELECT rid FROM SessionFolderRelation WHERE folderRid = 7") + ":7"}));
    // Folder 9 is removed from conversation 40 only, so the delete has to be limited by the
    // conversation's rid too.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM SessionFolderRelation WHERE sessionRid = 41"), "1");
}

// Folder rids of different users' databases are unrelated: the manager's
// process-wide cache must not answer one database with another's folder.
TEST(SessionManager, FolderTypesAreCachedPerDatabase) {
    SessionDatabase first;
    SessionDatabase second;
    // The test depends on this: with different rids a cache shared by both databases would give no
    // wrong answer.
    ASSERT_EQ(first.folders[kInbox], second.folders[kInbox]);
    second.exec("UPDATE Folder SET type = 5 WHERE rid = " + std::to_string(second.folders[kInbox]));
    first.add({.id = "a", .session = "c", .date = 1});
    second.add({.id = "a", .session = "c", .date = 1});
    // The first database is rebuilt before the second, so its folder types are already known when
    // the same rid is asked for there.
    first.rebuild({"a"});
    second.rebuild({"a"});
    EXPECT_TRUE(first.session("c"));
    // Type 5 makes no conversation. An answer from the first database would say inbox and create
    // one.
    EXPECT_FALSE(second.session("c"));
}

// A user database replaced in the same run (moved aside, or cleared at
// sign-out and made again at the next sign-in) starts its row ids again:
// the manager must not route the new database's invitations by the old
// one's folder types. Here the old inbox's rid is the new sent folder, and
// an invitation only in the sent folder is an ordinary conversation.
TEST(SessionManager, FolderTypesOfAReplacedDatabaseAreNotReused) {
    CalendarHelper helper(true);
    std::string name;
    int64_t inbox = 0;
    {
        // The inner scope destroys the first database before the second is made; only its name and
        // the inbox rid are carried over.
        SessionDatabase before;
        name = before.context->name();
        inbox = before.folders[kInbox];
        before.add({.id = "i", .session = "c", .date = 1, .bizType = 1, .bizKey = "k"});
        before.rebuild({"i"});
        ASSERT_TRUE(before.session("c"));
        // Shows that the first database did route the invitation by its inbox, so there is an old
        // answer that could be reused.
        ASSERT_EQ(before.session("c")->bizType(), 1);
    }
    SessionDatabase after;
    // Takes over the old name before the first rebuild, so that the two databases cannot be told
    // apart by name.
    after.context->setName(name);
    // As above, equal rids are what makes a stale folder type visible.
    ASSERT_EQ(after.folders[kInbox], inbox);
    after.exec("UPDATE Folder SET type = 4 WHERE rid = " + std::to_string(inbox));
    after.add({.id = "i", .session = "c", .date = 1, .bizType = 1, .bizKey = "k"});
    after.rebuild({"i"});
    const auto row = after.session("c");
    ASSERT_TRUE(row);
    // The same invitation gave 1 in the first database; reusing the old folder type would give 1
    // again.
    EXPECT_EQ(row->bizType(), 0);
    EXPECT_EQ(row->parentSessionID(), "");
}

// ---- calendar conversations

std::shared_ptr<wan::Session> aggregate(SessionDatabase& db) {
    std::shared_ptr<wan::Session> row;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        // The aggregate is the calendar row without a parent; its children have the same bizType
        // but name it as their parent. Only the first match is returned, so callers that need it
        // to be unique count the rows themselves.
        auto q = wan::Session::queryWithCondition("bizType = 1 AND parentSessionID = ''", c);
        if (q->next()) row = wan::Session::objectFromQuery(q, 0, false);
    });
    return row;
}

TEST(CalendarSessionBuilder, InvitationsSitUnderOneAggregateThatTakesTheirChanges) {
    CalendarHelper helper(true);
    SessionDatabase db;
    // The invitations are dated well after now, because the aggregate is dated by the clock when
    // it takes a change and only children newer than it are taken.
    const int64_t future = zorvel::date::now_time_interval() + 100000;
    db.add({.id = "i1", .session = "c1", .date = future, .bizType = 1, .bizKey = "k1"});
    db.add({.id = "i2", .session = "c2", .date = future + 10, .bizType = 1, .bizKey = "k2"});
    db.add({.id = "reply", .session = "c2", .folder = kSent, .date = future + 20, .bizType = 1, .bizKey = "r"});
    db.rebuild({"i1", "i2", "reply"});

    const auto parent = aggregate(db);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->sortIndex(), 1);
    ASSERT_EQ(parent->senders().size(), 1u);
    EXPECT_EQ(parent->senders()[0]->name(), wan::LocalizedText("calendar helper"));
    EXPECT_EQ(parent->senders()[0]->email(), "");
    // Conversation c2 also has a mail in the sent folder, but the aggregate belongs to the inbox
    // alone.
    EXPECT_EQ(db.folderTypesOf(parent), (std::set<int32_t>{kInbox}));
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Session WHERE bizType = 1 AND parentSessionID = ''"), "1");
    for (const char* id : {"c1", "c2"}) {
        const auto child = db.session(id);
        ASSERT_TRUE(child) << id;
        EXPECT_EQ(child->bizType(), 1) << id;
        EXPECT_EQ(child->parentSessionID(), parent->sessionID()) << id;
        EXPECT_FALSE(child->bizUpdated()) << id << ": taken by the aggregate";
    }
    // The own reply in the sent folder lends no key, but its date counts.
    EXPECT_EQ(db.session("c2")->bizKey(), "k2");
    // Key and date come from different mails: k2 from the invitation at future + 10, the date from
    // the reply at future + 20.
    EXPECT_EQ(db.session("c2")->sendDate(), future + 20);
    // Conversation c2 is the newer child, so the aggregate shows its invitation; the reply's
    // subject and key do not appear.
    EXPECT_EQ(parent->subject(), "subject i2");
    EXPECT_EQ(parent->bizKey(), "k2");

    // A new key marks the child; the next aggregate build takes it and dates
    // the aggregate now.
    db.add({.id = "i1b", .session = "c1", .date = future + 50000, .bizType = 1, .bizKey = "k1b"});
    // Builds the child alone. A full rebuild would go on to the aggregate, which clears the mark
    // before it could be seen.
    db.write([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        wan::CalendarSessionBuilder().BuildSession(c, "c1", 0);
    });
    EXPECT_TRUE(db.session("c1")->bizUpdated());
    // The two clock readings enclose the build, so the aggregate's date has to be the time of the
    // build and not the child's date, future + 50000.
    const int64_t before = zorvel::date::now_time_interval();
    db.write([](const std::shared_ptr<gem::ReadWriteConnection>& c) { wan::BizSessionBuilder::RebuildParent(1, c); });
    const int64_t after = zorvel::date::now_time_interval();
    EXPECT_FALSE(db.session("c1")->bizUpdated());
    const auto rebuilt = aggregate(db);
    EXPECT_GE(rebuilt->sendDate(), before);
    EXPECT_LE(rebuilt->sendDate(), after);
    // The key does come from the child, whose newest invitation is now i1b.
    EXPECT_EQ(rebuilt->bizKey(), "k1b");

    // A changed child no newer than the aggregate keeps its mark.
    db.add({.id = "i3", .session = "c3", .date = 5, .bizType = 1, .bizKey = "k3"});
    // Date 5 is far older than the aggregate, which was dated by the clock just above, so c3 is
    // stored with its mark but not taken.
    db.rebuild({"i3"});
    EXPECT_TRUE(db.session("c3")->bizUpdated());
    // The aggregate still shows what it took from c1.
    EXPECT_EQ(aggregate(db)->subject(), "subject i1b");

    // All of a conversation's mails in the trash: it goes with its relations.
    const auto gone = db.session("c1");
    // Both mails of c1 have to move, since one left in the inbox would keep the conversation
    // alive.
    db.change({.id = "i1", .session = "c1", .folder = kTrash, .date = future, .bizType = 1, .bizKey = "k1"});
    db.change({.id = "i1b", .session = "c1", .folder = kTrash, .date = future + 50000, .bizType = 1, .bizKey = "k1b"});
    db.rebuild({"i1", "i1b"});
    EXPECT_FALSE(db.session("c1"));
    EXPECT_EQ(db.relationRows("SessionFolderRelation", gone->rid()), 0u);
}

TEST(CalendarSessionBuilder, WithTheHelperOffInvitationsAreOrdinaryConversations) {
    CalendarHelper helper(false);
    SessionDatabase db;
    db.add({.id = "i1", .session = "c1", .date = 10, .bizType = 1, .bizKey = "k1"});
    db.add({.id = "i2", .session = "c2", .date = 20, .bizType = 1, .bizKey = "k2"});
    db.rebuild({"i1", "i2"});
    EXPECT_FALSE(aggregate(db));
    // Two rows for two conversations, so no aggregate hides under other column values.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Session"), "2");
    for (const auto& [id, key] : {std::pair{"c1", "k1"}, std::pair{"c2", "k2"}}) {
        const auto row = db.session(id);
        ASSERT_TRUE(row) << id;
        // The mails carry bizType 1, but the row is built as an ordinary one with 0. Only the key
        // is still taken over from the mail.
        EXPECT_EQ(row->bizType(), 0) << id;
        EXPECT_EQ(row->parentSessionID(), "") << id;
        EXPECT_EQ(row->bizKey(), key) << id;
        EXPECT_EQ(row->mailCount(), 1) << id;
    }
}

TEST(CalendarSessionBuilder, WithTheHelperOnEveryRebuildHasTheAggregateAndOrdinaryMailsStayOrdinary) {
    CalendarHelper helper(true);
    SessionDatabase db;
    // An ordinary inbox mail and an invitation in the sent folder share one conversation, so
    // neither alone makes it a calendar one.
    db.add({.id = "a", .session = "c", .date = 1});
    db.add({.id = "reply", .session = "c", .folder = kSent, .date = 2, .bizType = 1, .bizKey = "k"});
    db.rebuild({"a", "reply"});
    // The aggregate exists although no conversation belongs under it, so code that reads it cannot
    // expect it to have children.
    ASSERT_TRUE(aggregate(db));
    // The invitation lies in the sent folder only: ordinary conversation.
    const auto row = db.session("c");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->bizType(), 0);
    EXPECT_EQ(row->parentSessionID(), "");
}

}  // namespace
