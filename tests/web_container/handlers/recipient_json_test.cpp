// The recipient object of a contact, over a stand-in row with the getters
// the contact rows have.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/util/avatar_color.h"
#include "web_container/handlers/recipient_json.h"

namespace {

struct StandInContact {
    std::string itemID_, name_, email_, pinYinName_, jianPinName_, departmentId_;
    int32_t type_ = 0;
    const std::string& itemID() const { return itemID_; }
    const std::string& name() const { return name_; }
    const std::string& email() const { return email_; }
    const std::string& pinYinName() const { return pinYinName_; }
    const std::string& jianPinName() const { return jianPinName_; }
    const std::string& departmentId() const { return departmentId_; }
    int32_t type() const { return type_; }
};

std::vector<std::string> spellings(const json11::Json& recipient) {
    std::vector<std::string> out;
    for (const auto& item : recipient["namePinYin"].array_items()) out.push_back(item.string_value());
    return out;
}

TEST(RecipientJson, NamesAndSpellingsFollowTheRow) {
    struct Case {
        const char* what;
        StandInContact contact;
        std::string displayName;
        std::vector<std::string> spellings;
    };
    const Case cases[] = {
        {"an empty name shows the local part", {"c1", "", "li.lei@example.com", "lilei", "ll", "d1"}, "li.lei",
         {"lilei", "ll"}},
        {"an address without @ shows whole", {"c2", "", "nobody", "", "", ""}, "nobody", {""}},
        {"a pinyin of only () leaves the initials", {"c3", "Wang", "w@example.com", "()", "w", ""}, "Wang", {"w"}},
        {"pinyin pairs removed, the rest kept as it is", {"c4", "Wang", "w@example.com", "Wang()Fang", "wf", ""},
         "Wang", {"WangFang", "wf"}},
        {"a Chinese name with a Latin part in brackets", {"c5", "张伟(David)", "d@example.com", "", "zw", ""},
         "张伟(David)", {"zhangwei", "david", "zw"}},
        {"a ) before the ( spells only the first part", {"c6", "Li)x(Lei", "l@example.com", "", "ll", ""},
         "Li)x(Lei", {"li)x", "ll"}},
        {"a ( without ) spells only the first part", {"c7", "Li(Lei", "l@example.com", "", "ll", ""}, "Li(Lei",
         {"li", "ll"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const json11::Json recipient = wan::ContactToRecipientJson(c.contact);
        EXPECT_EQ(recipient["displayName"].string_value(), c.displayName);
        EXPECT_EQ(recipient["encDisplayName"].string_value(), c.displayName);
        EXPECT_EQ(spellings(recipient), c.spellings);
    }
}

TEST(RecipientJson, CarriesTheRowsFieldsAndItsAvatarColour) {
    StandInContact contact{"c9", "Mia", "mia@example.com", "mia", "m", "dep-7", 3};
    const json11::Json recipient = wan::ContactToRecipientJson(contact);
    EXPECT_EQ(recipient["id"].string_value(), "c9");
    EXPECT_EQ(recipient["name"].string_value(), "Mia");
    for (const char* member : {"email", "displayEmail", "encDisplayEmail"}) {
        EXPECT_EQ(recipient[member].string_value(), "mia@example.com") << member;
    }
    EXPECT_EQ(recipient["departmentId"].string_value(), "dep-7");
    EXPECT_EQ(recipient["type"].int_value(), 3);
    EXPECT_EQ(recipient["avatarAddr"].string_value(), wan::RecipientColorText(wan::AvatarColorForName("mia@example.com")));

    EXPECT_EQ(wan::RecipientColorText(0x07A9EA), "7A9EA");
    EXPECT_EQ(wan::RecipientColorText(0xFB7560), "FB7560");
    EXPECT_EQ(wan::RecipientColorText(0), "0");
}

TEST(RecipientJson, AListGivesOneObjectPerRowInOrder) {
    std::vector<json11::Json> out;
    wan::ContactsToRecipientJson(std::vector<std::shared_ptr<StandInContact>>{}, out);
    EXPECT_TRUE(out.empty());
    auto a = std::make_shared<StandInContact>(StandInContact{"a", "A", "a@x.test", "", "", ""});
    auto b = std::make_shared<StandInContact>(StandInContact{"b", "B", "b@x.test", "", "", ""});
    wan::ContactsToRecipientJson(std::vector<std::shared_ptr<StandInContact>>{a, nullptr, b}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["id"].string_value(), "a");
    EXPECT_EQ(out[1]["id"].string_value(), "b");
}

}  // namespace
