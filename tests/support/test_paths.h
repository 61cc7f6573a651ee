// Paths of the build folder a test program belongs to, found at run time
// from the program's own path, so that no test's object names the folder
// it was compiled in. Tests use them through quenrak_test_paths.h.
#pragma once

#include <string>

namespace quenrak::test {

// `relative` (a path from the build folder) as an absolute path. The build
// folder is the nearest folder above the running program that holds a
// CMakeCache.txt; a program outside any build folder aborts with a message.
std::string buildFolderPath(const std::string& relative);

}  // namespace quenrak::test
