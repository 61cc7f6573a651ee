// Mail items of "v1/items/sync" applied through the folder sync: creations,
// modifications (the service's subject is not taken over), deletions, the
// change kinds, calendar replies, a full resync, the read-change notice
// (after the commit only), an answer that cannot be written, and items that
// name no mail.
#include <gtest/gtest.h>

#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::kEmail;
using mailworld::serverMail;
using Rows = std::vector<std::vector<std::string>>;

std::vector<std::string> idsOf(const json11::Json& info) {
    std::vector<std::string> ids;
    for (const auto& id : info["itemIds"].array_items()) ids.push_back(id.string_value());
    return ids;
}

TEST(MailSyncApply, CreatesModifiesDeletesAndChangesExactlyWhatTheServiceSays) {
    mailworld::MailWorld w;
    mailworld::NoticeLog readChanges(wan::MailSyncEntity::kReadChangeNotice);
    std::vector<std::string> presentAtNotice;
    auto probe = wan::NotificationCenter::defaultCenter()->addObserver(
        wan::MailSyncEntity::kReadChangeNotice, [&](const std::shared_ptr<wan::Notification>&) {
            // Observers run after the commit: another connection sees it.
            for (const auto& row : w.rows("SELECT itemID FROM Mail WHERE folderRID = (SELECT rid FROM Folder "
                                          "WHERE folderID = '1') ORDER BY itemID")) {
                presentAtNotice.push_back(row[0]);
            }
        });
    // An unsent mail in the outbox: empty server id.
    w.exec("INSERT INTO Mail (rid, itemID, localID, subject, folderRID, isRead, flagType, receipt, shouldDetail, "
           "unReadReceiverCount, totoalReceiverCount) SELECT 9000, '', 'local-1', 'unsent', rid, 0, 0, '', 0, 0, 0 "
           "FROM Folder WHERE type = 7");

    auto m1 = serverMail("one", "ann@x.test", 1700000001000);
    m1["cc"] = json::array({{{"address", "cc@x.test"}, {"alias", "C"}}});
    m1["tags"] = json::array({"1"});
    w.file("1", m1, "m1");
    w.file("1", serverMail("two", "bob@x.test", 1700000002000), "m2");
    w.file("1", serverMail("three", "ann@x.test", 1700000003000), "m3");
    auto first = w.sync("1");
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_EQ(first.created, (std::vector<std::string>{"m1", "m2", "m3"}));
    EXPECT_EQ(w.rows("SELECT itemID, subject, isRead, sendDate, flagType FROM Mail WHERE itemID != '' ORDER BY "
                     "itemID"),
              (Rows{{"m1", "one", "0", "1700000001", "1"},
                    {"m2", "two", "0", "1700000002", "0"},
                    {"m3", "three", "0", "1700000003", "0"}}));
    // From, to and cc of m1, as relations and as cached addresses.
    EXPECT_EQ(w.rows("SELECT r.type, r.email FROM MailAttendeeRelation r JOIN Mail m ON m.rid = r.mailRid WHERE "
                     "m.itemID = 'm1' ORDER BY r.type, r.email"),
              (Rows{{"0", "ann@x.test"}, {"1", "ann@x.test"}, {"3", "mia@example.com"}, {"4", "cc@x.test"}}));
    EXPECT_EQ(w.rows("SELECT email, positionMask FROM Attendee ORDER BY email"),
              (Rows{{"ann@x.test", "3"}, {"bob@x.test", "3"}, {"cc@x.test", "16"}, {"mia@example.com", "8"}}));
    EXPECT_EQ(w.rows("SELECT tagValue FROM MailTagRelation r JOIN Mail m ON m.rid = r.mailRid WHERE m.itemID = 'm1'"),
              (Rows{{"1"}}));
    EXPECT_TRUE(readChanges.all().empty());
    // Nothing new: the same key comes back and nothing is to be written.
    const auto key = w.value("SELECT syncKey FROM Folder WHERE folderID = '1'");
    auto idle = w.sync("1");
    EXPECT_TRUE(idle.ok) << idle.message;
    EXPECT_EQ(idle.code, 1);
    EXPECT_EQ(w.value("SELECT syncKey FROM Folder WHERE folderID = '1'"), key);

    // The changes of one answer.
    w.exec("UPDATE Mail SET receipt = 'asked' WHERE itemID = 'm1'");
    w.state([](mailworld::testservice::StateData& d) {
        auto& box = d.mailbox;
        box.change(d.items, kEmail, "m1", 2, {{"subject", "renamed on the service"}, {"read", true}});
        box.remove(d.items, kEmail, "m2");
        box.change(d.items, kEmail, "m3", mailworld::testservice::MailboxStore::kChangeRead, {{"read", true}});
        box.change(d.items, kEmail, "m3", mailworld::testservice::MailboxStore::kChangeTags,
                   {{"tags", json::array({"6"})}});
        box.change(d.items, kEmail, "m1", mailworld::testservice::MailboxStore::kChangeSentStatus,
                   {{"sentStatus", {{"shouldDetail", true}, {"unreadCount", 1}, {"recipientCount", 2}}}});
        box.change(d.items, kEmail, "m1", mailworld::testservice::MailboxStore::kChangeReceipt, json::object());
        // A change for a mail nobody has, and an item without any id.
        d.items.change(kEmail, "1", "ghost", 5, {{"itemId", "ghost"}, {"read", true}});
        d.items.put(kEmail, "1", "noid", {{"subject", "no id"}});
        return 0;
    });
    auto changes = w.sync("1");
    ASSERT_TRUE(changes.ok) << changes.message;
    EXPECT_EQ(w.rows("SELECT itemID, subject, isRead, flagType, receipt, shouldDetail, unReadReceiverCount, "
                     "totoalReceiverCount FROM Mail ORDER BY itemID"),
              (Rows{{"", "unsent", "0", "0", "", "0", "0", "0"},
                    {"m1", "one", "1", "1", "", "1", "1", "2"},
                    {"m3", "three", "1", "0", "", "0", "0", "0"}}));
    EXPECT_EQ(w.rows("SELECT m.itemID, r.tagValue FROM MailTagRelation r JOIN Mail m ON m.rid = r.mailRid ORDER BY "
                     "m.itemID, r.tagValue"),
              (Rows{{"m1", "1"}, {"m3", "11"}, {"m3", "6"}}));
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM MailAttendeeRelation WHERE mailRid NOT IN (SELECT rid FROM Mail)"), "0");
    ASSERT_EQ(readChanges.all().size(), 1u);
    EXPECT_EQ(idsOf(readChanges.all()[0]), (std::vector<std::string>{"m3", "m2"}));
    EXPECT_EQ(readChanges.all()[0]["email"].string_value(), kEmail);
    EXPECT_EQ(presentAtNotice, (std::vector<std::string>{"m1", "m3"}));

    // A full resync replaces the folder's mails with the service's.
    w.file("1", serverMail("four", "dan@x.test", 1700000004000), "m4");
    w.state([](mailworld::testservice::StateData& d) {
        d.items.remove(kEmail, "1", "ghost");
        d.items.remove(kEmail, "1", "noid");
        d.items.reset(kEmail, "1", true);
        return 0;
    });
    auto full = w.sync("1");
    ASSERT_TRUE(full.ok) << full.message;
    EXPECT_EQ(w.rows("SELECT itemID, subject FROM Mail WHERE folderRID = (SELECT rid FROM Folder WHERE folderID = "
                     "'1') ORDER BY itemID"),
              (Rows{{"m1", "renamed on the service"}, {"m3", "three"}, {"m4", "four"}}));
    EXPECT_EQ(w.rows("SELECT itemID FROM Mail WHERE itemID = ''"), (Rows{{""}}));
    wan::NotificationCenter::defaultCenter()->removeObserver(probe);
}

