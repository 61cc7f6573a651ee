// The rows' other forms: the bytes of their messages (also as list-column
// BLOBs) against bytes written out by hand from the proto3 encoding, and the
// round trips row -> message -> row and row -> JSON text -> row, with 64-bit
// values beyond what a double holds exactly.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acd/values/acd_value.h"
#include "account_config.h"
#include "attachment.h"
#include "attendee.h"
#include "compose_signature.h"
#include "folder.h"
#include "space.h"
#include "src/mail_common/tables/attendee_conversions.h"
#include "src/mail_common/tables/compose_signature_conversions.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace {

using mailcommontest::hex;
using mailcommontest::UserDatabase;

// Builds rows with the mutable classes, turns them into protobuf bytes or JSON, reads them back
// and compares the result with hand-written hex or column by column. The round-trip test first
// passes its rows through stored(), so it compares copies with what the database returned, not
// with what the setters were given. expectSameColumns walks the table's own column list, so a
// non-BLOB column added to a table is checked too and fails until the fixture gives it a value.
// kBig is the usual probe for 64-bit columns: as a double it would round to 9007199254740992.
constexpr int64_t kBig = 9007199254740993LL;  // 2^53 + 1: not a double
// This is 2^64 - 15. Carried as a signed 64-bit value it reads as -15, and as a double it rounds
// to 2^64, so a row id that takes either path shows unless it is converted back exactly.
constexpr uint64_t kBigRid = 0xFFFFFFFFFFFFFFF1ULL;

