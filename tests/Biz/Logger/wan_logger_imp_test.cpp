// The application's file log: 12 MiB of lines give files of at most 5 MiB,
// and a small limit keeps 7; a file older than the age limit is rolled, also
// one a previous run began; each
// line has the fixed form, a "%d" stays literal, debug lines are dropped;
// two archives made in one second are two files.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "Biz/Logger/wan_logger_imp.h"
#include "tests/support/temp_dir.h"

namespace biz_logger_test {

using biz::RollingLogSink;
using biz::WANLoggerImp;

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(WANLogger, FilesRollAtTheSizeLimitAndAtMostSevenAreKept) {
    struct Case {
        uint64_t limit;
        size_t totalBytes;
        size_t files;
    };
    const std::vector<Case> cases{{5242880, 12u << 20, 3}, {65536, 1u << 20, 7}};
    const std::string text(200, 'x');
    for (const Case& k : cases) {
        SCOPED_TRACE(k.limit);
        quenrak::test::TempDir dir;
        WANLoggerImp logger(dir.file("logs"), {k.limit, 432000, 7});
        for (size_t written = 0; written < k.totalBytes; written += text.size()) logger.info(text);
        logger.flush();
        const auto files = logger.allLogFiles();
        EXPECT_EQ(files.size(), k.files);
        for (const auto& file : files) EXPECT_LE(std::filesystem::file_size(file), k.limit) << file;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("logs")), {}),
                  static_cast<std::ptrdiff_t>(k.files));
    }
}

TEST(WANLogger, AFileOlderThanTheAgeLimitIsRolled) {
    quenrak::test::TempDir dir;
    int64_t now = 1000000;
    WANLoggerImp logger(dir.file("logs"), {5242880, 432000, 7}, [&] { return now; });
    logger.info("first");
    now += 431999;
    logger.info("same file");
    EXPECT_EQ(logger.allLogFiles().size(), 1u);
    now += 1;
    logger.info("new file");
    logger.flush();
    ASSERT_EQ(logger.allLogFiles().size(), 2u);
    EXPECT_EQ(linesOf(logger.allLogFiles()[0]).size(), 1u);
}

// A program started every day appends to the file the last run left: its
// age runs from its first line, not from its last write, so it still rolls
// once it is older than the limit; a younger one is written on.
TEST(WANLogger, AFileKeptFromAnEarlierRunRollsByTheAgeOfItsFirstLine) {
    struct Case {
        int64_t ageSeconds;
        size_t files;
    };
    for (const Case& k : {Case{6 * 86400, 2}, Case{4 * 86400, 1}}) {
        SCOPED_TRACE(k.ageSeconds);
        quenrak::test::TempDir dir;
        const std::string folder = dir.file("logs");
        std::filesystem::create_directories(folder);
        const int64_t now = 1700000000;
        const std::time_t began = static_cast<std::time_t>(now - k.ageSeconds);
        std::tm local{};
        localtime_r(&began, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
        // Written to yesterday by the last run: its modification time is recent.
        std::ofstream(folder + "/quenrak.log") << stamp << ":000 [1:1] I first run\n"
                                                << "2023/11/13 22:00:00:000 [1:1] I yesterday\n";
        const auto written = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(folder + "/quenrak.log", written);
        WANLoggerImp logger(folder, {5242880, 432000, 7}, [&] { return now; });
        logger.info("this run");
        logger.flush();
        ASSERT_EQ(logger.allLogFiles().size(), k.files);
        EXPECT_EQ(linesOf(logger.allLogFiles()[0]).size(), k.files == 2 ? 1u : 3u);
    }
}

TEST(WANLogger, LinesHaveTheFixedFormAndTextIsLiteral) {
    quenrak::test::TempDir dir;
    WANLoggerImp logger(dir.file("logs"));
    logger.info("rate %d {} %s");
    logger.warning("warned");
    logger.error("failed");
    logger.debug("not written");
    const auto lines = linesOf(logger.allLogFiles().at(0));
    ASSERT_EQ(lines.size(), 3u);
    const std::regex form(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3} \[\d+:\d+\] [EWIDV] .*$)");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, form)) << line;
    EXPECT_NE(lines[0].find(" I rate %d {} %s"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" W warned"), std::string::npos);
    EXPECT_NE(lines[2].find(" E failed"), std::string::npos);
}

TEST(WANLogger, TwoArchivesOfOneSecondAreTwoFiles) {
    quenrak::test::TempDir dir;
    WANLoggerImp logger(dir.file("logs"));
    logger.info("line");
    const std::string first = logger.getLogArchive();
    const std::string second = logger.getLogArchive();
    EXPECT_NE(first, second);
    for (const auto& archive : {first, second}) {
        ASSERT_TRUE(std::filesystem::exists(archive)) << archive;
        EXPECT_GT(std::filesystem::file_size(archive), 22u);  // more than an empty zip
        std::filesystem::remove(archive);
    }
}

}  // namespace biz_logger_test
