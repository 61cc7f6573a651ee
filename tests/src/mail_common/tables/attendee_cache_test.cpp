// The address cache kept while mails are stored: each mail's attendees are
// made from the service's objects and recorded with their role and the
// mail's send date. Also the role functions and the summary forms.
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "driver/rpc/json_serializer.h"
#include "driver/util/avatar_color.h"
#include "src/mail_common/tables/attendee_conversions.h"
#include "src/mail_common/tables/attendee_entity.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace {

using mailcommontest::UserDatabase;

const char* const kWangWei = "\xE7\x8E\x8B\xE4\xBC\x9F";      // 王伟
const char* const kFullWidthAB = "\xEF\xBC\xA1\xEF\xBC\xA2";  // ＡＢ: no pinyin

struct AttendeeCacheTest : ::testing::Test {
    // Stores one attendee of a mail as the mail sync does.
    void meet(int32_t role, const std::string& address, const std::string& alias, int64_t sendDate) {
        // The row is made and stored within one write job, on the same connection. Making it
        // already looks at the cache, since an empty alias takes the cached name.
        db.write([&](const auto& c) {
            wan::AttendeeEntity entity;
            entity.Unserialize(json11::Json::object{{"address", address}, {"alias", alias}});
            auto row = entity.toMutableAttendee(c);
            EXPECT_TRUE(wan::AttendeeEntity::StoreInCache(c, row, role, sendDate));
        });
    }
    std::shared_ptr<wan::Attendee> cached(const std::string& address) {
        std::shared_ptr<wan::Attendee> row;
        // Stays null when the address has no row, so a test that expects one checks it first or
        // reads its fields directly.
        db.read([&](const auto& c) { row = wan::AttendeeEntity::QueryAttendeeByEmail(c, address); });
        return row;
    }
    // Counts in the table itself, because a lookup through cached would not show a second row for
    // the same address.
    int rowsOf(const std::string& address) {
        return std::stoi(db.value("SELECT COUNT(*) FROM Attendee WHERE email = '" + address + "'"));
    }

    UserDatabase db;
};

// Each role adds its bit and none is taken away. Cc (16) and From (1) give 17, and a second Cc
// leaves it at 17. Bcc, Reply-To, Sender and To then add 32, 4, 2 and 8, which makes 63. The empty
// aliases on the way do not clear the name.
TEST_F(AttendeeCacheTest, RolesAccumulateInTheMask) {
    meet(wan::kAttendeeCc, "wang@example.com", kWangWei, 100);
    meet(wan::kAttendeeFrom, "wang@example.com", kWangWei, 200);
    EXPECT_EQ(cached("wang@example.com")->positionMask(), 17);
    meet(wan::kAttendeeCc, "wang@example.com", kWangWei, 300);
    EXPECT_EQ(cached("wang@example.com")->positionMask(), 17);
    meet(6, "wang@example.com", kWangWei, 400);  // no such role: no bit
    meet(wan::kAttendeeBcc, "wang@example.com", "", 500);
    meet(wan::kAttendeeReplyTo, "wang@example.com", "", 600);
    meet(wan::kAttendeeSender, "wang@example.com", "", 700);
    meet(wan::kAttendeeTo, "wang@example.com", "", 800);
    auto row = cached("wang@example.com");
    EXPECT_EQ(row->positionMask(), 63);
    EXPECT_EQ(row->name(), kWangWei);
    EXPECT_EQ(rowsOf("wang@example.com"), 1);
}

// The full pinyin and the initials are derived from the name when the row is stored. An attendee
// without a name still gets a row, with all three texts empty.
TEST_F(AttendeeCacheTest, ANewAddressTakesItsNameAndPinyin) {
    meet(wan::kAttendeeTo, "wang@example.com", kWangWei, 100);
    auto row = cached("wang@example.com");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name(), kWangWei);
    EXPECT_EQ(row->pinYinName(), "WangWei");
    EXPECT_EQ(row->jianPinName(), "WW");
    EXPECT_EQ(row->positionMask(), 8);
    EXPECT_EQ(row->updateTime(), 100);

    meet(wan::kAttendeeTo, "anon@example.com", "", 100);
    auto anonymous = cached("anon@example.com");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->name(), "");
    EXPECT_EQ(anonymous->pinYinName(), "");
    EXPECT_EQ(anonymous->jianPinName(), "");
}

