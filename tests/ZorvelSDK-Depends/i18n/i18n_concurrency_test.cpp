/*
 * Races threads on I18nUtils::getInstance, then runs lookups and formatting on several threads at
 * once. The order matters: any earlier instance is destroyed first, the catalogue is added while
 * no worker runs, and the instance is destroyed after the last join. Workers report through a slot
 * each, which the main thread reads once they have ended.
 */
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/i18n/i18n_utils.h"
#include "quenrak_test_paths.h"

namespace {

using I18N::I18nUtils;

TEST(I18nConcurrencyTest, FirstInstanceIsCreatedOnceAndLookupsRunOnAnyThread) {
    I18nUtils::destroyInstance();
    constexpr int kThreads = 8;
    // Holds the threads until all eight have arrived, so that their first getInstance calls
    // overlap as much as possible.
    std::latch start(kThreads);
    std::vector<I18nUtils*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            seen[t] = I18nUtils::getInstance();
        });
    }
    for (auto& thread : threads) thread.join();
    for (auto* instance : seen) EXPECT_EQ(instance, seen[0]);

    // Catalogues are added before lookups start on other threads.
    I18nUtils::getInstance()->addMO(std::string(QUENRAK_TEST_CATALOGUES) + "/catalogue-big.mo",
                                    I18N::MO::DEFAULT_PLURAL_EXPRESSION, 2, "");
    // Ints rather than bools: vector<bool> packs its elements, so threads writing neighbouring
    // ones would race.
    std::vector<int> wrong(kThreads, 0);
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 500; ++round) {
                auto* i18n = I18nUtils::getInstance();
                if (i18n->gettext("File", I18nUtils::DEFAULT_DOMAIN) != "文件") ++wrong[t];
                // Just round 1 expects the singular; round 0 expects the plural, like 2 and above.
                if (i18n->ngettext("One new mail", "Several new mails", round, I18nUtils::DEFAULT_DOMAIN) !=
                    (round == 1 ? "一封新邮件" : "多封新邮件")) {
                    ++wrong[t];
                }
                if (I18nUtils::formatMatch("%s2 has %d1", round, "Ann") != "Ann has " + std::to_string(round)) {
                    ++wrong[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int count : wrong) EXPECT_EQ(count, 0);
    I18nUtils::destroyInstance();
}

}  // namespace