// Reads two digits at a time and skips spaces between pairs: "0A 01" gives 0x0A at index 0, skips
// index 2 and gives 0x01 at index 3. A single digit left at the end is dropped, and a pair such as
// "zz" makes std::stoi throw.
std::string fromHex(const std::string& text) {
    std::string out;
    // Adding to i instead of subtracting from size() keeps the unsigned arithmetic right for an
    // empty text, where size() - 1 would wrap round.
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Whether two variants hold the same value in the same width (operator==
// would compare 64-bit integers as doubles).
::testing::AssertionResult same(const acd::ACDVariant& a, const acd::ACDVariant& b) {
    const acd::ACDValue* x = a.valueObject();
    const acd::ACDValue* y = b.valueObject();
    // Each pair of casts is compared as a yes or no: both values are ACDInt or neither is, and
    // likewise for ACDLong. A missing value object casts to null and counts as neither, which
    // leaves type() to tell the remaining kinds apart.
    const bool sameKind = (dynamic_cast<const acd::ACDInt*>(x) != nullptr) == (dynamic_cast<const acd::ACDInt*>(y) != nullptr) &&
                          (dynamic_cast<const acd::ACDLong*>(x) != nullptr) == (dynamic_cast<const acd::ACDLong*>(y) != nullptr) &&
                          a.type() == b.type();
    if (!sameKind) return ::testing::AssertionFailure() << a << " and " << b << " differ in kind";
    // Every reading has to agree. The integer reading is the one that tells kBig from 2^53, since
    // their double readings are equal.
    if (a.longLongValue() != b.longLongValue() || a.doubleValue() != b.doubleValue() ||
        a.stringValue() != b.stringValue() || a.boolValue() != b.boolValue()) {
        return ::testing::AssertionFailure() << a << " != " << b;
    }
    return ::testing::AssertionSuccess();
}

// Every column but rid of `copy` equals that of `original`, and none of the
// original's columns is at its default (so that a lost column shows).
template <class Row>
void expectSameColumns(const Row& original, const Row& copy, const char* how) {
    SCOPED_TRACE(how);
    const auto& columns = Row::tableColumns();
    // Column 0 is taken to be rid, which the JSON and message forms do not carry, so the walk
    // starts at 1. A table must keep rid first for this to hold.
    for (size_t i = 1; i < columns.size(); ++i) {
        // None of the readings in same() looks at raw bytes, so a BLOB column is left to the
        // caller, which compares cachedMonths() itself.
        if (columns[i].type == "BLOB") continue;
        const auto value = original.valueForKey(columns[i].name);
        EXPECT_NE(value.type(), acd::ACDVariant::Null) << columns[i].name;
        // A column counts as left at its default when all four readings are zero, empty or false.
        // The double reading matters for a fraction such as the height -0.25, whose integer part
        // is 0.
        EXPECT_NE(value.longLongValue() == 0 && value.doubleValue() == 0 && value.stringValue().empty() &&
                      !value.boolValue(),
                  true)
            << columns[i].name << " is left at its default by the fixture";
        EXPECT_TRUE(same(value, copy.valueForKey(columns[i].name))) << columns[i].name;
    }
}

// The row as the database gives it back.
template <class Row, class MutableRow>
std::shared_ptr<Row> stored(UserDatabase& db, const std::function<void(MutableRow&)>& fill) {
    // The row is filled before the write starts; inside it the insert must come first, because the
    // lookup that follows uses the row's rid and the same connection.
    auto row = std::make_shared<MutableRow>(db.context);
    fill(*row);
    std::shared_ptr<Row> back;
    db.write([&](const auto& c) {
        EXPECT_TRUE(row->insertObject(c));
        back = Row::objectWithRID(row->rid(), c);
    });
    // A function that returns a value cannot use ASSERT_TRUE, so a failed insert or lookup is
    // noted here and a null pointer goes back. The caller has to check it before dereferencing.
    EXPECT_TRUE(back);
    return back;
}

// Goes through real text, not just a Json object, so the way numbers are printed and parsed is
// tested too. json11 holds a number as an int or a double, so kBig can only survive if the row
// writes it in some other form.
template <class Row>
std::shared_ptr<Row> viaJsonText(const Row& row) {
    std::string error;
    auto json = json11::Json::parse(row.toJson().dump(), error);
    EXPECT_TRUE(error.empty()) << error;
    // One member per column except rid. A column missing from toJson() fails here even if its
    // default would hide the loss later.
    EXPECT_EQ(json.object_items().size(), Row::tableColumns().size() - 1);
    // json11 gives a null value for an absent member, so this holds when rid is not written at
    // all.
    EXPECT_TRUE(json["rid"].is_null());
    return Row::fromJson(json);
}

TEST(RowForms, CachedMonthsAreStoredAsTheMessageWithOnlyTheirField) {
    UserDatabase db;
    db.write([&](const auto& c) {
        auto one = std::make_shared<wan::MutableAccountConfig>(db.context);
        // A single small month keeps the expected bytes short: 0A is field 1 with a length, 01 is
        // that length, and 01 is the month itself.
        one->setCachedMonths({1});
        EXPECT_TRUE(one->insertObject(c));
        auto none = std::make_shared<wan::MutableAccountConfig>(db.context);
        // Some other column is set here and the months are left alone, to see what an untouched
        // set is stored as.
        none->setEnablePush(true);
        EXPECT_TRUE(none->insertObject(c));
    });
    EXPECT_EQ(db.value("SELECT hex(cachedMonths) FROM AccountConfig WHERE rid = 1"), "0A0101");
    // An empty repeated field adds no bytes to a message, so the column holds a blob of length 0.
    // typeof() is what tells this from NULL, for which it would say "null".
    EXPECT_EQ(db.value("SELECT typeof(cachedMonths) || ' ' || length(cachedMonths) FROM AccountConfig WHERE rid = 2"),
              "blob 0");
    // Bytes written elsewhere read back; a negative month start stays.
    db.exec("INSERT INTO AccountConfig (rid, cachedMonths) VALUES (3, X'0A0B02FFFFFFFFFFFFFFFFFF01')");
    db.read([&](const auto& c) {
        auto row = wan::AccountConfig::objectWithRID(3, c);
        ASSERT_TRUE(row);
        // The length 0B is 11: one byte for 2 and ten for -1, because a negative varint is
        // extended to 64 bits and needs nine FF bytes and a final 01.
        EXPECT_EQ(row->cachedMonths(), (std::set<int64_t>{2, -1}));
    });
}

TEST(RowForms, AttachmentMessageAlwaysCarriesParentTypeAndEncoding) {
    wan::MutableAttachment fresh;
    // 12 00 is field 2, a wrapper of length 0, since proto3 leaves out the 0 inside it. CA 01 is
    // the two-byte tag of field 25 (25 * 8 + 2 = 202), and its 11 bytes are the inner tag 08 and
    // the ten-byte varint of -1, the encoding of an untouched row.
    EXPECT_EQ(hex(fresh.toData()), "12 00 CA 01 0B 08 FF FF FF FF FF FF FF FF FF 01");
    wan::MutableAttachment row;
    // Setting 0 explicitly gives the same 12 00 as an untouched row, so the message does not tell
    // the two apart.
    row.setParentType(0);
    row.setEncoding(7);
    row.setWidth(1024.5);
    // width, field 10: tag 0x51, then the little-endian double 1024.5.
    EXPECT_EQ(hex(row.toData()), "12 00 51 00 00 00 00 00 02 90 40 CA 01 02 08 07");
    auto back = wan::Attachment::fromData(row.toData());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->parentType(), 0);
    EXPECT_EQ(back->encoding(), 7);
    EXPECT_EQ(back->width(), 1024.5);

    // A message without either wrapper is still valid input and gives a row. The two fields then
    // fall back differently: parentType to 0 and encoding to -1.
    for (const auto& empty : {wan::Attachment::fromData(std::string()),
                              wan::Attachment::fromMessage(wan::AttachmentMessage())}) {
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->rid(), 0u);
        EXPECT_EQ(empty->parentType(), 0);
        EXPECT_EQ(empty->encoding(), -1);
    }
    // A present wrapper holds its value, 0 included.
    auto zero = wan::Attachment::fromData(fromHex("CA 01 00"));
    // CA 01 00 is field 25 with length 0, so the wrapper is there and its value is the proto3
    // default. Reading it as -1 would confuse it with an absent wrapper.
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->encoding(), 0);
    // The wrapper announces 11 bytes and one follows. The whole message is refused with a null
    // pointer instead of giving a partly filled row.
    EXPECT_EQ(wan::Attachment::fromMessageBytes(fromHex("CA 01 0B 08")), nullptr);  // cut short
}

