// The stored value of a BLOB column, decoded when first asked for.
//
// A row read from the database keeps each BLOB's bytes and turns them into
// the column's value (a list of rows, a set of texts...) on the first call
// of its getter: most reads never look at most lists, and building their
// elements is what a read of a row with lists costs. The stored values of a
// row are shared by the row, its mutable copies and the row cache, and may
// be read from several threads at once, so the first decode runs once,
// under a lock, and every caller sees its complete result. Later reads take
// no lock.
//
// Thread rules: `get` and copying from a column may run on any number of
// threads at once. Everything else (assigning, `edit`, `keep`) needs the
// column to itself, as when a value set is being built and not yet shared.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "gem/sql_query.h"

namespace gem {

namespace lazy_column_detail {

// Decodes are short and happen once per column: a few locks shared by every
// column serve them (a decode never waits for another column's decode, so
// sharing a lock cannot deadlock). std::call_once would do, but glibc's
// once makes a system call to wake waiters after every first call.
inline std::mutex& decodeLock(const void* column) {
    static std::mutex locks[64];
    return locks[(reinterpret_cast<uintptr_t>(column) >> 4) % 64];
}

}  // namespace lazy_column_detail

template <class T>
class LazyColumn {
public:
    // Fills a value from a BLOB's bytes (never called for empty bytes).
    using Decoder = void (*)(const BlobRange& blob, T& value);

    LazyColumn() = default;
    // A copy of a column not yet decoded takes its bytes, not a decode: the
    // new stored values of a written row copy the old ones without decoding
    // lists nobody reads.
    LazyColumn(const LazyColumn& other) {
        if (other.ready_.load(std::memory_order_acquire)) {
            value_ = other.value_;
        } else {
            // The bytes never change while the column is shared, so they can
            // be read while another thread decodes them.
            bytes_ = other.bytes_;
            decode_ = other.decode_;
            ready_.store(false, std::memory_order_relaxed);
        }
    }
    LazyColumn& operator=(const LazyColumn& other) {
        if (this != &other) assign(T(other.get()));
        return *this;
    }
    LazyColumn& operator=(LazyColumn&& other) {
        if (this != &other) assign(std::move(other.edit()));
        return *this;
    }
    LazyColumn& operator=(T value) {
        assign(std::move(value));
        return *this;
    }

    const T& get() const {
        if (!ready_.load(std::memory_order_acquire)) {
            std::lock_guard<std::mutex> lock(lazy_column_detail::decodeLock(this));
            if (!ready_.load(std::memory_order_relaxed)) {
                decode_(BlobRange{bytes_.data(), bytes_.size()}, value_);
                ready_.store(true, std::memory_order_release);
            }
        }
        return value_;
    }

    // The value to change in place (decoded first).
    T& edit() {
        get();
        return value_;
    }

    // The column becomes what `decode` makes of `blob`, decoded on the first
    // `get` from a copy of the bytes kept until then; empty bytes are the
    // empty value. `decode` must not read a column that is still pending.
    void keep(const BlobRange& blob, Decoder decode) {
        if (blob.size == 0) {
            assign(T{});
            return;
        }
        value_ = T{};
        bytes_.assign(static_cast<const char*>(blob.data), blob.size);
        decode_ = decode;
        ready_.store(false, std::memory_order_relaxed);
    }

private:
    void assign(T&& value) {
        value_ = std::move(value);
        bytes_.clear();
        decode_ = nullptr;
        ready_.store(true, std::memory_order_relaxed);
    }

    mutable T value_{};
    std::string bytes_;
    Decoder decode_ = nullptr;
    mutable std::atomic<bool> ready_{true};
};

}  // namespace gem
