#include "gem/engine.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "gem/cipher/page_cipher.h"
#include "gem/small_blocks.h"

namespace gem {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace

void configureEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        // SQLITE_MISUSE means the engine is already initialised (another
        // component opened a database first); that is not worth a line. No
        // shutdown comes first: it would close the engine under any database
        // another component has open. Lines are logged, not printed: a
        // desktop program's standard output reaches nobody.
        int rc = sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        if (rc != SQLITE_OK && rc != SQLITE_MISUSE) zorvel::Logger::error("SQLITE_CONFIG_MULTITHREAD failed");
        rc = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (rc != SQLITE_OK && rc != SQLITE_MISUSE) zorvel::Logger::error("SQLITE_CONFIG_MEMSTATUS failed");
        // Without this each connection's page cache starts with room for 20
        // pages, written through at once. A database keeps one read
        // connection per pool slot, most of which read a handful of pages
        // in their life: pages are better allocated as they are read.
        rc = sqlite3_config(SQLITE_CONFIG_PAGECACHE, static_cast<void*>(nullptr), 0, 0);
        if (rc != SQLITE_OK && rc != SQLITE_MISUSE) {
            zorvel::Logger::error(formatText("<Engine> the page cache's first allocation could not be set (code %d)", rc));
        }
        if (!kAddressSanitizer) {
            // Under the address sanitizer every block goes to malloc, so
            // that it sees each use after free.
            rc = sqlite3_config(SQLITE_CONFIG_MALLOC, smallBlockMemoryMethods());
            if (rc != SQLITE_OK && rc != SQLITE_MISUSE) {
                zorvel::Logger::error(formatText("<Engine> the small-block memory could not be set (code %d)", rc));
            }
        }
        // Registering a VFS initialises the engine, so it comes last.
        registerPageCipher();
    });
}

int applyKey(sqlite3* db, const std::string& key) {
    if (key.empty()) return SQLITE_OK;
    return sqlite3_key(db, key.data(), static_cast<int>(key.size()));
}

namespace {

struct ClockHolder {
    std::mutex mutex;
    std::shared_ptr<const std::function<int64_t()>> clock;
};

ClockHolder& clockHolder() {
    static ClockHolder* holder = new ClockHolder();  // outlives every queue
    return *holder;
}

std::atomic<bool> custom_clock{false};

}  // namespace

int64_t nowMilliseconds() {
    if (custom_clock.load(std::memory_order_acquire)) {
        std::shared_ptr<const std::function<int64_t()>> clock;
        {
            std::lock_guard<std::mutex> lock(clockHolder().mutex);
            clock = clockHolder().clock;
        }
        if (clock && *clock) return (*clock)();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setMillisecondClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(clockHolder().mutex);
    const bool custom = static_cast<bool>(clock);
    clockHolder().clock = custom ? std::make_shared<const std::function<int64_t()>>(std::move(clock)) : nullptr;
    custom_clock.store(custom, std::memory_order_release);
}

std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (needed < 0) {
        va_end(copy);
        return out;
    }
    if (static_cast<size_t>(needed) < sizeof small) {
        out.assign(small, static_cast<size_t>(needed));
    } else {
        out.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(out.data(), out.size(), format, copy);
        out.resize(static_cast<size_t>(needed));
    }
    va_end(copy);
    return out;
}

}  // namespace gem