// Which later names replace a cached one ("@" stands for the address).
TEST_F(AttendeeCacheTest, ANameReplacesTheCachedOneOnlyWhenItSaysMore) {
    const struct {
        const char* alias;
        const char* name;  // the cached name afterwards
        const char* pinyin;
    } cases[] = {
        {"Li Lei", "Li Lei", "Li Lei"},  // a real name replaces
        {"wang", kWangWei, "WangWei"},   // the address begins with it
        {"@", kWangWei, "WangWei"},
        {kFullWidthAB, kWangWei, "WangWei"},  // it has no pinyin
        {"", kWangWei, "WangWei"},
        {kWangWei, kWangWei, "WangWei"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alias);
        const std::string address = "wang" + std::to_string(++i) + "@example.com";
        const std::string alias = std::string(c.alias) == "@" ? address : c.alias;
        meet(wan::kAttendeeFrom, address, kWangWei, 1);
        // The first mail puts the name in the cache and the second tries to replace it. The role
        // of the second is recorded even when its name is refused: From (1) and To (8) give 9.
        meet(wan::kAttendeeTo, address, alias, 2);
        auto row = cached(address);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->name(), c.name);
        EXPECT_EQ(row->pinYinName(), c.pinyin);
        EXPECT_EQ(row->positionMask(), 9);
    }
}

// The lookup lends the cached name and its pinyin to a new row, and nothing else: rid and mask
// stay 0. The alias is the number 5, which reads as empty text and so counts as missing.
TEST_F(AttendeeCacheTest, AnEmptyAliasTakesTheCachedName) {
    meet(wan::kAttendeeFrom, "wang@example.com", kWangWei, 1);
    db.read([&](const auto& c) {
        wan::AttendeeEntity entity;
        entity.Unserialize(json11::Json::object{{"address", "wang@example.com"}, {"alias", 5}});
        EXPECT_EQ(entity.alias(), "");
        auto row = entity.toMutableAttendee(c);
        EXPECT_EQ(row->rid(), 0u);
        EXPECT_EQ(row->name(), kWangWei);
        EXPECT_EQ(row->pinYinName(), "WangWei");
        EXPECT_EQ(row->jianPinName(), "WW");
        EXPECT_EQ(row->positionMask(), 0);
    });
}

// The time is overwritten by each store and not kept at its highest value, so it follows the order
// of storing. The large date is 2^53 + 1, which would be rounded if it passed through a double.
TEST_F(AttendeeCacheTest, TheLastStoredMailSetsTheUpdateTime) {
    meet(wan::kAttendeeTo, "a@example.com", "A", 1000);
    meet(wan::kAttendeeTo, "a@example.com", "A", 9007199254740993LL);
    EXPECT_EQ(cached("a@example.com")->updateTime(), 9007199254740993LL);
    meet(wan::kAttendeeTo, "a@example.com", "A", 500);  // an older mail stored later
    EXPECT_EQ(cached("a@example.com")->updateTime(), 500);
}

// Upper and lower case make different addresses. "Ana@" keeps the To bit alone (8), while "ana@"
// gathers Cc and From (16 + 1 = 17) in a row of its own.
TEST_F(AttendeeCacheTest, AddressesAreMatchedExactly) {
    meet(wan::kAttendeeTo, "Ana@example.com", "Ana", 1);
    meet(wan::kAttendeeCc, "ana@example.com", "Ana", 2);
    meet(wan::kAttendeeFrom, "ana@example.com", "Ana", 3);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Attendee"), "2");
    EXPECT_EQ(rowsOf("Ana@example.com"), 1);
    EXPECT_EQ(rowsOf("ana@example.com"), 1);
    EXPECT_EQ(cached("Ana@example.com")->positionMask(), 8);
    EXPECT_EQ(cached("ana@example.com")->positionMask(), 17);
    EXPECT_EQ(cached("nobody@example.com"), nullptr);
}

// Many mails in one write job, every role: one row per address, all roles.
TEST_F(AttendeeCacheTest, OneJobOfManyMailsKeepsOneRowPerAddress) {
    // All 180 stores share one job, so each lookup must see the rows written earlier in that job,
    // or an address would be inserted twice. Mail 0 already meets p0 twice, as role 0 and as role
    // 5.
    db.write([&](const auto& c) {
        for (int mail = 0; mail < 30; ++mail) {
            for (int32_t role = 0; role < 6; ++role) {
                wan::AttendeeEntity entity;
                // For a fixed role the mail number runs through all five remainders, so each of
                // the five addresses meets all six roles.
                const std::string address = "p" + std::to_string((mail + role) % 5) + "@example.com";
                entity.Unserialize(json11::Json::object{{"address", address}, {"alias", "P"}});
                EXPECT_TRUE(wan::AttendeeEntity::StoreInCache(c, entity.toMutableAttendee(c), role, mail));
            }
        }
    });
    // Rows, distinct addresses and the smallest mask. Equal counts rule out duplicates, and a
    // smallest mask of 63 means that no row lacks a role.
    EXPECT_EQ(db.value("SELECT COUNT(*) || ' ' || COUNT(DISTINCT email) || ' ' || MIN(positionMask) FROM Attendee"),
              "5 5 63");
}

