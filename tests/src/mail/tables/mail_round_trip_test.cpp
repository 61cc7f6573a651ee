// A mail with every column set survives the database and its JSON form;
// hand-written JSON objects read by the key rules of the mail form; the row
// cache serves Mail rows and never MailBody rows; relations and key-value
// access.
#include <google/protobuf/util/message_differencer.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acd/values/acd_variant.h"
#include "folder.h"
#include "src/mail/tables/mail_conversions.h"
#include "tests/src/mail/mail_test_support.h"

namespace {

using google::protobuf::util::MessageDifferencer;
using mailtest::MailDatabase;

// The mask lets a test tell the single attendee columns apart: fill gives the sender 2, from 1 and
// replyTo 4, so swapped columns would be noticed. The update time is too large for 32 bits.
std::shared_ptr<wan::Attendee> attendee(const std::string& name, const std::string& email, int32_t mask = 0) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName(name);
    row->setEmail(email);
    row->setPositionMask(mask);
    row->setUpdateTime(1700000000123LL);
    return row;
}

// The values are chosen to expose a lossy trip: 5000000000 does not fit in 32 bits, 1.5 would lose
// its fraction in an integer column, and the encoding 3 differs from its default of -1.
std::shared_ptr<wan::Attachment> attachment(const std::string& id) {
    auto row = std::make_shared<wan::MutableAttachment>();
    row->setAttachmentID(id);
    row->setParentType(0);
    row->setByteLength(5000000000LL);
    row->setWidth(1.5);
    row->setScanResult(2);
    row->setEncoding(3);
    return row;
}

// The size is 2^53 + 1, the first whole number a double cannot hold; passing through one would
// turn 9007199254740993 into 9007199254740992. The openFileRid of -1 checks that the sign is kept.
std::shared_ptr<wan::BigAttachment> bigAttachment(const std::string& name) {
    auto row = std::make_shared<wan::MutableBigAttachment>();
    row->setName(name);
    row->setParentType(1);
    row->setOpenFileRid(-1);
    row->setSize(9007199254740993LL);
    row->setDownloadUrl("https://files.example.com/" + name);
    return row;
}

