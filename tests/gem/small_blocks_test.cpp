/*
 * Checks the memory methods meant for SQLite, first by calling their function table directly and
 * then by running a database after the engine has been configured. The direct tests take a block
 * through allocation, resizing and release, using a byte pattern to show what survives a move.
 * Another relies on a freed block being handed out again on the same thread, so nothing may
 * allocate between its free and the next request. The last keeps many statements alive at once and
 * compares sums over the stored rows with values worked out by hand.
 */
#include "gem/small_blocks.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gem/engine.h"

namespace {

const sqlite3_mem_methods& methods() { return *gem::smallBlockMemoryMethods(); }

// A block filled with a pattern that tells its bytes apart.
void fill(void* block, int size, unsigned char seed) {
    auto* bytes = static_cast<unsigned char*>(block);
    // The factor 7 is odd, so the bytes run through all 256 values before repeating: seed 3 gives
    // 3, 10, 17 and so on. Bytes moved by a few places are therefore noticed.
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

bool holds(const void* block, int size, unsigned char seed) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (int i = 0; i < size; ++i) {
        if (bytes[i] != static_cast<unsigned char>(seed + i * 7)) return false;
    }
    return true;
}

TEST(SmallBlocksTest, BlocksHoldWhatTheyWereAskedForAndKeepItWhenResized) {
    struct Case {
        int first;
        int second;
    };
    // Taken from the allocator's own limit, so the boundary cases still straddle it if the limit
    // changes.
    const int largest = static_cast<int>(gem::kLargestSmallBlock);
    // Within a size class, across classes, across the small/large boundary
    // both ways, and large to large.
    const std::vector<Case> cases = {{1, 8},           {8, 17},          {17, 16},         {100, 900},
                                     {largest, largest + 1}, {largest + 1, largest}, {3000, 40},
                                     {5000, 70000},    {70000, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " -> " + std::to_string(c.second));
        void* block = methods().xMalloc(c.first);
        ASSERT_NE(block, nullptr);
        // SQLite expects its allocator to return blocks aligned to 8 bytes.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
        EXPECT_GE(methods().xSize(block), c.first);
        // xRoundup has to foretell the exact size xMalloc provides, not merely a lower bound.
        EXPECT_EQ(methods().xSize(block), methods().xRoundup(c.first));
        // Fills the whole reported size rather than the requested one, since a caller may use
        // every byte xSize promises.
        fill(block, methods().xSize(block), 3);

        block = methods().xRealloc(block, c.second);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(methods().xSize(block), c.second);
        // Only the smaller of the two requests is sure to survive: 100 bytes for 100 to 900, and
        // 40 for 3000 to 40.
        EXPECT_TRUE(holds(block, std::min(c.first, c.second), 3));
        fill(block, methods().xSize(block), 5);
        methods().xFree(block);
    }
    // A request for nothing gives null, and freeing null does nothing.
    EXPECT_EQ(methods().xMalloc(0), nullptr);
    methods().xFree(nullptr);
}

TEST(SmallBlocksTest, AFreedSmallBlockServesTheNextRequestOfItsSizeOnTheThread) {
    void* first = methods().xMalloc(200);
    methods().xFree(first);
    // 193 and 200 both lie above 192 and not above 208, so they share a class although the
    // requests differ.
    void* second = methods().xMalloc(193);  // the same 16-byte class
    EXPECT_EQ(second, first);
    methods().xFree(second);
}

TEST(SmallBlocksTest, SqliteRunsOnTheseMethodsWithManyStatementsInFlight) {
    // The engine takes the methods before its first use; under the address
    // sanitizer it keeps malloc's, and this checks SQLite either way.
    gem::configureEngine();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT DEFAULT 'x', c BLOB)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // All 200 statements are prepared before the first one runs, so their blocks are live together
    // instead of one being reused over and over.
    std::vector<sqlite3_stmt*> statements;
    for (int i = 0; i < 200; ++i) {
        // The sizes vary on purpose: row 199 has 49 letters and a blob of 7960 bytes, while row 0
        // has both empty.
        const std::string sql = "INSERT INTO t (a, b, c) VALUES (" + std::to_string(i) + ", '" +
                                std::string(static_cast<size_t>(i % 50), 'v') + "', zeroblob(" +
                                std::to_string(i * 40) + "))";
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        statements.push_back(statement);
    }
    for (sqlite3_stmt* statement : statements) {
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        // Finalized in the order they were made, so frees mix with the allocations of the inserts
        // still to come.
        sqlite3_finalize(statement);
    }
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(length(b)), sum(length(c)) FROM t", -1, &count, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 200);
    // i % 50 runs through 0 to 49 four times, and each run sums to 1225, so the total is 4900.
    EXPECT_EQ(sqlite3_column_int(count, 1), 4 * (49 * 50 / 2));
    // The numbers 0 to 199 sum to 19900, times 40 bytes gives 796000.
    EXPECT_EQ(sqlite3_column_int(count, 2), 40 * (199 * 200 / 2));
    sqlite3_finalize(count);
    sqlite3_close(db);
}

}  // namespace
