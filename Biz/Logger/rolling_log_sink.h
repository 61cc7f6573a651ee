// The file sink of the application's log: one line per message,
//   "yyyy/MM/dd HH:mm:ss:SSS [pid:thread] L text"
// (L: E error, W warning, I info, D debug, V any other level; local time),
// written to <folder>/quenrak.log. A file that would pass the size limit,
// or is older than the age limit, is rolled to quenrak.1.log (the older
// ones move up one number) and at most `maxFiles` files are kept. A file's
// age runs from its first line, across restarts of the program.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace biz {

class RollingLogSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    struct Limits {
        uint64_t maxFileBytes = 5242880;
        int64_t maxAgeSeconds = 432000;
        int maxFiles = 7;
    };
    using Clock = std::function<int64_t()>;  // seconds since 1970

    RollingLogSink(std::string folder, Limits limits, Clock clock = {});
    ~RollingLogSink() override;

    // The log files, newest first.
    std::vector<std::string> files() const;
    static std::string formatLine(const spdlog::details::log_msg& message);

protected:
    void sink_it_(const spdlog::details::log_msg& message) override;
    void flush_() override;

private:
    std::string pathOf(int number) const;
    void open();
    void roll();
    int64_t now() const;

    const std::string folder_;
    const Limits limits_;
    const Clock clock_;
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    int64_t openedAt_ = 0;
};

}  // namespace biz
