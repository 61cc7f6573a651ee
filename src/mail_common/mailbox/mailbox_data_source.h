// `wan::MailboxDataSource`: the mailbox state each signed-in account keeps
// on its own row of the Account table in its user database — the mailbox's
// display name, the time of the last visit, the number of unread mails and
// the number of unread mails that arrived since that visit — and the
// observers (the accounts' mail roots) told when the unread counts may have
// changed.
//
// One per process, in slot 24 of the SDK root's pool, made by the
// mail-common kit factory. Every data operation reaches the user's database
// by the account's e-mail address and does nothing when none is registered
// under it; each returns at once and reports nothing to its caller.
//
// Threads: operations may be called on any thread. Reads run on a read queue
// of the user database, writes on its write queue; the function given to
// `QueryMailboxInfo` and every observer call run on "main". The observer
// list is locked; observers are called from a copy, outside the lock, so an
// observer may add or remove observers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/skeleton/pool/object_pool.h"

namespace gem {
class Context;
class ReadWriteConnection;
}  // namespace gem

namespace wan {

class Account;
class SDKContext;

class MailboxDataSourceObserver {
public:
    virtual ~MailboxDataSourceObserver() = default;
    // `kind` 1 (`MailboxDataSource::kUnreadCountsChanged`): the unread
    // counts of the account may have changed.
    virtual void OnMailboxChanged(const std::string& email, int32_t kind) = 0;
};

class MailboxDataSource final : public BaseObject, public std::enable_shared_from_this<MailboxDataSource> {
public:
    static constexpr int32_t kUnreadCountsChanged = 1;

    // The data source in slot 24 of the pool the context refers to; null for
    // a null context, a context without a root, or an empty slot. Never
    // makes one.
    static std::shared_ptr<MailboxDataSource> GetInstance(const std::shared_ptr<SDKContext>& context);

    explicit MailboxDataSource(std::shared_ptr<SDKContext> context);

    // Appends; an observer added twice is told twice. The list keeps its
    // observers alive.
    void AddObserver(const std::shared_ptr<MailboxDataSourceObserver>& observer);
    // Removes the first entry that is this observer; nothing when none is.
    void RemoveObserver(const std::shared_ptr<MailboxDataSourceObserver>& observer);
    std::vector<std::shared_ptr<MailboxDataSourceObserver>> Observers();

    // Reads the account's row and hands it to `done` on "main"; `done` is
    // never called when the account has no row.
    void QueryMailboxInfo(const std::string& email, std::function<void(const std::shared_ptr<Account>&)> done);
    // Marks the mailbox visited now (lastVisitedDate, and no mail arrived
    // since), then tells the observers (also when the account has no row).
    void VisitMailbox(const std::string& email);
    void UpdateMailboxName(const std::string& email, const std::string& name);
    // Counts both unread numbers again and stores them; tells the observers
    // only when one of them changed.
    void UpdateMailboxUnreadCountSinceLastVisited(const std::string& email);

    // The recount itself, on the write connection of a job: the two counts
    // are stored on the account's row; answers whether either changed (false
    // without a row).
    static bool Recount(const std::string& email, const std::shared_ptr<gem::ReadWriteConnection>& connection);

    int32_t GetObjectID() override { return kRootSlotMailboxDataSource; }

private:
    // Tells every observer (address, 1), in list order; on "main".
    void NotifyObservers(const std::string& email);
    std::shared_ptr<gem::Context> databaseOf(const std::string& email) const;

    const std::shared_ptr<SDKContext> context_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<MailboxDataSourceObserver>> observers_;
};

}  // namespace wan
