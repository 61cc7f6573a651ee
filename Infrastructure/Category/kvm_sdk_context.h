// What the interface helpers ask of the signed-in state: the first account
// of the account module and the active user's friend domains. Screens read
// it through `kvm::sdkContext()`; until the application shell installs its
// own, the stand-in reads the bridge's account module and knows no active
// user. Tests install a fake with `setSDKContext`. Main thread.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "bridge/records/wan_account.h"

namespace kvm {

class KVMSDKContext {
public:
    virtual ~KVMSDKContext() = default;
    // The first account of the account module; empty when there is none.
    virtual std::optional<WANAccount> firstAccount() = 0;
    // Whether the active user's profile counts the address as one of its
    // friend domains; empty without an active user or profile.
    virtual std::optional<bool> checkEmailInFriendDomain(const QString& email) = 0;
};

KVMSDKContext& sdkContext();
// Installs a context (null: the stand-in again).
void setSDKContext(std::shared_ptr<KVMSDKContext> context);

}  // namespace kvm
