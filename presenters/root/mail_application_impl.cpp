#include "presenters/root/mail_application_impl.h"

#include <algorithm>
#include <utility>

#include "account.h"
#include "assistant/bigattachment/zorvel_gen/big_attachment_service.h"
#include "assistant/displayname/zorvel_gen/display_name.h"
#include "assistant/feedback/zorvel_gen/feedback.h"
#include "calendar/service/calendar_service.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "netdisk/zorvel_gen/cloud_file.h"
#include "presenters/folder_list/folder_list_presenter.h"
#include "presenters/login/login_presenter.h"
#include "presenters/search/session_search_controller.h"
#include "presenters/zorvel_gen/session_list.h"
#include "src/contact/service/contact_service.h"
#include "src/mail/zorvel_gen/mail_service.h"
#include "src/mail_common/root/platform.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/zorvel_gen/open_sdk.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"

namespace wan {

namespace {

constexpr const char* kMailApplicationImplModule = "MailApplicationImpl";

using SetupDone = _cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&, const std::string&>;

std::shared_ptr<SDKEntrance> entrance() {
    auto root = SDKRoot::Process();
    return root ? root->entrance() : nullptr;
}

std::shared_ptr<AccountModule> mailApplicationImplAccountModule() {
    auto sdk = entrance();
    return sdk ? sdk->GetAccountModule() : nullptr;
}

void postBindChanged() {
    if (auto center = NotificationCenter::defaultCenter()) {
        center->postNotification(MailApplicationImpl::kBindAccountsChanged, json11::Json::object{});
    }
}

bool sameAddress(const std::shared_ptr<Account>& a, const std::shared_ptr<Account>& b) {
    return a && b && a->email() == b->email();
}

}  // namespace

void MailApplicationImpl::Install() {
    // The registry keeps the first factory of a name, so an install after
    // the business layer's own changes nothing; the kits are set up in this
    // order, the mail kit's first.
    zorvel_gen::MailService::Install();
    zorvel_gen::CFileService::Install();
    ContactService::Install();
    CalendarService::Install();
    zorvel_gen::DisplayNameService::Install();
    zorvel_gen::Feedback::Install();
    zorvel_gen::BigAttachmentService::Install();
    zorvel_gen::LoginRouter::InstallIMAPSMTPSupport();
    // The mail lists' search field, which the session lists made here use.
    SessionSearchController::InstallForMailLists();
    if (auto sdk = entrance()) sdk->AddSDKListener(shared_from_this());
}

std::shared_ptr<zorvel_gen::LoginUI> MailApplicationImpl::loginUi() {
    if (!loginUi_) loginUi_ = std::make_shared<LoginPresenter>(mailApplicationImplAccountModule());
    return loginUi_;
}

MailApplicationImpl::AccountList MailApplicationImpl::allAccounts() {
    if (!boundAccounts_.empty()) return boundAccounts_;
    auto module = mailApplicationImplAccountModule();
    return module ? module->getAllAccounts() : AccountList();
}

std::shared_ptr<zorvel_gen::MailRoot> MailApplicationImpl::GetMailbox(const std::string& email) {
    auto platform = Platform::GetInstance();
    return platform ? platform->GetRootByEmail(email) : nullptr;
}

std::shared_ptr<Account> MailApplicationImpl::GetAccount(const std::string& email) {
    for (const auto& account : allAccounts()) {
        if (account && account->email() == email) return account;
    }
    return nullptr;
}

std::shared_ptr<MailApplicationImpl::AccountSQLModel> MailApplicationImpl::GetAccountSQLModel() {
    auto module = mailApplicationImplAccountModule();
    return module ? module->GetAccountSQLModel() : nullptr;
}

std::shared_ptr<zorvel_gen::FolderListPresenter> MailApplicationImpl::CreateFolderList(
    const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::FolderListInterface>& ui) {
    return zorvel_gen::FolderListPresenter::CreateInstance(account, ui);
}

std::shared_ptr<zorvel_gen::SessionListPresenter> MailApplicationImpl::CreateSessionList(
    const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) {
    return zorvel_gen::SessionListPresenter::CreateInstance(account, ui);
}

void MailApplicationImpl::OnSDKSetup() {
    if (auto module = mailApplicationImplAccountModule()) module->AddAccountDBObserver(shared_from_this());
}

void MailApplicationImpl::OnAccountLoad(const std::shared_ptr<Account>& account) {
    if (!account) return;
    if (account->isMasterAccount()) masterAccount_ = account;
    if (account->isCurAccount() || account->email() == pendingLoginEmail_) {
        if (!currentAccount_ || sameAddress(currentAccount_, account)) {
            // The current account of a start is taken over as it is.
            currentAccount_ = account;
        } else if (account->isCurAccount()) {
            LogInfo(kMailApplicationImplModule, "OnAccountLoad", "", "account(%s) login, direct switch", account->email().c_str());
            completeSwitch(account);
        } else {
            LogInfo(kMailApplicationImplModule, "OnAccountLoad", "", "account(%s) login and need switch", account->email().c_str());
            SwitchAccount(account);
        }
    }
    if (account->isMasterAccount() && account->emailProtocolType() == 0) fetchBound(account);
    mergeBound(account);
}

void MailApplicationImpl::fetchBound(const std::shared_ptr<Account>& master) {
    auto module = mailApplicationImplAccountModule();
    if (!module) return;
    std::weak_ptr<MailApplicationImpl> weak = weak_from_this();
    module->GetAttachedAccounts(
        master,
        [weak, master](const AccountList& bound) {
            auto self = weak.lock();
            if (!self) return;
            self->boundAccounts_ = {master};
            self->boundAccounts_.insert(self->boundAccounts_.end(), bound.begin(), bound.end());
            postBindChanged();
        },
        [](const AccountModule::ErrorPtr&) {});
}

void MailApplicationImpl::mergeBound(const std::shared_ptr<Account>& account) {
    if (boundAccounts_.empty()) return;
    auto found = std::find_if(boundAccounts_.begin(), boundAccounts_.end(),
                              [&](const std::shared_ptr<Account>& bound) { return sameAddress(bound, account); });
    if (found != boundAccounts_.end()) {
        *found = account;
    } else {
        boundAccounts_.push_back(account);
    }
    postBindChanged();
}

void MailApplicationImpl::SwitchAccount(const std::shared_ptr<Account>& account) {
    if (!account) return;
    auto module = mailApplicationImplAccountModule();
    if (module && module->HasLogin(account)) {
        std::weak_ptr<MailApplicationImpl> weak = weak_from_this();
        module->ChangeCurrentAccount(
            account,
            [weak, account] {
                if (auto self = weak.lock()) self->completeSwitch(account);
            },
            [weak, account](const AccountModule::ErrorPtr&) {
                // The switch is kept back, as when the mailbox cannot be set up.
                if (auto self = weak.lock()) self->finishSwitch(account, false);
            });
        return;
    }
    pendingLoginEmail_ = account->email();
    if (delegate_) delegate_->OnAccountNeedLogin(account->email());
}

void MailApplicationImpl::completeSwitch(const std::shared_ptr<Account>& account) {
    pendingLoginEmail_.clear();
    auto user = zorvel_gen::OpenSDK::GetSDK()->GetUserFromEmail(account->email());
    auto platform = Platform::GetInstance();
    auto mailRoot = user && platform ? platform->GetRoot(user) : nullptr;
    if (!mailRoot) {
        finishSwitch(account, false);
        return;
    }
    std::weak_ptr<MailApplicationImpl> weak = weak_from_this();
    mailRoot->Setup(std::make_shared<SetupDone>([weak, account](int64_t code, const std::string&, const std::string&) {
        if (auto self = weak.lock()) self->finishSwitch(account, code == 0);
    }));
}

void MailApplicationImpl::finishSwitch(const std::shared_ptr<Account>& account, bool mailRootReady) {
    if (!mailRootReady) {
        // Telling the delegate of a switch whose mailbox failed to set up
        // would report a failure as success: stay, and let a new login of
        // the account finish the switch.
        LogError(kMailApplicationImplModule, "SwitchAccount", "", "account(%s) mail root not set up, switch kept back",
                 account->email().c_str());
        pendingLoginEmail_ = account->email();
        if (delegate_) delegate_->OnAccountNeedLogin(account->email());
        return;
    }
    currentAccount_ = account;
    postBindChanged();
    if (delegate_) delegate_->OnSwitchAccountSuccess(currentAccount_);
}

void MailApplicationImpl::LogoutAccount(const std::string& email) {
    auto account = GetAccount(email);
    if (!account) {
        LogError(kMailApplicationImplModule, "LogoutAccount", "", "not found logout account");
        return;
    }
    std::weak_ptr<MailApplicationImpl> weak = weak_from_this();
    auto done = [weak, account] {
        if (auto self = weak.lock()) self->loggedOut(account);
    };
    if (auto router = zorvel_gen::LoginRouter::GetInstance()) {
        router->Logout(account, std::move(done));
        return;
    }
    // Without the router nothing can sign out at the service; this device
    // still forgets the account.
    LogWarning(kMailApplicationImplModule, "LogoutAccount", "", "no login router: signing out locally");
    auto module = mailApplicationImplAccountModule();
    if (module) {
        module->logoutOnLocal(account->email(), std::move(done));
    } else {
        done();
    }
}

void MailApplicationImpl::loggedOut(const std::shared_ptr<Account>& account) {
    if (delegate_) delegate_->OnAccountLogout(account);
    if (account->isMasterAccount()) {
        currentAccount_.reset();
        boundAccounts_.clear();
        return;
    }
    const bool wasCurrent = sameAddress(account, currentAccount_);
    auto found = std::find_if(boundAccounts_.begin(), boundAccounts_.end(),
                              [&](const std::shared_ptr<Account>& bound) { return sameAddress(bound, account); });
    if (found != boundAccounts_.end()) boundAccounts_.erase(found);
    if (wasCurrent) {
        for (const auto& candidate : allAccounts()) {
            if (candidate && candidate->isMasterAccount()) {
                SwitchAccount(candidate);
                break;
            }
        }
    }
    postBindChanged();
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<MailApplication> MailApplication::GetInstance() {
    return zorvel::Singleton<wan::MailApplicationImpl>::sharedInstance();
}

}  // namespace zorvel_gen
