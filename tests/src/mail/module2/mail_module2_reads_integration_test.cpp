// The mail module's row reads and live lists on a seeded account database:
// each read gives the stored rows (and its empty value without a
// database), each list holds its rows in order for every kind of folder,
// and a change made through the module reaches an open list as one delta
// on "main".
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "src/mail/service/sdk_config_data.h"
#include "tests/src/mail/module2/mail_module2_lists_world.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"

namespace {

using listsworld::DeltaCounter;
using listsworld::ListsWorld;
using listsworld::MailSeed;
using listsworld::SessionSeed;

// Turns rows into their item ids, so that sets of row objects can be compared by content and
// without regard to order.
std::set<std::string> itemIds(const wan::MailModule::MailSet& mails) {
    std::set<std::string> out;
    for (const auto& m : mails) out.insert(m->itemID());
    return out;
}

// Seeds a small account that most tests share. In s1, mail a (unread, with an attachment) and b
// (read) lie in the inbox and e (read) in projects; c of s2 is unread in the trash; d of s3 is
// unread and flagged in projects. The expected lists below follow from these rows, so a change
// here affects many tests.
class MailModuleReads : public ::testing::Test {
protected:
    MailModuleReads() {
        inbox = w.folderRid("1");
        trash = w.folderRid("4");
        projects = w.folderRid("5");
        // The last number is the conversation's date, which puts s1 before s2 before s3 in the
        // lists.
        w.session({"s1", "", 0, "", false, 0, 0, 300});
        w.session({"s2", "", 0, "", false, 0, 0, 200});
        w.session({"s3", "", 0, "", false, 0, 0, 100});
        w.mail({"a", "s1", inbox, 300, false, 0, true, "k1"});
        w.mail({"b", "s1", inbox, 290, true, 0, false, ""});
        w.mail({"c", "s2", trash, 200, false, 0, false, ""});
        w.mail({"d", "s3", projects, 100, false, 1, false, "k1"});
        w.mail({"e", "s1", projects, 280, true, 0, false, "k1"});
        // Links are rows of their own, beside the folder each mail names. Conversation reads by
        // folder depend on the links and mail reads on the mail's folder, so the two can give
        // different answers.
        w.link("s1", inbox);
        w.link("s1", projects);
        w.link("s2", trash);
        // s3 has a mail in the projects folder but no relation row.
    }
    ListsWorld w;
    int64_t inbox = 0, trash = 0, projects = 0;
};

// Calls the reads that return at once, without a live list, and compares them with the seeded
// rows.
TEST_F(MailModuleReads, RowReadsGiveTheStoredRows) {
    auto& m = *w.module;
    auto account = w.world.account;
    ASSERT_NE(w.sessionRow("s1"), nullptr);
    EXPECT_EQ(w.sessionRow("nope"), nullptr);
    ASSERT_NE(m.readMailWithItemID(account, "c"), nullptr);
    EXPECT_EQ(m.readMailWithItemID(account, "c")->sessionID(), "s2");
    // The newest of the conversation's mails with that key.
    ASSERT_NE(m.readmailWithBizKey("k1", "s1", account), nullptr);
    // Mails a (300) and e (280) of s1 both carry k1, and the later date wins. Mail d has the key
    // too, but belongs to s3.
    EXPECT_EQ(m.readmailWithBizKey("k1", "s1", account)->itemID(), "a");
    EXPECT_EQ(m.readmailWithBizKey("k1", "s2", account), nullptr);

    auto inboxRow = w.world.folder("1");
    // Counts read and unread mails alike: a and b.
    EXPECT_EQ(m.readMailCountsInFolder(inboxRow, account), 2);
    EXPECT_EQ(m.readMailCountsInFolder(w.world.folder("3"), account), 0);

    // The last argument is the read state to look for: false gives the unread mails and true the
    // read ones.
    EXPECT_EQ(itemIds(m.mailsInFolder(account, inboxRow, false)), (std::set<std::string>{"a"}));
    EXPECT_EQ(itemIds(m.mailsInFolder(account, inboxRow, true)), (std::set<std::string>{"b"}));
    // The unread folder reads the whole account, trash included.
    EXPECT_EQ(itemIds(m.mailsInFolder(account, w.localFolder(11), false)), (std::set<std::string>{"a", "c", "d"}));
    // Takes no account of the read state: d is unread, e is read.
    EXPECT_EQ(itemIds(m.allMailsInFolder(w.world.folder("5"), account)), (std::set<std::string>{"d", "e"}));
    EXPECT_EQ(itemIds(m.mailsInSession(account, w.sessionRow("s1"))), (std::set<std::string>{"a", "b", "e"}));

    const auto s1 = w.sessionRow("s1");
    // This read gives the rids of the conversations, whereas the unread one below gives the rows
    // themselves.
    EXPECT_EQ(m.sessionsInFolder(account, inboxRow), (std::unordered_set<int64_t>{static_cast<int64_t>(s1->rid())}));
    auto unread = m.unreadSessionsInFolder(w.world.folder("4"), account);
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ((*unread.begin())->sessionID(), "s2");

    // Each folder once, however many conversations lie in it; a relation
    // whose folder row is gone is skipped.
    w.link("s2", inbox);
    w.world.exec("INSERT INTO SessionFolderRelation (sessionRid, folderRid) VALUES (" + std::to_string(s1->rid()) +
                 ", 99999)");
    // Folder "1" comes from s1 and s2, "4" from s2 and "5" from s1. s3 adds nothing, since it has
    // no link, and the link to 99999 has no folder to name.
    EXPECT_EQ(m.folderIdsOfSessions(account, {s1, w.sessionRow("s2"), w.sessionRow("s3")}),
              (std::unordered_set<std::string>{"1", "4", "5"}));
    EXPECT_TRUE(m.folderIdsOfSessions(account, {}).empty());

    EXPECT_TRUE(m.isSessionInFolder(account, s1, w.world.folder("5")));
    // Mail d of s3 does lie in this folder, but only a link counts, so the answer is no.
    EXPECT_FALSE(m.isSessionInFolder(account, w.sessionRow("s3"), w.world.folder("5")));
}

// The folder, conversation and mail passed in are real rows of the seeded account. Only the
// account is strange, so the empty answers come from its missing database and not from bad
// arguments.
TEST_F(MailModuleReads, EveryReadAndListIsEmptyWithoutADatabase) {
    auto stranger = std::make_shared<wan::MutableAccount>();
    stranger->setEmail("nobody@example.com");
    auto& m = *w.module;
    auto folder = w.world.folder("1");
    auto session = w.sessionRow("s1");
    auto mail = m.readMailWithItemID(w.world.account, "a");
    EXPECT_EQ(m.readSession(stranger, "s1"), nullptr);
    EXPECT_EQ(m.readMailWithItemID(stranger, "a"), nullptr);
    EXPECT_EQ(m.readMailCountsInFolder(folder, stranger), 0);
    EXPECT_EQ(m.readTag(stranger, "1"), nullptr);
    EXPECT_TRUE(m.getAllTags(stranger).empty());
    EXPECT_TRUE(m.mailsInFolder(stranger, folder, false).empty());
    EXPECT_TRUE(m.mailsInSession(stranger, session).empty());
    EXPECT_TRUE(m.folderIdsOfSessions(stranger, {session}).empty());
    EXPECT_FALSE(m.isSessionInFolder(stranger, session, folder));
    // Has no result to check; the call just has to return without a database.
    m.updateSessionVisitDate(stranger, session);
    // Without a database the lists are null, not empty, so a caller must test the pointer before
    // using it.
    EXPECT_EQ(m.sessionSQLModel(stranger, folder), nullptr);
    EXPECT_EQ(m.mailSQLModel(stranger, session), nullptr);
    EXPECT_EQ(m.mailSQLModelWithMails({mail}, stranger), nullptr);
    EXPECT_EQ(m.getTagProxyModel(stranger), nullptr);
}

// Three conversations with the same sort index, 5, are visited. They differ in type, key and
// parent, and only one may lose its index.
TEST_F(MailModuleReads, VisitDateUnpinsOnlyTopLevelCalendarConversations) {
    w.session({"cal", "", 1, "key", false, 0, 5, 10});
    w.session({"child", "cal", 1, "key", false, 0, 5, 10});
    w.session({"plain", "", 0, "", false, 0, 5, 10});
    for (const char* id : {"cal", "child", "plain"}) {
        auto before = w.sessionRow(id);
        // The update works on the stored row and not on the object passed in, so a caller that
        // needs the new date must read the conversation again.
        w.module->updateSessionVisitDate(w.world.account, before);
        EXPECT_EQ(before->lastVisitDate(), 0) << "the caller's row stays as it was";
    }
    // Taken after the updates, so the stored dates may lie slightly behind it; the check below
    // allows a difference of 5.
    const auto now = zorvel::date::now_time_interval();
    auto rows = w.world.rows("SELECT sessionID, sortIndex, lastVisitDate FROM Session WHERE "
                             "sessionID IN ('cal','child','plain') ORDER BY sessionID");
    ASSERT_EQ(rows.size(), 3u);
    // Joins id and sort index to check both at once. "cal0" is the top-level one reset to 0; the
    // child, which has a parent, and the plain one of type 0 keep their 5.
    EXPECT_EQ(rows[0][0] + rows[0][1], "cal0");
    EXPECT_EQ(rows[1][0] + rows[1][1], "child5");
    EXPECT_EQ(rows[2][0] + rows[2][1], "plain5");
    for (const auto& row : rows) EXPECT_LE(std::abs(std::stoll(row[2]) - now), 5) << row[0];
}

// Four more tags are stored, but only 'work' and 'home' count as user tags: 'imp' is left out
// although its type is 0 like theirs, and 'other' has type 1.
TEST_F(MailModuleReads, TagReadsSeeOnlyUserTagsOfTheSharedList) {
    // Beside the system tags the account's set-up stores ("1", "2", "11").
    w.world.exec("INSERT INTO Tag (tagName, tagValue, tagType) VALUES ('imp', '6', 0), "
                 "('work', '20', 0), ('home', '21', 0), ('other', '22', 1)");
    auto list = w.module->getTagProxyModel(w.world.account);
    ASSERT_NE(list, nullptr);
    // Both calls must return the same object, since the account's callers share one list.
    EXPECT_EQ(list, w.module->getTagProxyModel(w.world.account));
    // The list is the tag cache's proxy over its live list: wait for its rows.
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return w.module->getAllTags(w.world.account).size() == 2; }));
    auto tags = w.module->getAllTags(w.world.account);
    std::set<std::string> values;
    for (const auto& [value, tag] : tags) values.insert(value);
    EXPECT_EQ(values, (std::set<std::string>{"20", "21"}));
    ASSERT_NE(w.module->getTagWithTagValue("21", w.world.account), nullptr);
    EXPECT_EQ(w.module->getTagWithTagValue("21", w.world.account)->tagName(), "home");
    // Looks only among the user tags, so it finds nothing for "1", while `readTag` below reads the
    // table and finds the same tag.
    EXPECT_EQ(w.module->getTagWithTagValue("1", w.world.account), nullptr);
    ASSERT_NE(w.module->readTag(w.world.account, "1"), nullptr);
    EXPECT_EQ(w.module->readTag(w.world.account, "1")->tagValue(), "1");
}

