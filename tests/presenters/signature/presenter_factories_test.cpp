// The factories of the reader, recall and signature presenters make nothing
// without their account or user.
#include <gtest/gtest.h>

#include "presenters/zorvel_gen/mail_reader.h"
#include "presenters/zorvel_gen/mail_revoke_controller.h"
#include "presenters/zorvel_gen/signature_compose.h"

namespace {

TEST(PresenterFactories, NullArgumentsGiveNull) {
    EXPECT_EQ(zorvel_gen::MailReader::CreateInstance(nullptr), nullptr);
    EXPECT_EQ(zorvel_gen::MailRevokeController::createInstance(nullptr, nullptr), nullptr);
    EXPECT_EQ(zorvel_gen::SignatureComposeUI::CreateInstance(nullptr), nullptr);
    EXPECT_EQ(zorvel_gen::SignatureManager::CreateInstance(nullptr), nullptr);
}

}  // namespace
