// Address suggestions: the throttle on the main loop's manual clock, the
// sources in priority order, merging without repeated addresses, the cut-off
// above ten entries, and searches that are cancelled or lose their owner.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attendee.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/root/address_entry_search.h"
#include "tests/src/mail_common/root/address_search_test_support.h"

namespace address_entry_search_test {

using namespace std::chrono_literals;
using addresstest::Answers;
using addresstest::FakeSource;
using Strings = std::vector<std::string>;

// Runs the address search on the manual clock and compares what the callbacks heard with what the
// sources were asked. A test registers sources, types keys with find, moves the clock with runFor
// so that the half-second window closes, and then reads the recorded answers. A source that holds
// its callback waits for the test to call answer, which leaves room to cancel or release something
// in between. Tests that run several cases put a new search object in the shared search member,
// because registered sources stay with their object.
class AddressSearch : public addresstest::ManualMainLoopTest {
protected:
    // With holds set, the source keeps the callback until the test calls answer on the returned
    // object; otherwise it replies inside the search call itself.
    std::shared_ptr<FakeSource> addSource(int32_t priority, Strings emails, bool holds = false) {
        auto source = std::make_shared<FakeSource>(priority, std::move(emails), holds);
        search->AddAddressEntrySearchSource(source);
        return source;
    }
    // The key is also the label of the callback, so a test can tell whose callback was called
    // (label) from which text was searched (key).
    std::shared_ptr<zorvel_gen::ICancel> find(const std::string& key, wan::AddressExcludeSet exclude = {}) {
        return search->SearchAddressEntries(key, exclude, answers.make(key));
    }

    // Tests replace or reset this pointer; addSource and find use whichever object it holds at
    // that moment.
    std::shared_ptr<wan::AddressEntrySearch> search = std::make_shared<wan::AddressEntrySearch>();
    // Callbacks made here keep a plain pointer to this object, so it has to outlive any search
    // that may still answer.
    Answers answers;
};

Strings numbered(const std::string& prefix, int count) {
    Strings out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i) + "@example.com");
    return out;
}

// Keys arrive at 0, 200 and 400 ms and the search starts at 500 ms. The first key fixes the end of
// the window; later keys replace the text but do not extend the wait.
TEST_F(AddressSearch, ABurstOfKeysGivesOneSearchForTheLastHalfASecondAfterTheFirst) {
    auto contacts = addSource(1, {"abc@example.com"});
    find("a");
    runFor(200ms);
    find("ab");
    runFor(200ms);
    find("abc");
    // 200 + 200 + 99 = 499 ms since the first key, one short of the window's end.
    runFor(99ms);
    EXPECT_TRUE(contacts->keys().empty());
    runFor(1ms);
    EXPECT_EQ(contacts->keys(), Strings{"abc"});
    const auto heard = answers.all();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].label, "abc");
    EXPECT_EQ(heard[0].key, "abc");
    EXPECT_EQ(heard[0].emails, Strings{"abc@example.com"});

    // A key after the window opens a window of its own.
    find("abcd");
    // This key came at 500 ms, so its window ends at 1000 ms; at 999 ms the first answer must
    // still be the only one.
    runFor(499ms);
    EXPECT_EQ(answers.all().size(), 1u);
    runFor(1ms);
    ASSERT_EQ(answers.all().size(), 2u);
    EXPECT_EQ(answers.all()[1].label, "abcd");
}

// The inputs 10, 20 and 30 each bring their own handler. One call with the pair (3, 30) shows that
// handler and input are replaced together.
TEST_F(AddressSearch, TheThrottleCallsOnlyTheNewestHandlerWithTheNewestInput) {
    wan::Throttle<int> throttle("test", 0.5);
    std::vector<std::pair<int, int>> calls;  // handler, input
    for (int handler = 1; handler <= 3; ++handler) {
        throttle.Input(handler * 10, [&calls, handler](const int& input) { calls.emplace_back(handler, input); });
    }
    runFor(500ms);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{3, 30}}));
    // Long after the window, the two replaced inputs must not turn up as late calls.
    runFor(5s);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(throttle.name(), "test");
}

// The throttle leaves its scope with an input pending, and the loop then runs past the half second
// at which it was due.
TEST_F(AddressSearch, ADestroyedThrottleDeliversNothing) {
    int calls = 0;
    {
        wan::Throttle<std::string> throttle("gone", 0.5);
        throttle.Input("x", [&calls](const std::string&) { ++calls; });
    }
    runFor(1s);
    EXPECT_EQ(calls, 0);
}

