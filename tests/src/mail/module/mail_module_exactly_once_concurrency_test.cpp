// Random schedules of mail-module operations against scripted faults of the
// service (drops, 500s, delays, stalls with cancels): every operation's
// callbacks run exactly once, on "main", and a cancelled search never
// answers. Run under ThreadSanitizer too.
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::ModuleWorld;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;

struct Counter {
    int calls = 0;
    bool offMain = false;
    void hit() {
        if (!wan::onMainThread()) offMain = true;
        ++calls;
    }
};

TEST(MailModuleExactlyOnce, RandomSchedulesAgainstFaultsAnswerEachCallOnce) {
    ModuleWorld w;
    const auto ids = w.seed("1", 24, 3);
    std::mt19937 random(4711);
    for (int round = 0; round < 6; ++round) {
        // One fault per route for this round.
        auto pick = [&]() -> std::optional<quenrak::testservice::FaultScript> {
            switch (random() % 4) {
                case 0: return faults::serverError();
                case 1: return faults::drop();
                case 2: return faults::delay(std::chrono::milliseconds(random() % 200));
                default: return std::nullopt;
            }
        };
        if (auto f = pick()) w.world.world.service.script("api", "v1/items/update", *f);
        if (auto f = pick()) w.world.world.service.script("api", "v1/items/search", *f);
        const bool stallSearch = random() % 3 == 0;
        if (stallSearch) {
            // Scripts queue per route: the stall must be what the search meets,
            // not a fault picked before it, after which the search could
            // answer before it is cancelled.
            w.world.world.service.clearScripts("api", "v1/items/search");
            w.world.world.service.script("api", "v1/items/search", faults::stall());
        }

        std::vector<Counter> counters(8);
        std::vector<std::function<void()>> operations;
        auto rows = [&](size_t from, size_t count) {
            std::vector<std::string> some(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                          ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), from + count)));
            return w.mails(some);
        };
        auto ok = [&](size_t i) { return [&counters, i] { counters[i].hit(); }; };
        auto fail = [&](size_t i) { return [&counters, i](const wan::ErrorPtr&) { counters[i].hit(); }; };
        const bool read = round % 2 == 0;
        operations.push_back([&, read] { w.module->changeReadStatus(rows(0, 9), read, w.world.account, ok(0), fail(0)); });
        operations.push_back([&] {
            w.module->changeFlagStatus(rows(3, 9), static_cast<zorvel_gen::FlagType>(random() % 3), w.world.account,
                                       ok(1), fail(1));
        });
        operations.push_back([&] { w.module->addTagsOnMails(rows(6, 3), {"6"}, w.world.account, ok(2), fail(2)); });
        operations.push_back([&] {
            w.module->loadMoreUnreadMails(w.world.folder("1"), nullptr, 5, w.world.account,
                                          [&counters](const wan::MailRows&) { counters[3].hit(); }, fail(3));
        });
        operations.push_back([&] { w.module->changeMailTags(rows(9, 2), {}, w.world.account, ok(4), fail(4)); });
        auto session = std::make_shared<wan::MutableSession>();
        session->setSessionID("m-s" + std::to_string(5 + round % 2));
        operations.push_back([&, session] {
            w.module->changeSessionsReadStatus({session}, !read, w.world.account, ok(5), fail(5));
        });
        operations.push_back([&] { w.module->refreshMailForFolders({w.world.folder("1")}, w.world.account, ok(6), fail(6)); });
        std::shared_ptr<zorvel_gen::ICancel> search;
        operations.push_back([&] {
            search = w.module->searchMails("m1", 2, 1, {}, 0, 10, w.world.account,
                                           [&counters](const wan::MailRows&) { counters[7].hit(); }, fail(7));
        });
        std::shuffle(operations.begin(), operations.end(), random);
        for (auto& operation : operations) operation();

        if (stallSearch) {
            // A stalled search is cancelled: it must never answer. It is
            // cancelled before the main loop runs again, so that nothing
            // it heard before the stall took hold can reach the caller.
            ASSERT_TRUE(search);
            search->cancel();
            runMainUntil([] { return false; }, std::chrono::milliseconds(100));
            w.world.world.service.releaseStalled();
        }
        const bool answered = runMainUntil(
            [&] {
                for (size_t i = 0; i < counters.size(); ++i) {
                    if (i == 7 && stallSearch) continue;
                    if (counters[i].calls == 0) return false;
                }
                return true;
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(answered) << "round " << round;
        // Late second answers would arrive now.
        quenrak::test::flushWrites(w.world.database);
        runMainUntil([] { return false; }, std::chrono::milliseconds(300));
        for (size_t i = 0; i < counters.size(); ++i) {
            const int expected = i == 7 && stallSearch ? 0 : 1;
            EXPECT_EQ(counters[i].calls, expected) << "round " << round << " operation " << i;
            EXPECT_FALSE(counters[i].offMain) << "round " << round << " operation " << i;
        }
        w.world.world.service.clearAllScripts();
    }
}

}  // namespace
