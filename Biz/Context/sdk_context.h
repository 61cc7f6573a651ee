// Where screens reach the signed-in state: the active user (the first of
// the SDK's active users, kept once found), the active account (the first
// account, only once the core is ready, then kept), the modules and the
// environment switch. Installed as the interface's `kvm::sdkContext()`.
// Main thread.
#pragma once

#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "bridge/records/wan_account.h"
#include "bridge/user/wan_user.h"

class WANAccountModule;
class WANMailModule;
class WANFolderModule;

namespace biz {

class SDKContext final : public kvm::KVMSDKContext {
public:
    struct Sources {
        std::function<QList<WANUser>()> activeUsers;
        std::function<QList<WANAccount>()> accounts;
    };
    // Empty sources read the SDK.
    explicit SDKContext(Sources sources = {});

    // Posted on the notification bus when the context becomes ready: from
    // then on it answers the account, and screens made before can fill
    // themselves.
    static constexpr const char* kReadyNotification = "kSDKContextReadyNotification";

    bool isSDKReady() const { return ready_; }
    void setSDKReady(bool ready);

    WANUser activeUser();
    std::optional<WANAccount> activeAccount();
    std::shared_ptr<WANAccountModule> accountModule();
    std::shared_ptr<WANMailModule> mailModule();
    std::shared_ptr<WANFolderModule> folderModule();
    // Switches the environment and clears the stored data of the old one.
    void switchEnvironment(qint32 environment);

    std::optional<WANAccount> firstAccount() override { return activeAccount(); }
    std::optional<bool> checkEmailInFriendDomain(const QString& email) override;
    std::optional<bool> isOwnEmail(const QString& email) override;

private:
    Sources sources_;
    bool ready_ = false;
    WANUser user_;
    std::optional<WANAccount> account_;
};

}  // namespace biz