// Every one of the 63 columns set, none to its zero value.
void fill(wan::MutableMail& m) {
    // A new column needs a setter call here with a value other than its default. A column left at
    // its default looks equal on both sides even if it is not stored at all.
    m.setItemID("item-1");
    m.setLocalID("local-1");
    m.setReferType(2);
    m.setReferItemID("item-0");
    m.setReferHtmlMailBody("<p>quoted</p>");
    m.setReferHtmlHeader("<div>header</div>");
    m.setAutoQuote(true);
    // The length is 14 bytes. Only c3 a9 is a valid UTF-8 pair; ff, fe and the last e9 are not, so
    // the subject must travel as raw bytes, and any cleaning of the text would change it.
    m.setSubject(std::string("Re: \xff\xfe r\xc3\xa9sum\xe9", 14));  // not UTF-8
    m.setSendDate(9007199254740993LL);
    m.setIsRead(true);
    m.setIsReplied(true);
    m.setIsForwarded(true);
    m.setPriority(-3);
    m.setFlagType(4);
    m.setBrief("brief");
    m.setMessageID("<m1@example.com>");
    m.setSessionID("s-1");
    m.setHiddenFlag(true);
    m.setIsLocalDeleted(true);
    // The same limit as for sendDate but negative, so both the sign and the last digit are at
    // stake.
    m.setLastVisitDate(-9007199254740993LL);
    m.setHoldFlag(true);
    m.setSender(attendee("Sender", "s@example.com", 2));
    m.setFrom(attendee("From", "f@example.com", 1));
    m.setReplyTo(attendee("Reply", "r@example.com", 4));
    // The null in the middle must keep its place. If it were dropped, B would move from index 2 to
    // index 1.
    m.setToRecipients({attendee("A", "a@example.com"), nullptr, attendee("B", "b@example.com")});
    m.setCcRecipients({attendee("C", "c@example.com")});
    // A list that holds only a null is not an empty list and must come back with size 1.
    m.setBccRecipients({nullptr});
    m.setReplyTos({attendee("R2", "r2@example.com")});
    m.setAtRecipients({attendee("At", "at@example.com"), attendee("At2", "")});
    m.setAttachList({attachment("att-1"), nullptr, attachment("att-2")});
    m.setBigAttachList({bigAttachment("big.zip"), nullptr});
    m.setResourceList({attachment("inline-1")});
    // These two ids lie above the largest signed 64-bit value, while SQLite stores signed
    // integers. They survive only if the bits are kept: 0xFFFFFFFFFFFFFFF0 is stored as -16 and
    // 0x8000000000000001 as -9223372036854775807.
    m.setSourceFolderRID(0xFFFFFFFFFFFFFFF0ULL);
    m.setFolderRID(0x8000000000000001ULL);
    m.setContentType(1);
    m.setLocalTags({"local", "zz"});
    m.setUnReadReceiverCount(3);
    m.setTotoalReceiverCount(7);
    m.setShouldDetail(true);
    // The empty string is a member like the others and must not be lost when the set is written
    // and read.
    m.setTags({"\\Flagged", "work", ""});
    m.setParentMailRID(12);
    m.setMailBodyRID(13);
    m.setGeneratedCalendarRID(1);
    m.setReminderCalendarRID(9007199254740995LL);
    m.setHasAttachment(true);
    m.setIsFromSearch(true);
    m.setMoxbines({"m1"});
    m.setBizType(3);
    m.setBizKey("cal-1");
    // JSON text inside a string column: the JSON form of the mail has to escape it as a string and
    // not nest it as an object.
    m.setBizExtension("{\"itemId\":\"cal-1\"}");
    m.setBizSessionId("bs-1");
    m.setSendErrorCode(-7);
    m.setSendErrorMsg("refused");
    m.setMailfrom("bounce@example.com");
    m.setSeparatedSend(true);
    m.setHasBigAttachment(true);
    m.setIsDelete(true);
    m.setDeleteReason("spam");
    m.setTimingSend("1700000000");
    m.setReceipt("r@example.com");
    m.setExtData("{\"k\":1}");
    // Odd and above 2^53, so a double cannot hold it.
    m.setUid(9007199254740997LL);
    m.setBodyPart("1.2");
}

// The whole row as one message: equal messages mean equal columns, list
// entries (null ones included, as empty elements) and set members.
bool sameColumns(const wan::Mail& a, const wan::Mail& b) { return MessageDifferencer::Equals(a.toMessage(), b.toMessage()); }

// Reads through a reopened database, so neither the row cache nor values still in memory can stand
// in for what was written.
TEST(MailRoundTrip, EveryColumnSurvivesTheDatabase) {
    MailDatabase db;
    auto mail = std::make_shared<wan::MutableMail>(db.context);
    fill(*mail);
    // Guards fill itself: the shift clears the top bit and leaves bits 0 to 62, so a column that
    // fill forgot stops the test here and does not go untested.
    ASSERT_EQ(mail->changeBits(), ~0ULL >> 1);  // 63 columns, 63 bits
    db.write([&](const auto& c) { ASSERT_TRUE(mail->insertObject(c)); });
    // A successful insert clears the change bits. An update does not, as RelationsFollowTheirIds
    // shows.
    EXPECT_EQ(mail->changeBits(), 0u);
    const uint64_t rid = mail->rid();

    db.reopen();  // a fresh context and fresh connections over the same file
    std::shared_ptr<wan::Mail> read;
    db.read([&](const auto& c) { read = wan::Mail::objectWithRID(rid, c); });
    ASSERT_TRUE(read);
    EXPECT_TRUE(sameColumns(*read, *mail));
    // The checks from here on use the getters directly. A fault in toMessage() would affect both
    // sides of the comparison above and could go unseen there.
    EXPECT_EQ(read->subject(), mail->subject());
    EXPECT_EQ(read->uid(), 9007199254740997LL);
    EXPECT_EQ(read->sendDate(), 9007199254740993LL);
    EXPECT_EQ(read->folderRID(), 0x8000000000000001ULL);
    ASSERT_EQ(read->toRecipients().size(), 3u);
    EXPECT_EQ(read->toRecipients()[1], nullptr);
    ASSERT_EQ(read->bccRecipients().size(), 1u);
    EXPECT_EQ(read->bccRecipients()[0], nullptr);
    ASSERT_EQ(read->bigAttachList().size(), 2u);
    EXPECT_EQ(read->bigAttachList()[0]->size(), 9007199254740993LL);
    // The entry was not inserted as a row of its own, so it comes back without a row id.
    EXPECT_EQ(read->bigAttachList()[0]->rid(), 0u);
    EXPECT_EQ(read->attachList()[2]->encoding(), 3);
    EXPECT_EQ(read->tags(), (std::set<std::string>{"", "\\Flagged", "work"}));
    EXPECT_EQ(read->sender()->positionMask(), 2);
}

