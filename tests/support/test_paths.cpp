/*
 * Looks upward from the running program for the nearest CMakeCache.txt, once per process, and
 * joins relative paths to that folder.
 */
#include "tests/support/test_paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quenrak::test {

namespace {

std::filesystem::path findBuildFolder() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    for (; !ec && !dir.empty(); dir = dir.parent_path()) {
        if (std::filesystem::exists(dir / "CMakeCache.txt", ec)) return dir;
        // The root is its own parent, so without this the loop would not end.
        if (dir == dir.root_path()) break;
    }
    std::fprintf(stderr, "this test program is not inside a build folder (no CMakeCache.txt above it)\n");
    std::abort();
}

}  // namespace

std::string buildFolderPath(const std::string& relative) {
    static const std::filesystem::path build = findBuildFolder();
    std::string path = (build / relative).lexically_normal().string();
    // Normalizing "/b/x/.." gives "/b/", returned as "/b"; a lone "/" stays.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace quenrak::test
