// Runs one test of this test program in a process of its own, for tests
// that kill a process at a chosen moment and look at what it left behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quenrak::test {

// Starts this program with `--gtest_filter=<test>` (disabled tests
// allowed), this process's environment plus `extraEnv` ("NAME=value"), and
// its standard output thrown away. Answers the child's pid (0 when it could
// not be started).
pid_t spawnSelf(const std::string& test, const std::vector<std::string>& extraEnv);

}  // namespace quenrak::test
