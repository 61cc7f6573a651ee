// The logging front end of the core.
//
// Every level call copies its message and posts it to the platform thread
// "log", where the logger the application installed writes it; callers never
// wait for the disk. Until the application installs a logger, messages are
// dropped (and the log thread is not made). Callable from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"

namespace zorvel {

enum LogLevel : int32_t {
    kLogInfo = 0,
    kLogWarning = 1,
    kLogDebug = 2,
    kLogError = 3,
    kLogFatal = 4,
    kLogTrace = 5,
    kLogVerbose = 6,
};

// Implemented by the application. `log` always runs on the thread "log".
class ZORVEL_EXPORT ILogger {
public:
    virtual ~ILogger() = default;
    virtual void log(const std::string& message, int32_t level) = 0;
    // The path of a fresh archive of the log files, or "".
    virtual std::string get_log_archive() = 0;
};

// Holds the installed logger. Assigned once by the application, read by the
// log thread. Its storage is never freed, so that log work still queued
// while the process exits finds a valid (possibly empty) slot.
class ZORVEL_EXPORT LoggerSlot {
public:
    LoggerSlot();
    LoggerSlot& operator=(std::shared_ptr<ILogger> logger);
    std::shared_ptr<ILogger> load() const;
    explicit operator bool() const { return load() != nullptr; }

private:
    std::atomic<std::shared_ptr<ILogger>>* slot_;
};

class ZORVEL_EXPORT Logger {
public:
    static void info(const std::string& message);
    static void warning(const std::string& message);
    static void debug(const std::string& message);
    static void error(const std::string& message);
    static void fatal(const std::string& message);
    static void trace(const std::string& message);
    static void verbose(const std::string& message);

    // Asks the installed logger on the caller's thread; "" without one.
    static std::string get_log_archive();
    // The thread "log" (type LOG), made once on first use.
    static std::shared_ptr<zorvel_gen::PlatformThread> getLogThread();

    static LoggerSlot _log_imp;
    static std::shared_ptr<zorvel_gen::PlatformThread> _thread;

private:
    static void post(const std::string& message, int32_t level);
};

// "[moduleName:" module "][pointName:" point "][msg:" message "]", then
// "[fp:" fp "]" when fp is not empty. Nothing is escaped or trimmed.
ZORVEL_EXPORT std::string GenerateLogPrefix(const std::string& module_name, const std::string& point_name,
                                            const std::string& message, const std::string& fp = "");

// Replaces the values of secrets (tokens, passwords, keys, cookies,
// authorisation headers) in a log line by "***". The front end applies it on
// the log thread to every line before the installed logger sees it, so a
// secret that slipped into a message never reaches a log file.
ZORVEL_EXPORT std::string RedactSecrets(const std::string& line);

}  // namespace zorvel
