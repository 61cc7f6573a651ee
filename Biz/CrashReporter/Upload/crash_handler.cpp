#include "Biz/CrashReporter/Upload/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace biz {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;
constexpr std::size_t kStackSize = 256 * 1024;

// Everything the handler needs, prepared at installation: it allocates
// nothing and formats nothing it could not format by hand.
struct Prepared {
    std::string folder;
    std::string marker;
    std::string head;    // "Version: …\n"
    std::string images;  // "Binary Images:\n…"
    long utcOffset = 0;  // seconds east of UTC when installed
};

const Prepared* gPrepared = nullptr;
// What handled each fatal signal before this handler, by signal number.
struct sigaction gPrevious[NSIG];

// One line per mapped file: the first start and last end of its mappings.
std::string binaryImages() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::vector<std::string> order;
    struct Range {
        std::string start;
        std::string end;
    };
    std::vector<Range> ranges;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        if (path.empty() || path[0] != '/') continue;
        const auto dash = range.find('-');
        if (dash == std::string::npos) continue;
        std::size_t index = 0;
        while (index < order.size() && order[index] != path) ++index;
        if (index == order.size()) {
            order.push_back(path);
            ranges.push_back({range.substr(0, dash), range.substr(dash + 1)});
        } else {
            ranges[index].end = range.substr(dash + 1);
        }
    }
    std::string text = "Binary Images:\n";
    for (std::size_t i = 0; i < order.size(); ++i) {
        text += "0x" + ranges[i].start + " - 0x" + ranges[i].end + " " + order[i] + "\n";
    }
    return text;
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Appends `value` as `width` decimal digits (zero padded).
char* putNumber(char* out, long long value, int width) {
    char digits[24];
    int n = 0;
    if (value < 0) value = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 23);
    while (n < width) digits[n++] = '0';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// "YYYY-MM-DD-HHMMSS" of local time as it was offset at installation;
// gmtime and localtime may take locks, so the date is computed here.
char* putStamp(char* out, long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out = putNumber(out, year, 4);
    *out++ = '-';
    out = putNumber(out, month, 2);
    *out++ = '-';
    out = putNumber(out, day, 2);
    *out++ = '-';
    out = putNumber(out, rest / 3600, 2);
    out = putNumber(out, rest / 60 % 60, 2);
    out = putNumber(out, rest % 60, 2);
    return out;
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "?";
    }
}

int openReport(const Prepared& prepared) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char path[4096];
    const std::size_t folderLength = prepared.folder.size();
    if (folderLength + 64 > sizeof path) return -1;
    std::memcpy(path, prepared.folder.data(), folderLength);
    char* out = path + folderLength;
    std::memcpy(out, "/Quenrak_", 9);
    out += 9;
    out = putStamp(out, static_cast<long long>(now.tv_sec) + prepared.utcOffset);
    char* const suffix = out;
    for (int n = 0; n < 100; ++n) {
        out = suffix;
        if (n > 0) {
            *out++ = '-';
            out = putNumber(out, n, 1);
        }
        std::memcpy(out, ".crash", 7);
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void onFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    // One report a process: the handler that had the signal before may end
    // the process with another one (a sanitizer aborts after its report).
    static volatile sig_atomic_t reported = 0;
    const Prepared* prepared = reported ? nullptr : gPrepared;
    reported = 1;
    if (prepared) {
        const int fd = openReport(*prepared);
        if (fd >= 0) {
            writeAll(fd, prepared->head.data(), prepared->head.size());
            char line[64];
            char* out = line;
            std::memcpy(out, "Signal: ", 8);
            out += 8;
            out = putNumber(out, signal, 1);
            *out++ = ' ';
            *out++ = '(';
            writeAll(fd, line, static_cast<std::size_t>(out - line));
            writeText(fd, signalName(signal));
            writeText(fd, ")\n\nThread backtrace:\n");
            void* frames[kMaxFrames];
            const int count = ::backtrace(frames, kMaxFrames);
            ::backtrace_symbols_fd(frames, count, fd);
            writeText(fd, "\n");
            writeAll(fd, prepared->images.data(), prepared->images.size());
            ::fsync(fd);
            ::close(fd);
            ::unlink(prepared->marker.c_str());
        }
    }
    // Hand the signal to whoever handled it before (the default action, or
    // a sanitizer's report in a test build): a fault the kernel raised
    // recurs at the faulting instruction when this handler returns, with its
    // own details; any other signal is raised again.
    ::sigaction(signal, &gPrevious[signal], nullptr);
    errno = savedErrno;
    const bool recurs = info && info->si_code > 0 && signal != SIGABRT;
    if (!recurs) ::raise(signal);
}

}  // namespace

bool installCrashHandler(const std::string& folder, const std::string& version) {
    static std::mutex guard;
    std::lock_guard lock(guard);
    if (gPrepared) return true;

    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    ::chmod(folder.c_str(), 0700);
    if (!std::filesystem::is_directory(folder, ignored)) return false;

    // Kept for the life of the process: the handler may run at any moment.
    static std::vector<char> stack(kStackSize);
    stack_t alternate{};
    alternate.ss_sp = stack.data();
    alternate.ss_size = stack.size();
    if (::sigaltstack(&alternate, nullptr) != 0) return false;

    auto* prepared = new Prepared;
    prepared->folder = folder;
    prepared->marker = folder + "/running";
    prepared->head = "Version: " + version + "\nProcess: " + std::to_string(::getpid()) + "\n";
    prepared->images = binaryImages();
    std::tm local{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &local);
    prepared->utcOffset = local.tm_gmtoff;

    // The first backtrace loads the unwinder, which must not happen in the
    // handler.
    void* warm[4];
    ::backtrace(warm, 4);

    gPrepared = prepared;
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) ::sigaction(signal, &action, &gPrevious[signal]);
    return true;
}

}  // namespace biz
