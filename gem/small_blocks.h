// The memory SQLite works with. The system's SQLite is built without its
// own allocator of small blocks for each connection, so compiling a
// statement (which this database layer does for most row writes) costs
// dozens of trips through malloc and free, and the general allocator's
// bookkeeping weighs as much as a good part of the compilation. These
// methods keep freed small blocks in a list per thread for the next
// compilation on that thread and hand everything else to malloc.
#pragma once

#include <cstddef>

struct sqlite3_mem_methods;

namespace gem {

// The methods to give to SQLITE_CONFIG_MALLOC before the engine starts.
const sqlite3_mem_methods* smallBlockMemoryMethods();

// Blocks of at most this many bytes are kept for reuse.
inline constexpr size_t kLargestSmallBlock = 1024;
// At most this many bytes of free blocks are kept by each thread; the rest
// go back to malloc.
inline constexpr size_t kKeptBytesPerThread = 64u << 10;

}  // namespace gem