// Goes through the JSON object first and then through its text, because the text has a limit on
// integers that the object does not have.
TEST(MailRoundTrip, EveryColumnSurvivesTheJsonForm) {
    MailDatabase db;
    auto mail = std::make_shared<wan::MutableMail>(db.context);
    fill(*mail);
    const json11::Json json = mail->toJson();
    // One key for each column. The rid is not among them, so a mail read from JSON cannot claim
    // the identity of a stored row.
    EXPECT_EQ(json.object_items().size(), 63u);
    EXPECT_TRUE(json["rid"].is_null());
    EXPECT_TRUE(json["toRecipients"][1].is_null());
    EXPECT_TRUE(json["attachList"][1].is_null());
    EXPECT_TRUE(json["bigAttachList"][1].is_null());
    EXPECT_EQ(json["bigAttachList"][0]["parentType"].int_value(), 1);
    // The JSON integer is signed, so the id shows as -9223372036854775807 and fromJson has to turn
    // it back into the unsigned value.
    EXPECT_EQ(json["folderRID"].longLong_value(), static_cast<long long>(0x8000000000000001ULL));
    EXPECT_TRUE(json["hasBigAttachment"].bool_value());
    EXPECT_TRUE(json["isDelete"].bool_value());
    EXPECT_EQ(json["uid"].longLong_value(), 9007199254740997LL);

    auto back = wan::Mail::fromJson(json);
    ASSERT_TRUE(back);
    // The mail read back belongs to no row and no database: it has rid 0 and no context, although
    // all columns match.
    EXPECT_EQ(back->rid(), 0u);
    EXPECT_EQ(back->context(), nullptr);
    EXPECT_TRUE(sameColumns(*back, *mail));

    // And through the text, as a draft backup stores it. The JSON reader
    // takes integers of up to 18 characters exactly (longer ones as
    // doubles), so the text trip uses an 18-digit row id.
    mail->setFolderRID(123456789012345678ULL);
    std::string error;
    // The source folder's id needs no such change, since it is written as -16. The longest of the
    // others, lastVisitDate, has 17 characters with its sign and is still read exactly.
    auto parsed = wan::Mail::fromJson(json11::Json::parse(mail->toJson().dump(), error));
    ASSERT_TRUE(parsed) << error;
    {
        // The report names the fields that differ; a bare comparison of 63 columns would only say
        // that something does.
        std::string report;
        MessageDifferencer differ;
        differ.ReportDifferencesToString(&report);
        EXPECT_TRUE(differ.Compare(parsed->toMessage(), mail->toMessage())) << report;
    }

    // A mail without attendees writes null for them.
    wan::MutableMail bare;
    EXPECT_TRUE(bare.toJson()["sender"].is_null());
    // The default of uid is -1, so a mail without one can be told from a mail whose uid is 0.
    EXPECT_EQ(bare.toJson()["uid"].longLong_value(), -1);
}

// An ASSERT inside check leaves only that function, so the loop still runs the remaining cases.
struct JsonCase {
    const char* json;
    std::function<void(const wan::Mail&)> check;
};

