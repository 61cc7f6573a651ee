// The input throttle and the mail finder on the main loop's manual clock,
// with the module's searches replaced by a script that answers on "main".
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/queue/cancel_items.h"
#include "driver/zorvel_gen/callbacks.h"
#include "mail.h"
#include "platform/linux/main_loop.h"
#include "src/mail/finder/mail_finder.h"
#include "src/mail_common/root/address_entry_search.h"
#include "src/mail/service/mail_view_items.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace {

using namespace std::chrono_literals;

// The main loop is one per process, so installing this clock affects every timer on it until the
// destructor puts the default source back. An instance has to be alive while a test steps time,
// and it is declared ahead of the objects that arm timers so that it is destroyed after them.
class ManualClock {
public:
    ManualClock() : clock_(std::make_shared<zorvel::platform::ManualClock>()) {
        // Manual time starts from the platform clock's reading before the loop is given the
        // source, so the loop never reads the clock's initial value.
        clock_->set(zorvel::platform::Clock::now());
        zorvel::platform::MainLoop::instance()->setTimeSource(clock_);
    }
    ~ManualClock() {
        // Steps a minute while the manual source is still installed, so timers a test left pending
        // come due here and not inside the next test.
        run(1min);
        zorvel::platform::MainLoop::instance()->setTimeSource(nullptr);
    }
    static void run(zorvel::platform::Clock::duration d) { zorvel::platform::MainLoop::instance()->runFor(d); }

private:
    std::shared_ptr<zorvel::platform::ManualClock> clock_;
};

// The delay counts from the first input of a burst; later inputs replace the value and the
// callback but do not push the deadline back. Inputs at 0, 200 and 400 ms therefore end in one
// call at 500 ms, made with the third callback and "abc".
TEST(Throttle, MergesABurstIntoOneCallWithTheLastInputAndRearmsFromTheCall) {
    ManualClock clock;
    wan::Throttle<std::string> throttle("test", 0.5);
    std::vector<std::string> calls;
    throttle.Input("a", [&](const std::string& v) { calls.push_back("first:" + v); });
    ManualClock::run(200ms);
    throttle.Input("ab", [&](const std::string& v) { calls.push_back("second:" + v); });
    ManualClock::run(200ms);
    throttle.Input("abc", [&](const std::string& v) {
        calls.push_back("third:" + v);
        // Ready again before the call: this input arms a new timer.
        throttle.Input("again", [&](const std::string& w) { calls.push_back("inner:" + w); });
    });
    EXPECT_TRUE(calls.empty());
    // This reaches 499 ms, one short of the deadline. A throttle that restarted on each input
    // would also be silent here, and the next step tells the two apart.
    ManualClock::run(99ms);
    EXPECT_TRUE(calls.empty());
    ManualClock::run(2ms);  // 0.5 s after the first input
    ASSERT_EQ(calls, std::vector<std::string>{"third:abc"});
    // The inner input was armed from inside the call at about 500 ms, so its own half second ends
    // near 1000 ms; this step runs to 1101 ms.
    ManualClock::run(600ms);
    EXPECT_EQ(calls, (std::vector<std::string>{"third:abc", "inner:again"}));
}

// Sets just what the merge tests look at: the ID, by which a repeated mail is recognised, and the
// send date, by which the rows are ordered.
std::shared_ptr<wan::Mail> finderRow(const std::string& id, int64_t date) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(id);
    row->setSendDate(date);
    return row;
}

