// The combined search against the local test service: the mail part on the
// server or locally, stand-ins for the calendar and contact parts, the one
// answer whatever the order, failed parts, and stopped searches.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar_event.h"
#include "presenters/closure_adapters.h"
#include "presenters/search/search_module.h"
#include "tests/presenters/search/search_world.h"
#include "tests/service/fault_script.h"

namespace {

using quenrak::test::runMainUntil;
using searchworld::SearchWorld;
namespace faults = quenrak::testservice::faults;

// The calendar and contact parts, held until the test answers them.
struct HeldParts {
    HeldParts() {
        wan::SearchModuleParts parts;
        parts.events = [this](const std::string&, const std::shared_ptr<wan::Account>&, int32_t limit,
                              const std::shared_ptr<zorvel_gen::SearchCalendarSuccessCallback>& success,
                              std::function<void(const wan::ErrorPtr&)> failure) {
            eventLimit = limit;
            events = success;
            eventFailure = std::move(failure);
            // The test keeps the same handle it gives out here, which lets it check later whether
            // cancelling the whole search reached this part.
            return std::shared_ptr<zorvel_gen::ICancel>(eventHandle);
        };
        parts.contacts = [this](const std::string&, bool merge, bool flatList, const std::shared_ptr<wan::Account>&,
                                const std::shared_ptr<zorvel_gen::SearchContactFinalCallback>& done) {
            mergeSameAddress = merge;
            flat = flatList;
            contacts = done;
            return std::shared_ptr<zorvel_gen::ICancel>(contactHandle);
        };
        wan::SearchModuleParts::Set(parts);
    }
    // Puts empty parts back, since the installed lambdas would otherwise point at a destroyed
    // object when the next test searches.
    ~HeldParts() { wan::SearchModuleParts::Set({}); }

    // Only valid once a search has run, as `events` is null until then. The keyword passed is
    // deliberately a wrong one: the combined answer must carry the term given to search, not what
    // a part reports.
    void answerEvents() { events->call("not the caller's", {std::make_shared<wan::MutableCalendarEvent>()}); }
    // The contact rows belong to a later kit; a list of one stands for them.
    void answerContacts() { contacts->call("not the caller's", zorvel_gen::SearchContacts(1)); }

    std::shared_ptr<zorvel_gen::SearchCalendarSuccessCallback> events;
    std::function<void(const wan::ErrorPtr&)> eventFailure;
    std::shared_ptr<zorvel_gen::SearchContactFinalCallback> contacts;
    std::shared_ptr<wan::Cancelable> eventHandle = std::make_shared<wan::Cancelable>();
    std::shared_ptr<wan::Cancelable> contactHandle = std::make_shared<wan::Cancelable>();
    // Starts at a value the test does not expect, so finding 10 later proves that the search
    // passed it on.
    int32_t eventLimit = 0;
    bool mergeSameAddress = false;
    bool flat = false;
};

// One combined answer reduced to what the tests compare. The thread is noted inside the callback
// because it can't be found out afterwards.
struct Answer {
    std::string keyword;
    size_t mails = 0;
    size_t events = 0;
    size_t contacts = 0;
    bool offMain = false;
};

class CombinedSearch : public ::testing::Test {
protected:
    // Collects every answer rather than the last one, so a second answer shows up as a longer
    // list. The caller must hold on to the returned handle: letting go of it ends the search
    // without an answer.
    std::shared_ptr<zorvel_gen::ICancel> search(const std::string& keyword) {
        auto callback = std::make_shared<wan::SearchSuccessCallbackImp>(
            [this](const std::string& term, const zorvel_gen::SearchMails& mails,
                   const zorvel_gen::SearchEvents& events, const zorvel_gen::SearchContacts& contacts) {
                answers.push_back({term, mails.size(), events.size(), contacts.size(), !wan::onMainThread()});
            });
        return module->search(keyword, s.w.world.account, callback, nullptr);
    }
    // Lets the service answer and "main" run the answer.
    void pause() { runMainUntil([] { return false; }, std::chrono::milliseconds(300)); }

