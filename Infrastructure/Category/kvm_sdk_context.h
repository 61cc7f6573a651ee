// What the interface helpers ask of the signed-in state: the first account
// of the account module and the active user's friend domains. Screens read
// it through `kvm::sdkContext()`; until the application shell installs its
// own, a default one reads the bridge's account module and knows no active
// user. Tests install a fake with `setSDKContext`. Main thread.
//
// The recall controller is the account's that `firstAccount` answers (the
// shell's active account, kept once found): made on the first ask with an
// account and then kept, with no screen object (a screen that wants its
// results sets itself with `changeUI`); null while there is no account.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "bridge/records/wan_account.h"

class WANMailRevokeController;

namespace kvm {

class KVMSDKContext {
public:
    // Posted on the notification bus when the shell's context becomes
    // ready: from then on it answers the account, and screens made before
    // can fill themselves.
    static constexpr const char* kReadyNotification = "kSDKContextReadyNotification";

    virtual ~KVMSDKContext() = default;
    // The first account of the account module; empty when there is none.
    virtual std::optional<WANAccount> firstAccount() = 0;
    // Whether the active user's profile counts the address as one of its
    // friend domains; empty without an active user or profile.
    virtual std::optional<bool> checkEmailInFriendDomain(const QString& email) = 0;
    // Whether the address is one of the active user's own (an exact
    // comparison); empty without an active user or profile.
    virtual std::optional<bool> isOwnEmail(const QString& email) {
        (void)email;
        return std::nullopt;
    }
    // The active account's recall controller; null without an account.
    std::shared_ptr<WANMailRevokeController> revokeController();

protected:
    // A sign-out: the next ask makes the controller of the account then.
    void forgetRevokeController() { revokeController_.reset(); }

private:
    std::shared_ptr<WANMailRevokeController> revokeController_;
};

KVMSDKContext& sdkContext();
// Installs a context (null: the default one again).
void setSDKContext(std::shared_ptr<KVMSDKContext> context);

}  // namespace kvm