TEST_F(AddressSearch, SourcesAnswerInPriorityOrderMergedWithoutRepeatedAddresses) {
    struct Case {
        const char* what;
        Strings contacts;  // priority 1
        Strings mails;     // priority 10
        Strings expected;
        bool mailsAsked;
    };
    // Ten m addresses, with c1 put in at index 3 and c3 at the end, make twelve entries, two of
    // them shared with the four contacts.
    Strings twelve = numbered("m", 10);
    twelve.insert(twelve.begin() + 3, "c1@example.com");
    twelve.push_back("c3@example.com");
    // The expected merge is c0 to c3 followed by m0 to m9: c1 and c3 keep their place among the
    // contacts and are dropped from the mails, 4 + 12 - 2 = 14.
    Strings fourteen = numbered("c", 4);
    for (const auto& e : numbered("m", 10)) fourteen.push_back(e);
    // Ten is the boundary: with ten entries the next source is still asked, with eleven it is not.
    Strings exactlyTen = numbered("c", 10);
    Strings tenThenMore = exactlyTen;
    tenThenMore.push_back("m0@example.com");
    const std::vector<Case> cases = {
        {"4 contacts and 12 mail entries, 2 shared", numbered("c", 4), twelve, fourteen, true},
        {"11 contacts end the search", numbered("c", 11), {"m0@example.com"}, numbered("c", 11), false},
        {"10 contacts are not enough", exactlyTen, {"m0@example.com"}, tenThenMore, true},
        {"nothing anywhere", {}, {}, {}, true},
        {"a source's own repeats stay", {"d@example.com", "d@example.com"}, {"d@example.com"},
         {"d@example.com", "d@example.com"}, true},
    };
    for (const auto& c : cases) {
        // A new object for each case, otherwise the sources of earlier cases would be asked too.
        search = std::make_shared<wan::AddressEntrySearch>();
        // Registered in the other order: the priority decides.
        auto mails = addSource(10, c.mails);
        auto contacts = addSource(1, c.contacts);
        Answers heard;
        search->SearchAddressEntries("k", {}, heard.make(c.what));
        runFor(500ms);
        const auto all = heard.all();
        ASSERT_EQ(all.size(), 1u) << c.what;
        EXPECT_EQ(all[0].key, "k") << c.what;
        EXPECT_EQ(all[0].emails, c.expected) << c.what;
        EXPECT_EQ(contacts->keys(), Strings{"k"}) << c.what;
        EXPECT_EQ(mails->keys().size(), c.mailsAsked ? 1u : 0u) << c.what;
    }
}

// The lower number goes first, so front (0) leads although it was registered last; the two with 5
// keep their registration order.
TEST_F(AddressSearch, EqualPrioritiesAreAskedInRegistrationOrderAndEachSeesTheExcludeSet) {
    auto first = addSource(5, {"first@example.com"});
    auto second = addSource(5, {"second@example.com"});
    auto front = addSource(0, {"front@example.com"});
    EXPECT_EQ(search->Sources(), (std::vector<std::shared_ptr<wan::AddressEntrySearchSource>>{front, first, second}));
    find("k", {"no@example.com"});
    runFor(500ms);
    ASSERT_EQ(answers.all().size(), 1u);
    EXPECT_EQ(answers.all()[0].emails, (Strings{"front@example.com", "first@example.com", "second@example.com"}));
    for (const auto& source : {front, first, second}) {
        ASSERT_EQ(source->excludes().size(), 1u);
        EXPECT_EQ(source->excludes()[0], wan::AddressExcludeSet{"no@example.com"});
    }
}

// The answer is checked before the clock moves, so it must come from inside the call and not from
// a window.
TEST_F(AddressSearch, AnEmptyKeyIsAnsweredAtOnceWithoutAHandleOrASource) {
    auto contacts = addSource(1, {"a@example.com"});
    EXPECT_EQ(find(""), nullptr);
    ASSERT_EQ(answers.all().size(), 1u);
    EXPECT_EQ(answers.all()[0].key, "");
    EXPECT_TRUE(answers.all()[0].emails.empty());
    // With an empty key a null callback is accepted as well, and there is still no handle.
    EXPECT_EQ(search->SearchAddressEntries("", {}, nullptr), nullptr);
    // Twice the window passes, to show that the empty key did not start a delayed search.
    runFor(1s);
    EXPECT_TRUE(contacts->keys().empty());
}

