// The generated interfaces of the application root: `MailApplication`, the
// one process-wide object through which a user interface reaches accounts,
// and `MailApplicationDelegate`, the interface's callback object. Slot
// order is the order below.
//
// The root never changes threads: its operations and the continuations of
// the account module, the mail root and the login router are expected on
// one thread ("main" in the application), and the delegate is called there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presenters/zorvel_gen/folder_list.h"
#include "presenters/zorvel_gen/login_ui.h"
#include "src/mail_common/zorvel_gen/mail_root.h"

namespace acd {
template <class Item, class Row>
class FilterSortSQLModel;
}

namespace zorvel_gen {

// The session-list presenter and its screen (the reader kit's interfaces).
class SessionListInterface;
class SessionListPresenter;

class MailApplicationDelegate {
public:
    virtual ~MailApplicationDelegate() = default;

    virtual void OnSwitchAccountSuccess(const std::shared_ptr<wan::Account>& account) = 0;
    virtual void OnAccountNeedLogin(const std::string& email) = 0;
    virtual void OnAccountLogout(const std::shared_ptr<wan::Account>& account) = 0;
};

class MailApplication {
public:
    using AccountList = std::vector<std::shared_ptr<wan::Account>>;
    using AccountSQLModel = acd::FilterSortSQLModel<wan::Account, wan::Account>;

    virtual ~MailApplication() = default;

    // The process's root, made on the first call (once, from any thread).
    static std::shared_ptr<MailApplication> GetInstance();

    virtual void Install() = 0;
    virtual std::shared_ptr<LoginUI> loginUi() = 0;
    virtual std::shared_ptr<wan::Account> currentAccount() = 0;
    virtual std::shared_ptr<wan::Account> masterAccount() = 0;
    virtual AccountList allAccounts() = 0;
    virtual void setDelegate(const std::shared_ptr<MailApplicationDelegate>& delegate) = 0;
    virtual std::shared_ptr<MailRoot> GetMailbox(const std::string& email) = 0;
    virtual std::shared_ptr<wan::Account> GetAccount(const std::string& email) = 0;
    virtual std::shared_ptr<AccountSQLModel> GetAccountSQLModel() = 0;
    virtual void SwitchAccount(const std::shared_ptr<wan::Account>& account) = 0;
    virtual void LogoutAccount(const std::string& email) = 0;
    virtual std::shared_ptr<FolderListPresenter> CreateFolderList(const std::shared_ptr<wan::Account>& account,
                                                                  const std::shared_ptr<FolderListInterface>& ui) = 0;
    virtual std::shared_ptr<SessionListPresenter> CreateSessionList(const std::shared_ptr<wan::Account>& account,
                                                                    const std::shared_ptr<SessionListInterface>& ui) = 0;
};

}  // namespace zorvel_gen
