// The module's address searches on a seeded address cache (and a company
// name cache): matches ranked by the length of the first matching column,
// newest first among equals, each address once, limits, and cancellation.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/src/mail/module2/mail_module2_lists_world.h"

namespace {

using listsworld::ListsWorld;
using V = std::vector<std::string>;

// Runs address searches against four seeded rows and checks order, limits and failures. Emails
// collects the answer of a search, and the fixture's emails() wraps the asynchronous call so that
// a test gets a plain Search value back. The attendee search is called directly, because its order
// differs and its handle is needed to cancel it.
class Emails final : public zorvel_gen::StringListCallback {
public:
    // The values are stored before the counter goes up, so whoever sees calls above zero also
    // finds the list filled in.
    void call(const std::vector<std::string>& values) override {
        found = values;
        ++calls;
    }
    V found;
    std::atomic<int> calls{0};
};

struct Search {
    V emails;
    int successes = 0;
    int failures = 0;
    // Stays -1 unless a failure sets it, which keeps "no failure" apart from a failure with code
    // 0.
    int64_t code = -1;
};

class MailModuleAddressSearch : public ::testing::Test {
protected:
    MailModuleAddressSearch() {
        // name, email, full pinyin, initials, updated
        w.world.exec(
            "INSERT INTO Attendee (name, email, pinYinName, jianPinName, updateTime) VALUES "
            "('Li Wei', 'lw@example.com', 'liwei', 'lw', 10), "
            "('Lin Wang', 'linwang@example.com', 'linwang', 'lwg', 30), "
            "('Bob', 'bob.lw@example.com', 'bob', 'b', 20), "
            "('Carol', 'carol@example.com', 'carol', 'c', 40)");
    }

    Search emails(const std::string& keyword, int32_t max) {
        auto callback = std::make_shared<Emails>();
        Search out;
        std::atomic<int> failed{0};
        w.module->searchEmails(keyword, w.world.account, "ignored", max, callback,
                               [&](const wan::ErrorPtr& e) {
                                   out.code = e->error_code();
                                   failed++;
                               });
        // Either answer ends the wait. Main is drained afterwards, so a second answer already
        // queued there would raise the counts.
        EXPECT_TRUE(moduleworld::runMainUntil([&] { return callback->calls + failed > 0; }));
        quenrak::test::drainMain();
        out.emails = callback->found;
        out.successes = callback->calls;
        out.failures = failed;
        return out;
    }

    ListsWorld w;
};

TEST_F(MailModuleAddressSearch, EmailsAreRankedByTheFirstMatchingColumn) {
    struct Case {
        std::string keyword;
        int32_t max;
        V expected;
    };
    // A limit of 0 means no limit. For an empty keyword the initials decide: "c" and "b" have
    // length 1 and Carol is newer (40 against 20), then come "lw" with 2 and "lwg" with 3.
    const std::vector<Case> cases = {
        // Initials "lw" (2) before "lwg" (3); then Bob, matched on his
        // address only, by its length.
        {"lw", 0, {"lw@example.com", "linwang@example.com", "bob.lw@example.com"}},
        {"lw", 1, {"lw@example.com"}},
        {"carol", 0, {"carol@example.com"}},
        {"nobody", 0, {}},
        // Every row: ranked by its initials' length, newer first among equals.
        {"", 0, {"carol@example.com", "bob.lw@example.com", "lw@example.com", "linwang@example.com"}},
    };
    for (const auto& c : cases) {
        auto found = emails(c.keyword, c.max);
        // Finding nothing is a success with an empty list, as the "nobody" case shows.
        EXPECT_EQ(found.successes, 1) << c.keyword;
        EXPECT_EQ(found.emails, c.expected) << c.keyword << " max " << c.max;
    }
}

TEST_F(MailModuleAddressSearch, AnAddressInBothCachesIsListedOnce) {
    // The test creates the company table itself, and the searches of the test above do without it.
    w.world.exec("CREATE TABLE CompanyName (rid INTEGER PRIMARY KEY, email TEXT, name TEXT, pinYinName TEXT, "
                 "jianPinName TEXT, updateTime INTEGER)");
    w.world.exec("INSERT INTO CompanyName (email, name, pinYinName, jianPinName, updateTime) VALUES "
                 "('linwang@example.com', 'Wang Lin', 'wanglin', 'lw', 50), "
                 "('lwx@corp.example.com', 'Lu Wen', 'luwen', 'lw', 60)");
    // At length 2 the newest comes first: lwx (60), linwang from the directory (50), lw (10). The
    // address cache's linwang, length 3, is dropped as a repeat, and bob.lw comes last with its
    // 18-character address.
    auto found = emails("lw", 0);
    // Lin Wang ranks 2 in the directory and 3 in the address cache.
    EXPECT_EQ(found.emails, (V{"lwx@corp.example.com", "linwang@example.com", "lw@example.com", "bob.lw@example.com"}));
    // The limit cuts the merged and ranked list, so both places go to directory entries.
    EXPECT_EQ(emails("lw", 2).emails, (V{"lwx@corp.example.com", "linwang@example.com"}));
}

TEST_F(MailModuleAddressSearch, AttendeesNewestFirstAndCancelledSearchesFailWithZero) {
    std::vector<std::shared_ptr<wan::Attendee>> rows;
    int calls = 0;
    // Here the update time alone decides: Lin Wang (30), Bob (20), Li Wei (10). The limit of 2
    // drops Li Wei, who comes first in the ranked email search.
    w.module->searchAttendees("lw", w.world.account, 2,
                              [&](const std::vector<std::shared_ptr<wan::Attendee>>& found) {
                                  rows = found;
                                  ++calls;
                              },
                              [&](const wan::ErrorPtr&) { ++calls; });
    ASSERT_TRUE(moduleworld::runMainUntil([&] { return calls > 0; }));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->email(), "linwang@example.com");
    EXPECT_EQ(rows[1]->email(), "bob.lw@example.com");

    // Cancelled before its job runs or before its delivery: the failure,
    // code 0, once; never the result.
    for (int round = 0; round < 20; ++round) {
        int successes = 0, failures = 0;
        int64_t code = -1;
        auto handle = w.module->searchAttendees(
            "", w.world.account, 0, [&](const std::vector<std::shared_ptr<wan::Attendee>>&) { ++successes; },
            [&](const wan::ErrorPtr& e) {
                code = e->error_code();
                ++failures;
            });
        // The cancel races with the search's own job, so the point at which it lands can differ
        // between rounds; the expected answer is the same.
        handle->cancel();
        ASSERT_TRUE(moduleworld::runMainUntil([&] { return successes + failures > 0; }));
        // An empty read that is waited for, followed by draining main, gives a late result the
        // chance to arrive before the counts are checked.
        w.world.database->executeReadAndWait([](const std::shared_ptr<gem::ReadConnection>&) {});
        quenrak::test::drainMain();
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(code, 0);
    }

    // An account that was never set up in this world: the search answers with a failure instead of
    // staying silent.
    auto stranger = std::make_shared<wan::MutableAccount>();
    stranger->setEmail("nobody@example.com");
    int failures = 0;
    w.module->searchEmails("lw", stranger, "", 0, std::make_shared<Emails>(), [&](const wan::ErrorPtr&) { ++failures; });
    ASSERT_TRUE(moduleworld::runMainUntil([&] { return failures > 0; }));
}

}  // namespace