// The module's searches as a script: recorded calls, answers posted to
// "main" from the pages given per (key, offset). Each call answers a cancel
// handle; as the module does, a cancelled look-up fails with code 0 and a
// cancelled search with 213.
struct Script {
    struct Call {
        std::string op;
        std::string key;
        // Stays 0 for address look-ups, which have no paging.
        int64_t offset = 0;
    };
    std::vector<Call> calls;
    std::map<std::string, std::vector<std::string>> addresses;
    // Read when a look-up is made, so it must be set before the loop reaches that look-up.
    bool failAddresses = false;
    // Held answers wait for `release`: the searches' and the look-ups'.
    bool hold = false;
    bool holdLookups = false;
    std::vector<std::function<void()>> held;
    // Runs the held answers directly on the caller's stack, without going through "main". The list
    // is moved out first because an answer may start another search that is held in turn; that
    // push would otherwise invalidate the loop, and it now waits for the next release.
    void release() {
        auto all = std::move(held);
        for (auto& answer : all) answer();
    }
    std::map<std::pair<std::string, int64_t>, std::vector<std::shared_ptr<wan::Mail>>> pages;

    // The returned functions capture this script by pointer, so it must stay in place and outlive
    // any finder that may still call them. The tests declare the script before the finder for that
    // reason.
    wan::MailFinderSearches searches() {
        wan::MailFinderSearches s;
        s.searchEmails = [this](const std::string& keyword, const std::shared_ptr<wan::Account>&, const std::string&,
                                int32_t, wan::MailFinderSearches::Addresses done,
                                wan::MailFinderSearches::Failure failure) -> std::shared_ptr<zorvel_gen::ICancel> {
            calls.push_back({"searchEmails", keyword, 0});
            // The answer is fixed at call time by copying. A keyword with no entry yields an empty
            // list, which is a successful look-up without addresses, not a failure.
            auto found = addresses[keyword];
            // Copied to a local so that the answer captures the value and does not reach back into
            // the script when it runs later.
            const bool fail = failAddresses;
            auto handle = std::make_shared<wan::Cancelable>();
            auto answer = [=] {
                // The handle is checked when the answer runs, not when the search is made, so a
                // cancel in between still counts. It also takes precedence over a scripted
                // failure.
                if (handle->isCancel()) {
                    failure(std::make_shared<wan::Error>(0, "", true));
                } else if (fail) {
                    failure(std::make_shared<wan::Error>(500, "lookup failed", false));
                } else {
                    done(found);
                }
            };
            if (holdLookups) {
                held.push_back(answer);
            } else {
                wan::postToMain(answer);
            }
            return handle;
        };
        s.searchMails = [this](const std::string& text, int32_t, int32_t,
                               const std::unordered_map<std::string, std::string>&, int64_t offset, int64_t,
                               const std::shared_ptr<wan::Account>&, wan::MailFinderSearches::Mails done,
                               wan::MailFinderSearches::Failure failure) -> std::shared_ptr<zorvel_gen::ICancel> {
            calls.push_back({"searchMails", text, offset});
            // The page is found by the exact text and offset; a pair with no entry gives an empty
            // page. The requested limit is ignored, so a test can return more rows than the page
            // size.
            auto page = pages[{text, offset}];
            auto handle = std::make_shared<wan::Cancelable>();
            auto answer = [=] {
                if (handle->isCancel()) {
                    failure(std::make_shared<wan::Error>(213, "canceled", false));
                } else {
                    done(page);
                }
            };
            if (hold) {
                held.push_back(answer);
            } else {
                wan::postToMain(answer);
            }
            return handle;
        };
        return s;
    }
    std::vector<std::string> ops() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.op + "(" + c.key + "@" + std::to_string(c.offset) + ")");
        return out;
    }
};

struct Delivery {
    std::string keyword;
    bool more = false;
    bool finished = false;
    std::vector<std::string> ids;
};

// Records each delivery separately, with the IDs in the order handed over, so tests can check the
// number of answers as well as the sorting.
class Results final : public zorvel_gen::MailItemsSearchCallback {
public:
    void call(const std::string& keyword, bool more, bool finished,
              const std::vector<std::shared_ptr<zorvel_gen::MailItem>>& mails) override {
        Delivery d{keyword, more, finished, {}};
        for (const auto& m : mails) d.ids.push_back(m->item_id());
        all.push_back(d);
    }
    std::vector<Delivery> all;
};

class Failures final : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t code, const std::string&, const std::string&) override { codes.push_back(code); }
    std::vector<int64_t> codes;
};