    // Declared before the module, which takes its reachability service from here; members are
    // built in this order and destroyed in reverse.
    SearchWorld s;
    std::shared_ptr<wan::SearchModule> module = std::make_shared<wan::SearchModule>(s.reachability.service);
    std::vector<Answer> answers;
};

TEST_F(CombinedSearch, AnswersOnceWithAllThreeListsInAnyArrivalOrder) {
    s.fileOnService(3, "topic");
    // Three of the six possible orders are enough for each part to come first once, in the middle
    // once and last once.
    const std::vector<std::vector<std::string>> orders = {
        {"mails", "events", "contacts"}, {"contacts", "mails", "events"}, {"events", "contacts", "mails"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.front() + " first, " + order.back() + " last");
        answers.clear();
        HeldParts parts;
        s.w.world.world.service.script("api", "v1/items/search", faults::stall());
        auto handle = search("topic");
        // The request has to be at the service before the loop starts: in the first order the
        // mails are released at once, and there must be something held to release.
        ASSERT_TRUE(runMainUntil([&] { return s.w.world.world.service.requestsTo("api", "v1/items/search").size() > 0; }));
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] == "mails") s.w.world.world.service.releaseStalled();
            if (order[i] == "events") parts.answerEvents();
            if (order[i] == "contacts") parts.answerContacts();
            // After the first and second part nothing may be answered yet; the third is checked
            // below the loop.
            if (i + 1 < order.size()) {
                pause();
                EXPECT_TRUE(answers.empty()) << "after " << order[i];
            }
        }
        // The last part answers; a second answer would come right after it.
        ASSERT_TRUE(runMainUntil([&] { return !answers.empty(); }));
        pause();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].keyword, "topic");
        EXPECT_EQ(answers[0].mails, 3u);
        EXPECT_EQ(answers[0].events, 1u);
        EXPECT_EQ(answers[0].contacts, 1u);
        EXPECT_FALSE(answers[0].offMain);
        EXPECT_EQ(parts.eventLimit, 10);
        EXPECT_TRUE(parts.mergeSameAddress && parts.flat);
        // Otherwise the next round's wait would be met by this round's request, and the release
        // could come too early.
        s.w.world.world.service.clearRequests();
    }
}

TEST_F(CombinedSearch, TheMailPartSearchesTheServerOnlineAndTheDatabaseOffline) {
    // Two more than the ten a combined search asks for, so the count of 10 below shows the limit
    // at work.
    s.fileOnService(12, "topic");
    auto online = search("topic");
    ASSERT_TRUE(runMainUntil([&] { return !answers.empty(); }));
    const auto sent = s.searches();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["offset"], 0);
    EXPECT_EQ(sent[0]["length"], 10);
    EXPECT_EQ(answers[0].mails, 10u);
    // Without the calendar and contact kits their parts answer empty lists.
    EXPECT_EQ(answers[0].events, 0u);
    EXPECT_EQ(answers[0].contacts, 0u);

    // Offline: the subjects of the stored mails, nothing asked of the service.
    s.w.seed("1", 2, 1, 1700000000000, "memo");
    const auto before = s.searches().size();
    s.offline();
    answers.clear();
    auto offline = search("memo");
    ASSERT_TRUE(runMainUntil([&] { return !answers.empty(); }));
    pause();
    EXPECT_EQ(s.searches().size(), before);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].mails, 2u);
}

TEST_F(CombinedSearch, AFailedPartCountsAsAnEmptyList) {
    s.fileOnService(3, "topic");
    HeldParts parts;
    s.w.world.world.service.script("api", "v1/items/search", faults::sticky(faults::serverError()));
    auto handle = search("topic");
    parts.answerContacts();
    parts.eventFailure(std::make_shared<wan::Error>(500, "calendar down", false));
    ASSERT_TRUE(runMainUntil([&] { return !answers.empty(); }));
    pause();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].mails, 0u);
    EXPECT_EQ(answers[0].events, 0u);
    EXPECT_EQ(answers[0].contacts, 1u);
    // A part that answers again afterwards changes nothing.
    parts.answerEvents();
    pause();
    // The late success comes from the part that had already failed, so a part counts once,
    // whichever way it ended first.
    EXPECT_EQ(answers.size(), 1u);
    s.w.world.world.service.clearAllScripts();
}

TEST_F(CombinedSearch, ACancelledOrReleasedSearchNeverAnswers) {
    s.fileOnService(3, "topic");
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "released");
        HeldParts parts;
        auto handle = search("topic");
        if (cancel) {
            handle->cancel();
            EXPECT_TRUE(handle->isCancel());
            EXPECT_TRUE(parts.eventHandle->isCancel());
            EXPECT_TRUE(parts.contactHandle->isCancel());
        } else {
            handle.reset();
        }
        parts.answerEvents();
        parts.answerContacts();
        pause();
        s.settle();
        EXPECT_TRUE(answers.empty());
    }
}

}  // namespace