TEST(RowForms, AttendeeMessageBytes) {
    auto shared = std::make_shared<wan::MutableAttendee>();
    shared->setName("A");
    shared->setEmail("b");
    shared->setPositionMask(17);
    shared->setUpdateTime(kBig);
    // 28 11 is field 5 with 17. After the tag 30, the varint of 2^53 + 1 takes eight bytes: 81
    // holds the lowest bit, six 80 bytes hold zeros, and 10 is 16 shifted left by 49, which is
    // 2^53. The empty names add nothing.
    EXPECT_EQ(hex(wan::AttendeeToData(shared)), "0A 01 41 12 01 62 28 11 30 81 80 80 80 80 80 80 10");
    wan::AttendeeMessage message;
    // The target message may be a reused one, so a field that is empty in the row must overwrite
    // or clear what was there before.
    message.set_jianpinname("stale");
    wan::AttendeeToMessage(shared, message);
    EXPECT_EQ(message.jianpinname(), "");
    EXPECT_EQ(message.updatetime(), kBig);
    // Reads the hand-written bytes, not the writer's output, so a mistake that writer and reader
    // share would still show.
    auto back = wan::AttendeeFromData(fromHex("0A 01 41 12 01 62 28 11 30 81 80 80 80 80 80 80 10"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rid(), 0u);
    EXPECT_EQ(back->name(), "A");
    EXPECT_EQ(back->positionMask(), 17);
    EXPECT_EQ(back->updateTime(), kBig);
    auto empty = wan::AttendeeFromMessage(wan::AttendeeMessage());
    EXPECT_EQ(empty->name(), "");
    EXPECT_EQ(empty->positionMask(), 0);
}

TEST(RowForms, EveryTableRoundTripsThroughItsForms) {
    UserDatabase db;
    auto folder = stored<wan::Folder, wan::MutableFolder>(db, [](wan::MutableFolder& r) {
        // Numbers that are not needed at an extreme are small but not zero, and flags are true,
        // because expectSameColumns rejects a column left at its default.
        r.setSpaceRID(kBigRid);
        r.setSyncKey("sk");
        r.setFolderID("fid");
        r.setType(8);
        r.setGroupType(3);
        r.setGroupName("shared");
        // A lone E9 byte is not valid UTF-8. The name has to pass through the JSON text byte for
        // byte, without being replaced or rejected.
        r.setName("Projects \xE9");
        r.setParentID("pid");
        r.setLevel(2);
        r.setShouldPush(true);
        r.setIsLocalFolder(true);
        r.setLastVisitDate(kBig);
        r.setAncestorType(8);
        r.setOldestItemID("old");
        r.setPath("a/b/");
        r.setHasMore(true);
        r.setFolderAcl("acl");
        r.setOwnerEmail("o@example.com");
        // 2^53 + 3 is odd, so no double holds it either. It also differs from lastVisitDate, so
        // two swapped columns would not go unnoticed.
        r.setUnreadCount(kBig + 2);
        r.setPop(true);
        r.setModificationStatus(-4);
        r.setHasChildFolder(true);
        r.setMailsCount(-kBig);
        r.setOrder(9999999);
        r.setBizExtension("{}");
        r.setCollapseStatus(-1);
        r.setCalculatedHiddenStatus(true);
        r.setCalculatedOrder(12);
        r.setUnreadCountSinceLastVisit(5);
        r.setIsFavorited(true);
        r.setOrderAtFavorite(-1);
        r.setNoSelect(true);
        r.setDelimter(47);
        r.setMailCountInServer(kBig + 4);
    });
    auto space = stored<wan::Space, wan::MutableSpace>(db, [](wan::MutableSpace& r) {
        r.setSpaceID("123");
        r.setBizType("A/NOTE");
        r.setFolderSyncKey("fk");
    });
    auto config = stored<wan::AccountConfig, wan::MutableAccountConfig>(db, [](wan::MutableAccountConfig& r) {
        // The months cover a value no double holds, a negative one and an ordinary time stamp;
        // they are compared as a set further down.
        r.setCachedMonths({kBig, -3, 1700000000});
        r.setForwardWithAttachment(true);
        r.setEnablePush(true);
        r.setEnablePushDnd(true);
        r.setShowBadge(true);
        r.setDndDuration(kBig);
        r.setDndStartTime(22);
        r.setTimeZone(-5);
        r.setCrawlLimitCount(kBig + 1);
        r.setCrawlTimeLimit(7);
        r.setCrawItemCountLimit(8);
        r.setCrawlMailBody(true);
        r.setCrawlInlineResources(true);
    });
    auto attachment = stored<wan::Attachment, wan::MutableAttachment>(db, [](wan::MutableAttachment& r) {
        r.setParentRID(kBig);
        r.setParentType(3);
        r.setAttachmentID("a1");
        r.setContentID("cid");
        r.setFileNameInServer("report.pdf");
        r.setByteLength(kBig + 8);
        r.setTempLocationAtServer("tmp");
        r.setLocalURL("file:///x");
        r.setRelativePath("../x");
        // 1024.5 and the height -0.25 are exact in binary, so the round trips can be compared with
        // == and need no tolerance.
        r.setWidth(1024.5);
        r.setHeight(-0.25);
        r.setLocalID("l1");
        r.setCreateDate(-kBig);
        r.setDownloadStatus(2);
        r.setIsInline(true);
        r.setOriginSpaceID("os");
        r.setOriginID("oi");
        r.setOriginToken("ot");
        r.setOriginAccountUUID("ou");
        r.setScanResult(-9);
        r.setThumbnailPath("/t");
        r.setItemId("S9");
        r.setMimeType("application/pdf");
        r.setCharset("utf-8");
        r.setEncoding(4);
    });
    auto attendee = stored<wan::Attendee, wan::MutableAttendee>(db, [](wan::MutableAttendee& r) {
        // Two three-byte UTF-8 characters written as escapes, so the test does not depend on the
        // encoding of the source file.
        r.setName("\xE7\x8E\x8B\xE4\xBC\x9F");
        r.setEmail("wang@example.com");
        r.setPinYinName("wangwei");
        r.setJianPinName("ww");
        r.setPositionMask(63);
        r.setUpdateTime(kBig);
    });
    auto signature = stored<wan::ComposeSignature, wan::MutableComposeSignature>(
        db, [](wan::MutableComposeSignature& r) {
            r.setSignature("<p>hi</p>");
            r.setUrl("u");
            r.setUser_id("uid");
            r.setItemID("s9");
            r.setTitle("Local");
            r.setFolderRID(kBigRid);
            r.setDate(kBig);
            r.setTagType(3);
            r.setHasAttachments(true);
            r.setIsLocal(true);
            r.setNeedSync(true);
        });
    // The comparisons below dereference all six rows, so a failed insert has to stop the test
    // here.
    ASSERT_TRUE(folder && space && config && attachment && attendee && signature);

    expectSameColumns(*folder, *viaJsonText(*folder), "Folder via JSON");
    expectSameColumns(*space, *viaJsonText(*space), "Space via JSON");
    expectSameColumns(*signature, *viaJsonText(*signature), "ComposeSignature via JSON");
    // The named conversions take the shared pointer and skip the text step, so they are checked
    // apart from toJson() and fromJson().
    expectSameColumns(*signature, *wan::ComposeSignatureFromJson(wan::ComposeSignatureToJson(signature)),
                      "ComposeSignature via its named conversions");
    expectSameColumns(*attachment, *viaJsonText(*attachment), "Attachment via JSON");
    expectSameColumns(*attachment, *wan::Attachment::fromData(attachment->toData()), "Attachment via message");
    expectSameColumns(*attendee, *viaJsonText(*attendee), "Attendee via JSON");
    expectSameColumns(*attendee, *wan::AttendeeFromData(wan::AttendeeToData(attendee)), "Attendee via message");
    expectSameColumns(*attendee, *wan::AttendeeFromJson(wan::AttendeeToJson(attendee)), "Attendee via named JSON");
    auto configJson = viaJsonText(*config);
    expectSameColumns(*config, *configJson, "AccountConfig via JSON");
    // expectSameColumns skipped this BLOB column, so the months need their own comparison, here
    // and again after the message round trip.
    EXPECT_EQ(configJson->cachedMonths(), config->cachedMonths());
    auto configMessage = wan::AccountConfig::fromData(config->toData());
    expectSameColumns(*config, *configMessage, "AccountConfig via message");
    EXPECT_EQ(configMessage->cachedMonths(), config->cachedMonths());
    // quote() would put a text value in quotes, so the bare 1024.5 shows that the column holds a
    // number. The table has one row, so no WHERE is needed.
    EXPECT_EQ(db.value("SELECT quote(width) FROM Attachment"), "1024.5");
    // number_value() gives 0 for a JSON string, so this shows that the width is written as a
    // number, unlike integers too big for json11.
    EXPECT_EQ(attachment->toJson()["width"].number_value(), 1024.5);
}

TEST(RowForms, JsonReadersGiveDefaultsForMissingMembers) {
    // A default json11::Json is null, and null is the input that gives no row. Other values of the
    // wrong type give a row with defaults, as the cases below show.
    EXPECT_EQ(wan::Folder::fromJson(json11::Json()), nullptr);
    EXPECT_EQ(wan::Space::fromJson(json11::Json()), nullptr);
    EXPECT_EQ(wan::Attachment::fromJson(json11::Json()), nullptr);
    EXPECT_EQ(wan::AttendeeFromJson(json11::Json()), nullptr);
    EXPECT_EQ(wan::ComposeSignatureFromJson(json11::Json()), nullptr);

    // A member of the wrong type does not fail the row: level reads as 0 while name is still
    // taken.
    auto folder = wan::Folder::fromJson(json11::Json::object{{"name", "n"}, {"level", "not a number"}});
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->rid(), 0u);
    EXPECT_EQ(folder->context(), nullptr);
    EXPECT_EQ(folder->name(), "n");
    EXPECT_EQ(folder->level(), 0);
    // The default of this column is -1, not 0, so an absent count stays distinct from a count of
    // zero.
    EXPECT_EQ(folder->mailCountInServer(), -1);
    EXPECT_EQ(folder->lastVisitDate(), 0);
    EXPECT_EQ(folder->spaceRID(), 0u);
    // Looking up a member in a json11 number gives null, so the 5 acts like an object with no
    // members.
    auto notObject = wan::Folder::fromJson(json11::Json(5));
    ASSERT_TRUE(notObject);
    EXPECT_EQ(notObject->mailCountInServer(), -1);

    // Absent and null both give the defaults 0 and -1. A string is present but not a number, so
    // "4" gives encoding 0, neither 4 nor -1. An array acts like an empty object.
    const struct {
        json11::Json json;
        int32_t parentType;
        int32_t encoding;
    } attachments[] = {
        {json11::Json::object{}, 0, -1},
        {json11::Json::object{{"encoding", nullptr}, {"parentType", nullptr}}, 0, -1},
        {json11::Json::object{{"encoding", 4}, {"parentType", 2}}, 2, 4},
        {json11::Json::object{{"encoding", "4"}}, 0, 0},
        {json11::Json(json11::Json::array{}), 0, -1},
    };
    for (const auto& c : attachments) {
        auto row = wan::Attachment::fromJson(c.json);
        ASSERT_TRUE(row) << c.json.dump();
        EXPECT_EQ(row->parentType(), c.parentType) << c.json.dump();
        EXPECT_EQ(row->encoding(), c.encoding) << c.json.dump();
    }
    // Months small enough for a plain JSON number are accepted as such, so the reader does not
    // insist on the form used for big values.
    auto config = wan::AccountConfig::fromJson(json11::Json::object{{"cachedMonths", json11::Json::array{1, 2}}});
    ASSERT_TRUE(config);
    EXPECT_EQ(config->cachedMonths(), (std::set<int64_t>{1, 2}));
    EXPECT_FALSE(config->enablePush());
}

}  // namespace