// Each case walks the same steps and cancels at one of them; the replies that follow come too late
// and must neither reach the callback nor start the next source.
TEST_F(AddressSearch, ACancelledSearchIsNeverAnswered) {
    struct Case {
        const char* what;
        // When, counted in the search's steps, the handle is cancelled.
        int cancelAfter;  // 0: inside the window; 1: the contacts were asked; 2: the mails were asked
    };
    for (const Case c : {Case{"inside the window", 0}, Case{"while the contacts search", 1},
                         Case{"while the mails search", 2}}) {
        search = std::make_shared<wan::AddressEntrySearch>();
        auto contacts = addSource(1, {"c@example.com"}, true);
        auto mails = addSource(10, {"m@example.com"}, true);
        Answers heard;
        auto handle = search->SearchAddressEntries("k", {}, heard.make("k"));
        ASSERT_NE(handle, nullptr);
        if (c.cancelAfter == 0) handle->cancel();
        runFor(500ms);
        if (c.cancelAfter == 1) handle->cancel();
        // When the cancel came inside the window, no source was asked, so this one has no callback
        // and answer does nothing.
        contacts->answer();
        if (c.cancelAfter == 2) handle->cancel();
        mails->answer();
        runFor(1s);
        EXPECT_TRUE(heard.all().empty()) << c.what;
        EXPECT_TRUE(handle->isCancel()) << c.what;
        // No source is asked after the cancel, and the one asked hears it.
        EXPECT_EQ(contacts->keys().size(), c.cancelAfter >= 1 ? 1u : 0u) << c.what;
        EXPECT_EQ(mails->keys().size(), c.cancelAfter >= 2 ? 1u : 0u) << c.what;
        // This reads the handle the source itself returned, so it shows that cancelling the outer
        // handle is passed on to the source being asked.
        if (c.cancelAfter == 1) EXPECT_TRUE(contacts->handleCancelled()) << c.what;
        if (c.cancelAfter == 2) EXPECT_TRUE(mails->handleCancelled()) << c.what;
    }
}

// The mails reply at once, so the first answer already completes the search; the second uses the
// same callback again after the end.
TEST_F(AddressSearch, ASourceAnsweringTwiceStillGivesOneAnswer) {
    auto contacts = addSource(1, {"c@example.com"}, true);
    addSource(10, {"m@example.com"});
    find("k");
    runFor(500ms);
    contacts->answer();
    contacts->answer();
    ASSERT_EQ(answers.all().size(), 1u);
    EXPECT_EQ(answers.all()[0].emails, (Strings{"c@example.com", "m@example.com"}));
}

TEST_F(AddressSearch, ASearchWhoseOwnerIsGoneEndsSilently) {
    // The search object itself released inside the window.
    addSource(1, {"c@example.com"});
    find("k");
    search.reset();
    runFor(1s);
    EXPECT_TRUE(answers.all().empty());

    // The owner released while a source is asked.
    auto owner = std::make_shared<int>(0);
    search = std::make_shared<wan::AddressEntrySearch>(owner);
    auto contacts = addSource(1, {"c@example.com"}, true);
    find("k");
    runFor(500ms);
    // The source must hold a callback before the owner goes, or the answer below would do nothing
    // and the check would pass emptily.
    ASSERT_EQ(contacts->keys().size(), 1u);
    owner.reset();
    contacts->answer();
    EXPECT_TRUE(answers.all().empty());
}

TEST(AddressEntry, AnAttendeeRowGivesItsAddressAndNameWithoutAUser) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail("ana@example.com");
    row->setName("Ana");
    wan::AddressEntry fromRow(row);
    EXPECT_EQ(fromRow.email(), "ana@example.com");
    EXPECT_EQ(fromRow.name(), "Ana");
    EXPECT_EQ(fromRow.fromUser(), nullptr);

    // A null attendee is allowed and reads as empty strings.
    wan::AddressEntry empty(std::shared_ptr<wan::Attendee>{});
    EXPECT_EQ(empty.email(), "");
    EXPECT_EQ(empty.name(), "");
}

}  // namespace address_entry_search_test
