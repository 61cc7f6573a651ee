#include "driver/task/action_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "tests/driver/driver_test_support.h"

namespace {

TEST(ActionGroupTest, CompletesOnceWhenTheLastActionReportsInAnyOrder) {
    std::array<int, 3> order{0, 1, 2};
    do {
        auto* group = wan::ActionGroup::Create();
        std::vector<wan::AsyncAction*> actions;
        int completions = 0;
        group->SetCompletion([&] { ++completions; });
        for (int i = 0; i < 3; ++i) group->AddAsyncAction([&](wan::AsyncAction* a) { actions.push_back(a); });
        EXPECT_TRUE(actions.empty());  // started later, on "main"
        quenrak::test::drainMain();
        ASSERT_EQ(actions.size(), 3u);

        EXPECT_FALSE(actions[order[0]]->Done());
        EXPECT_FALSE(actions[order[0]]->Done());  // counted once
        EXPECT_FALSE(actions[order[1]]->Done());
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(actions[order[2]]->Done());  // the group is gone now
        EXPECT_EQ(completions, 1);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ActionGroupTest, AnEmptyStartFunctionAddsNothing) {
    auto* group = wan::ActionGroup::Create();
    group->AddAsyncAction(nullptr);
    EXPECT_TRUE(group->actions.empty());
    wan::AsyncAction* only = nullptr;
    group->AddAsyncAction([&](wan::AsyncAction* a) { only = a; });
    quenrak::test::drainMain();
    bool done = false;
    group->SetCompletion([&] { done = true; });
    EXPECT_TRUE(only->Done());
    EXPECT_TRUE(done);
}

TEST(ActionGroupTest, AGroupWithoutActionsIsReleasedByItsOwner) {
    auto* group = wan::ActionGroup::Create();
    bool done = false;
    group->SetCompletion([&] { done = true; });
    delete group;
    EXPECT_FALSE(done);
    wan::AsyncAction orphan(nullptr);
    EXPECT_FALSE(orphan.Done());
}

}  // namespace