// Members are destroyed in reverse order: the finder goes before the script its searches point
// into, and the clock goes last, running its final minute after both.
struct FinderCase : ::testing::Test {
    ManualClock clock;
    Script script;
    std::shared_ptr<Results> results = std::make_shared<Results>();
    std::shared_ptr<Failures> failures = std::make_shared<Failures>();
    std::shared_ptr<wan::MailFinder> finder;

    void SetUp() override {
        finder = std::make_shared<wan::MailFinder>(nullptr, script.searches());
        finder->setResultsCallback(results);
        finder->setFailureBack(failures);
        // With two rows per page, a test needs just two mails to make a page full and one to make
        // it short.
        finder->setPageSize(2);
    }
};

TEST_F(FinderCase, ABurstOfThreeInputsRunsOneSearchWithTheLastKeyword) {
    finder->setScope(1);  // direct
    // The inputs fall at 0, 130 and 260 ms, inside one delay. The last carries spaces on both
    // sides, and the search below is expected without them.
    for (const char* keyword : {"a", "ab", " abc "}) {
        finder->setKeyword(keyword);
        finder->Search();
        ManualClock::run(130ms);  // three inputs within 0.4 s
    }
    ManualClock::run(1s);
    EXPECT_EQ(script.ops(), std::vector<std::string>{"searchMails(abc@0)"});
    ASSERT_EQ(results->all.size(), 1u);
    EXPECT_EQ(results->all[0].keyword, "abc");
    // No page is scripted for "abc", so this also shows that an empty result still completes the
    // search.
    EXPECT_TRUE(results->all[0].finished);
}

TEST_F(FinderCase, ASecondSearchContinuesEachAddressAtItsOffsetAndMergesNewestFirstOnce) {
    script.addresses["ann"] = {"ann@x.com", "anna@y.com"};
    script.pages[{"ann@x.com", 0}] = {finderRow("m5", 500), finderRow("m3", 300)};
    // One row is less than a full page, yet this address is asked again on the next search, at
    // offset 1.
    script.pages[{"anna@y.com", 0}] = {finderRow("m4", 400)};
    // The second page repeats a mail and brings older and newer ones.
    script.pages[{"ann@x.com", 2}] = {finderRow("m3", 300), finderRow("m6", 600), finderRow("m1", 100)};
    finder->setKeyword("ann");
    finder->Search();
    ManualClock::run(1s);
    ASSERT_EQ(results->all.size(), 1u);  // once, from the group's result
    EXPECT_TRUE(results->all[0].finished);
    EXPECT_TRUE(results->all[0].more);  // the first address's page was full
    EXPECT_EQ(results->all[0].ids, (std::vector<std::string>{"m5", "m4", "m3"}));

    // With the keyword unchanged, this continues the earlier search: the address look-up is not
    // repeated, and each address resumes at the number of rows it has returned, 2 and 1.
    finder->Search();
    ManualClock::run(1s);
    EXPECT_EQ(script.ops(), (std::vector<std::string>{"searchEmails(ann@0)", "searchMails(ann@x.com@0)",
                                                      "searchMails(anna@y.com@0)", "searchMails(ann@x.com@2)",
                                                      "searchMails(anna@y.com@1)"}));
    ASSERT_EQ(results->all.size(), 2u);
    // The delivery holds the whole list so far, not just the new page. The repeated m3 appears
    // once, m6 with date 600 moves to the front and m1 with date 100 goes last.
    EXPECT_EQ(results->all[1].ids, (std::vector<std::string>{"m6", "m5", "m4", "m3", "m1"}));
}

