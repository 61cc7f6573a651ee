// The road every server list search shares (tag, unread, attachment and
// chat lists): one page of the account's mail search engine, whose mails
// are stored before the page arrives, then one write that rebuilds the
// page's conversations (and moves the list's stored window, per task), then
// the completion on "main".
//
// A task ends exactly once: with its completion (also for an empty page)
// or with its failure (the search's non-zero code, or a write that did not
// commit). Every step holds the task weakly and stops once it is gone.
//
// Threads: `process` and the search's answers run on "main"; edge reads on
// a read connection of the account database; the page's write on its
// read-write connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/i_cancel.h"
#include "gem/connection.h"
#include "mail.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MailSearchExtend;
class Preferences;

class MailListSearchTask : public BizBaseTask, public std::enable_shared_from_this<MailListSearchTask> {
public:
    static constexpr int32_t kPageSize = 50;

    // The last page, in the service's order.
    std::vector<std::shared_ptr<Mail>> items;

protected:
    using PageWrite = std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)>;

    MailListSearchTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    // Asks the engine of the task's account for one server page under
    // `extend`; the page reaches `UpdateWithResults`, a failure the task's
    // failure. The handle stops a search still waiting for its answer.
    std::shared_ptr<zorvel_gen::ICancel> Search(int32_t offset, int32_t length,
                                                const std::shared_ptr<MailSearchExtend>& extend);
    // Keeps the page; an empty one completes at once, else `WritePage`.
    virtual void UpdateWithResults(const std::vector<std::shared_ptr<Mail>>& results);
    // Rebuilds the page's conversations, runs `more` in the same
    // transaction, and completes after the commit.
    void WritePage(PageWrite more);
    // Runs `read` on a read connection, then `next` on "main" while the task
    // lives; without a database the task fails.
    void ReadThen(std::function<void(const std::shared_ptr<gem::ReadConnection>&)> read, std::function<void()> next);
    // Completes (null) or fails on "main" while the task lives.
    void FinishOnMain(ErrorPtr error);

    // The stored edge `name` of the account ("<address>-<name>"), 0 when
    // absent or not a number; and its write.
    int64_t StoredEdge(const std::string& name) const;
    void StoreEdge(const std::string& name, int64_t seconds) const;

    template <class Task>
    std::weak_ptr<Task> weakAs() {
        return std::static_pointer_cast<Task>(shared_from_this());
    }
};

// The oldest local mail a query finds (column 0 its send date in seconds),
// 0 when it finds none.
int64_t EarliestSendDate(const std::shared_ptr<gem::ReadConnection>& connection, const std::string& sql,
                         const std::function<void(gem::SQLQuery&)>& bind);

}  // namespace wan
