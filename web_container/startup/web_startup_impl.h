// The web start-up object of one account address: it owns the account's
// company directory cache and its navigation-data cache. The interface
// calls `Warmup` once after each successful login; the compose window takes
// the directory cache, the common-method handler the navigation-data cache.
//
// Objects live in a process-wide registry (locked, any thread), one per
// signed-in session of an address: an object made before the address's user
// was signed in, or for a sign-in that has ended, is replaced on the next
// look-up, so that a new session never sees the caches (or the storage
// owner) of an earlier one. Their members are fixed at construction.
#pragma once

#include <memory>
#include <string>

#include "web_container/zorvel_gen/web_startup.h"

namespace wan {

class CompanyContactQueryImpl;
class NavDataQueryImpl;
class User;

class WebStartupImpl final : public zorvel_gen::WebStartup {
public:
    // The caches of the address. The navigation-data cache sends the
    // `masterAccount` of the signed-in user registered under the address as
    // its storage owner; without such a user it sends an empty owner.
    explicit WebStartupImpl(const std::string& email);

    // The registered object of the address as this class (made on first use).
    static std::shared_ptr<WebStartupImpl> ForEmail(const std::string& email);

    void Warmup() override;
    std::shared_ptr<zorvel_gen::CompanyContactQuery> companyContactQuery() override;

    const std::shared_ptr<NavDataQueryImpl>& navDataQuery() const { return navDataQuery_; }
    const std::string& email() const { return email_; }

private:
    // Whether this object belongs to the user signed in under its address now.
    bool IsOfCurrentSession() const;

    const std::shared_ptr<CompanyContactQueryImpl> companyContactQuery_;
    const std::string email_;
    // The signed-in user the object was made for (none: made before sign-in).
    const std::weak_ptr<User> user_;
    const bool madeForUser_;
    const std::shared_ptr<NavDataQueryImpl> navDataQuery_;
};

}  // namespace wan
