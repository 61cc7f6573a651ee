// A stateful server search over one user's mails. `Search` runs (after the
// input throttle of 0.5 s) either a direct search of the keyword or, first,
// a look-up of the addresses matching it and then one search per address;
// a failed look-up ends the search through the failure callback. A search
// whose handle is cancelled starts nothing more and never answers the
// results callback. Each further `Search`
// with the same keyword, scope and type continues every search key at its
// offset, and the results callback gets the whole list gathered for the
// keyword, newest first, each mail once. Results of an old keyword or scope
// are answered with an empty list and never merged.
//
// Threads: the finder is used on one thread at a time ("main" for the user
// interface); the throttle calls on "main", the module answers there. Every
// function handed out holds the finder weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/error/error.h"
#include "account.h"
#include "mail.h"
#include "src/mail_common/root/address_entry_search.h"
#include "src/mail/zorvel_gen/mail_items.h"

namespace wan {

class ActionGroup;
class AsyncAction;
class MailItem;
class User;

// The searches the finder makes, as the mail module offers them; tests
// replace them.
struct MailFinderSearches {
    using Addresses = std::function<void(const std::vector<std::string>&)>;
    using Mails = std::function<void(const std::vector<std::shared_ptr<Mail>>&)>;
    using Failure = std::function<void(const ErrorPtr&)>;
    std::function<std::shared_ptr<zorvel_gen::ICancel>(const std::string& keyword, const std::shared_ptr<Account>&,
                                                       const std::string& sortTerm, int32_t maxCount,
                                                       Addresses done, Failure failure)>
        searchEmails;
    std::function<std::shared_ptr<zorvel_gen::ICancel>(
        const std::string& text, int32_t scope, int32_t type,
        const std::unordered_map<std::string, std::string>& extraInfo, int64_t offset, int64_t length,
        const std::shared_ptr<Account>&, Mails done, Failure failure)>
        searchMails;

    // Through the process-wide mail module.
    static MailFinderSearches Module();
};

class MailFinder final : public zorvel_gen::MailFinder, public std::enable_shared_from_this<MailFinder> {
public:
    static constexpr double kThrottleInterval = 0.5;
    static constexpr int32_t kAttendeeCount = 50;

    explicit MailFinder(std::shared_ptr<User> user, MailFinderSearches searches = MailFinderSearches::Module());

    void setKeyword(const std::string& keyword) override;
    void setScope(zorvel_gen::MailSearchScope scope) override;
    void setType(zorvel_gen::MailSearchType type) override;
    void setFolder(const std::shared_ptr<zorvel_gen::FolderItem>& folder) override;
    void setPageSize(int32_t pageSize) override { pageSize_ = pageSize; }
    void setProgressiveMode(bool progressive) override { progressive_ = progressive; }
    void setResultsCallback(const std::shared_ptr<zorvel_gen::MailItemsSearchCallback>& callback) override {
        results_ = callback;
    }
    void setFailureBack(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override {
        failure_ = callback;
    }
    std::shared_ptr<zorvel_gen::ICancel> Search() override;
    void clearCache() override { attendees_.clear(); }

private:
    using Items = std::vector<std::shared_ptr<MailItem>>;
    // One search's handle. It remembers its cancel, since a plain
    // `CancelItems` never reaches the look-up's follow-up, the throttled
    // start or an address's search begun after the cancel.
    using RunPtr = std::shared_ptr<SearchCancelItems>;

    void searchNow(const std::string& keyword, const RunPtr& run);
    void doSearchAttendee(const std::string& keyword, int32_t scope, const RunPtr& run);
    void doSearchMailWithEmail(const std::string& keyword, int32_t scope, const std::vector<std::string>& addresses,
                               const RunPtr& run);
    void doSearchMail(const std::string& key, const std::string& keyword, int32_t scope, const RunPtr& run,
                      AsyncAction* action);
    void onPage(const std::string& key, const std::string& keyword, int32_t scope, AsyncAction* action,
                const std::vector<std::shared_ptr<Mail>>& page);
    void onFailure(const std::string& keyword, int32_t scope, AsyncAction* action, const ErrorPtr& error);
    void groupResult(const std::string& keyword, int32_t scope);
    // Drops the state of every keyword but the current one under (scope,
    // type); whether `keyword` or `scope` is not the current one.
    bool prune(const std::string& keyword, int32_t scope, int32_t type);
    void merge(const std::string& keyword, const std::vector<std::shared_ptr<Mail>>& page);
    void deliver(const std::string& keyword, bool more, bool finished, const Items& items);
    std::shared_ptr<Account> account() const;

    const std::shared_ptr<User> user_;
    const MailFinderSearches searches_;
    std::string keyword_;
    std::string folderId_;
    int32_t scope_ = 0;
    int32_t type_ = 0;
    std::shared_ptr<zorvel_gen::MailItemsSearchCallback> results_;
    std::shared_ptr<zorvel_gen::BaseErrorCallback> failure_;
    std::unordered_map<std::string, std::vector<std::string>> attendees_;
    std::unordered_map<std::string, int32_t> offsets_;
    std::unordered_map<std::string, bool> more_;
    std::unordered_map<std::string, Items> found_;
    int32_t pageSize_ = 50;
    bool progressive_ = false;
    // Last: its destructor stops a pending timer before the rest goes.
    Throttle<std::string> throttle_{"mail_search", kThrottleInterval};
};

}  // namespace wan
