/*
 * Keeps the visit date, name and unread counts of an account's row and tells observers when counts
 * may have changed. Every operation looks up the database by email and does its work in a read or
 * write job, with results posted to the main thread. A visit moves the reference date and clears
 * the count of new mails; a recount then measures unread mails against that stored date. Observers
 * are kept under a mutex but called from a copy, with no lock held.
 */
#include "src/mail_common/mailbox/mailbox_data_source.h"

#include <algorithm>
#include <utility>

#include "account.h"
#include "driver/util/clock.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// The comparison is strict: a mail dated exactly at the last visit does not count as new. The
// folder variant differs only in its last condition, so its result can be subtracted from the
// general one.
constexpr const char* kUnreadSinceInFolder =
    "SELECT COUNT(*) FROM Mail WHERE sendDate > ? and isRead = ? and folderRID = ?";
constexpr const char* kUnreadSince = "SELECT COUNT(*) FROM Mail WHERE sendDate > ? and isRead = ?";
constexpr const char* kUnread = "SELECT COUNT(*) FROM Mail WHERE isRead = ?";
constexpr int64_t kUnreadMail = 0;

// The folders whose unread mails never count as arrived since the visit:
// drafts, sent, trash and spam.
constexpr int32_t kNotArrivingFolderTypes[] = {kLocalFolderDrafts, kLocalFolderSent, kLocalFolderTrash,
                                               kLocalFolderSpam};

// Works on whichever connection it is given, so inside a write job it sees that job's own changes.
// A failed query and an absent account both give null.
std::shared_ptr<Account> findAccount(const std::string& email, const std::shared_ptr<gem::Connection>& connection) {
    auto query = Account::queryWithCondition("email = ?", connection, true);
    if (!query) return nullptr;
    query->bind(email);
    std::shared_ptr<Account> row = query->next() ? Account::objectFromQuery(query, 0, true) : nullptr;
    query->reset();
    return row;
}

// COUNT(*) of a statement over Mail with its integer parameters; 0 when it
// cannot be prepared or yields no row.
int32_t count(const std::shared_ptr<gem::Connection>& connection, const char* sql,
              std::initializer_list<int64_t> parameters) {
    auto query = gem::SQLQuery::prepare(connection, sql, true);
    if (!query) return 0;
    // Values are bound in list order, which must match the order of the question marks: date, read
    // flag, then folder rid.
    for (int64_t value : parameters) query->bind(value);
    const int32_t n = query->next() ? query->int32ValueAtIndex(0) : 0;
    query->reset();
    return n;
}

}  // namespace

// Null when the context is missing or has no root, or when the slot does not hold an object of
// this type; callers must check.
std::shared_ptr<MailboxDataSource> MailboxDataSource::GetInstance(const std::shared_ptr<SDKContext>& context) {
    SDKRoot* root = context ? context->root() : nullptr;
    if (!root) return nullptr;
    return std::dynamic_pointer_cast<MailboxDataSource>(root->Get(kRootSlotMailboxDataSource));
}

MailboxDataSource::MailboxDataSource(std::shared_ptr<SDKContext> context) : context_(std::move(context)) {}

// Observers are held strongly and stay until removed. Adding one twice makes it hear each change
// twice, and `RemoveObserver` takes out one entry per call.
void MailboxDataSource::AddObserver(const std::shared_ptr<MailboxDataSourceObserver>& observer) {
    if (!observer) return;
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.push_back(observer);
}

void MailboxDataSource::RemoveObserver(const std::shared_ptr<MailboxDataSourceObserver>& observer) {
    // Locals are destroyed in reverse order, so declaring this before the lock is what makes the
    // release happen after unlocking. A destructor that called back into this object would
    // otherwise block on the mutex.
    std::shared_ptr<MailboxDataSourceObserver> removed;  // released outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it == observers_.end()) return;
    removed = std::move(*it);
    observers_.erase(it);
}

std::vector<std::shared_ptr<MailboxDataSourceObserver>> MailboxDataSource::Observers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return observers_;
}

// Runs over a copy, so an observer may add or remove observers from its callback without deadlock.
// One removed during the round can still be called from that copy.
void MailboxDataSource::NotifyObservers(const std::string& email) {
    for (const auto& observer : Observers()) observer->OnMailboxChanged(email, kUnreadCountsChanged);
}

std::shared_ptr<gem::Context> MailboxDataSource::databaseOf(const std::string& email) const {
    return context_ ? context_->GetContext(email) : nullptr;
}

