// Reading the profile item into an AccountProfile row: one key per column,
// the friend domains with the user's own domain, the lists and the keys of
// the wrong kind; and the column copy a rewrite uses.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail_common/profile/profile_sync_entity.h"

namespace {

using json11::Json;

// The entity lives for this call alone. The row outlives it through the shared pointer that row()
// hands out, so callers may keep it.
std::shared_ptr<wan::MutableAccountProfile> read(const Json& item) {
    wan::ProfileSyncEntity entity;
    entity.ParseItem(item);
    return entity.row();
}

TEST(ProfileItem, FriendDomainsGainTheOwnDomainOnlyWhenAListIsGiven) {
    struct Case {
        const char* what;
        Json item;
        std::set<std::string> domains;
    };
    const std::vector<Case> cases = {
        {"missing", Json::object{{"email", "ada@example.com"}}, {}},
        {"not a list", Json::object{{"email", "ada@example.com"}, {"friendDomains", "partner.example"}}, {}},
        {"an empty list", Json::object{{"email", "ada@example.com"}, {"friendDomains", Json::array()}},
         {"example.com"}},
        {"a list", Json::object{{"email", "ada@example.com"}, {"friendDomains", Json::array{"a.example", "b.example"}}},
         {"a.example", "b.example", "example.com"}},
        {"the own domain twice",
         Json::object{{"email", "ada@example.com"}, {"friendDomains", Json::array{"example.com"}}},
         {"example.com"}},
        {"an address without a domain", Json::object{{"email", "ada"}, {"friendDomains", Json::array{"a.example"}}},
         {"a.example"}},
    };
    for (const auto& c : cases) {
        auto row = read(c.item);
        // Even an item with one usable key must give a row. The fatal check ends the test before a
        // null row is read, and the label names the case that failed.
        ASSERT_TRUE(row) << c.what;
        EXPECT_EQ(row->friendDomains(), c.domains) << c.what;
    }
}

TEST(ProfileItem, KeysOfTheWrongKindReadAsEmptyFalseOrZero) {
    // itemId is the one scalar key of the right kind here. It shows that the ill-typed keys around
    // it neither stop the parse nor cost the row its good values.
    auto row = read(Json::object{{"email", 7},
                                 {"name", Json()},
                                 {"itemId", "p1"},
                                 {"departmentId", 12},
                                 {"faceCertifyEnabled", "yes"},
                                 {"limitAttachMaxSize", "big"},
                                 {"limitRecipientCount", Json::array()},
                                 {"aliases", Json::array{"a@example.com", 3, "b@example.com"}},
                                 {"popAccounts", "pop@example.com"}});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->email(), "");
    EXPECT_EQ(row->name(), "");
    EXPECT_EQ(row->itemId(), "p1");
    EXPECT_EQ(row->departmentId(), "");
    EXPECT_FALSE(row->faceCertifyEnabled());
    EXPECT_EQ(row->limitAttachMaxSize(), 0);
    EXPECT_EQ(row->limitRecipientCount(), 0);
    // An element of the wrong kind keeps its place as an empty string, so three elements give
    // three entries and the later ones do not move up.
    EXPECT_EQ(row->aliases(), (std::vector<std::string>{"a@example.com", "", "b@example.com"}));
    // A bare string is not taken as a list of one.
    EXPECT_TRUE(row->popAccounts().empty());
    // Parsing touches no database, so the row has no row id yet.
    EXPECT_EQ(row->rid(), 0u);
}

TEST(ProfileItem, AccountListsTakeTheirMemberOfEachElement) {
    auto row = read(Json::object{
        {"popAccounts", Json::array{Json::object{{"popAccount", "p1@example.com"}}, Json::object{{"other", "x"}},
                                    Json::object{{"popAccount", "p2@example.com"}}}},
        {"smtpAccounts", Json::array{Json::object{{"smtpAccount", "s1@example.com"}}}}});
    ASSERT_TRUE(row);
    // An object without the popAccount member still yields an entry, an empty one, just as an
    // ill-typed alias does.
    EXPECT_EQ(row->popAccounts(), (std::vector<std::string>{"p1@example.com", "", "p2@example.com"}));
    EXPECT_EQ(row->smtpAccounts(), (std::vector<std::string>{"s1@example.com"}));
}

TEST(ProfileItem, ASecondReadingKeepsTheFirstRow) {
    wan::ProfileSyncEntity entity;
    entity.ParseItem(Json::object{{"itemId", "first"}});
    entity.ParseItem(Json::object{{"itemId", "second"}});
    ASSERT_TRUE(entity.row());
    // The second call neither replaces nor merges into the row, so one entity serves one item.
    EXPECT_EQ(entity.row()->itemId(), "first");
}

TEST(ProfileItem, TheColumnCopyCarriesAllFifteenColumns) {
    // Each key has a value other than its column's default, so a column missed by the copy would
    // differ from the source.
    auto from = read(Json::object{{"email", "ada@example.com"},
                                  {"name", "Ada"},
                                  {"itemId", "p1"},
                                  {"mailDisplayName", "A"},
                                  {"avatarAddr", "av"},
                                  {"faceCertifyEnabled", true},
                                  {"defaultName", "ada"},
                                  {"limitAttachMaxSize", 5.0},
                                  {"limitRecipientCount", 6},
                                  {"loadFaceCertify", true},
                                  {"departmentId", "d"},
                                  {"friendDomains", Json::array{"f.example"}},
                                  {"aliases", Json::array{"x@example.com"}},
                                  {"popAccounts", Json::array{Json::object{{"popAccount", "p@example.com"}}}},
                                  {"smtpAccounts", Json::array{Json::object{{"smtpAccount", "s@example.com"}}}}});
    ASSERT_TRUE(from);
    wan::MutableAccountProfile to;
    // The target starts with a value of its own, to show that the copy overwrites and does not
    // just fill gaps.
    to.setName("old");
    wan::ProfileSyncEntity::CopyColumns(*from, to);
    // The whole rows are compared as JSON text, so a difference in any column that toJson writes
    // fails the test.
    EXPECT_EQ(to.toJson().dump(), from->toJson().dump());
}

}  // namespace
