// The application's logger as the core sees it. The core calls it only from
// the platform thread "log".
#pragma once

#include <string>

namespace zorvel_gen {

class Logger {
public:
    virtual ~Logger() = default;

    virtual void debug(const std::string& message) = 0;
    virtual void info(const std::string& message) = 0;
    virtual void warning(const std::string& message) = 0;
    virtual void error(const std::string& message) = 0;
    // The path of a newly made archive of the log files.
    virtual std::string getLogArchive() = 0;
};

}  // namespace zorvel_gen
