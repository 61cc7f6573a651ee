// `wan::CompanyContactQueryImpl`: the per-account cache of the company
// directory's navigation summary (departments, accounts in use, mailing
// groups in use), fetched once from the web-mail open API and kept for the
// rest of the process, and a smaller department map built from the
// departments of the recipients that searches and recent-recipient lists
// report.
//
// Requests made before the summary has arrived wait for it; one warm-up is
// outstanding at a time. Every callback is answered exactly once: with the
// summary's values when it arrives, or, when the warm-up fails (transport
// error, a reply the service marks as failed, one that is not a JSON
// object), with 0 or "{}" at once; the next request then warms up again.
// Once loaded the summary never changes.
//
// Threads: the operations may be called on any thread and return at once;
// the state is locked, and callbacks run outside the lock: waiters on "main"
// (where the RPC continuations arrive), a loaded answer on the caller's
// thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "web_container/cache/recipient_search_results_aware.h"
#include "web_container/zorvel_gen/company_contact_query.h"

namespace wan {

class CompanyContactQueryImpl final : public zorvel_gen::CompanyContactQuery,
                                      public RecipientSearchResultsAware,
                                      public std::enable_shared_from_this<CompanyContactQueryImpl> {
public:
    static constexpr const char* kPath = "quenrak/openapi/navigate/getCompanyContactNavData.txt";

    explicit CompanyContactQueryImpl(const std::string& accountEmail);

    // zorvel_gen::CompanyContactQuery; a null callback does nothing.
    // Before the summary has arrived: the full department map; after: the
    // min department map ("{}" while empty).
    void GetDepartmentMap(const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override;
    void GetAccountNum(const std::shared_ptr<zorvel_gen::WebIntCallback>& callback) override;
    void GetMailGroupNum(const std::shared_ptr<zorvel_gen::WebIntCallback>& callback) override;

    // RecipientSearchResultsAware
    void OnRecipientSearchFinish(const std::string& result) override;
    void OnRecentRecipientsLoad(const std::string& result) override;

    // Starts the fetch unless the summary is loaded or being loaded.
    void Warmup();

    const std::string& accountEmail() const { return accountEmail_; }

private:
    using Departments = std::map<std::string, json11::Json>;

    using IntWaiters = std::vector<std::shared_ptr<zorvel_gen::WebIntCallback>>;
    struct Waiters {
        IntWaiters accounts;
        IntWaiters mailGroups;
        std::vector<std::shared_ptr<zorvel_gen::AjaxCallback>> departments;
    };

    // A loaded count at once, else the callback waits for the warm-up.
    void AnswerCount(const std::shared_ptr<zorvel_gen::WebIntCallback>& callback,
                     int32_t CompanyContactQueryImpl::*count, IntWaiters Waiters::*waiters, const char* point);
    void OnReply(const std::string& body);
    // Clears loading and answers every waiter with the empty values.
    void OnWarmupFailed();
    static void Answer(const Waiters& waiters, int32_t accounts, int32_t mailGroups, const std::string& departments);
    // Adds the departments of the recipients in `result`; the lock is held.
    void AddRecipientDepartments(const std::string& result);
    static std::string MapText(const Departments& map);

    std::mutex mutex_;
    Waiters waiters_;
    Departments fullDepartments_;
    Departments minDepartments_;
    const std::string accountEmail_;
    std::string fullDepartmentText_;
    int32_t accountNum_ = 0;
    int32_t mailGroupNum_ = 0;
    bool loaded_ = false;
    bool loading_ = false;
};

}  // namespace wan