// `done` runs only when a row was found: without a database or an account there is no call at all,
// so callers must not wait for one.
void MailboxDataSource::QueryMailboxInfo(const std::string& email,
                                         std::function<void(const std::shared_ptr<Account>&)> done) {
    auto database = databaseOf(email);
    if (!database) return;
    database->executeRead([email, done = std::move(done)](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto row = findAccount(email, connection);
        if (!row) return;
        postToMain([row, done] {
            if (done) done(row);
        });
    });
}

void MailboxDataSource::VisitMailbox(const std::string& email) {
    auto database = databaseOf(email);
    if (!database) return;
    std::weak_ptr<MailboxDataSource> weak = weak_from_this();
    database->executeWrite(
        [email](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                gem::TransactionCompletion&) {
            // Taken when the job runs, not when the visit was requested, so time spent waiting for
            // the write does not leave mails of that interval counted as new.
            const int64_t now = NowSeconds();
            auto row = findAccount(email, connection);
            if (!row) return;
            auto visited = row->mutableCopy();
            visited->setLastVisitedDate(now);
            // Written together with the new date, so no reader sees the fresh date beside the old
            // count.
            visited->setUnreadCountSinceLastVisit(0);
            if (!visited->updateObject(connection)) rollback = true;
        },
        [weak, email](const gem::TransactionResult& result) {
            if (!result.committed()) return;
            postToMain([weak, email] {
                if (auto self = weak.lock()) self->NotifyObservers(email);
            });
        });
}

// Unlike a visit, a rename sends no notice to observers. A failed update rolls back, and an absent
// account leaves everything unchanged.
void MailboxDataSource::UpdateMailboxName(const std::string& email, const std::string& name) {
    auto database = databaseOf(email);
    if (!database) return;
    database->executeWrite(
        [email, name](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                      gem::TransactionCompletion&) {
            auto row = findAccount(email, connection);
            if (!row) return;
            auto named = row->mutableCopy();
            named->setMailboxName(name);
            if (!named->updateObject(connection)) rollback = true;
        },
        [](const gem::TransactionResult&) {});
}

// Returns true only when the new counts were stored and at least one differs from before; false
// covers no account, a failed update and equal counts alike. It must run inside a write job, so
// that counting and storing see the same data.
bool MailboxDataSource::Recount(const std::string& email, const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    auto row = findAccount(email, connection);
    if (!row) return false;
    const int32_t oldSince = row->unreadCountSinceLastVisit();
    const int32_t oldUnread = row->unreadCount();
    const int64_t last = row->lastVisitedDate();

    int32_t since = count(connection, kUnreadSince, {last, kUnreadMail});
    int32_t unread = count(connection, kUnread, {kUnreadMail});
    // The unread folder's stored count, when it has one, is the total.
    if (auto unreadFolder = GetFolderWithType(connection, kLocalFolderGlobalUnread)) {
        // With 40 unread mails counted and 35 stored in the unread folder, the total is 35. A
        // stored 0 is not taken, and the counted 40 stays.
        if (unreadFolder->unreadCount() > 0) unread = unreadFolder->unreadCount();
    }
    for (int32_t type : kNotArrivingFolderTypes) {
        auto folder = GetFolderWithType(connection, type);
        if (!folder) continue;
        // Uses the same date and read flag as the general count, so it removes only mails included
        // there. With 12 new unread mails, 2 of them in drafts and 3 in spam, `since` ends at 7.
        // The total in `unread` is not reduced.
        since -= count(connection, kUnreadSinceInFolder,
                       {last, kUnreadMail, static_cast<int64_t>(folder->rid())});
    }

    auto counted = row->mutableCopy();
    counted->setUnreadCountSinceLastVisit(since);
    counted->setUnreadCount(unread);
    if (!counted->updateObject(connection)) return false;
    // The old values were read before the update, so this compares the row as it was with what was
    // just written and spares observers a needless notice.
    return since != oldSince || unread != oldUnread;
}

void MailboxDataSource::UpdateMailboxUnreadCountSinceLastVisited(const std::string& email) {
    auto database = databaseOf(email);
    if (!database) return;
    std::weak_ptr<MailboxDataSource> weak = weak_from_this();
    // Shared by the two lambdas: the job writes it and the completion reads it afterwards. It
    // starts false, so a job that stops early notifies nobody.
    auto changed = std::make_shared<bool>(false);
    database->executeWrite(
        [weak, email, changed](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&,
                               gem::TransactionCompletion&) {
            if (weak.expired()) return;
            *changed = Recount(email, connection);
        },
        [weak, email, changed](const gem::TransactionResult& result) {
            // Both conditions are needed: a changed count that did not commit is not in the
            // database, and a commit without a change is no news.
            if (!result.committed() || !*changed) return;
            postToMain([weak, email] {
                if (auto self = weak.lock()) self->NotifyObservers(email);
            });
        });
}

}  // namespace wan
