// `wan::SearchModule`: the combined search of the quick-search window. One
// term is searched in the account's mails (10 at most, on the server while
// the network is reachable), its calendar events (10) and its contacts at
// the same time; the three lists reach the caller in one callback.
//
// The join answers exactly once per search that is not stopped: a part that
// fails counts as an empty list, each part counts once however often it
// answers, and the callback comes after the third. A search cancelled
// through its handle, or whose handle the caller let go, calls nothing.
//
// The calendar and contact kits are later layers: their searches are
// reached through `SearchModuleParts`; where none is set the part answers
// an empty list at once.
//
// Threads: `search` from any thread. Every part's answer, the mail
// module's included, is posted to "main" before it touches the join, and
// the callback is called there; the join therefore takes no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "driver/error/error.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "presenters/zorvel_gen/search_module.h"

namespace wan {

// The searches of the calendar and contact kits, as the combined search
// calls them. Each answers through its callback (or the event failure) on
// any thread, and returns its cancel handle (may be null).
struct SearchModuleParts {
    using EventSearch = std::function<std::shared_ptr<zorvel_gen::ICancel>(
        const std::string& keyword, const std::shared_ptr<Account>& account, int32_t limit,
        const std::shared_ptr<zorvel_gen::SearchCalendarSuccessCallback>& success,
        std::function<void(const ErrorPtr&)> failure)>;
    using ContactSearch = std::function<std::shared_ptr<zorvel_gen::ICancel>(
        const std::string& keyword, bool mergeSameAddress, bool flat, const std::shared_ptr<Account>& account,
        const std::shared_ptr<zorvel_gen::SearchContactFinalCallback>& done)>;

    EventSearch events;
    ContactSearch contacts;

    static SearchModuleParts Get();
    static void Set(SearchModuleParts parts);
};

class SearchModule final : public zorvel_gen::SearchModule, public std::enable_shared_from_this<SearchModule> {
public:
    static constexpr int32_t kMailLimit = 10;
    static constexpr int32_t kEventLimit = 10;

    // `reachability` null: the network counts as reachable.
    explicit SearchModule(std::shared_ptr<zorvel_gen::NetworkReachability> reachability);

    std::shared_ptr<zorvel_gen::ICancel> search(const std::string& keyword, const std::shared_ptr<Account>& account,
                                                const std::shared_ptr<zorvel_gen::SearchSuccessCallback>& onSuccess,
                                                Failure onFailure) override;

private:
    bool reachable() const;

    const std::shared_ptr<zorvel_gen::NetworkReachability> reachability_;
};

}  // namespace wan
