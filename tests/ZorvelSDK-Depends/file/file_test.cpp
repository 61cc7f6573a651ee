/*
 * Runs File against a temporary folder: writing, reading whole and by chunk, hashing, moving, and
 * the results for a file that is not there. Writes and moves report 0 or -1, while reads of an
 * absent file give null or empty results and set the length to 0.
 */
#include "ZorvelSDK-Depends/common/file/file.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/md5/md5.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zorvel::File;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string randomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(byte(gen));
    return out;
}

TEST(File, WriteReadAndChunks) {
    quenrak::test::TempDir dir;
    File file(dir.file("attachment.bin"));
    EXPECT_EQ(file.fileName(), "attachment.bin");
    EXPECT_EQ(file.fullPath(), dir.file("attachment.bin"));
    EXPECT_FALSE(file.exist());
    EXPECT_EQ(file.md5(), "");

    // One full chunk plus 1000 bytes: chunk 0 is full, chunk 1 holds 1000 bytes, and chunk 2 lies
    // past the end and reads as empty with a count of 0. The fixed seed repeats the same bytes on
    // each run.
    const std::string bytes = randomBytes(File::kChunkSize + 1000, 8);
    ASSERT_EQ(file.write(bytes.data(), static_cast<int64_t>(bytes.size())), 0);
    EXPECT_TRUE(file.exist());
    EXPECT_EQ(file.fileSize(), static_cast<int64_t>(bytes.size()));
    EXPECT_NEAR(static_cast<double>(file.modifyTime()), static_cast<double>(std::time(nullptr)), 5.0);
    EXPECT_GE(file.createTime(), 0);

    int64_t length = -1;
    char* whole = file.read(&length);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(length, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(std::string(whole, static_cast<size_t>(length)), bytes);
    // The caller owns the buffer that read() returns and frees it with the array form of delete.
    delete[] whole;

    int64_t count = -1;
    EXPECT_EQ(file.readChunk(0, &count), bytes.substr(0, File::kChunkSize));
    EXPECT_EQ(count, File::kChunkSize);
    EXPECT_EQ(file.readChunk(1, &count), bytes.substr(File::kChunkSize));
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(file.readChunk(2, &count), "");
    EXPECT_EQ(count, 0);
    // The count pointer is optional; the size of the returned string tells the same.
    EXPECT_EQ(file.readChunk(1, nullptr).size(), 1000u);

    // Room for 32 hex digits and the terminating NUL.
    char digest[33];
    ASSERT_EQ(getBytesMD5(bytes.data(), static_cast<int>(bytes.size()), digest), 0);
    EXPECT_EQ(file.md5(), digest);
}

TEST(File, MoveTakesTheNewPathOnlyWhenItSucceeds) {
    quenrak::test::TempDir dir;
    File file(dir.file("a.txt"));
    ASSERT_EQ(file.write("hello", 5), 0);

    fs::create_directory(dir.file("sub"));
    ASSERT_EQ(file.move(dir.file("sub/b.txt")), 0);
    EXPECT_EQ(file.fullPath(), dir.file("sub/b.txt"));
    EXPECT_EQ(file.fileName(), "b.txt");
    EXPECT_FALSE(fs::exists(dir.file("a.txt")));
    EXPECT_EQ(slurp(dir.file("sub/b.txt")), "hello");

    // The destination exists: nothing moves and the file keeps its path.
    File other(dir.file("c.txt"));
    ASSERT_EQ(other.write("other", 5), 0);
    EXPECT_EQ(file.move(dir.file("c.txt")), -1);
    EXPECT_EQ(file.fullPath(), dir.file("sub/b.txt"));
    EXPECT_EQ(file.fileName(), "b.txt");
    EXPECT_EQ(slurp(dir.file("c.txt")), "other");
}

TEST(File, MissingFileReadsAsNothing) {
    quenrak::test::TempDir dir;
    File file(dir.file("gone"));
    // Starting at -1 shows that read() really writes 0 when it fails, instead of leaving the
    // variable alone.
    int64_t length = -1;
    EXPECT_EQ(file.read(&length), nullptr);
    EXPECT_EQ(length, 0);
    int64_t count = -1;
    EXPECT_EQ(file.readChunk(0, &count), "");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(file.fileSize(), 0);
    // Writing creates an absent file but not an absent folder, so the next write fails with -1.
    EXPECT_EQ(file.write("x", 1), 0);
    EXPECT_EQ(File(dir.file("no-folder/x")).write("x", 1), -1);
}

}  // namespace
