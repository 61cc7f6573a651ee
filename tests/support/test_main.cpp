// The main of every test program: a private, per-run folder stands in for
// the user's home folders, so that no test touches the real ones.
//
// A test program holds the test files of one folder and label. CTest runs
// each file's cases in a process of their own, as if each file were its own
// program: --quenrak_test_file=<path from the source root> selects them
// (unless --gtest_filter is given too).
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/suite_log.h"
#include "tests/support/temp_dir.h"

namespace quenrak::test {

namespace {
std::string g_root;

// The file a case was registered from, as the compiler spelled it: from the
// source root, absolute, or relative to the build folder.
bool definedIn(const char* registered, const std::string& file) {
    const std::string path = registered ? registered : "";
    if (path == file) return true;
    return path.size() > file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0 &&
           path[path.size() - file.size() - 1] == '/';
}

// Narrows the run to the cases of one test file; false (after saying why)
// when the program has none from it, which means the build and CTest
// disagree about where the cases are.
bool selectTestFile(const std::string& file) {
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    std::string filter;
    int selected = 0;
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(j);
            const std::string registered = info.file() ? info.file() : "";
            // A case outside every test file (in a header) would never run.
            if (registered.size() < 9 || registered.compare(registered.size() - 9, 9, "_test.cpp") != 0) {
                std::fprintf(stderr, "%s.%s is defined in %s, outside any test file: it would never run\n",
                             info.test_suite_name(), info.name(), registered.c_str());
                return false;
            }
            if (!definedIn(info.file(), file)) continue;
            if (!filter.empty()) filter += ':';
            filter += std::string(info.test_suite_name()) + "." + info.name();
            ++selected;
        }
    }
    if (selected == 0) {
        std::fprintf(stderr, "no test case of this program is defined in %s\n", file.c_str());
        return false;
    }
    GTEST_FLAG_SET(filter, filter);
    return true;
}

}  // namespace

const std::string& runRoot() { return g_root; }

}  // namespace quenrak::test

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quenrak-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    quenrak::test::g_root = pattern;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
        const std::string dir = pattern + "/" + name;
        std::filesystem::create_directories(dir);
        ::setenv(name, dir.c_str(), 1);
    }

    quenrak::test::installSuiteLogger(argc > 0 ? argv[0] : nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    int result = 2;
    constexpr const char* kFileFlag = "--quenrak_test_file=";
    std::string file;
    bool usage_error = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFileFlag, std::strlen(kFileFlag)) == 0) {
            file = argv[i] + std::strlen(kFileFlag);
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            usage_error = true;
        }
    }
    // A filter given as well wins: a death test's child process gets the
    // arguments of its parent and the filter of its own case.
    const bool filtered = GTEST_FLAG_GET(filter) != "*";
    if (!usage_error && (file.empty() || filtered || quenrak::test::selectTestFile(file))) result = RUN_ALL_TESTS();

    if (!std::getenv("QUENRAK_KEEP_TEST_DIR")) {
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
    }
    return result;
}
