// The application's log, as the core's logger and for the lines of Qt and
// the interface: a rolling file log (files of 5 MiB or 5 days, 7 kept) in
// $XDG_STATE_HOME/<bundle id>/logs, nothing on the console. Debug lines are
// not written; an error is handed to the file before the call returns. A
// text is written as it is, so a "%d" in it stays literal.
//
// Lines reach it through the core's logging front end, which masks secrets
// (tokens, passwords, keys) first: `installQtMessageHandler` sends Qt's and
// the interface's messages the same way.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Biz/Logger/rolling_log_sink.h"
#include "driver/zorvel_gen/logger.h"

namespace spdlog {
class logger;
}

namespace biz {

class WANLoggerImp final : public zorvel_gen::Logger {
public:
    explicit WANLoggerImp(std::string folder, RollingLogSink::Limits limits = {}, RollingLogSink::Clock clock = {});
    ~WANLoggerImp() override;
    // $XDG_STATE_HOME/<bundle id>/logs (~/.local/state when unset).
    static std::string defaultFolder(const std::string& bundleId);

    // Each line is written on the caller's thread: the core's front end
    // already hands every line to its own "log" thread, so the callers of
    // info and warning never wait for the file, and a queue of our own
    // would only add a second hop.
    void debug(const std::string& message) override;
    void info(const std::string& message) override;
    void warning(const std::string& message) override;
    void error(const std::string& message) override;
    // A new zip of every log file in the temporary folder:
    // compressLog-<seconds>.zip, or compressLog-<seconds>-<n>.zip when that
    // name is taken, so that two archives of one second both survive; ""
    // when zipping failed (the failed zip is removed).
    std::string getLogArchive() override;

    std::vector<std::string> allLogFiles() const { return sink_->files(); }
    void flush();

private:
    std::shared_ptr<RollingLogSink> sink_;
    std::shared_ptr<spdlog::logger> logger_;
};

// Qt's messages (qDebug and the like) go to the core's logging front end,
// which masks them and hands them to the installed logger.
void installQtMessageHandler();

}  // namespace biz