TEST(MailSyncApply, AnAnswerThatCannotBeWrittenLeavesNoRowAndNoNotice) {
    mailworld::MailWorld w;
    mailworld::NoticeLog readChanges(wan::MailSyncEntity::kReadChangeNotice);
    w.file("1", serverMail("keep", "ann@x.test", 1700000001000), "k1");
    ASSERT_TRUE(w.sync("1").ok);
    const std::string key = w.folder("1")->syncKey();

    w.exec("CREATE TRIGGER poison BEFORE INSERT ON Mail WHEN NEW.subject = 'poison' BEGIN SELECT RAISE(ABORT, "
           "'injected'); END");
    w.file("1", serverMail("fine", "bob@x.test", 1700000002000), "f1");
    w.file("1", serverMail("poison", "bob@x.test", 1700000003000), "p1");
    w.state([](mailworld::testservice::StateData& d) {
        d.mailbox.remove(d.items, kEmail, "k1");
        return 0;
    });
    auto failed = w.sync("1");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(w.rows("SELECT itemID FROM Mail ORDER BY itemID"), (Rows{{"k1"}}));
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Attendee WHERE email = 'bob@x.test'"), "0");
    EXPECT_EQ(w.folder("1")->syncKey(), key);
    quenrak::test::drainMain();
    EXPECT_TRUE(readChanges.all().empty());

    // Once it can be written, the same answer comes again and applies.
    w.exec("DROP TRIGGER poison");
    ASSERT_TRUE(w.sync("1").ok);
    EXPECT_EQ(w.rows("SELECT itemID FROM Mail ORDER BY itemID"), (Rows{{"f1"}, {"p1"}}));
    ASSERT_EQ(readChanges.all().size(), 1u);
    EXPECT_EQ(idsOf(readChanges.all()[0]), (std::vector<std::string>{"k1"}));
}

