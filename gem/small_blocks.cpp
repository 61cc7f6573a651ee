#include "gem/small_blocks.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace gem {

namespace {

// Every block starts with its usable size, so that it can be freed, resized
// and measured; the caller's memory follows, 8-byte aligned as SQLite needs.
constexpr size_t kHeader = 8;
constexpr size_t kStep = 16;
constexpr size_t kClasses = kLargestSmallBlock / kStep;

// A thread's free small blocks, one list per size class, linked through
// their first bytes. Plain data, so that it can still be read while the
// thread's other values are being destroyed.
struct FreeLists {
    void* head[kClasses];
    size_t keptBytes;
    bool closed;
};

thread_local FreeLists t_lists{};

// Hands the thread's free blocks back to malloc when the thread ends; blocks
// freed after that go straight to malloc.
struct ListsCloser {
    ~ListsCloser() {
        t_lists.closed = true;
        for (void*& head : t_lists.head) {
            while (head != nullptr) {
                void* next = *static_cast<void**>(head);
                std::free(static_cast<char*>(head) - kHeader);
                head = next;
            }
        }
        t_lists.keptBytes = 0;
    }
};

thread_local bool t_closerMade = false;

void makeCloser() {
    thread_local ListsCloser closer;
    (void)closer;
    t_closerMade = true;
}

size_t roundUp(size_t size) {
    if (size == 0) size = 1;
    if (size <= kLargestSmallBlock) return (size + kStep - 1) / kStep * kStep;
    return (size + 7) & ~size_t{7};
}

size_t& usableSize(void* block) { return *reinterpret_cast<size_t*>(static_cast<char*>(block) - kHeader); }

void* fresh(size_t usable) {
    auto* raw = static_cast<char*>(std::malloc(kHeader + usable));
    if (raw == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(raw) = usable;
    return raw + kHeader;
}

void* allocate(int requested) {
    if (requested <= 0) return nullptr;
    const size_t usable = roundUp(static_cast<size_t>(requested));
    if (usable <= kLargestSmallBlock && !t_lists.closed) {
        void*& head = t_lists.head[usable / kStep - 1];
        if (head != nullptr) {
            void* block = head;
            head = *static_cast<void**>(block);
            t_lists.keptBytes -= usable;
            return block;
        }
    }
    return fresh(usable);
}

void release(void* block) {
    if (block == nullptr) return;
    const size_t usable = usableSize(block);
    if (usable <= kLargestSmallBlock && !t_lists.closed && t_lists.keptBytes + usable <= kKeptBytesPerThread) {
        if (!t_closerMade) makeCloser();
        void*& head = t_lists.head[usable / kStep - 1];
        *static_cast<void**>(block) = head;
        head = block;
        t_lists.keptBytes += usable;
        return;
    }
    std::free(static_cast<char*>(block) - kHeader);
}

int sizeOf(void* block) { return block == nullptr ? 0 : static_cast<int>(usableSize(block)); }

void* resize(void* block, int requested) {
    if (block == nullptr) return allocate(requested);
    if (requested <= 0) {
        release(block);
        return nullptr;
    }
    const size_t usable = roundUp(static_cast<size_t>(requested));
    const size_t old = usableSize(block);
    if (usable == old) return block;
    if (usable > kLargestSmallBlock && old > kLargestSmallBlock) {
        // Large to large: let malloc grow or shrink it in place when it can.
        auto* raw = static_cast<char*>(std::realloc(static_cast<char*>(block) - kHeader, kHeader + usable));
        if (raw == nullptr) return nullptr;
        *reinterpret_cast<size_t*>(raw) = usable;
        return raw + kHeader;
    }
    void* moved = allocate(requested);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, old < usable ? old : usable);
    release(block);
    return moved;
}

int roundRequest(int requested) { return requested <= 0 ? requested : static_cast<int>(roundUp(requested)); }

int start(void*) { return SQLITE_OK; }
void stop(void*) {}

const sqlite3_mem_methods kMethods = {allocate, release, resize, sizeOf, roundRequest, start, stop, nullptr};

}  // namespace

const sqlite3_mem_methods* smallBlockMemoryMethods() { return &kMethods; }

}  // namespace gem
