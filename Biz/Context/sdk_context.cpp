#include "Biz/Context/sdk_context.h"

#include "Biz/Settings/notification_bus.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/sdk/wan_open_sdk.h"
#include "bridge/sdk/wan_sdk_entrance.h"

namespace biz {

SDKContext::SDKContext(Sources sources) : sources_(std::move(sources)) {
    if (!sources_.activeUsers) {
        sources_.activeUsers = [] {
            auto sdk = WANOpenSDK::GetSDK();
            return sdk ? sdk->GetActiveUsers() : QList<WANUser>();
        };
    }
    if (!sources_.accounts) {
        sources_.accounts = [this] {
            auto module = accountModule();
            return module ? module->getAllAccounts() : QList<WANAccount>();
        };
    }
}

void SDKContext::setSDKReady(bool ready) {
    const bool becomesReady = ready && !ready_;
    ready_ = ready;
    if (becomesReady) NotificationBus::shared().post(QString::fromLatin1(kReadyNotification));
}

WANUser SDKContext::activeUser() {
    if (user_.isNull()) {
        const QList<WANUser> users = sources_.activeUsers();
        if (!users.isEmpty()) user_ = users.first();
    }
    return user_;
}

std::optional<WANAccount> SDKContext::activeAccount() {
    if (!account_ && ready_) {
        const QList<WANAccount> accounts = sources_.accounts();
        if (!accounts.isEmpty()) account_ = accounts.first();
    }
    return account_;
}

std::shared_ptr<WANAccountModule> SDKContext::accountModule() {
    auto entrance = WANSDKEntrance::CreateEntrance();
    return entrance ? entrance->accountModule() : nullptr;
}

std::shared_ptr<WANMailModule> SDKContext::mailModule() { return WANMailModule::GetInstance(); }

std::shared_ptr<WANFolderModule> SDKContext::folderModule() { return WANFolderModule::GetInstance(); }

void SDKContext::switchEnvironment(qint32 environment) { WANSDKEntrance::SwitchEnvironment(environment, true); }

std::optional<bool> SDKContext::checkEmailInFriendDomain(const QString& email) {
    const WANUser user = activeUser();
    if (user.isNull()) return std::nullopt;
    auto profile = user.profile();
    if (!profile) return std::nullopt;
    return profile->CheckEmailInFriendDomain(email);
}

std::optional<bool> SDKContext::isOwnEmail(const QString& email) {
    const WANUser user = activeUser();
    if (user.isNull()) return std::nullopt;
    auto profile = user.profile();
    if (!profile) return std::nullopt;
    return profile->IncludeEmail(email);
}

}  // namespace biz
