// Rows are handed to other threads and released there, their stored values
// elsewhere again: the two objects of one block end on different threads,
// and whichever release comes last frees the block.
#include "gem/row_block.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> alive{0};

struct Counted {
    explicit Counted(std::string text) : text(std::move(text)) { ++alive; }
    ~Counted() { --alive; }
    std::string text;
};

TEST(RowBlockConcurrency, ObjectsOfOneBlockEndOnTwoThreadsAtOnce) {
    constexpr int kRows = 2000;
    std::vector<std::shared_ptr<Counted>> values;
    std::vector<std::shared_ptr<Counted>> rows;
    for (int i = 0; i < kRows; ++i) {
        gem::RowBlock block = gem::RowBlock::forRow<Counted, Counted>();
        values.push_back(block.make<Counted>("v" + std::to_string(i)));
        rows.push_back(block.make<Counted>("r" + std::to_string(i)));
    }
    ASSERT_EQ(alive.load(), 2 * kRows);
    std::latch start(2);
    auto releaseAll = [&](std::vector<std::shared_ptr<Counted>>& objects) {
        start.arrive_and_wait();
        // In step with the other thread, so that both ends of a block are
        // often released at the same moment.
        for (auto& object : objects) object.reset();
    };
    std::thread first(releaseAll, std::ref(values));
    std::thread second(releaseAll, std::ref(rows));
    first.join();
    second.join();
    EXPECT_EQ(alive.load(), 0);
}

}  // namespace