// The conversation list of each kind of folder, with the calendar helper
// on and off.
TEST_F(MailModuleReads, ConversationListsOfEachFolderKind) {
    // The setting belongs to a process-wide singleton. A destructor puts it back even when a
    // failed ASSERT leaves the test early.
    struct Reset {
        ~Reset() { zorvel::Singleton<wan::SDKConfigData>::sharedInstance()->setCalendarHelper(false); }
    } reset;
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    // Beside s1..s3 (normal, dated 300, 200, 100):
    w.session({"cal-top", "", 1, "key", true, 0, 0, 250});
    w.session({"cal-nokey", "", 1, "", false, 5, 0, 240});
    w.session({"cal-child", "cal-top", 1, "key", true, 0, 0, 230});
    w.session({"imp", "NULL", 3, "", true, 7, 0, 220});
    w.session({"visited", "", 0, "", false, 9, 0, 150});
    for (const char* id : {"cal-top", "cal-nokey", "cal-child", "imp", "visited"}) w.link(id, w.folderRid("5"));

    // These folders exist only in memory. The local one works without a row because its list is
    // chosen by type; the other, not marked as local, is looked up through links, and none lead to
    // it.
    auto flagged = std::make_shared<wan::MutableFolder>();
    flagged->setType(2);
    flagged->setIsLocalFolder(true);
    auto serverFlagged = std::make_shared<wan::MutableFolder>();
    serverFlagged->setType(2);

    struct Case {
        std::string name;
        std::shared_ptr<wan::Folder> folder;
        bool helper;
        std::vector<std::string> expected;
    };
    // With the helper on, the server folder shows cal-top and hides its child; with it off,
    // cal-child takes its place. cal-nokey appears in neither. The rows run by falling date: s1
    // 300, cal-top 250, imp 220, visited 150. The recently read list goes by that date too, so
    // cal-nokey (240, visited at 5) comes before visited (150, visited at 9).
    const std::vector<Case> cases = {
        {"server folder, helper on", w.world.folder("5"), true, {"s1", "cal-top", "imp", "visited"}},
        {"server folder, helper off", w.world.folder("5"), false, {"s1", "cal-child", "imp", "visited"}},
        {"flagged, helper on", flagged, true, {"cal-top", "imp"}},
        {"flagged, helper off", flagged, false, {"cal-top", "cal-child", "imp"}},
        {"recently read", w.localFolder(1), false, {"cal-nokey", "visited"}},
        {"outbox lists every conversation", w.localFolder(7), false,
         {"s1", "cal-top", "cal-nokey", "cal-child", "imp", "s2", "visited", "s3"}},
        // A flagged folder the service owns is read through its relations.
        {"server folder of type 2", serverFlagged, false, {}},
    };
    for (const auto& c : cases) {
        // Set before the list is made, so that each list is built under its own case's setting.
        config->setCalendarHelper(c.helper);
        auto list = w.module->sessionSQLModel(w.world.account, c.folder);
        ASSERT_NE(list, nullptr) << c.name;
        EXPECT_EQ(w.shown(list, "sessionID"), c.expected) << c.name;
    }
}