TEST(AttendeeEntityWrite, WritesAddressAndAlias) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail("a@example.com");
    row->setName("A");
    // The row's name is written under "alias", the key it was read from.
    EXPECT_EQ(wan::JSONSerializer::ToJson(std::make_shared<wan::AttendeeEntity>(row)),
              json11::Json(json11::Json::object{{"address", "a@example.com"}, {"alias", "A"}}));
}

TEST(AttendeeRoles, BitsMasksAndSides) {
    const struct {
        int32_t role;
        int32_t bit;
    } bits[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 0}, {31, 0}};
    for (const auto& c : bits) EXPECT_EQ(wan::AttendeePositionBit(c.role), c.bit) << c.role;
    // Bits beyond the six roles are ignored: a mask with 31 bits set gives just six roles, and the
    // 64 in the next line adds none.
    EXPECT_EQ(wan::AttendeePositionsFromMask(0x7FFFFFFF), (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(wan::AttendeePositionsFromMask(17 | 64), (std::set<int32_t>{0, 4}));
    EXPECT_TRUE(wan::AttendeePositionsFromMask(0).empty());

    const struct {
        int32_t mask;
        bool fromOrSender;
        bool replyToOrTo;
    } sides[] = {{1, true, false}, {2, true, false}, {4, false, true}, {8, false, true},
                 {16, false, false}, {32, false, false}, {48, false, false}, {9, true, true}};
    for (const auto& c : sides) {
        auto row = std::make_shared<wan::MutableAttendee>();
        row->setPositionMask(c.mask);
        EXPECT_EQ(wan::AttendeeIsFromOrSender(row), c.fromOrSender) << c.mask;
        EXPECT_EQ(wan::AttendeeIsReplyToOrTo(row), c.replyToOrTo) << c.mask;
    }
}

TEST(AttendeeSummary, SenderAndRecipientForms) {
    // An address whose avatar colour is the first of the palette.
    std::string address;
    // Tries numbered addresses until one gets the wanted colour. The loop has no other end, so
    // this colour must stay in the palette; the same goes for the search further down.
    for (int i = 0; address.empty(); ++i) {
        const std::string candidate = "user" + std::to_string(i) + "@example.com";
        if (wan::AvatarColorForName(candidate) == 0x07A9EA) address = candidate;
    }
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail(address);
    row->setName("Ana");
    const json11::Json recipient = json11::Json::object{
        {"clientExtraInfo", json11::Json::object{}}, {"displayEmail", address}, {"displayName", "Ana"},
        {"email", address}, {"encDisplayEmail", address}, {"encDisplayName", "Ana"}, {"name", "Ana"}};
    EXPECT_EQ(wan::AttendeeToSummaryRecipientJson(row), recipient);
    // A copy of the recipient's fields, so the sender form is checked as the recipient form plus
    // three more keys.
    auto sender = recipient.object_items();
    // The colour is written in upper-case hexadecimal without padding, so 0x07A9EA loses its
    // leading zero and has five digits.
    sender["avatarAddr"] = "7A9EA";
    sender["nickName"] = "Ana";
    sender["type"] = 1;
    EXPECT_EQ(wan::AttendeeToSummarySenderJson(row), json11::Json(sender));

    row->setEmail("");  // empty text has the first colour too
    EXPECT_EQ(wan::AttendeeToSummarySenderJson(row)["avatarAddr"].string_value(), "7A9EA");
    for (int i = 0;; ++i) {
        row->setEmail("other" + std::to_string(i) + "@example.com");
        // A colour with no leading zero, to see all six digits written.
        if (wan::AvatarColorForName(row->email()) != 0xFB7560) continue;
        EXPECT_EQ(wan::AttendeeToSummarySenderJson(row)["avatarAddr"].string_value(), "FB7560");
        break;
    }
}

}  // namespace
