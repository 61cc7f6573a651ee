// What the account module tells the service registry once an account's user
// database has been migrated. It calls, in this order, the account-database
// observers' `OnAccountDBReady`, the login observers' `OnLoginSuccess`, and the
// account-database observers' `OnAccountLoad`.
#pragma once

#include <memory>

namespace wan {

class Account;

class ILoginObserver {
public:
    virtual ~ILoginObserver() = default;
    virtual void OnLoginSuccess(const std::shared_ptr<Account>& account) = 0;
    // Told the whole account, not only its address: observers also drop
    // what they keep under its user id.
    virtual void OnLogout(const std::shared_ptr<Account>& account) = 0;
};

class IAccountDBObserver {
public:
    virtual ~IAccountDBObserver() = default;
    virtual void OnAccountDBReady(const std::shared_ptr<Account>& account) = 0;
    virtual void OnAccountLoad(const std::shared_ptr<Account>& account) = 0;
};

}  // namespace wan