// Loads a long list page by page and compares the whole result, so that a row repeated or lost at
// a page border shows up.
TEST_F(MailModuleReads, AFolderConversationListPagesThroughEveryConversationInOrder) {
    // 130 conversations of the projects folder (and the fixture's s1), their dates tied in threes
    // (the sort index breaks the ties), some linked to it twice; beside them
    // conversations of other folders and ones its condition leaves out.
    std::vector<std::string> expected;
    for (int i = 0; i < 130; ++i) {
        const std::string id = "p" + std::to_string(i);
        // Integer division gives p0, p1 and p2 the date 10000 with sort indexes 2, 1 and 0, and p3
        // the date 9990 with index 2. The date is compared first, so p3 comes after p2 despite its
        // higher index, and the expected order is simply p0, p1, p2 and so on.
        const int64_t date = 10000 - (i / 3) * 10;
        const int64_t sortIndex = 2 - i % 3;
        w.session({id, "", 0, "", false, 0, sortIndex, date});
        w.link(id, projects);
        // A second link to the same folder must not show the conversation twice or use up a place
        // on a page.
        if (i % 7 == 0) w.link(id, projects);
        if (i % 11 == 0) w.link(id, inbox);
        expected.push_back(id);
    }
    // The dates of both groups fall among those of the expected rows, from 10000 down to 9715, so
    // a wrongly included one would land on the first pages. The left-out ones are linked to the
    // folder, but have type 1 and no key, like cal-nokey above.
    for (int i = 0; i < 20; ++i) {
        w.session({"elsewhere" + std::to_string(i), "", 0, "", false, 0, 0, 10000 - i * 15});
        w.link("elsewhere" + std::to_string(i), inbox);
        w.session({"left-out" + std::to_string(i), "", 1, "", false, 0, 0, 10000 - i * 15});
        w.link("left-out" + std::to_string(i), projects);
    }
    expected.push_back("s1");  // the fixture's, dated before them all
    auto list = w.module->sessionSQLModel(w.world.account, w.world.folder("5"));
    ASSERT_NE(list, nullptr);
    // A fresh list holds only its first 50 rows, p0 to p49.
    EXPECT_EQ(w.shown(list, "sessionID"), std::vector<std::string>(expected.begin(), expected.begin() + 50));

    std::vector<uint64_t> added;
    for (int load = 0; load < 4; ++load) {
        // Shared with the callback, so the value outlives this round if the answer comes late. The
        // optional keeps "never answered" apart from "answered with 0 new rows".
        auto count = std::make_shared<std::optional<uint64_t>>();
        list->engine()->loadMore([count](uint64_t n) { *count = n; }, 0);
        w.settle(list);
        ASSERT_TRUE(count->has_value()) << "load " << load;
        added.push_back(**count);
    }
    // There are 131 conversations, of which 50 are shown at the start. The loads add 50 and then
    // the last 31; at the end of the list a load still answers, with 0.
    EXPECT_EQ(added, (std::vector<uint64_t>{50, 31, 0, 0}));
    EXPECT_EQ(w.shown(list, "sessionID"), expected);
}

