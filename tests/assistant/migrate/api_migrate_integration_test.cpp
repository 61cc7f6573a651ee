// The converter between view objects and rows: a row comes back as the very
// row object, a row becomes a new view object sharing it, and users are
// found only under their exact address.
#include <gtest/gtest.h>

#include "account.h"
#include "assistant/migrate/api_migrate_impl.h"
#include "folder.h"
#include "mail.h"
#include "session.h"
#include "src/mail/item/conversation.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/tag/tag_item.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"
#include "tag.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace {

constexpr const char* kMigrateEmail = "mia@example.com";

class Migrate : public ::testing::Test {
protected:
    Migrate() {
        world.Start();
        account = world.module->SignIn(kMigrateEmail);
    }

    quenrak::test::SdkWorld world;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<zorvel_gen::ApiMigrate> migrate = zorvel_gen::ApiMigrate::GetInstance();
};

TEST_F(Migrate, ThereIsOneConverterAndUsersAreFoundByTheirExactAddress) {
    EXPECT_EQ(zorvel_gen::ApiMigrate::GetInstance(), migrate);
    auto user = migrate->ConvertAccountToUser(account);
    ASSERT_TRUE(user);
    EXPECT_EQ(migrate->ConvertUserToAccount(user), account);
    EXPECT_FALSE(migrate->ConvertAccountToUser(quenrak::test::makeAccount("Mia@example.com")));
    EXPECT_FALSE(migrate->ConvertAccountToUser(nullptr));
    auto mail = std::make_shared<wan::MutableMail>();
    EXPECT_FALSE(migrate->ConvertMailToMailItem(mail, quenrak::test::makeAccount("MIA@example.com")));
}

TEST_F(Migrate, RowsComeBackAsTheSameObjects) {
    auto mail = std::make_shared<wan::MutableMail>();
    auto item = migrate->ConvertMailToMailItem(mail, account);
    ASSERT_TRUE(item);
    EXPECT_EQ(migrate->ConvertMailItemToMail(item), mail);

    auto session = std::make_shared<wan::MutableSession>();
    auto conversation = migrate->ConvertSessionToConversation(session, account);
    ASSERT_TRUE(conversation);
    EXPECT_EQ(migrate->ConvertConversationToSession(conversation), session);

    auto folder = std::make_shared<wan::MutableFolder>();
    auto folderItem = migrate->ConvertFolderToFolderItem(folder, account);
    ASSERT_TRUE(folderItem);
    EXPECT_EQ(migrate->ConvertFolderItemToFolder(folderItem), folder);

    // Two conversions of one tag row: two items over that row.
    auto tag = std::make_shared<wan::MutableTag>();
    auto first = migrate->ConvertTagToTagItem(tag, account);
    auto second = migrate->ConvertTagToTagItem(tag, account);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(migrate->ConvertTagItemToTag(first), tag);
    EXPECT_EQ(migrate->ConvertTagItemToTag(second), tag);
}

}  // namespace
