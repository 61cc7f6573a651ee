// Where screens reach the signed-in state: the active account (the one
// signed in, else the first account once the core is ready), the active
// user (the SDK's active user of that address, else the first), both kept
// for the session; the modules and the environment switch. A sign-out ends
// the session: nothing of it is kept, and until the next sign-in there is
// no account. Installed as the interface's `kvm::sdkContext()`. Main thread.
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

    bool isSDKReady() const { return ready_; }
    void setSDKReady(bool ready);

    // A sign-in: from now on the context answers this account and its user.
    void beginSession(const WANAccount& account);
    // A sign-out: the account, its user and its recall controller are
    // forgotten; none is answered until `beginSession`.
    void endSession();

    WANUser activeUser();
    std::optional<WANAccount> activeAccount();
    // The account, mail and folder modules, which the screens reach through
    // the context. The other modules (calendar, contacts, display names,
    // files, search, system) and the mail root are not repeated here: each
    // has its one process-wide `GetInstance` (`WANPlatform` for the root),
    // which answers the same object and which the screens call.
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
    bool signedOut_ = false;
    WANUser user_;
    std::optional<WANAccount> account_;
};

}  // namespace biz