// Opens one list of each kind over the same rows and checks its content and, with one exception,
// its order.
TEST_F(MailModuleReads, MailListsHoldTheirRowsInOrder) {
    auto account = w.world.account;
    auto& m = *w.module;
    auto drafts = w.folderRid("2");
    auto outbox = static_cast<int64_t>(w.localFolder(7)->rid());
    // Three newer unread mails of s1 in drafts, outbox and trash. Some lists must leave them out
    // and others must show them.
    w.mail({"f", "s1", drafts, 310, false, 0, false, ""});
    w.mail({"g", "s1", outbox, 320, false, 0, false, ""});
    w.mail({"h", "s1", trash, 330, false, 0, false, ""});
    w.world.exec("INSERT INTO MailTagRelation (mailRid, tagValue) SELECT rid, '20' FROM Mail WHERE itemID IN "
                 "('a','b','d')");
    w.world.exec("INSERT INTO SessionTagRelation (sessionRid, tagValue) SELECT rid, '20' FROM Session WHERE "
                 "sessionID IN ('s1','s3')");
    auto tag = std::make_shared<wan::MutableTag>();
    tag->setTagValue("20");
    auto flagged = std::make_shared<wan::MutableFolder>();
    flagged->setType(2);
    flagged->setIsLocalFolder(true);

    using V = std::vector<std::string>;
    // The conversation's list leaves out f, g and h, although they belong to s1 and are newer than
    // a.
    EXPECT_EQ(w.shown(m.mailSQLModel(account, w.sessionRow("s1")), "itemID"), (V{"a", "b", "e"}));
    EXPECT_EQ(w.shown(m.mailSQLModelWithFolder(account, w.world.folder("1")), "itemID"), (V{"a", "b"}));
    EXPECT_EQ(w.shown(m.mailSQLModelWithFolder(account, flagged), "itemID"), (V{"d"}));
    EXPECT_EQ(w.shown(m.unreadMailSQLModelWithFolder(account, w.world.folder("5")), "itemID"), (V{"d"}));
    // The account-wide unread list does include them, by falling date: h 330, g 320, f 310, a 300,
    // c 200, d 100. Mails b and e are missing because they are read.
    EXPECT_EQ(w.shown(m.unreadMailSQLModelWithFolder(account, w.localFolder(11)), "itemID"),
              (V{"h", "g", "f", "a", "c", "d"}));
    EXPECT_EQ(w.shown(m.attachmentMailSQLModelWithFolder(account, w.world.folder("1")), "itemID"), (V{"a"}));
    EXPECT_EQ(w.shown(m.attachmentMailSQLModelWithFolder(account, w.localFolder(11)), "itemID"), (V{"a"}));
    EXPECT_EQ(w.shown(m.mailSQLModelWithMail(account, m.readMailWithItemID(account, "c")), "itemID"), (V{"c"}));
    EXPECT_EQ(w.shown(m.bizSessionSQLModel(account, w.sessionRow("s1")), "sessionID"), V{});
    auto some = m.mailSQLModelWithMails({m.readMailWithItemID(account, "d"), m.readMailWithItemID(account, "a")},
                                        account);
    auto shownSome = w.shown(some, "itemID");
    // Sorted first because this check is about which mails the list holds, not about their order.
    std::sort(shownSome.begin(), shownSome.end());
    EXPECT_EQ(shownSome, (V{"a", "d"}));
    // Given nothing to show, these return null and not an empty list, so callers must check for
    // it.
    EXPECT_EQ(m.mailSQLModelWithMails({}, account), nullptr);
    EXPECT_EQ(m.sessionSQLModelWithSessions({}, account), nullptr);
    EXPECT_EQ(w.shown(m.sessionSQLModelWithSessions({w.sessionRow("s2")}, account), "sessionID"), (V{"s2"}));
    // Mail tags and conversation tags are separate relations: this list reads the tagged mails a,
    // b and d, while the conversation list below reads s1 and s3 from the other table. Of the
    // tagged mails only a has an attachment, and b is already read.
    EXPECT_EQ(w.shown(m.mailSQLModelForTag(account, tag), "itemID"), (V{"a", "b", "d"}));
    EXPECT_EQ(w.shown(m.attachmentMailSQLModelForTag(account, tag), "itemID"), (V{"a"}));
    EXPECT_EQ(w.shown(m.unreadMailSQLModelForTag(account, tag), "itemID"), (V{"a", "d"}));
    EXPECT_EQ(w.shown(m.sessionSQLModelForTag(account, tag), "sessionID"), (V{"s1", "s3"}));

    // Receivers refer to the mail by its item id, not its rid. Asked for status 4, the list drops
    // y, which has status 3, and z, which belongs to mail b.
    w.world.exec("INSERT INTO MailReceiver (mailId, email, deliverStatus) VALUES ('a', 'x@example.com', 4), "
                 "('a', 'y@example.com', 3), ('b', 'z@example.com', 4)");
    EXPECT_EQ(w.shown(m.mailReceiverSQLModel(account, m.readMailWithItemID(account, "a"), 4), "email"),
              (V{"x@example.com"}));
}

