// Process-wide set-up of the SQLite engine and small helpers shared by the
// database layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;

namespace gem {

// The open flags of every connection and trial open: read-write, create, no
// per-connection mutex (each handle is used on one queue at a time), private
// page cache.
inline constexpr int kOpenFlags = 0x2 | 0x4 | 0x8000 | 0x40000;

// How long a statement waits for a lock another connection holds (one of
// this process that is closing, or a write in progress) before it fails with
// SQLITE_BUSY. Such locks last moments; failing at once would turn them into
// spurious errors, while a file locked for longer still fails, and is then
// reported as a retryable failure.
inline constexpr int kBusyTimeoutMs = 1000;

// Configures the engine once per process, before the first open: multi-thread
// mode, memory statistics off and the small-block memory (gem/small_blocks.h),
// then the page cipher as the default VFS.
// SQLite accepts configuration only before it is initialised; when another
// component initialised it first, the refusal is tolerated (the connections
// are opened without a mutex anyway). Safe to call from any thread, any
// number of times.
void configureEngine();

// Hands `key` to the page cipher of `db`'s main database. An empty key does
// nothing (the file stays plain). Returns SQLite's result.
int applyKey(sqlite3* db, const std::string& key);

// Milliseconds of a monotonic clock, used for the wait and execution times
// of jobs. Tests may replace the source; an empty function restores the
// steady clock.
int64_t nowMilliseconds();
void setMillisecondClock(std::function<int64_t()> clock);

// printf-style formatting into a string.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace gem