TEST(MailRoundTrip, JsonObjectsReadByTheKeyRules) {
    const std::vector<JsonCase> cases = {
        {R"({"hasBigAttachment": 1, "isDelete": "yes"})",
         [](const wan::Mail& m) {
             // These two columns take numbers as well as booleans: 1 and 2.5 read as true and 0 as
             // false. A string such as "yes" is neither and reads as false.
             EXPECT_TRUE(m.hasBigAttachment());
             EXPECT_FALSE(m.isDelete());
         }},
        {R"({"hasBigAttachment": 0, "isDelete": 2.5})",
         [](const wan::Mail& m) {
             EXPECT_FALSE(m.hasBigAttachment());
             EXPECT_TRUE(m.isDelete());
         }},
        {R"({"hasBigAttachment": true, "isDelete": null})",
         [](const wan::Mail& m) {
             EXPECT_TRUE(m.hasBigAttachment());
             EXPECT_FALSE(m.isDelete());
         }},
        // Other booleans take JSON booleans only.
        {R"({"isRead": 1, "autoQuote": true})",
         [](const wan::Mail& m) {
             EXPECT_FALSE(m.isRead());
             EXPECT_TRUE(m.autoQuote());
         }},
        {R"({"uid": null})", [](const wan::Mail& m) { EXPECT_EQ(m.uid(), -1); }},
        {R"({})", [](const wan::Mail& m) { EXPECT_EQ(m.uid(), -1); }},
        {R"({"uid": 0})", [](const wan::Mail& m) { EXPECT_EQ(m.uid(), 0); }},
        {R"({"uid": "5"})", [](const wan::Mail& m) { EXPECT_EQ(m.uid(), 0); }},
        {R"({"sendErrorCode": null, "localID": null, "receipt": 7})",
         [](const wan::Mail& m) {
             // A null and a value of the wrong kind give the same result, the default of the
             // column.
             EXPECT_EQ(m.sendErrorCode(), 0);
             EXPECT_EQ(m.localID(), "");
             EXPECT_EQ(m.receipt(), "");
         }},
        {R"({"sendErrorCode": -2, "priority": "high", "folderRID": "12", "sendDate": 1700000000.9})",
         [](const wan::Mail& m) {
             // A number keeps its sign, but digits in a string are not parsed, so "12" gives
             // folder 0. A fraction is cut off and not rounded: 1700000000.9 becomes 1700000000.
             EXPECT_EQ(m.sendErrorCode(), -2);
             EXPECT_EQ(m.priority(), 0);
             EXPECT_EQ(m.folderRID(), 0u);
             EXPECT_EQ(m.sendDate(), 1700000000);
         }},
        {R"({"tags": ["work", 3, null], "moxbines": "not an array"})",
         [](const wan::Mail& m) {
             // Both 3 and null read as the empty string, and the set folds them into one member,
             // so three entries leave two tags.
             EXPECT_EQ(m.tags(), (std::set<std::string>{"", "work"}));
             EXPECT_TRUE(m.moxbines().empty());
         }},
        {R"({"sender": null, "from": "text", "replyTo": {"name": "R", "positionMask": 4}})",
         [](const wan::Mail& m) {
             // Only null means that there is no attendee. Any other value creates one, filled from
             // whatever keys it has.
             EXPECT_EQ(m.sender(), nullptr);
             ASSERT_TRUE(m.from());  // not an object: an empty attendee
             EXPECT_EQ(m.from()->email(), "");
             ASSERT_TRUE(m.replyTo());
             EXPECT_EQ(m.replyTo()->name(), "R");
             EXPECT_EQ(m.replyTo()->positionMask(), 4);
         }},
        {R"({"toRecipients": [null, {"email": "a@x"}], "attachList": [{"attachmentID": "x"}, null],
             "bigAttachList": [null, {"name": "b", "parentType": 1, "size": "9"}]})",
         [](const wan::Mail& m) {
             ASSERT_EQ(m.toRecipients().size(), 2u);
             EXPECT_EQ(m.toRecipients()[0], nullptr);
             EXPECT_EQ(m.toRecipients()[1]->email(), "a@x");
             ASSERT_EQ(m.attachList().size(), 2u);
             EXPECT_EQ(m.attachList()[0]->attachmentID(), "x");
             EXPECT_EQ(m.attachList()[0]->encoding(), -1);  // the attachment's own default
             EXPECT_EQ(m.attachList()[1], nullptr);
             ASSERT_EQ(m.bigAttachList().size(), 2u);
             EXPECT_EQ(m.bigAttachList()[0], nullptr);
             EXPECT_EQ(m.bigAttachList()[1]->parentType(), 1);
             // The size was the string "9", so the rule for wrong kinds holds inside list entries
             // too.
             EXPECT_EQ(m.bigAttachList()[1]->size(), 0);
         }},
        // Not an object: every column reads as from a missing key.
        {R"([1, 2])",
         [](const wan::Mail& m) {
             EXPECT_EQ(m.uid(), -1);
             EXPECT_EQ(m.subject(), "");
             EXPECT_TRUE(m.toRecipients().empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        const json11::Json json = json11::Json::parse(c.json, error);
        // Checks the case's own text first; a typo in it would otherwise look like a column that
        // fell back to its default.
        ASSERT_TRUE(error.empty()) << error;
        auto mail = wan::Mail::fromJson(json);
        ASSERT_TRUE(mail);
        EXPECT_EQ(mail->rid(), 0u);
        c.check(*mail);
    }
    // A null value is the one input here that gives no mail at all; an empty object or an array
    // gives a mail of defaults.
    EXPECT_EQ(wan::Mail::fromJson(json11::Json()), nullptr);
}

// Checks that the smaller tables follow the same rules: no rid taken or written, strings not
// parsed as numbers, and missing keys read as defaults.
TEST(MailRoundTrip, SatelliteJsonFormsFollowTheirColumns) {
    std::string error;
    auto body = wan::MailBody::fromJson(
        json11::Json::parse(R"({"body": "b", "isFullBody": 1, "isDelete": 1, "deleteReason": null})", error));
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->isFullBody());  // a plain boolean column
    // The same 1 that isFullBody refuses is accepted here, as it is for the column of that name in
    // Mail.
    EXPECT_TRUE(body->isDelete());
    EXPECT_EQ(body->deleteReason(), "");
    EXPECT_EQ(wan::MailBody::fromJson(json11::Json()), nullptr);
    EXPECT_EQ(body->toJson().object_items().size(), 4u);

    auto task = wan::CrawlerItemTask::fromJson(json11::Json::parse(R"({"rid": 4, "bizID": 8})", error));
    ASSERT_TRUE(task);
    // The 4 in the input is ignored, because a row gets its id from the database when it is
    // inserted.
    EXPECT_EQ(task->rid(), 0u);
    EXPECT_EQ(task->priority(), 0);
    EXPECT_EQ(task->bizID(), 8);

    auto receiver = wan::MailReceiver::fromJson(json11::Json::object{});
    ASSERT_TRUE(receiver);
    EXPECT_EQ(receiver->timestamp(), 0);
    EXPECT_EQ(receiver->mailId(), "");

    auto entry = wan::FailedRevokeInfo::fromJson(json11::Json::parse(R"({"status": "3", "displayName": "D"})", error));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status(), 0);
    EXPECT_EQ(entry->displayName(), "D");
    EXPECT_FALSE(entry->toJson()["rid"].is_number());

    auto big = wan::BigAttachment::fromJson(json11::Json::object{});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->toJson().object_items().size(), 9u);
    auto relation = wan::MailAttendeeRelation::fromJson(json11::Json::parse(R"({"mailRid": 9007199254740993})", error));
    ASSERT_TRUE(relation);
    EXPECT_EQ(relation->mailRid(), 9007199254740993LL);
    auto condition = wan::MailSearchCondition::fromJson(json11::Json::object{});
    ASSERT_TRUE(condition);
    EXPECT_EQ(condition->searchScope(), 0);
}

