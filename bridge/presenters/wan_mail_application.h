// `WANMailApplication`: the Qt face of the process's application root (its
// kits' service factories, the accounts, switching and logging them out,
// their mail roots, and new folder-list and session-list presenters), and
// `WANMailApplicationDelegate`, the object it tells about account changes.
// The desktop screens reach accounts through the account module instead;
// this face is for a shell that lets the core root keep the accounts.
//
// Calls run on the caller's thread and never change threads: the delegate
// is called on the thread the root completes on ("main"). Accounts cross as
// new wrappers on every call, a null row as a null wrapper; lists leave
// null rows out. A throw in the core is logged and gives the empty value.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "bridge/account/wan_account_sql_model.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/presenters/wan_folder_list_presenter.h"
#include "bridge/presenters/wan_login_ui.h"
#include "bridge/presenters/wan_session_list_presenter.h"
#include "bridge/records/wan_account.h"

namespace zorvel_gen {
class MailApplication;
class MailApplicationDelegate;
}  // namespace zorvel_gen

class WANMailApplicationDelegate {
public:
    virtual ~WANMailApplicationDelegate() = default;
    virtual void OnSwitchAccountSuccess(const WANAccount& account) = 0;
    // The account of `email` must log in before it can be switched to.
    virtual void OnAccountNeedLogin(const QString& email) = 0;
    virtual void OnAccountLogout(const WANAccount& account) = 0;
    // The core's delegate over `delegate`, the same one while the core
    // holds it (which keeps `delegate` alive); null for null.
    static std::shared_ptr<zorvel_gen::MailApplicationDelegate> coreOf(
        const std::shared_ptr<WANMailApplicationDelegate>& delegate);
};

class WANMailApplication {
public:
    explicit WANMailApplication(std::shared_ptr<zorvel_gen::MailApplication> core) : core_(std::move(core)) {}
    static const QStringList& operationNames();
    // The process's root, made once; the same proxy while it is held.
    static std::shared_ptr<WANMailApplication> GetInstance();
    // The one proxy of a live root; null for null.
    static std::shared_ptr<WANMailApplication> fromCore(const std::shared_ptr<zorvel_gen::MailApplication>& core);
    const std::shared_ptr<zorvel_gen::MailApplication>& toCore() const { return core_; }

    void Install();
    // The root's own login presenter, made without an interface on first
    // use (`AddInterface` gives it one).
    std::shared_ptr<WANLoginUI> loginUi();
    WANAccount currentAccount();
    WANAccount masterAccount();
    QList<WANAccount> allAccounts();
    // In place of the delegate set before; null lets it go.
    void setDelegate(const std::shared_ptr<WANMailApplicationDelegate>& delegate);
    // Null for an address no signed-in account has.
    WANMailRoot GetMailbox(const QString& email);
    // Null for an address no account has.
    WANAccount GetAccount(const QString& email);
    // A new list model over the core's accounts list; null without one.
    std::unique_ptr<WANAccountSQLModel> GetAccountSQLModel();
    // A null account changes nothing.
    void SwitchAccount(const WANAccount& account);
    // An address no account has changes nothing and tells the delegate
    // nothing.
    void LogoutAccount(const QString& email);
    // A new presenter, and so a new proxy, on every call; `ui` may be null.
    std::shared_ptr<WANFolderListPresenter> CreateFolderList(const WANAccount& account,
                                                             const std::shared_ptr<zorvel_gen::FolderListInterface>& ui);
    std::shared_ptr<WANSessionListPresenter> CreateSessionList(
        const WANAccount& account, const std::shared_ptr<zorvel_gen::SessionListInterface>& ui);

private:
    const std::shared_ptr<zorvel_gen::MailApplication> core_;
};
