// What the display-name resolver asks of the contact module: one search of
// the account's local contacts for an address (equal address, compared in
// lower case, in the folders of types 100 and 104, at most one result).
// The search is the contact module's own local search; while the contact
// kit has not loaded its module every search fails at once, on the calling
// thread, and the resolver asks its next source. A search installed with
// `SetSearch` takes its place (a stand-in of the tests and benchmarks).
//
// Threads: installing and calling may happen on any thread; the function is
// copied out under a lock and called outside it. The search may answer on
// any thread, exactly once (the contact module answers on "main").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wan {

class Account;

struct ContactDisplayName {
    std::string displayName;
    std::string name;
};

class DisplayNameContactSeam final {
public:
    using Found = std::function<void(const std::vector<ContactDisplayName>& contacts)>;
    using Failed = std::function<void()>;
    using Search =
        std::function<void(const std::string& address, const std::shared_ptr<Account>& account, Found, Failed)>;

    // An empty function puts the contact module's search back.
    static void SetSearch(Search search);
    static void SearchLocalContact(const std::string& address, const std::shared_ptr<Account>& account, Found found,
                                   Failed failed);
};

}  // namespace wan