// Reads the same mail twice and the same body in several ways on one connection, then compares the
// objects by address, because equal contents would not show whether the cache was used.
TEST(MailRoundTrip, MailRowsComeFromTheCacheAndBodiesNever) {
    MailDatabase db;
    auto mail = std::make_shared<wan::MutableMail>(db.context);
    auto body = std::make_shared<wan::MutableMailBody>(db.context);
    body->setBody("text");
    mail->setMailBody(body);
    db.write([&](const auto& c) {
        // The body goes in first so that it has a rid when the mail's insert writes mailBodyRID;
        // reading the body through the mail below depends on that id.
        ASSERT_TRUE(body->insertObject(c));
        ASSERT_TRUE(mail->insertObject(c));
    });
    // The write above may already have added values to the monitor, so only those after this point
    // are compared.
    const auto before = db.monitor->seen().size();

    std::vector<std::shared_ptr<wan::Mail>> mails;
    std::vector<std::shared_ptr<wan::MailBody>> bodies;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        for (int i = 0; i < 2; ++i) {
            auto q = wan::Mail::queryWithCondition("rid = ?", c);
            q->bind(mail->rid());
            ASSERT_TRUE(q->next());
            mails.push_back(wan::Mail::objectFromQuery(q, 0, true));
        }
        for (int i = 0; i < 2; ++i) {
            auto q = wan::MailBody::queryWithCondition("rid = ?", c);
            q->bind(body->rid());
            ASSERT_TRUE(q->next());
            bodies.push_back(wan::MailBody::objectFromQuery(q, 0, true));
        }
        // Three more ways to the same body, by rid, through the mail and by listing the table,
        // bring the list to five.
        bodies.push_back(wan::MailBody::objectWithRID(body->rid(), c));
        bodies.push_back(mails[0]->mailBody(c));
        auto all = wan::MailBody::allObjects(c);
        ASSERT_EQ(all.size(), 1u);
        bodies.push_back(all[0]);
        EXPECT_EQ(c->getCachedObject(wan::MailBody::classID(), body->rid()), nullptr);
    });
    // The ASSERTs inside the lambda leave only the lambda, so the sizes are checked again before
    // anything is indexed.
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0], mails[1]);
    const auto seen = db.monitor->seen();
    // The first mail read missed the cache (0.0) and the second hit it (1.0). The body reads added
    // no value, so they did not even ask the cache.
    EXPECT_EQ(std::vector<double>(seen.begin() + static_cast<long>(before), seen.end()),
              (std::vector<double>{0.0, 1.0}));
    ASSERT_EQ(bodies.size(), 5u);
    for (size_t i = 0; i < bodies.size(); ++i) {
        ASSERT_TRUE(bodies[i]) << i;
        EXPECT_EQ(bodies[i]->body(), "text");
        // All five bodies are still held by the list, so no address can have been reused and
        // different pointers do mean different objects.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(bodies[i], bodies[j]) << i << " " << j;
    }
}

