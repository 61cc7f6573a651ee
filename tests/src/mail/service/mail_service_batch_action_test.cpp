// The scoped batch of row changes and the join of several answers into one.
#include <gtest/gtest.h>

#include "mail.h"
#include "src/mail/service/batch_action.h"

namespace {

using Batch = wan::BatchAction<wan::Mail>;

// Runs BatchAction over mails that differ only in their item id, and OutcomeJoin over lists of
// error codes. Begin makes a batch the current one, callers reach it through Current, and End runs
// its single action over the rows gathered. With no batch open, Current gives one that runs as
// soon as it has a row and an action. The open batch is shared static state, so a test has to end
// what it begins, or the next one would start with it.
std::shared_ptr<wan::Mail> row(uint64_t rid) {
    auto mail = std::make_shared<wan::MutableMail>();
    mail->setItemID("m" + std::to_string(rid));
    return mail;
}

TEST(MailServiceBatchAction, TheFirstActionRunsOnceOverEveryRowWhenTheBatchEnds) {
    std::vector<std::pair<std::string, size_t>> runs;
    auto batch = Batch::Begin();
    EXPECT_EQ(Batch::Current(), batch);
    for (int i = 0; i < 3; ++i) {
        Batch::Current()->Add(row(i));
        Batch::Current()->SetAction([&runs, i](const Batch::Rows& rows, Batch::Success, Batch::Failure) {
            runs.emplace_back("action" + std::to_string(i), rows.size());
        });
    }
    EXPECT_TRUE(runs.empty());
    batch->End();
    // The lambda holds its own copy of i, so the name shows which action was kept: the first of
    // three, run once with all three rows.
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, size_t>>{{"action0", 3}}));
    EXPECT_EQ(Batch::Active(), nullptr);
}

TEST(MailServiceBatchAction, ABatchLeftOpenIsEndedByTheNextAndAnItemAloneRunsAtOnce) {
    int runs = 0;
    auto action = [&runs](const Batch::Rows&, Batch::Success, Batch::Failure) { runs++; };
    auto left = Batch::Begin();
    left->Add(row(1));
    left->SetAction(action);
    auto next = Batch::Begin();
    EXPECT_EQ(runs, 1);
    EXPECT_NE(next, left);
    next->End();
    EXPECT_EQ(runs, 1);  // no rows, no action

    auto alone = Batch::Current();
    EXPECT_TRUE(alone->runsAtOnce());
    // The row goes in before the action, because a batch without rows runs no action.
    alone->Add(row(2));
    alone->SetAction(action);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Batch::Active(), nullptr);
}

struct JoinCase {
    const char* name;
    std::vector<int64_t> branchCodes;  // 0 succeeds
    int64_t expected;                  // 0: success, else the first error
};

TEST(MailServiceBatchAction, AJoinAnswersOnceAfterEveryBranchWithTheFirstError) {
    const JoinCase cases[] = {
        {"no branch", {}, 0},
        {"all succeed", {0, 0, 0}, 0},
        {"first error wins", {0, 7, 9}, 7},
        {"one branch fails", {5}, 5},
    };
    for (const auto& c : cases) {
        std::vector<int64_t> answers;
        auto join = std::make_shared<wan::OutcomeJoin>([&] { answers.push_back(0); },
                                                       [&](const wan::ErrorPtr& e) { answers.push_back(e->error_code()); });
        std::vector<std::pair<wan::OutcomeJoin::Success, wan::OutcomeJoin::Failure>> branches;
        for (size_t i = 0; i < c.branchCodes.size(); ++i) branches.push_back(join->Branch());
        // No branch is taken after sealing. With no branches at all the loop below does nothing,
        // so the success of the first case has to come from Seal itself.
        join->Seal();
        for (size_t i = 0; i < c.branchCodes.size(); ++i) {
            // Checked before each branch answers: with codes 0, 7, 9 the error 7 is held back
            // until the third branch is done.
            EXPECT_TRUE(answers.empty()) << c.name;
            if (c.branchCodes[i] == 0) {
                branches[i].first();
            } else {
                branches[i].second(std::make_shared<wan::Error>(c.branchCodes[i], "x", false));
            }
            // A branch that answers twice counts once.
            branches[i].first();
        }
        EXPECT_EQ(answers, std::vector<int64_t>{c.expected}) << c.name;
    }
}

}  // namespace
