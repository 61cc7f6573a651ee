/*
 * Routes log messages by level to the platform logger, and does nothing when none was given.
 */
#include "driver/monitor/logger_imp.h"

namespace wan {

void LoggerImp::log(const std::string& message, int32_t level) {
    // The cast turns a negative level into a huge one, so one comparison drops both ends.
    if (!logger_ || static_cast<uint32_t>(level) > 6) return;
    switch (level) {
        case zorvel::kLogInfo:
        case zorvel::kLogTrace:
        case zorvel::kLogVerbose: logger_->info(message); break;
        case zorvel::kLogWarning: logger_->warning(message); break;
        case zorvel::kLogDebug: logger_->debug(message); break;
        default: logger_->error(message); break;
    }
}

std::string LoggerImp::get_log_archive() { return logger_ ? logger_->getLogArchive() : std::string(); }

}  // namespace wan