TEST(MailRoundTrip, RelationsFollowTheirIds) {
    MailDatabase db;
    auto folder = std::make_shared<wan::MutableFolder>(db.context);
    folder->setName("Inbox");
    auto parent = std::make_shared<wan::MutableMail>(db.context);
    auto mail = std::make_shared<wan::MutableMail>(db.context);
    // The relations are set while folder and parent have no rid yet. The mail takes the ids when
    // it is written, so both must be inserted before it, as the block below does.
    mail->setFolder(folder);
    mail->setSourceFolder(folder);
    mail->setParentMail(parent);
    db.write([&](const auto& c) {
        ASSERT_TRUE(folder->insertObject(c));
        ASSERT_TRUE(parent->insertObject(c));
        ASSERT_TRUE(mail->insertObject(c));
    });
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto read = wan::Mail::objectWithRID(mail->rid(), c);
        ASSERT_TRUE(read);
        ASSERT_TRUE(read->folder(c));
        EXPECT_EQ(read->folder(c)->name(), "Inbox");
        EXPECT_EQ(read->sourceFolder(c)->rid(), folder->rid());
        EXPECT_EQ(read->parentMail(c)->rid(), parent->rid());
        EXPECT_EQ(read->mailBody(c), nullptr);  // 0: no body yet
        // A pending id is followed.
        auto copy = read->mutableCopy();
        // No row has this id, so the null shows that the pending value was looked up; the stored
        // id would still have found the parent.
        copy->setParentMailRID(987654);
        EXPECT_EQ(copy->parentMail(c), nullptr);
    });

    // The only change, a folder of none, writes folderRID 0.
    mail->setFolder(nullptr);
    auto statements = db.traced([&](const auto& c) { EXPECT_TRUE(mail->updateObject(c)); });
    // The statement names just the changed column, so an update does not overwrite columns that
    // this object did not touch.
    EXPECT_EQ(statements, (std::vector<std::string>{"UPDATE Mail SET [folderRID] = (:folderRID) WHERE rid = ?"}));
    EXPECT_EQ(db.value("SELECT folderRID FROM Mail WHERE rid = " + std::to_string(mail->rid())), "0");
    // The change bit stays after the update: the next update writes it again.
    EXPECT_EQ(mail->changeBits(), wan::MutableMail::kFolderRIDBit);
    statements = db.traced([&](const auto& c) { EXPECT_TRUE(mail->updateObject(c)); });
    EXPECT_EQ(statements, (std::vector<std::string>{"UPDATE Mail SET [folderRID] = (:folderRID) WHERE rid = ?"}));

    // Never inserted: pending changes but no stored values.
    auto never = std::make_shared<wan::MutableMail>(db.context);
    never->setSubject("x");
    // An update needs stored values to start from. It reports false here and does not turn into an
    // insert.
    db.write([&](const auto& c) { EXPECT_FALSE(never->updateObject(c)); });
}

