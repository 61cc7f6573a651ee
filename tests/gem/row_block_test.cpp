#include "gem/row_block.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts its live instances, so a test sees each object end exactly once.
struct Counted {
    static inline int alive = 0;  // one thread only
    explicit Counted(std::string text) : text(std::move(text)) { ++alive; }
    Counted(const Counted&) = delete;
    ~Counted() { --alive; }
    std::string text;
};

struct Large {
    std::array<char, 4096> bytes{};
};

TEST(RowBlock, EachObjectEndsOnceWhateverGoesFirst) {
    // Which of the three holders (the block, the values, the row) lets go
    // first, second and last; every order must end both objects once and
    // leave the block to the last one (ASan reports a block freed early or
    // never).
    enum Holder { Block, Values, Row };
    const std::vector<std::array<Holder, 3>> orders = {
        {Block, Values, Row}, {Block, Row, Values}, {Values, Block, Row},
        {Values, Row, Block}, {Row, Block, Values}, {Row, Values, Block},
    };
    for (const auto& order : orders) {
        Counted::alive = 0;
        auto block = std::make_unique<gem::RowBlock>(gem::RowBlock::forRow<Counted, Counted>());
        auto values = block->make<Counted>("values");
        auto row = block->make<Counted>("row");
        std::weak_ptr<Counted> watchValues = values;
        EXPECT_EQ(Counted::alive, 2);
        for (Holder holder : order) {
            if (holder == Block) block.reset();
            if (holder == Values) values.reset();
            if (holder == Row) row.reset();
            if (values) EXPECT_EQ(values->text, "values");
            if (row) EXPECT_EQ(row->text, "row");
        }
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_TRUE(watchValues.expired());
    }
}

TEST(RowBlock, WhatDoesNotFitGetsItsOwnAllocation) {
    Counted::alive = 0;
    std::shared_ptr<Large> large;
    std::shared_ptr<Counted> small;
    {
        gem::RowBlock block(64);
        large = block.make<Large>();
        small = block.make<Counted>("small");
        large->bytes.back() = 'x';
    }
    EXPECT_EQ(large->bytes.back(), 'x');
    EXPECT_EQ(small->text, "small");
    large.reset();  // the one allocated apart goes while the block is held
    EXPECT_EQ(small->text, "small");
    small.reset();
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
