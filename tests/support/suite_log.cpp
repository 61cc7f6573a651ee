/*
 * Appends the process's log lines to one file named after the program and its process id.
 * installSuiteLogger opens that file and puts one logger in two places: slot(), which
 * suiteLogger() reads, and the core's own static pointer. Until it succeeds, slot() holds null.
 */
#include "tests/support/suite_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace quenrak::test {

namespace {

class FileLogger : public zorvel::ILogger {
public:
    explicit FileLogger(std::FILE* file) : file_(file) {}
    ~FileLogger() override { std::fclose(file_); }

    void log(const std::string& message, int32_t level) override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fprintf(file_, "%d %s\n", level, message.c_str());
        // Flushed line by line, so lines already logged survive an abort of the test program.
        std::fflush(file_);
    }
    std::string get_log_archive() override { return {}; }

private:
    std::mutex mutex_;
    std::FILE* file_;
};

std::shared_ptr<zorvel::ILogger>& slot() {
    // Never deleted, so the logger still works while static objects are destroyed at exit.
    static auto* logger = new std::shared_ptr<zorvel::ILogger>();
    return *logger;
}

}  // namespace

std::shared_ptr<zorvel::ILogger> suiteLogger() { return slot(); }

void installSuiteLogger(const char* program) {
    const char* dir = std::getenv("QUENRAK_TEST_LOG_DIR");
    if (!dir || !*dir) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string name = std::filesystem::path(program ? program : "test").filename().string();
    // With dir "/logs", program "bin/cache_test" and pid 42 this is "/logs/cache_test-42.log".
    const std::string path = std::string(dir) + "/" + name + "-" + std::to_string(::getpid()) + ".log";
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        std::fprintf(stderr, "cannot write the suite log %s\n", path.c_str());
        return;
    }
    slot() = std::make_shared<FileLogger>(file);
    zorvel::Logger::_log_imp = slot();
}

}  // namespace quenrak::test
