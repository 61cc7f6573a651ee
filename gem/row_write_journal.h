// What a writable row of a generated table model remembers about the write
// transaction that changed it, so that it is changed only by a committed one.
//
// A row applies a successful insert at once (the stored values take the
// changes, the change bits are cleared), so that later statements of the
// same job see the row as written; an update leaves the row object as it was.
// If the transaction then does not commit, the read-write connection calls
// back here and the row goes back to what it was before the transaction
// first wrote it: its stored values as they were (none for a new row) and
// every value it wrote pending again, with the change bits set, so that a
// retry writes them.
//
// Each row has its own journal: a copy of a row starts without one, and a
// row that goes before the transaction ends is simply not restored.
//
// Threads: used on the write queue, inside the job that writes the row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "gem/connection.h"

namespace gem {

template <class Imp>
class RowWriteJournal {
public:
    // Puts the row back: its stored values before the transaction, and the
    // change bits of every column the transaction wrote.
    using Restore = std::function<void(std::shared_ptr<const Imp> before, uint64_t written)>;

    RowWriteJournal() = default;
    RowWriteJournal(const RowWriteJournal&) {}
    RowWriteJournal& operator=(const RowWriteJournal&) {
        detach();
        return *this;
    }
    ~RowWriteJournal() { detach(); }

    // Called right before a successful write through `connection` replaces
    // the row's stored values `before`; `bits` are the columns written.
    void noteWrite(const std::shared_ptr<Connection>& connection, const std::shared_ptr<const Imp>& before,
                   uint64_t bits, Restore restore) {
        if (!connection) return;
        if (entry_ && entry_->pending && connection_ == connection.get() &&
            serial_ == connection->transactionSerial()) {
            entry_->written |= bits;  // the same transaction wrote it before
            return;
        }
        detach();
        auto entry = std::make_shared<Entry>();
        entry->before = before;
        entry->written = bits;
        entry->restore = std::move(restore);
        // Outside a write transaction the change is final.
        if (!connection->onRollback(entry)) return;
        entry_ = std::move(entry);
        connection_ = connection.get();
        serial_ = connection->transactionSerial();
    }

private:
    // Its own rollback step: one object per row and transaction.
    struct Entry final : Connection::RollbackStep {
        bool pending = true;
        std::shared_ptr<const Imp> before;
        uint64_t written = 0;
        Restore restore;

        void rolledBack() override {
            if (!pending) return;
            pending = false;
            Restore run = std::move(restore);
            restore = nullptr;
            if (run) run(std::move(before), written);
        }
    };

    void detach() {
        if (entry_) {
            entry_->pending = false;
            entry_->restore = nullptr;
        }
        entry_.reset();
        connection_ = nullptr;
        serial_ = 0;
    }

    std::shared_ptr<Entry> entry_;
    const Connection* connection_ = nullptr;
    uint64_t serial_ = 0;
};

}  // namespace gem
