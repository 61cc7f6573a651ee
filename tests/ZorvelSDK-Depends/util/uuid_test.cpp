#include "ZorvelSDK-Depends/common/util/uuid.h"

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"

namespace {

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// 36 characters, 8-4-4-4-12, version digit 4, variant digit 8, 9, a or b.
::testing::AssertionResult isVersion4(const std::string& u) {
    if (u.size() != 36) return ::testing::AssertionFailure() << u << " has length " << u.size();
    for (size_t i = 0; i < u.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? u[i] != '-' : !isLowerHex(u[i])) return ::testing::AssertionFailure() << u << " at " << i;
    }
    if (u[14] != '4') return ::testing::AssertionFailure() << u << " is not version 4";
    if (std::string("89ab").find(u[19]) == std::string::npos) return ::testing::AssertionFailure() << u << " variant";
    return ::testing::AssertionSuccess();
}

TEST(Uuid, ManyAreWellFormedDistinctAndUseEveryDigit) {
    constexpr int kCount = 100000;
    std::unordered_set<std::string> seen;
    seen.reserve(kCount);
    // Every random hex place should take all sixteen values over so many
    // draws; a stuck or narrow source fails this.
    std::set<char> digits_at[36];
    for (int i = 0; i < kCount; ++i) {
        const std::string u = zorvel::random_uuid();
        ASSERT_TRUE(isVersion4(u));
        ASSERT_TRUE(seen.insert(u).second) << "duplicate " << u;
        for (size_t k = 0; k < u.size(); ++k) digits_at[k].insert(u[k]);
    }
    for (size_t k = 0; k < 36; ++k) {
        if (k == 8 || k == 13 || k == 18 || k == 23 || k == 14) continue;
        EXPECT_EQ(digits_at[k].size(), k == 19 ? 4u : 16u) << "place " << k;
    }
}

// The bytes in order, two digits each, with the version and variant bits
// set over bytes 6 and 8.
TEST(Uuid, FromBytesKeepsTheirOrder) {
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(i * 0x11);
    EXPECT_EQ(zorvel::uuid_from_random_bytes(bytes), "00112233-4455-4677-8899-aabbccddeeff");
    for (uint8_t& b : bytes) b = 0xff;
    EXPECT_EQ(zorvel::uuid_from_random_bytes(bytes), "ffffffff-ffff-4fff-bfff-ffffffffffff");
}

TEST(Uuid, NonceIsAUuidWithoutDashes) {
    const std::string a = zorvel::nonce();
    const std::string b = zorvel::nonce();
    EXPECT_NE(a, b);
    for (const std::string& n : {a, b}) {
        ASSERT_EQ(n.size(), 32u);
        for (char c : n) EXPECT_TRUE(isLowerHex(c)) << n;
        EXPECT_EQ(n[12], '4');
        EXPECT_NE(std::string("89ab").find(n[16]), std::string::npos) << n;
    }
    EXPECT_TRUE(isVersion4(zorvel::StringUtils::generateUUID()));
}

// Random bytes are read for many identifiers at a time: neither another
// thread nor a forked child may hand out the identifiers this thread has
// still to hand out.
TEST(Uuid, NoOtherThreadOrForkedChildRepeatsThisThreadsNext) {
    (void)zorvel::random_uuid();  // the pool is filled, and most of it is left

    std::vector<std::string> other;
    std::thread([&other] {
        for (int i = 0; i < 8; ++i) other.push_back(zorvel::random_uuid());
    }).join();

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string texts;
        for (int i = 0; i < 8; ++i) texts += zorvel::random_uuid();
        const ssize_t written = write(pipeEnds[1], texts.data(), texts.size());
        _exit(written == static_cast<ssize_t>(texts.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string fromChild;
    char chunk[512];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) fromChild.append(chunk, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(fromChild.size(), 8u * 36u);

    std::unordered_set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const std::string mine = zorvel::random_uuid();
        ASSERT_TRUE(isVersion4(mine));
        seen.insert(mine);
        seen.insert(other[static_cast<size_t>(i)]);
        seen.insert(fromChild.substr(static_cast<size_t>(i) * 36, 36));
    }
    EXPECT_EQ(seen.size(), 24u);
}

}  // namespace
