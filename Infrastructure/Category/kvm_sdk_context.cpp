/*
 * Gives the interface one replaceable view of the signed-in account. Callers go through
 * sdkContext(), which reads the installed pointer; setSDKContext() swaps that pointer, and null
 * puts back the context that asks the bridge's account module.
 */
#include "Infrastructure/Category/kvm_sdk_context.h"

#include "bridge/account/wan_account_module.h"
#include "bridge/mail/wan_mail_revoke_controller.h"
#include "bridge/sdk/wan_sdk_entrance.h"

namespace kvm {

std::shared_ptr<WANMailRevokeController> KVMSDKContext::revokeController() {
    const std::optional<WANAccount> account = firstAccount();
    // Without an account the answer is null even while a controller is kept.
    if (!account || account->isNull()) return nullptr;
    // The account counts only when the controller is made; later asks get the kept one.
    if (!revokeController_) revokeController_ = WANMailRevokeController::createInstance(*account, nullptr);
    return revokeController_;
}

namespace {

// Over the bridge's entrance: the account module's first account; the
// active user's proxy is not on the bridge yet, so no user is known.
class BridgeSDKContext final : public KVMSDKContext {
public:
    std::optional<WANAccount> firstAccount() override {
        auto entrance = WANSDKEntrance::CreateEntrance();
        auto module = entrance ? entrance->accountModule() : nullptr;
        if (!module) return std::nullopt;
        const QList<WANAccount> accounts = module->getAllAccounts();
        if (accounts.isEmpty()) return std::nullopt;
        return accounts.first();
    }
    std::optional<bool> checkEmailInFriendDomain(const QString&) override { return std::nullopt; }
};

std::shared_ptr<KVMSDKContext>& installed() {
    static std::shared_ptr<KVMSDKContext> context = std::make_shared<BridgeSDKContext>();
    return context;
}

}  // namespace

// The reference may end with the next setSDKContext(), so ask again rather than keep it.
KVMSDKContext& sdkContext() { return *installed(); }

void setSDKContext(std::shared_ptr<KVMSDKContext> context) {
    installed() = context ? std::move(context) : std::make_shared<BridgeSDKContext>();
}

}  // namespace kvm
