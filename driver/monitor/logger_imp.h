// The core's back end of the logging front end: maps its seven levels onto
// the four methods of the injected platform logger. Called on "log".
#pragma once

#include <memory>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "driver/zorvel_gen/logger.h"

namespace wan {

class LoggerImp : public zorvel::ILogger {
public:
    explicit LoggerImp(std::shared_ptr<zorvel_gen::Logger> logger) : logger_(std::move(logger)) {}

    // Fatal goes to error, trace and verbose to info; levels outside 0..6
    // are dropped.
    void log(const std::string& message, int32_t level) override;
    std::string get_log_archive() override;

private:
    const std::shared_ptr<zorvel_gen::Logger> logger_;
};

}  // namespace wan
