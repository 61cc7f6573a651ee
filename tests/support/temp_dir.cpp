/*
 * Makes a uniquely named folder under runRoot() and deletes it with all it holds in the
 * destructor.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

namespace quenrak::test {

TempDir::TempDir() {
    std::string pattern = runRoot() + "/t-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

}  // namespace quenrak::test
