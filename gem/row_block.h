// One allocation for a row object and its stored values.
//
// A row read from the database or from a message is two shared objects made
// together: its stored values (later shared with mutable copies and the row
// cache) and the row object. Made with std::make_shared each would be an
// allocation of its own; a RowBlock carves both, reference counts included,
// from one block, which is freed once the last of them is gone, whichever
// that is and on whichever thread. Reads that build many small nested rows
// (attendees, local times) would otherwise spend much of their time in the
// allocator.
//
// A block holds what it was sized for: an object that does not fit gets an
// allocation of its own, so a wrong size costs speed, never correctness.
//
// Thread rules: a RowBlock and `make` belong to the one thread building the
// row; the objects made from it may be copied and released on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace gem {

namespace row_block_detail {

// The block's header; the carved bytes follow it. `holders` counts the
// RowBlock that made it and every object carved from it (or given an
// allocation of its own) that is still alive, so the header outlives all
// of them.
struct Block {
    std::atomic<uint32_t> holders{1};
    size_t used = 0;
    size_t capacity = 0;

    static constexpr size_t kHeader = (sizeof(std::atomic<uint32_t>) + 2 * sizeof(size_t) +
                                       alignof(std::max_align_t) - 1) /
                                      alignof(std::max_align_t) * alignof(std::max_align_t);

    static Block* make(size_t capacity) {
        void* memory = ::operator new(kHeader + capacity);
        auto* block = new (memory) Block();
        block->capacity = capacity;
        return block;
    }

    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this) + kHeader; }

    // Null when `size` bytes at `align` no longer fit.
    void* carve(size_t size, size_t align) {
        if (align > alignof(std::max_align_t)) return nullptr;
        const size_t start = (used + align - 1) / align * align;
        if (start > capacity || capacity - start < size) return nullptr;
        used = start + size;
        return bytes() + start;
    }

    bool holds(const void* p) {
        const auto* byte = static_cast<const unsigned char*>(p);
        return byte >= bytes() && byte < bytes() + capacity;
    }

    void hold() { holders.fetch_add(1, std::memory_order_relaxed); }

    void release() {
        if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            this->~Block();
            ::operator delete(static_cast<void*>(this));
        }
    }
};

// What std::allocate_shared allocates the object and its counts with.
template <class T>
class Allocator {
public:
    using value_type = T;

    explicit Allocator(Block* block) : block_(block) {}
    template <class U>
    Allocator(const Allocator<U>& other) : block_(other.block()) {}

    T* allocate(size_t n) {
        block_->hold();
        if (void* carved = block_->carve(n * sizeof(T), alignof(T))) return static_cast<T*>(carved);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    // Called by the last owner of an object, with a copy of the allocator
    // taken before the object's memory went: the block is still held here.
    void deallocate(T* p, size_t) {
        if (!block_->holds(p)) ::operator delete(static_cast<void*>(p));
        block_->release();
    }

    Block* block() const { return block_; }

    template <class U>
    bool operator==(const Allocator<U>& other) const {
        return block_ == other.block();
    }

private:
    Block* block_;
};

}  // namespace row_block_detail

class RowBlock {
public:
    // Room for one shared `Values` and one shared `Row`.
    template <class Values, class Row>
    static RowBlock forRow() {
        return forRows<Values, Row>(1);
    }

    // Room for `rows` of them: a batch's rows sharing one allocation.
    template <class Values, class Row>
    static RowBlock forRows(size_t rows) {
        return RowBlock(rows * (room(sizeof(Values)) + room(sizeof(Row))));
    }

    explicit RowBlock(size_t capacity) : block_(row_block_detail::Block::make(capacity)) {}
    RowBlock(RowBlock&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;
    RowBlock& operator=(RowBlock&&) = delete;
    ~RowBlock() {
        if (block_) block_->release();
    }

    // As std::make_shared, with the object and its counts in the block.
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        return std::allocate_shared<T>(row_block_detail::Allocator<T>(block_), std::forward<Args>(args)...);
    }

private:
    // An object of `size` bytes with the counts and allocator that
    // std::allocate_shared keeps beside it, and alignment slack.
    static constexpr size_t room(size_t size) {
        return (size + 4 * sizeof(void*) + 2 * alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
               alignof(std::max_align_t);
    }

    row_block_detail::Block* block_;
};

}  // namespace gem
