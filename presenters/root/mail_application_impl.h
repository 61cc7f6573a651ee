// `wan::MailApplicationImpl`: the process's application root. It registers
// the kits' service factories, follows the account module's notices that an
// account's data has loaded and from them keeps the current account, the
// master account and the accounts bound to the master; it switches the
// current account (asking the interface for a login first when the account
// is not logged in), logs accounts out (falling back to the master when the
// current bound account goes) and makes the login and sidebar presenters.
//
// A switch completes only when the account's mail root was set up: when
// that set-up fails (or the account has no signed-in user or mail root),
// the current account stays and the interface is asked for a login again,
// whose load then finishes the switch.
//
// Threads: no lock. The operations and the continuations of the account
// module, the mail root and the login router are expected on one thread
// ("main"); the root never changes threads and calls the delegate there.
// Continuations hold the root weakly. Only the process instance's creation
// is guarded (by the singleton's once-flag).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "presenters/zorvel_gen/mail_application.h"
#include "src/skeleton/account/account_observers.h"
#include "src/skeleton/zorvel_gen/sdk_entrance.h"

namespace wan {

class AccountModule;

class MailApplicationImpl final : public zorvel_gen::MailApplication,
                                  public zorvel_gen::SDKListener,
                                  public IAccountDBObserver,
                                  public std::enable_shared_from_this<MailApplicationImpl> {
public:
    static constexpr const char* kBindAccountsChanged = "BIND_ACCOUNTS_CHANGED";

    void Install() override;
    std::shared_ptr<zorvel_gen::LoginUI> loginUi() override;
    std::shared_ptr<Account> currentAccount() override { return currentAccount_; }
    std::shared_ptr<Account> masterAccount() override { return masterAccount_; }
    AccountList allAccounts() override;
    void setDelegate(const std::shared_ptr<zorvel_gen::MailApplicationDelegate>& delegate) override {
        delegate_ = delegate;
    }
    std::shared_ptr<zorvel_gen::MailRoot> GetMailbox(const std::string& email) override;
    std::shared_ptr<Account> GetAccount(const std::string& email) override;
    std::shared_ptr<AccountSQLModel> GetAccountSQLModel() override;
    void SwitchAccount(const std::shared_ptr<Account>& account) override;
    void LogoutAccount(const std::string& email) override;
    std::shared_ptr<zorvel_gen::FolderListPresenter> CreateFolderList(
        const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::FolderListInterface>& ui) override;
    std::shared_ptr<zorvel_gen::SessionListPresenter> CreateSessionList(
        const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) override;

    void OnAccountDBReady(const std::shared_ptr<Account>&) override {}
    void OnAccountLoad(const std::shared_ptr<Account>& account) override;

    void OnSDKSetup() override;

    // The address whose login the interface was asked for; "" otherwise.
    const std::string& pendingLoginEmail() const { return pendingLoginEmail_; }

private:
    void completeSwitch(const std::shared_ptr<Account>& account);
    void finishSwitch(const std::shared_ptr<Account>& account, bool mailRootReady);
    void mergeBound(const std::shared_ptr<Account>& account);
    void fetchBound(const std::shared_ptr<Account>& master);
    void loggedOut(const std::shared_ptr<Account>& account);

    std::shared_ptr<zorvel_gen::LoginUI> loginUi_;
    std::shared_ptr<Account> currentAccount_;
    std::shared_ptr<Account> masterAccount_;
    AccountList boundAccounts_;
    std::shared_ptr<zorvel_gen::MailApplicationDelegate> delegate_;
    std::string pendingLoginEmail_;
};

}  // namespace wan
