// The merge of the recipient search's two replies: the rank order, one hit
// per address whatever its letter case, the limit, the accounts-only
// filter, and what counts as a strong or a weak match.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/contact/search/search_contact_item_task.h"

namespace {

using json11::Json;
using Task = wan::SearchContactItemTask;

// The address is written last, so it replaces any "displayEmail" already in `more`; an empty
// address still yields a hit that has the key.
Json hit(const std::string& email, Json::object more = {}) {
    more["displayEmail"] = email;
    return Json(more);
}

// Keeps the order of the results, so comparing with a list checks the rank as well as which hits
// survived.
std::vector<std::string> emails(const Task::Results& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r->getEmail());
    return out;
}

TEST(SearchContactItemMerge, RanksDeduplicatesLimitsAndFilters) {
    // The suggestions go first even without a match: "Bobby" does not contain "bob" in that case,
    // yet weak.sugg@x is kept, behind bob@x, whose local part equals the keyword. BOB@X is the
    // same address as bob@x and is dropped. An empty or non-array entry is passed over. In
    // dataList, "bobo" matches because it begins with the keyword, and the null beside it does no
    // harm; "abob" only contains it and does not match.
    const Json resolve = Json::object{
        {"suggestionList", Json::array{Json::array{hit("weak.sugg@x", {{"name", "Bobby"}})},
                                       Json::array{hit("bob@x")},  // the local part is the keyword
                                       Json::array{},              // no candidate
                                       "not an array",
                                       Json::array{hit("BOB@X")}}},
        {"dataList", Json::array{hit("strong.resolve@x", {{"nickName", "bob"}}),
                                 hit("weak.resolve@x", {{"displayName", "bobcat"}}),
                                 hit("recent.only@x", {{"name", "bob"}}),
                                 hit("pinyin@x", {{"namePinYin", Json::array{Json(), "bobo"}}}),
                                 hit("inside@x", {{"namePinYin", Json::array{"abob"}}})}},
    };
    // Recent hits claim their addresses before those of the resolve dataList, so recent.only@x is
    // missing from the results although its name there is exactly "bob".
    const Json recent = Json::object{
        {"dataList", Json::array{hit("", {{"name", "bob"}}),  // no address
                                 hit("Recent.Only@X", {{"name", "nothing"}}),
                                 hit("strong.recent@x", {{"name", "bob"}}),
                                 hit("weak.recent@x", {{"relatedKeywords", Json::array{"xbobx"}}}),
                                 hit("case@x", {{"name", "Bob"}})}},
    };
    struct Case {
        const char* name;
        bool accountOnly;
        int32_t maxCount;
        std::vector<std::string> expected;
    };
    // After the suggestions, strength counts before source: strong recent, strong resolve, weak
    // recent, weak resolve. The limit cuts the ranked list, so 3 keeps both suggestions and
    // strong.recent@x. A limit of -1 keeps all seven and 0 keeps none.
    const std::vector<Case> cases = {
        {"all",
         false,
         -1,
         {"bob@x", "weak.sugg@x", "strong.recent@x", "strong.resolve@x", "weak.recent@x", "weak.resolve@x",
          "pinyin@x"}},
        {"three", false, 3, {"bob@x", "weak.sugg@x", "strong.recent@x"}},
        {"two suggestions only", false, 2, {"bob@x", "weak.sugg@x"}},
        {"none", false, 0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(emails(Task::MergeResults(resolve, recent, "bob", c.accountOnly, c.maxCount)), c.expected) << c.name;
    }
    // "Recent.Only@X" took its address though it matched nothing; "case@x"
    // differs from the keyword only in case and matches nothing.
}

// Accounts-only drops a hit whose type is the number 1; the text "1" and a missing type both pass.
// The replies here lack "suggestionList", and the recent one is an empty object, so absent lists
// count as empty.
TEST(SearchContactItemMerge, AccountsOnlyReadsTypeAsANumber) {
    const Json resolve = Json::object{{"dataList", Json::array{hit("one@x", {{"name", "k"}, {"type", 1}}),
                                                               hit("text@x", {{"name", "k"}, {"type", "1"}}),
                                                               hit("none@x", {{"name", "k"}})}}};
    auto results = Task::MergeResults(resolve, Json::object{}, "k", true, 10);
    EXPECT_EQ(emails(results), (std::vector<std::string>{"text@x", "none@x"}));
    // Stops the test here if the count is wrong, since the next line indexes the results.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]->getType(), 1);  // the text "1"
    EXPECT_EQ(emails(Task::MergeResults(resolve, Json::object{}, "k", false, 10)).size(), 3u);
    // Unfiltered, one@x comes first, as served; getType reads text, so its numeric type gives 0.
    EXPECT_EQ(Task::MergeResults(resolve, Json::object{}, "k", false, 10)[0]->getType(), 0);  // the number 1
}

TEST(SearchContactItemMerge, MatchesStronglyOrWeakly) {
    struct Case {
        Json candidate;
        bool strong;
        bool weak;
    };
    // A name equal to the keyword is strong, and one that merely contains it is weak. An address
    // is strong when its local part is the keyword: kay@x is, kayla@x is only weak. With nickName
    // "xkayx" present, even a displayName of exactly "kay" gives no match. A null candidate
    // matches nothing.
    const std::vector<Case> cases = {
        {hit("a@x", {{"name", "kay"}}), true, false},
        {hit("a@x", {{"name", "okay"}}), false, true},
        {hit("a@x", {{"name", "Kay"}}), false, false},
        {hit("kay@x"), true, false},
        {hit("kayla@x"), false, true},
        {hit("a@x", {{"namePinYin", Json::array{"kayle"}}}), false, true},
        {hit("a@x", {{"namePinYin", Json::array{"okay"}}}), false, false},
        {hit("a@x", {{"nickName", "xkayx"}, {"displayName", "kay"}}), false, false},
        {Json(), false, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Set afresh for each row, so a weak match cannot carry over into the next.
        bool weak = false;
        const bool strong = Task::MatchKeyword(cases[i].candidate, "kay", weak);
        EXPECT_EQ(strong, cases[i].strong) << i;
        // The weak flag is compared only when the match is not strong; the table's weak value in a
        // strong row is not checked.
        if (!strong) EXPECT_EQ(weak, cases[i].weak) << i;
    }
}

TEST(SearchContactItemMerge, AHitReadsTheItemKeys) {
    wan::SearchContactItemEntity entity;
    entity.Unserialize(Json::object{{"avatarAddr", "av"},
                                    {"departmentId", "d"},
                                    {"displayName", "Dee"},
                                    {"name", "D"},
                                    {"displayEmail", "d@x"},
                                    {"type", "7z"}});
    // Each field has its own text, so a getter reading the wrong key changes the joined string:
    // av, d, Dee, D, d@x.
    EXPECT_EQ(entity.getAvatarId() + entity.getDepartmentId() + entity.getDisplayName() + entity.getName() +
                  entity.getEmail(),
              "avdDeeDd@x");
    // The leading digits of the text are taken and the rest ignored, so "7z" gives 7.
    EXPECT_EQ(entity.getType(), 7);
    // The reply carries a department id but no name, so the name stays empty until it is set.
    EXPECT_EQ(entity.getDepartmentName(), "");
    entity.setDepartmentName("Sales");
    EXPECT_EQ(entity.getDepartmentName(), "Sales");
}

}  // namespace
