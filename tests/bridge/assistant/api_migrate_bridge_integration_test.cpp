// The converter through the bridge, over a signed-in account: every
// conversion takes and answers Qt-side wrappers; a view object gives back
// the very row it was made over, each row-to-view conversion makes a new
// view object, and a null argument or an account nobody is signed in
// under answers a null wrapper.
#include <gtest/gtest.h>

#include <map>

#include "account.h"
#include "attachment.h"
#include "bridge/assistant/wan_api_migrate.h"
#include "folder.h"
#include "mail.h"
#include "session.h"
#include "tag.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace bridge_api_migrate {

constexpr const char* kMigrateOwner = "mia@example.com";

class BridgeApiMigrate : public quenrak::test::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        world.Start();
        account = WANAccount(world.module->SignIn(kMigrateOwner));
    }

    quenrak::test::SdkWorld world;
    WANAccount account;
    WANAccount stranger{quenrak::test::makeAccount("Mia@example.com")};
    std::shared_ptr<WANApiMigrate> migrate = WANApiMigrate::GetInstance();
};

TEST_F(BridgeApiMigrate, EveryConversionCrossesAsQtWrappers) {
    ASSERT_EQ(WANApiMigrate::GetInstance(), migrate);
    const WANMail mail(std::make_shared<wan::MutableMail>());
    const WANSession session(std::make_shared<wan::MutableSession>());
    const WANFolder folder(std::make_shared<wan::MutableFolder>());
    const WANTag tag(std::make_shared<wan::MutableTag>());
    const WANAttachment attachment(std::make_shared<wan::MutableAttachment>());

    std::map<QString, std::function<void()>> cases;
    cases["ConvertAccountToUser"] = [&] {
        const WANUser user = migrate->ConvertAccountToUser(account);
        ASSERT_FALSE(user.isNull());
        EXPECT_EQ(user.email(), kMigrateOwner);
        EXPECT_TRUE(migrate->ConvertAccountToUser(stranger).isNull());
        EXPECT_TRUE(migrate->ConvertAccountToUser(WANAccount()).isNull());
    };
    cases["ConvertUserToAccount"] = [&] {
        const WANUser user = migrate->ConvertAccountToUser(account);
        const WANAccount first = migrate->ConvertUserToAccount(user);
        const WANAccount second = migrate->ConvertUserToAccount(user);
        EXPECT_EQ(first.toCore(), account.toCore());
        EXPECT_EQ(second.toCore(), account.toCore());
        EXPECT_TRUE(migrate->ConvertUserToAccount(WANUser()).isNull());
    };
    cases["ConvertMailToMailItem"] = [&] {
        const WANMailItem first = migrate->ConvertMailToMailItem(mail, account);
        const WANMailItem second = migrate->ConvertMailToMailItem(mail, account);
        ASSERT_FALSE(first.isNull());
        EXPECT_FALSE(first == second);
        EXPECT_TRUE(migrate->ConvertMailToMailItem(mail, stranger).isNull());
        EXPECT_TRUE(migrate->ConvertMailToMailItem(WANMail(), account).isNull());
    };
    cases["ConvertMailItemToMail"] = [&] {
        EXPECT_EQ(migrate->ConvertMailItemToMail(migrate->ConvertMailToMailItem(mail, account)).toCore(), mail.toCore());
        EXPECT_TRUE(migrate->ConvertMailItemToMail(WANMailItem()).isNull());
    };
    cases["ConvertSessionToConversation"] = [&] {
        const WANConversation first = migrate->ConvertSessionToConversation(session, account);
        ASSERT_FALSE(first.isNull());
        EXPECT_FALSE(first == migrate->ConvertSessionToConversation(session, account));
        EXPECT_TRUE(migrate->ConvertSessionToConversation(session, stranger).isNull());
    };
    cases["ConvertConversationToSession"] = [&] {
        EXPECT_EQ(migrate->ConvertConversationToSession(migrate->ConvertSessionToConversation(session, account)).toCore(),
                  session.toCore());
        EXPECT_TRUE(migrate->ConvertConversationToSession(WANConversation()).isNull());
    };
    cases["ConvertFolderToFolderItem"] = [&] {
        const WANFolderItem first = migrate->ConvertFolderToFolderItem(folder, account);
        ASSERT_FALSE(first.isNull());
        EXPECT_FALSE(first == migrate->ConvertFolderToFolderItem(folder, account));
        EXPECT_TRUE(migrate->ConvertFolderToFolderItem(folder, stranger).isNull());
    };
    cases["ConvertFolderItemToFolder"] = [&] {
        EXPECT_EQ(migrate->ConvertFolderItemToFolder(migrate->ConvertFolderToFolderItem(folder, account)).toCore(),
                  folder.toCore());
        EXPECT_TRUE(migrate->ConvertFolderItemToFolder(WANFolderItem()).isNull());
    };
    cases["ConvertTagToTagItem"] = [&] {
        const WANTagItem first = migrate->ConvertTagToTagItem(tag, account);
        ASSERT_FALSE(first.isNull());
        EXPECT_FALSE(first == migrate->ConvertTagToTagItem(tag, account));
        EXPECT_TRUE(migrate->ConvertTagToTagItem(WANTag(), account).isNull());
    };
    cases["ConvertTagItemToTag"] = [&] {
        EXPECT_EQ(migrate->ConvertTagItemToTag(migrate->ConvertTagToTagItem(tag, account)).toCore(), tag.toCore());
        EXPECT_TRUE(migrate->ConvertTagItemToTag(WANTagItem()).isNull());
    };
    cases["ConvertAttachmentToItem"] = [&] {
        const WANAttachmentItem item =
            migrate->ConvertAttachmentToItem(attachment, account, "owner@example.com", QString::fromUtf8("项-1"), "mail");
        ASSERT_FALSE(item.isNull());
        EXPECT_EQ(item.itemId(), QString::fromUtf8("项-1"));
        EXPECT_TRUE(migrate->ConvertAttachmentToItem(WANAttachment(), account, "", "", "").isNull());
    };
    quenrak::test::runTable(WANApiMigrate::operationNames(), std::move(cases));
}

}  // namespace bridge_api_migrate
