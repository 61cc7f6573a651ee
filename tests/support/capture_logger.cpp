#include "tests/support/capture_logger.h"

#include "tests/support/suite_log.h"

namespace quenrak::test {

void CaptureLogger::log(const std::string& message, int32_t level) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back({message, level});
    }
    // The suite's file keeps every line too, for the check for secrets.
    if (auto suite = suiteLogger()) suite->log(message, level);
}

void CaptureLogger::flush() {
    if (!zorvel::Logger::_log_imp) return;
    if (auto thread = zorvel::Logger::getLogThread()) thread->DispatchSync([] {});
}

std::vector<LogLine> CaptureLogger::lines() {
    flush();
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool CaptureLogger::contains(const std::string& text) {
    for (const auto& line : lines()) {
        if (line.message.find(text) != std::string::npos) return true;
    }
    return false;
}

void CaptureLogger::clear() {
    flush();
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

ScopedCaptureLogger::ScopedCaptureLogger() : logger_(std::make_shared<CaptureLogger>()) {
    // Lines an earlier test posted to the log thread belong to that test,
    // not to this capture.
    CaptureLogger::flush();
    previous_ = zorvel::Logger::_log_imp.load();
    zorvel::Logger::_log_imp = logger_;
}

ScopedCaptureLogger::~ScopedCaptureLogger() {
    CaptureLogger::flush();
    zorvel::Logger::_log_imp = previous_;
}

}  // namespace quenrak::test
