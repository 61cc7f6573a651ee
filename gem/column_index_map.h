// Where each declared column of a table sits in "SELECT * FROM table": the
// generated readers read every value through it, so they do not depend on
// the stored column order.
//
// The order is a property of one database file: a table that gained a
// column by "ALTER TABLE ADD COLUMN" has it last, while a table created from
// the current statement has it in place. One table class may live in several
// databases at once (the account table is in the account database and in
// every user database), so the map is kept per database: set-up records the
// positions it found for its context, and a read goes through the positions
// of the context it reads from. A process-wide map (set without a context)
// serves contexts that have none of their own.
//
// Threads: set during set-up, read by every read queue. Readers take an
// immutable snapshot without a lock; maps set earlier stay alive, since a
// reader on another queue may still hold one. Set-up runs once per database
// and table, so they are few.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gem {

class Context;

class ColumnIndexMap {
public:
    using Positions = std::vector<int32_t>;

    // The stored position of declared column `i` under `positions`; the
    // declared position itself when there is no map or it is too short.
    static int32_t at(const Positions* positions, size_t i) {
        if (positions == nullptr || i >= positions->size()) return static_cast<int32_t>(i);
        return (*positions)[i];
    }

    // The positions a read of `context`'s table goes through: the context's
    // own, else the process-wide ones, else none (the declared order). The
    // pointer stays valid for the life of the process.
    const Positions* positionsFor(const Context* context) const {
        const Snapshot* snapshot = current_.load(std::memory_order_acquire);
        if (snapshot == nullptr) return nullptr;
        if (context != nullptr) {
            for (const Entry& entry : snapshot->entries) {
                // A dead context's address may be taken by a new one, which
                // must not inherit the old file's order.
                if (entry.context == context && !entry.owner.expired()) return entry.positions.get();
            }
        }
        return snapshot->global.get();
    }

    // The process-wide map, for reads of a context without its own.
    int32_t at(size_t i) const { return at(positionsFor(nullptr), i); }

    // The positions of the table in one database.
    void set(const std::shared_ptr<Context>& context, Positions positions) {
        if (!context) {
            set(std::move(positions));
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        auto next = copyLive();
        bool replaced = false;
        for (Entry& entry : next->entries) {
            if (entry.context != context.get()) continue;
            if (*entry.positions == positions) return;
            entry.positions = std::make_shared<const Positions>(std::move(positions));
            replaced = true;
            break;
        }
        if (!replaced) {
            next->entries.push_back(
                Entry{context.get(), context, std::make_shared<const Positions>(std::move(positions))});
        }
        publish(std::move(next));
    }

    // One map for every database: it replaces the process-wide map and the
    // maps of the single databases.
    void set(Positions positions) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto next = std::make_unique<Snapshot>();
        next->global = std::make_shared<const Positions>(std::move(positions));
        publish(std::move(next));
    }

    // The process-wide map (empty when none was set).
    Positions get() const {
        const Positions* positions = positionsFor(nullptr);
        return positions ? *positions : Positions();
    }
    // The map a read of `context` goes through (empty when none).
    Positions get(const Context* context) const {
        const Positions* positions = positionsFor(context);
        return positions ? *positions : Positions();
    }

private:
    struct Entry {
        const Context* context = nullptr;
        std::weak_ptr<Context> owner;
        std::shared_ptr<const Positions> positions;
    };
    struct Snapshot {
        std::shared_ptr<const Positions> global;
        std::vector<Entry> entries;
    };

    // The current snapshot without the entries of contexts that are gone.
    std::unique_ptr<Snapshot> copyLive() const {
        auto next = std::make_unique<Snapshot>();
        if (const Snapshot* now = current_.load(std::memory_order_relaxed)) {
            next->global = now->global;
            for (const Entry& entry : now->entries) {
                if (!entry.owner.expired()) next->entries.push_back(entry);
            }
        }
        return next;
    }

    void publish(std::unique_ptr<Snapshot> next) {
        kept_.push_back(std::move(next));
        current_.store(kept_.back().get(), std::memory_order_release);
    }

    std::atomic<const Snapshot*> current_{nullptr};
    std::mutex mutex_;
    std::vector<std::unique_ptr<const Snapshot>> kept_;
};

}  // namespace gem
