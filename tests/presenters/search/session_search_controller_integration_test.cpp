// The mail list's search against the local test service: suggestions while
// typing, server pages and paging, the local fallback, the mails exchanged
// with an address, and the conditions a folder or tag adds.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/suggest/session_suggest_view_model.h"
#include "attendee.h"
#include "mail.h"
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
    // A search of 60 service mails shows its first 50; the next page then
    // fails once, and the service answers normally again.
    void failOneFurtherPage() {
        s.fileOnService(60, "topic");
        s.controller->StartSearch("topic", 2);
        ASSERT_TRUE(s.waitForRows(50));
        s.w.world.world.service.script("api", "v1/items/search", faults::sticky(faults::serverError()));
        s.controller->LoadMore();
        ASSERT_TRUE(s.waitFor("LoadMoreFinished:0"));
        s.w.world.world.service.clearAllScripts();
    }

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

    const std::string all = "suggest:Ann|0|2|3:ann@example.com|4:ann@example.com|5:ann@example.com";
    ASSERT_TRUE(s.waitFor(all));
    runMainUntil([] { return false; }, std::chrono::milliseconds(800));
    // The address cache is empty: its list holds the term alone; the web
    // mail's person joins in scopes 3, 4 and 5, whichever answers first.
    // The first term's web answer, which came after the second term, is
    // never shown.
    const auto shown = s.screen->journal.starting("suggest:Ann|");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), all);
    for (const auto& list : shown) EXPECT_TRUE(list == all || list == "suggest:Ann|0|2") << list;
    for (const auto& early : s.screen->journal.starting("suggest:An|")) EXPECT_EQ(early, "suggest:An|0|2");
    // Each term also started a server search in scope 0.
    EXPECT_EQ(s.screen->journal.count("ShowLoading:"), 2u);
    EXPECT_EQ(s.screen->journal.starting("ShowLoading:").back(), "ShowLoading:Ann");
    // The first term's search is cancelled but may still reach the service,
    // after the second one too: what counts is that the second went out.
    EXPECT_TRUE(runMainUntil([&] {
        for (const auto& search : s.searches()) {
            if (search["keyword"] == "Ann") return true;
        }
        return false;
    }));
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

// The web mail answering after the address cache must not hide the
// address cache's people, nor the other way round.
TEST_F(SessionSearch, SuggestionsKeepTheAddressCachesAndTheServicesPeople) {
    s.w.world.state([](quenrak::testservice::StateData& d) {
        d.recalls.addSuggestPerson(mailworld::kEmail, {{"encDisplayName", "Kim Web"}, {"email", "kim.web@example.com"}});
        d.recalls.addSuggestPerson(mailworld::kEmail, {{"encDisplayName", "kim local"}, {"email", "kim@EXAMPLE.com"}});
        return 0;
    });
    s.w.world.exec("INSERT INTO Attendee (name, email, positionMask, updateTime) VALUES ('Kim', 'kim@example.com', 2, 1)");
    for (int delayMs : {400, 0}) {
        SCOPED_TRACE(delayMs);
        s.screen->journal.clear();
        s.controller->SearchTermDidChange("");
        if (delayMs) {
            s.w.world.world.service.script("webmail", kSuggestPath, faults::delay(std::chrono::milliseconds(delayMs)));
        }
        s.controller->SearchTermDidChange("kim");
        // Local first: kim as sender (3) and anyone (5); then the service's
        // people, less the scopes the same address already has.
        const std::string merged =
            "suggest:kim|0|2|3:kim@example.com|5:kim@example.com|3:kim.web@example.com|4:kim.web@example.com|"
            "5:kim.web@example.com|4:kim@EXAMPLE.com";
        ASSERT_TRUE(s.waitFor(merged)) << presenterworld::joined(s.screen->journal.starting("suggest:"));
        runMainUntil([] { return false; }, std::chrono::milliseconds(delayMs + 200));
        EXPECT_EQ(s.screen->journal.starting("suggest:").back(), merged);
        s.w.world.world.service.clearScripts("webmail", kSuggestPath);
    }
}

TEST(SessionSearchMerge, TheTermsItemsComeFirstThenTheAddressCacheThenTheServiceOnce) {
    auto person = [](const std::string& email) {
        auto attendee = std::make_shared<wan::MutableAttendee>();
        attendee->setEmail(email);
        return std::vector<std::shared_ptr<wan::Attendee>>{attendee};
    };
    auto item = [&](int32_t scope, const std::string& email) {
        return std::make_shared<wan::SessionSuggestViewModel>("t", scope, person(email));
    };
    const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>> local = {
        item(0, ""), item(2, ""), item(3, "a@x.test"), item(5, "a@x.test")};
    const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>> web = {
        item(3, "b@x.test"), item(5, "A@X.test"), item(4, "a@x.test"), item(3, "b@x.test")};
    EXPECT_EQ(presenterworld::describe(wan::SessionSearchController::MergeSuggestions("t", local, web)),
              "t|0|2|3:a@x.test|5:a@x.test|3:b@x.test|4:a@x.test");
    EXPECT_EQ(presenterworld::describe(wan::SessionSearchController::MergeSuggestions("t", {}, web)),
              "t|0|2|3:b@x.test|5:A@X.test|4:a@x.test");
    EXPECT_EQ(presenterworld::describe(wan::SessionSearchController::MergeSuggestions("t", local, {})),
              "t|0|2|3:a@x.test|5:a@x.test");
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
    failOneFurtherPage();
    if (HasFatalFailure()) return;
    s.controller->LoadMore();
    ASSERT_TRUE(s.waitFor("LoadMoreFinished:0", 2));
    ASSERT_TRUE(s.waitForRows(60));
    // The failed page is asked again, not skipped.
    const auto searches = s.searches();
    ASSERT_GE(searches.size(), 3u);
    for (size_t i = 1; i < searches.size(); ++i) EXPECT_EQ(searches[i]["offset"], 50) << i;
}

// The list is paused while a page is on the way; a page that fails must
// not leave the shown results frozen.
TEST_F(SessionSearch, AFailedFurtherPageKeepsTheShownResultsFollowingTheDatabase) {
    failOneFurtherPage();
    if (HasFatalFailure()) return;
    s.settle();

    auto proxy = s.controller->searchProxyModel();
    auto shownRead = [&] {
        size_t read = 0;
        for (uint32_t row = 0; row < proxy->numberOfObjects(); ++row) {
            bool isGroupRow = false;
            auto item = proxy->objectAtACDIP(proxy->acdipForRow(row, false, isGroupRow));
            if (auto mail = std::dynamic_pointer_cast<wan::Mail>(item.objectValue()); mail && mail->isRead()) ++read;
        }
        return read;
    };
    ASSERT_EQ(shownRead(), 0u);
    s.w.world.exec("UPDATE Mail SET isRead = 1");
    EXPECT_TRUE(runMainUntil([&] { return shownRead() == 50; })) << shownRead() << " of 50 shown read";
    EXPECT_EQ(proxy->numberOfObjects(), 50u);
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
