#include "tests/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace quenrak::test {

pid_t spawnSelf(const std::string& test, const std::vector<std::string>& extraEnv) {
    // A variable the caller gives replaces the inherited one of that name:
    // the first of two would be the one the child reads.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& extra : extraEnv) replaced = replaced || nameOf(extra) == nameOf(entry);
        if (!replaced) vars.push_back(entry);
    }
    vars.insert(vars.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::vector<char*> argv = {self.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's report goes to our error stream: a child's failed
    // assertion is otherwise lost, and the parent only sees its exit status.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

}  // namespace quenrak::test
