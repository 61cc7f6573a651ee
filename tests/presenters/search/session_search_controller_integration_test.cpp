// The mail list's search against the local test service: suggestions while
// typing, server pages and paging, the local fallback, the mails exchanged
// with an address, and the conditions a folder or tag adds.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/presenters/search/search_world.h"
#include "tests/service/fault_script.h"

namespace {

using searchworld::SearchWorld;
using quenrak::test::runMainUntil;
using Entries = std::vector<std::string>;
namespace faults = quenrak::testservice::faults;

constexpr const char* kSuggestPath = "quenrak/openapi/navigate/searchSuggestion.txt";

TEST(SessionSearchConditions, FolderAndTagNarrowTheSearchAsTheirTypesSay) {
    auto folder = [](int32_t type) {
        auto row = std::make_shared<wan::MutableFolder>();
        row->setType(type);
        row->setFolderID("f" + std::to_string(type));
        return row;
    };
    auto tag = std::make_shared<wan::MutableTag>();
    tag->setTagValue("42");
    using Map = std::map<std::string, std::string>;
    struct Case {
        int32_t folderType;  // -1: no folder
        bool withTag;
        Map extras;
    };
    const std::vector<Case> cases = {
        // Inbox, recently read, drafts and outbox search everywhere; a tag
        // then narrows instead.
        {0, false, {}},
        {1, true, {{"tagValue", "42"}}},
        {3, false, {}},
        {7, true, {{"tagValue", "42"}}},
        // Unread adds only its read state.
        {11, false, {{"isRead", "false"}}},
        {11, true, {{"isRead", "false"}, {"tagValue", "42"}}},
        // Flagged narrows by the flag's tag value, other folders by their id;
        // a tag is then not used.
        {2, true, {{"tagValue", "1"}}},
        {4, false, {{"folderID", "f4"}}},
        {8, true, {{"folderID", "f8"}}},
        {-1, true, {{"tagValue", "42"}}},
        {-1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "folder " << c.folderType << " tag " << c.withTag);
        const auto got = wan::SessionSearchController::ExtraConditions(c.folderType < 0 ? nullptr : folder(c.folderType),
                                                                        c.withTag ? tag : nullptr);
        EXPECT_EQ(Map(got.begin(), got.end()), c.extras);
    }
}

TEST(SessionSearchSuggestions, PeopleGiveScopesByTheirRoleAndTheForm) {
    auto person = [](const std::string& email, int32_t mask) {
        auto row = std::make_shared<wan::MutableAttendee>();
        row->setEmail(email);
        row->setPositionMask(mask);
        return std::shared_ptr<wan::Attendee>(row);
    };
    // Sender (0x02), recipient (0x08), both (0x01 | 0x04), neither.
    const std::vector<std::shared_ptr<wan::Attendee>> people = {person("s@x", 0x02), person("r@x", 0x08),
                                                                person("b@x", 0x05), person("n@x", 0x10)};
    auto sent = std::make_shared<wan::MutableFolder>();
    sent->setType(4);
    auto inbox = std::make_shared<wan::MutableFolder>();
    inbox->setType(0);
    struct Case {
        bool web;
        std::shared_ptr<wan::Folder> folder;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {true, sent, "ann|0|2|3:s@x|5:s@x|4:r@x|5:r@x|3:b@x|4:b@x|5:b@x|5:n@x"},
        {false, inbox, "ann|0|2|3:s@x|5:s@x|5:r@x|3:b@x|5:b@x|5:n@x"},
        {false, nullptr, "ann|0|2|3:s@x|5:s@x|5:r@x|3:b@x|5:b@x|5:n@x"},
        {false, sent, "ann|0|2|5:s@x|4:r@x|5:r@x|4:b@x|5:b@x|5:n@x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(searchworld::describe(
                      wan::SessionSearchController::SuggestionsFromPeople("ann", people, c.web, c.folder)),
                  c.expected);
    }
    // The term's own suggestions carry one empty person each.
    const auto alone = wan::SessionSearchController::SuggestionsFromPeople("ann", {}, true, nullptr);
    ASSERT_EQ(alone.size(), 2u);
    for (const auto& item : alone) ASSERT_EQ(item->attendee().size(), 1u);
}

class SessionSearch : public ::testing::Test {
protected:
    SearchWorld s;
};