// The invitee answers on another computer; the service files the reply's
// sent copy in Sent, in the service's calendar form (attendees by "address",
// answers as status words), and its sync marks the invitation here.
TEST(MailSyncApply, AnInvitationAnsweredElsewhereShowsTheAnswerOnceItsReplySyncsIntoSent) {
    mailworld::MailWorld w;
    mailworld::NoticeLog calendar(wan::MailSyncEntity::kCalendarShouldSyncNotice);
    const json item = {{"itemId", "cal-1"},
                       {"method", "REQUEST"},
                       {"eventList",
                        json::array({{{"subject", "meet"},
                                      {"organizerEmail", "zoe@x.test"},
                                      {"attendeeList",
                                       json::array({{{"address", "zoe@x.test"}, {"role", "CHAIR"}, {"status", "ACCEPTED"}},
                                                    {{"address", kEmail},
                                                     {"role", "REQ-PARTICIPANT"},
                                                     {"status", "NEEDS-ACTION"}}})}}})}};
    w.state([&](testservice::StateData& d) { d.calendars.put(kEmail, item); });
    w.file("1", testservice::CalendarChanges::invitationMail(item, "REQUEST", "zoe@x.test", 1700000001000), "inv");
    ASSERT_TRUE(w.sync("1").ok);
    EXPECT_EQ(calendar.all().size(), 1u);
    const auto responseOfInvitation = [&] {
        std::string error;
        const auto extension = json11::Json::parse(w.value("SELECT bizExtension FROM Mail WHERE itemID = 'inv'"), error);
        return extension["response_status"].is_number() ? extension["response_status"].int_value() : -1;
    };
    ASSERT_EQ(responseOfInvitation(), -1);
    // The invitation's conversation under the calendar conversation.
    w.exec("INSERT INTO Session (rid, sessionID, parentSessionID, mailCount, sendDate, bizKey) VALUES "
           "(7001, 'cal-s', 'calendar', 1, 1700000001, 'cal-1')");

    // An answer outside accepted, declined and tentative is written as 0.
    const std::vector<std::pair<std::string, int>> answers = {
        {"DECLINED", 2}, {"ACCEPTED", 1}, {"TENTATIVE", 3}, {"DELEGATED", 0}};
    int64_t date = 1700000002000;
    for (const auto& [answer, expected] : answers) {
        const std::string word = answer;
        SCOPED_TRACE(word);
        auto sent = w.state([&](testservice::StateData& d) {
            return d.calendarChanges.answerElsewhere(d.calendars, d.items, kEmail, "cal-1", word);
        });
        ASSERT_TRUE(sent.has_value());
        (*sent)["date"] = date++;
        const std::string id = w.file("3", *sent, "rep-" + word);
        ASSERT_TRUE(w.sync("3").ok);
        EXPECT_EQ(responseOfInvitation(), expected);
        EXPECT_EQ(w.value("SELECT bizExtension FROM Session WHERE rid = 7001"),
                  w.value("SELECT bizExtension FROM Mail WHERE itemID = 'inv'"));
        EXPECT_EQ(w.value("SELECT bizType || '|' || bizKey FROM Mail WHERE itemID = '" + id + "'"), "2|cal-1");
    }

    // A reply whose sender is no attendee of its first event changes nothing.
    auto stranger = testservice::CalendarChanges::invitationMail(
        w.state([](testservice::StateData& d) { return *d.calendars.item(kEmail, "cal-1"); }), "REPLY",
        "yan@x.test", date);
    w.file("3", stranger, "rep-stranger");
    ASSERT_TRUE(w.sync("3").ok);
    EXPECT_EQ(responseOfInvitation(), 0);
    EXPECT_EQ(calendar.all().size(), 6u);
}

}  // namespace