// A change made through the module reaches an open list once, on "main";
// the unread list keeps the mail the user has just read.
TEST_F(MailModuleReads, ChangesArriveAsOneDeltaAndUnreadListsKeepReadMails) {
    auto account = w.world.account;
    auto list = w.module->unreadMailSQLModelWithFolder(account, w.world.folder("5"));
    auto all = w.module->unreadMailSQLModelWithFolder(account, w.localFolder(11));
    ASSERT_EQ(w.shown(list, "itemID"), (std::vector<std::string>{"d"}));
    ASSERT_EQ(w.shown(all, "itemID").size(), 3u);
    // Added after both lists have shown their rows, so that the first load is not counted among
    // the deltas.
    auto counter = std::make_shared<DeltaCounter>();
    list->addDelegate(counter);

    moduleworld::Outcome outcome;
    w.module->changeReadStatus({w.module->readMailWithItemID(account, "d")}, true, account, outcome.success(),
                               outcome.failure());
    w.wait(outcome);
    EXPECT_EQ(w.world.value("SELECT isRead FROM Mail WHERE itemID = 'd'"), "1");
    // The open lists keep d in place although it no longer matches their condition; only its
    // `isRead` value changes, so the row does not vanish while the user is reading it.
    EXPECT_EQ(w.shown(list, "itemID"), (std::vector<std::string>{"d"}));
    EXPECT_EQ(w.shown(all, "itemID").size(), 3u);
    EXPECT_EQ(w.shown(list, "isRead"), (std::vector<std::string>{"1"}));
    // One change gives exactly one delta; more would mean that the list had announced the same
    // write again.
    EXPECT_EQ(counter->deltas, 1);
    EXPECT_FALSE(counter->offMain);
    list->removeDelegate(counter);

    // A list made afterwards no longer holds it.
    EXPECT_TRUE(w.shown(w.module->unreadMailSQLModelWithFolder(account, w.world.folder("5")), "itemID").empty());
}

}  // namespace