TEST_F(SessionSearch, TypingCancelsThePendingSuggestionsAndShowsTheLatestTermsPeople) {
    s.w.world.state([](quenrak::testservice::StateData& d) {
        d.recalls.addSuggestPerson(mailworld::kEmail, {{"encDisplayName", "Ann Lee"}, {"email", "ann@example.com"}});
        d.recalls.addSuggestPerson(mailworld::kEmail, {{"encDisplayName", "Bob"}, {"email", "bob@example.com"}});
        return 0;
    });
    // The first term's suggestions are held by the service until the user
    // has typed on.
    s.w.world.world.service.script("webmail", kSuggestPath, faults::delay(std::chrono::milliseconds(600)));
    s.controller->SearchTermDidChange("An");
    auto first = s.controller->pendingSuggestions();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(runMainUntil([&] { return !s.w.world.world.service.requestsTo("webmail", kSuggestPath).empty(); }));
    s.controller->SearchTermDidChange("Ann");
    EXPECT_TRUE(first->isCancel());

    ASSERT_TRUE(s.waitFor("suggest:Ann|0|2|3:ann@example.com"));
    runMainUntil([] { return false; }, std::chrono::milliseconds(800));
    // The address cache is empty: its list holds the term alone; then the
    // web mail's person in scopes 3, 4 and 5. The first term's web answer,
    // which came after the second term, is never shown.
    EXPECT_EQ(s.screen->journal.starting("suggest:Ann|"),
              (Entries{"suggest:Ann|0|2", "suggest:Ann|0|2|3:ann@example.com|4:ann@example.com|5:ann@example.com"}));
    for (const auto& shown : s.screen->journal.starting("suggest:An|")) EXPECT_EQ(shown, "suggest:An|0|2");
    // Each term also started a server search in scope 0.
    EXPECT_EQ(s.screen->journal.count("ShowLoading:"), 2u);
    EXPECT_EQ(s.screen->journal.starting("ShowLoading:").back(), "ShowLoading:Ann");
    const auto searches = s.searches();
    ASSERT_FALSE(searches.empty());
    EXPECT_EQ(searches.back()["keyword"], "Ann");
    EXPECT_FALSE(s.screen->journal.offMain());
}

TEST_F(SessionSearch, AddressCacheSuggestionsStayWhenTheWebHasNone) {
    s.w.world.exec("INSERT INTO Attendee (name, email, positionMask, updateTime) VALUES ('Zed', 'zed@example.com', 2, 1)");
    s.controller->SearchTermDidChange("zed");
    ASSERT_TRUE(s.waitFor("suggest:"));
    ASSERT_TRUE(runMainUntil([&] { return !s.w.world.world.service.requestsTo("webmail", kSuggestPath).empty(); }));
    runMainUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(s.screen->journal.starting("suggest:"), (Entries{"suggest:zed|0|2|3:zed@example.com|5:zed@example.com"}));
}

TEST_F(SessionSearch, ServerPagesOfFiftyAndFortyNineReportMoreAndLoadMoreAppends) {
    s.fileOnService(99, "topic");
    s.controller->StartSearch("topic", 2);
    ASSERT_TRUE(s.waitFor("HasMoreChanged:"));
    ASSERT_TRUE(s.waitForRows(50));
    EXPECT_EQ(s.screen->progress(), (Entries{"ShowLoading:topic", "SQLModelChanged", "HideLoading", "HasMoreChanged:1"}));

    // The same term and scope again: nothing is asked and nothing shown.
    s.controller->StartSearch("topic", 2);
    // A second LoadMore while the page is pending asks nothing more.
    s.controller->LoadMore();
    s.controller->LoadMore();
    ASSERT_TRUE(s.waitFor("LoadMoreFinished:"));
    ASSERT_TRUE(s.waitForRows(99));
    s.settle();
    const auto searches = s.searches();
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[0]["offset"], 0);
    EXPECT_EQ(searches[0]["length"], 50);
    EXPECT_EQ(searches[1]["offset"], 50);
    EXPECT_EQ(s.screen->progress(), (Entries{"ShowLoading:topic", "SQLModelChanged", "HideLoading", "HasMoreChanged:1",
                                             "HideLoading", "LoadMoreFinished:0"}));
    EXPECT_FALSE(s.screen->journal.offMain());
}

TEST_F(SessionSearch, AFailedFurtherPageEndsWithoutMoreAndTheNextAsksTheSameOffset) {
    s.fileOnService(60, "topic");
    s.controller->StartSearch("topic", 2);
    ASSERT_TRUE(s.waitForRows(50));
    s.w.world.world.service.script("api", "v1/items/search", faults::sticky(faults::serverError()));
    s.controller->LoadMore();
    ASSERT_TRUE(s.waitFor("LoadMoreFinished:0"));
    s.w.world.world.service.clearAllScripts();
    s.controller->LoadMore();
    ASSERT_TRUE(s.waitFor("LoadMoreFinished:0", 2));
    ASSERT_TRUE(s.waitForRows(60));
    // The failed page is asked again, not skipped.
    const auto searches = s.searches();
    ASSERT_GE(searches.size(), 3u);
    for (size_t i = 1; i < searches.size(); ++i) EXPECT_EQ(searches[i]["offset"], 50) << i;
}