TEST(MailRoundTrip, KeyValueAccessReadsTheStoredValues) {
    MailDatabase db;
    // This mail has no database and no stored values, so the getters answer with defaults while
    // valueForKey answers Null, even for uid, whose getter gives -1.
    wan::MutableMail empty;
    EXPECT_EQ(empty.uid(), -1);
    EXPECT_EQ(empty.subject(), "");
    EXPECT_EQ(empty.sender(), nullptr);
    for (const char* key : {"rid", "subject", "uid", "tags", "folderRID"}) {
        EXPECT_EQ(empty.valueForKey(key).type(), acd::ACDVariant::Null) << key;
    }

    auto mail = std::make_shared<wan::MutableMail>(db.context);
    mail->setSubject("stored");
    mail->setFolderRID(0xFFFFFFFFFFFFFFFFULL);
    mail->setSendErrorCode(-4);
    mail->setIsRead(true);
    mail->setTags({"t"});
    mail->setSender(attendee("S", "s@x"));
    db.write([&](const auto& c) { ASSERT_TRUE(mail->insertObject(c)); });
    // Set after the insert, so it is a pending change: from here on the getter and valueForKey
    // differ, the latter still giving the stored subject.
    mail->setSubject("pending");
    EXPECT_EQ(mail->subject(), "pending");
    EXPECT_EQ(mail->valueForKey("subject").stringValue(), "stored");
    EXPECT_EQ(mail->valueForKey("rid").longLongValue(), static_cast<int64_t>(mail->rid()));
    // The variant carries a signed integer, here -1; the cast back restores all 64 bits.
    EXPECT_EQ(static_cast<uint64_t>(mail->valueForKey("folderRID").longLongValue()), 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_EQ(mail->valueForKey("sendErrorCode").intValue(), -4);
    EXPECT_EQ(mail->valueForKey("isRead").type(), acd::ACDVariant::Boolean);
    // The same default that gave Null on the empty mail is answered here as -1, because the insert
    // has made it a stored value.
    EXPECT_EQ(mail->valueForKey("uid").longLongValue(), -1);
    // Lists, sets and attendees cannot be read by key. They give Null just like an unknown name,
    // although this mail does have a tag and a sender.
    for (const char* key : {"tags", "sender", "toRecipients", "nonsense"}) {
        EXPECT_EQ(mail->valueForKey(key).type(), acd::ACDVariant::Null) << key;
    }
}

}  // namespace
