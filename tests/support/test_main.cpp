// The main of every test program: a private, per-run folder stands in for
// the user's home folders, so that no test touches the real ones.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/suite_log.h"
#include "tests/support/temp_dir.h"

namespace quenrak::test {

namespace {
std::string g_root;
}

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
    const int result = RUN_ALL_TESTS();

    if (!std::getenv("QUENRAK_KEEP_TEST_DIR")) {
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
    }
    return result;
}