TEST_F(FinderCase, AChangedKeywordAnswersTheOldSearchEmpty) {
    finder->setScope(2);
    // Two rows make a full page, so without the keyword change this answer would carry mails; the
    // empty delivery below is thus a result of the change.
    script.pages[{"old", 0}] = {finderRow("m1", 100), finderRow("m2", 200)};
    script.hold = true;
    finder->setKeyword("old");
    finder->Search();
    ManualClock::run(1s);
    ASSERT_EQ(script.held.size(), 1u);
    // The keyword changes while the answer is still held, and no search is started for the new
    // one, so the single delivery can come from the old search alone.
    finder->setKeyword("new");
    script.release();
    ASSERT_EQ(results->all.size(), 1u);
    EXPECT_EQ(results->all[0].keyword, "old");
    EXPECT_FALSE(results->all[0].more);
    EXPECT_FALSE(results->all[0].finished);
    EXPECT_TRUE(results->all[0].ids.empty());
}

TEST_F(FinderCase, AFailedAddressLookupEndsTheSearchThroughTheFailureCallback) {
    script.failAddresses = true;
    // Scripted so that falling back to a search for the keyword itself would find a mail and show
    // up in the results.
    script.pages[{"bob", 0}] = {finderRow("m1", 100)};
    finder->setKeyword("bob");
    finder->Search();
    ManualClock::run(1s);
    EXPECT_EQ(script.ops(), std::vector<std::string>{"searchEmails(bob@0)"});
    EXPECT_TRUE(results->all.empty());
    EXPECT_EQ(failures->codes, std::vector<int64_t>{500});
}

// Where the cancel comes: before the throttle's delay ends, during the
// address look-up, or while the per-address searches are out. None of them
// may ask the server afterwards or hand results to the caller who cancelled.
TEST_F(FinderCase, ACancelledSearchStartsNothingMoreAndAnswersNoResults) {
    struct Case {
        const char* name;
        std::chrono::milliseconds before;  // time run before the cancel
        bool holdLookups;
        bool holdSearches;
        std::vector<std::string> ops;
        // Empty in all three cases: neither the look-up's code 0 nor a search's 213 may reach the
        // caller's failure callback.
        std::vector<int64_t> failureCodes;
    };
    const std::vector<Case> cases = {
        {"in the throttle's delay", 300ms, false, false, {}, {}},
        {"during the look-up", 1s, true, false, {"searchEmails(ann@0)"}, {}},
        // Each address's failure counts as done; the group reports nothing.
        {"during the address searches", 1s, false, true,
         {"searchEmails(ann@0)", "searchMails(ann@x.com@0)", "searchMails(anna@y.com@0)"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own script and finder, so recorded calls and search state do not
        // carry over from the case before.
        Script local;
        local.addresses["ann"] = {"ann@x.com", "anna@y.com"};
        // A page under the bare keyword would expose a search that skipped the address step after
        // the cancel.
        local.pages[{"ann", 0}] = {finderRow("m1", 100)};
        local.pages[{"ann@x.com", 0}] = {finderRow("m2", 200)};
        local.holdLookups = c.holdLookups;
        local.hold = c.holdSearches;
        auto got = std::make_shared<Results>();
        auto failed = std::make_shared<Failures>();
        auto local_finder = std::make_shared<wan::MailFinder>(nullptr, local.searches());
        local_finder->setResultsCallback(got);
        local_finder->setFailureBack(failed);
        local_finder->setKeyword("ann");
        // The handle is returned at once, before the throttle has started any search, so one
        // handle has to cover all the later stages.
        auto handle = local_finder->Search();
        ManualClock::run(c.before);
        handle->cancel();
        EXPECT_TRUE(handle->isCancel());
        // The held answers run after the cancel, as late replies would. In the first case nothing
        // is held and this does nothing.
        local.release();
        ManualClock::run(2s);
        EXPECT_EQ(local.ops(), c.ops);
        EXPECT_TRUE(got->all.empty());
        EXPECT_EQ(failed->codes, c.failureCodes);
    }
}

TEST_F(FinderCase, AFinderDestroyedInTheIntervalRunsNothing) {
    finder->setKeyword("gone");
    finder->Search();
    ManualClock::run(200ms);
    // Drops the test's reference while the throttle is still waiting. The pending timer must
    // neither keep the finder working nor call into it when it comes due.
    finder.reset();
    ManualClock::run(2s);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(results->all.empty());
}

}  // namespace
