/*
 * Answers who is signed in, looking the user and account up on first request and keeping them
 * until the session changes. `beginSession` and `endSession` drop what was kept, and a signed-out
 * flag stops later requests from filling it again. The lists come from replaceable sources that
 * default to the SDK, and the address questions build on the active user.
 */
#include "Biz/Context/sdk_context.h"

#include "Infrastructure/Shell/notification_bus.h"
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
    // Only the step from not ready to ready is posted; a repeated true is silent. The state is
    // stored before the post, so a listener that asks back sees it.
    const bool becomesReady = ready && !ready_;
    ready_ = ready;
    if (becomesReady) NotificationBus::shared().post(QString::fromLatin1(kReadyNotification));
}

void SDKContext::beginSession(const WANAccount& account) {
    signedOut_ = false;
    // The user kept for the last session must go, or `activeUser` would go on answering it for the
    // new account.
    user_ = WANUser();
    forgetRevokeController();
    account_.reset();
    // A null account leaves this empty, and `activeAccount` then falls back to the first one
    // listed.
    if (!account.isNull()) account_ = account;
}

void SDKContext::endSession() {
    // Clearing the kept values is not enough: the sources may still list the old user and account,
    // and the next request would take them up again.
    signedOut_ = true;
    user_ = WANUser();
    account_.reset();
    forgetRevokeController();
}

WANUser SDKContext::activeUser() {
    if (user_.isNull() && !signedOut_) {
        const QList<WANUser> users = sources_.activeUsers();
        // The user of the account signed in; another one's may still be
        // listed while its sign-out is cleared away.
        const QString email = account_ ? account_->email() : QString();
        for (const WANUser& user : users) {
            if (!email.isEmpty() && user.email().compare(email, Qt::CaseInsensitive) == 0) {
                user_ = user;
                break;
            }
        }
        // Reached when no account is known or no address matches. The first user is then kept for
        // the session as well; an empty list keeps nothing, so the next call asks again.
        if (user_.isNull() && !users.isEmpty()) user_ = users.first();
    }
    return user_;
}

std::optional<WANAccount> SDKContext::activeAccount() {
    // An account given by `beginSession` is answered even before the core is ready; only the
    // fallback to the list waits for it.
    if (!account_ && ready_ && !signedOut_) {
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

// No value means there is no user or profile to ask, which callers must tell apart from a plain
// false.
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