TEST_F(SessionSearch, AFailedFirstServerPageAndAnOfflineSearchBothFindTheLocalMails) {
    s.w.seed("1", 3, 1, 1700000000000, "note");
    s.w.world.world.service.script("api", "v1/items/search", faults::sticky(faults::serverError()));
    s.controller->StartSearch("note", 2);
    ASSERT_TRUE(s.waitFor("HasMoreChanged:"));
    ASSERT_TRUE(s.waitForRows(3));
    EXPECT_EQ(s.screen->progress(), (Entries{"ShowLoading:note", "SQLModelChanged", "HideLoading", "HasMoreChanged:0"}));
    s.w.world.world.service.clearAllScripts();
    const auto before = s.searches().size();

    // Offline: the local database alone, everything at once.
    s.offline();
    s.screen->journal.clear();
    s.controller->StartSearch("note", 0);
    ASSERT_TRUE(s.waitFor("HasMoreChanged:"));
    EXPECT_EQ(s.screen->progress(), (Entries{"ShowLoading:note", "SQLModelChanged", "HideLoading", "HasMoreChanged:0"}));
    EXPECT_EQ(s.searches().size(), before);
    EXPECT_FALSE(s.controller->hasMore());
}

TEST_F(SessionSearch, NothingFoundShowsTheEmptyListThenTheNoResultView) {
    s.controller->StartSearch("nothing-like-this", 2);
    ASSERT_TRUE(s.waitFor("HasMoreChanged:"));
    EXPECT_EQ(s.screen->progress(), (Entries{"ShowLoading:nothing-like-this", "SQLModelChanged", "ShowNoResultView",
                                             "HideLoading", "HasMoreChanged:0"}));
    EXPECT_EQ(s.controller->searchProxyModel()->numberOfObjects(), 0u);
}

TEST_F(SessionSearch, ScopeSixListsTheMailsExchangedWithTheAddressWhateverTheFolder) {
    auto from = mailworld::serverMail("from ann", "ann@example.com", 1700000000000);
    auto other = mailworld::serverMail("from bob", "bob@example.com", 1700000060000);
    s.w.world.file("1", from);
    s.w.world.file("1", other);
    ASSERT_TRUE(s.w.world.sync("1").ok);
    const auto before = s.searches().size();
    // A folder that would narrow any other search.
    s.controller->ChangeFolder(s.w.world.folder("5"));
    s.controller->StartSearch("ann@example.com", wan::SessionSearchController::kBetweenScope);
    ASSERT_TRUE(s.waitFor("HasMoreChanged:"));
    ASSERT_TRUE(s.waitForRows(1));
    auto mail = s.controller->searchProxyModel()->lastObject().objectValue();
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(std::static_pointer_cast<wan::Mail>(mail)->subject(), "from ann");
    EXPECT_EQ(s.searches().size(), before);
    EXPECT_FALSE(s.screen->journal.offMain());
}

TEST_F(SessionSearch, AFolderNarrowsTheServerSearchAndChangingItDropsTheSearch) {
    s.fileOnService(2, "plan", "5");
    s.controller->ChangeFolder(s.w.world.folder("5"));
    s.controller->StartSearch("plan", 2);
    ASSERT_TRUE(s.waitFor("HasMoreChanged:"));
    const auto searches = s.searches();
    ASSERT_EQ(searches.size(), 1u);
    auto extend = searches[0].value("extend", mailworld::json::object());
    if (extend.is_string()) extend = mailworld::json::parse(extend.get<std::string>());
    EXPECT_EQ(extend.value("folderId", ""), "5");

    // A dropped search asks nothing on LoadMore; the empty term calls
    // nothing on the screen; clearing hides the loading state.
    s.controller->ChangeFolder(s.w.world.folder("1"));
    s.controller->LoadMore();
    s.screen->journal.clear();
    s.controller->SearchTermDidChange("");
    s.settle();
    EXPECT_TRUE(s.screen->journal.all().empty());
    s.controller->ClearSearchStatus();
    EXPECT_EQ(s.screen->journal.all(), Entries{"HideLoading"});
    EXPECT_EQ(s.searches().size(), 1u);
}

}  // namespace
