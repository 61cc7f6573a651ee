// `acd::SingleObjectObserver<T>`: watches one row of one table of a user
// database and hands its current version to `onChange` on "main" after each
// committed write that touches it, and once more with null when the row is
// gone (after which it is silent for good).
//
// Change notices name SQLite row ids, not `rid` values, so the first read
// also learns the row's row id; until then every change of the table leads
// to a re-read, afterwards only notices naming that row id do. Every re-read
// reports the row as it then is, also the first one, whichever row of the
// table its notice named.
//
// Threads: notices arrive on the database's change thread, reads run on the
// queue of the read-write connection (ordered with the writes), `onChange`
// runs on "main". `rowid_` is the only field shared between them once
// `observe` returned, hence atomic. Set `onChange` right after `observe` and
// leave it alone afterwards. Posted closures hold the observer weakly: a
// dropped observer is never called back. No lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "gem/change_responder.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace acd {

template <class T>
class SingleObjectObserver final : public gem::ChangeResponder,
                                   public std::enable_shared_from_this<SingleObjectObserver<T>> {
public:
    using OnChange = std::function<void(const std::shared_ptr<T>& row)>;

    SingleObjectObserver() = default;

    // Watches the row with `rid` in `tableName` of `context`; registers with
    // the context, which keeps the observer weakly.
    void observe(const std::shared_ptr<gem::Context>& context, const std::string& tableName, int64_t rid) {
        context_ = context;
        tableName_ = tableName;
        rid_ = rid;
        rowid_ = 0;
        connection_ = context ? context->readWriteConn() : nullptr;
        if (context) context->addChangeResponder(this->shared_from_this());
    }

    void setOnChange(OnChange onChange) { onChange_ = std::move(onChange); }

    void didReceiveChanges(const std::string& table, const gem::RowIdSet& rowids) override {
        if (table != tableName_) return;
        const int64_t known = rowid_.load();
        if (known > 0 && rowids.count(known) == 0) return;
        auto connection = connection_;
        if (!connection) return;
        std::weak_ptr<SingleObjectObserver> weak = this->weak_from_this();
        // On the write queue, where this connection's statements run, so the
        // read is ordered with the writes.
        connection->executeReadWrite([weak] {
            if (auto self = weak.lock()) self->reread();
        });
    }

    int64_t rid() const { return rid_; }
    const std::string& tableName() const { return tableName_; }

private:
    // On the read-write connection's queue.
    void reread() {
        // Reads queued before the unregistering still run: the row's end is
        // told once.
        if (gone_) return;
        std::shared_ptr<T> row;
        if (rowid_.load() != 0) {
            row = T::objectWithRID(static_cast<uint64_t>(rid_), std::static_pointer_cast<gem::Connection>(connection_));
        } else {
            auto query = gem::SQLQuery::prepare(connection_, "SELECT rowid, * FROM " + T::tableName() + " WHERE rid = ?",
                                                false);
            if (query) {
                query->bind(rid_);
                if (query->next()) {
                    rowid_ = query->int64ValueAtIndex(0);
                    row = T::objectFromQuery(query, 1, false);
                }
            }
        }
        if (!row) {
            gone_ = true;
            if (auto context = context_.lock()) context->removeChangeResponder(this->shared_from_this());
        }
        std::weak_ptr<SingleObjectObserver> weak = this->weak_from_this();
        wan::postToMain([weak, row] {
            auto self = weak.lock();
            if (self && self->onChange_) self->onChange_(row);
        });
    }

    std::string tableName_;
    int64_t rid_ = 0;
    std::atomic<int64_t> rowid_{0};
    // Weak, not shared: an observer the list still holds must not keep a
    // signed-out user's database open; it is needed only to unregister.
    std::weak_ptr<gem::Context> context_;
    std::shared_ptr<gem::ReadWriteConnection> connection_;
    OnChange onChange_;
    bool gone_ = false;  // read-write queue only
};

}  // namespace acd
