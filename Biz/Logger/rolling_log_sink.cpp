/*
 * Appends formatted log lines to the current file and renames it out of the way once it is too big
 * or too old. The file is opened by the first message; from then on its size and starting time are
 * kept in memory, so the limits are checked without asking the file system. spdlog's base sink
 * holds its mutex around sink_it_ and flush_, so open and roll, which run inside sink_it_, take no
 * lock of their own.
 */
#include "Biz/Logger/rolling_log_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

namespace biz {

namespace {

char levelLetter(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::err: return 'E';
        case spdlog::level::warn: return 'W';
        case spdlog::level::info: return 'I';
        case spdlog::level::debug: return 'D';
        default: return 'V';
    }
}

// When the log file at `path` began: the time stamp of its first line
// ("yyyy/MM/dd HH:mm:ss", local time), or 0 when it has none. The file's
// own dates cannot say it: each write moves its modification time, and
// few file systems keep a birth time.
int64_t logFileStart(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "re");
    if (!in) return 0;
    char head[20] = {};
    const size_t read = std::fread(head, 1, sizeof head - 1, in);
    std::fclose(in);
    std::tm local{};
    int consumed = 0;
    // %n is not counted in sscanf's result, hence six fields. Since %2d also takes one digit, the
    // consumed length is checked too: "2024/1/05 10:20:30" matches six fields but ends at 18 and
    // is refused.
    if (read < 19 || std::sscanf(head, "%4d/%2d/%2d %2d:%2d:%2d%n", &local.tm_year, &local.tm_mon, &local.tm_mday,
                                 &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 6 || consumed != 19) {
        return 0;
    }
    // std::tm counts years from 1900 and months from 0, so 2024/03 becomes 124 and 2.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // A negative value has mktime work out whether daylight saving time applied.
    local.tm_isdst = -1;
    const std::time_t start = std::mktime(&local);
    return start == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(start);
}

}  // namespace

RollingLogSink::RollingLogSink(std::string folder, Limits limits, Clock clock)
    : folder_(std::move(folder)), limits_(limits), clock_(std::move(clock)) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    ::chmod(folder_.c_str(), 0700);
}

RollingLogSink::~RollingLogSink() {
    if (file_) std::fclose(file_);
}

int64_t RollingLogSink::now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string RollingLogSink::pathOf(int number) const {
    return folder_ + (number == 0 ? "/quenrak.log" : "/quenrak." + std::to_string(number) + ".log");
}

std::vector<std::string> RollingLogSink::files() const {
    std::vector<std::string> found;
    for (int n = 0; n < limits_.maxFiles; ++n) {
        if (std::filesystem::exists(pathOf(n))) found.push_back(pathOf(n));
    }
    return found;
}

std::string RollingLogSink::formatLine(const spdlog::details::log_msg& message) {
    const auto since = message.time.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d:%03d [%d:%zu] %c ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis),
                  static_cast<int>(::getpid()), message.thread_id, levelLetter(message.level));
    std::string line(stamp);
    line.append(message.payload.data(), message.payload.size());
    line.push_back('\n');
    return line;
}

void RollingLogSink::open() {
    const std::string path = pathOf(0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // From here the stream owns the descriptor and fclose closes both; after a failed fdopen it
    // must be closed by hand.
    file_ = ::fdopen(fd, "a");
    if (!file_) {
        ::close(fd);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        size_ = static_cast<uint64_t>(info.st_size);
        // A file kept from an earlier run is as old as its first line, so
        // that a program started every day still rolls it by age; one whose
        // first line is not ours counts from its last write.
        const int64_t start = logFileStart(path);
        openedAt_ = start > 0 ? start : static_cast<int64_t>(info.st_mtime);
    } else {
        size_ = 0;
        openedAt_ = now();
    }
}

void RollingLogSink::roll() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove(pathOf(limits_.maxFiles - 1), ignored);
    // Goes from the oldest down, so that a rename never lands on a file still to be moved. With 7
    // files, number 6 is removed, then 5 becomes 6, and so on until 0 becomes 1.
    for (int n = limits_.maxFiles - 2; n >= 0; --n) {
        if (std::filesystem::exists(pathOf(n))) std::filesystem::rename(pathOf(n), pathOf(n + 1), ignored);
    }
    open();
}

void RollingLogSink::sink_it_(const spdlog::details::log_msg& message) {
    const std::string line = formatLine(message);
    if (!file_) open();
    // An empty file is not rolled, so a line longer than the limit still gets written, whole. At
    // 5242800 bytes a line of 80 just fits the default limit and one of 81 rolls.
    if (file_ && size_ > 0 && (size_ + line.size() > limits_.maxFileBytes || now() - openedAt_ >= limits_.maxAgeSeconds)) {
        roll();
    }
    // Without a file the line is dropped; the next message tries to open it again.
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    size_ += line.size();
}

void RollingLogSink::flush_() {
    if (file_) std::fflush(file_);
}

}  // namespace biz
