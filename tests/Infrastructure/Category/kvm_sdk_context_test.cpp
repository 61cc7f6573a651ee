// The SDK context's recall controller: none while there is no account (and
// it is asked for again), then one made with the account and kept.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "account.h"
#include "bridge/mail/wan_mail_revoke_controller.h"

namespace kvm_sdk_context_test {

class AccountContext final : public kvm::KVMSDKContext {
public:
    std::optional<WANAccount> firstAccount() override {
        ++asked;
        return account;
    }
    std::optional<bool> checkEmailInFriendDomain(const QString&) override { return std::nullopt; }

    std::optional<WANAccount> account;
    int asked = 0;
};

TEST(SDKContextRecall, NoneWithoutAnAccountThenOneControllerKept) {
    AccountContext context;
    EXPECT_FALSE(context.revokeController());
    context.account = WANAccount();  // a null row is no account either
    EXPECT_FALSE(context.revokeController());
    EXPECT_EQ(context.asked, 2);

    context.account = WANAccount(std::make_shared<wan::MutableAccount>());
    const auto controller = context.revokeController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(context.revokeController(), controller);
    // Another account row later changes nothing: the controller is made once.
    context.account = WANAccount(std::make_shared<wan::MutableAccount>());
    EXPECT_EQ(context.revokeController(), controller);

    context.account.reset();
    EXPECT_FALSE(context.revokeController());
}

}  // namespace kvm_sdk_context_test
