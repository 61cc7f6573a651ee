// A logger that keeps every line it receives, for tests of what is logged.
// Installing it replaces the process's logger; the old one comes back when
// the capture goes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace quenrak::test {

struct LogLine {
    std::string message;
    int32_t level;
};

class CaptureLogger : public zorvel::ILogger {
public:
    void log(const std::string& message, int32_t level) override;
    std::string get_log_archive() override { return archive_; }

    // Waits until everything posted to the log thread so far has been written.
    static void flush();
    std::vector<LogLine> lines();
    bool contains(const std::string& text);
    void clear();

    std::string archive_;

private:
    std::mutex mutex_;
    std::vector<LogLine> lines_;
};

class ScopedCaptureLogger {
public:
    ScopedCaptureLogger();
    ~ScopedCaptureLogger();
    CaptureLogger& operator*() { return *logger_; }
    CaptureLogger* operator->() { return logger_.get(); }

private:
    std::shared_ptr<zorvel::ILogger> previous_;
    std::shared_ptr<CaptureLogger> logger_;
};

}  // namespace quenrak::test
