// `wan::RefreshAccountsTask`: mirrors the owner's collected mailboxes, as
// the service lists them, as sub-account rows of the account table: one
// row per mailbox (created or updated), rows of the owner's mailboxes no
// longer listed removed, each sub-account without a session logged in with
// the owner's access token and given its own user database.
//
// Rows of other owners and ordinary accounts are never touched, and a list
// reply without its list is a failure that changes nothing. Stored
// settings carry no password.
//
// Notices: "USER_BEGIN_CHANGE_NOTIFCATION" at the start of a run,
// "USER_END_CHANGE_NOTIFICATION" at its end, "RetrievalStatusException"
// {"emails"} for the mailboxes whose collection has a problem.
//
// Threads: "main", with the store job and the token writes on the account
// database's write queue; the rows collected there are read on "main" only
// after the job's completion has posted there. Continuations hold the task
// weakly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "retrieval/collect/retrieval_records.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MutableAccount;

class RefreshAccountsTask final : public BizBaseTask, public std::enable_shared_from_this<RefreshAccountsTask> {
public:
    static constexpr const char* kBeginNotice = "USER_BEGIN_CHANGE_NOTIFCATION";
    static constexpr const char* kEndNotice = "USER_END_CHANGE_NOTIFICATION";
    static constexpr const char* kExceptionNotice = "RetrievalStatusException";
    static constexpr const char* kNoListText = "The list of collected mailboxes is missing";
    // A list that could not be stored in the account database.
    static constexpr int32_t kNotStoredCode = 122;
    static constexpr const char* kNotStoredText = "The collected mailboxes were not stored";

    RefreshAccountsTask(std::shared_ptr<SDKContext> context, const std::string& accountKey);
    const char* className() override { return "RefreshAccountsTask"; }
    void process() override;

    void StoreAccountsIfNeeded(const std::shared_ptr<ApiListMultiAccountResponse>& reply);
    void DoLoginAccount();
    void DoDBInitForAccount(const std::shared_ptr<MutableAccount>& row);

    int32_t loginIndex = 0;
    std::vector<std::shared_ptr<MutableAccount>> loginAccounts;
    std::vector<std::shared_ptr<MutableAccount>> exceptionAccounts;

private:
    void finish(const ErrorPtr& error);
};

}  // namespace wan
