// A collected mailbox is an account like any other once the refresh has
// mirrored it: with the mail kits installed, its mail root sets up over its
// own user database and its inbox syncs the external mailbox's mails.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "retrieval/collect/retrieval_service_impl.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/root/platform.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/src/mail/mail_world.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;

const std::string kSyncOwner = "carol@quenrak.example";
const std::string kSyncExternal = "carol@mail.example";

TEST(CollectedMailboxSync, TheSubAccountsInboxSyncsTheCollectedMails) {
    mailworld::MailWorld::InstallKits();
    wan::InstallMailCommonKit();
    zorvel_gen::RetrievalService::Install();
    AccountWorld world;
    world.Start();
    world.seed(kSyncOwner);
    world.service.state().with([](quenrak::testservice::StateData& d) {
        quenrak::testservice::ExternalMailbox box;
        box.host = "imap.mail.example";
        box.user = "carol";
        box.password = "pw-QSECRET-carol";
        for (int i = 0; i < 3; ++i) {
            box.mails.push_back(mailworld::serverMail("collected " + std::to_string(i), "friend@mail.example",
                                                      (1700000000 + i) * int64_t{1000}));
        }
        d.retrieval.external[kSyncExternal] = box;
        return 0;
    });
    ASSERT_TRUE(world.signIn(kSyncOwner));
    auto service = zorvel_gen::RetrievalService::GetService(kSyncOwner);
    ASSERT_TRUE(service);

    int calls = 0;
    int64_t code = -1;
    service->AddUserWithReceiveInfo(
        {kSyncExternal, "pw-QSECRET-carol", "imap.mail.example", "carol", 993, 3},
        {kSyncExternal, "pw-QSECRET-carol", "smtp.mail.example", "carol", 465, 1, 1},
        std::make_shared<wan::_cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&,
                                         const std::string&>>(
            [&](int64_t c, const std::string&, const std::string&) {
                ++calls;
                code = c;
            }));
    ASSERT_TRUE(runMainUntil([&] { return calls > 0; }));
    ASSERT_EQ(code, 0);
    drainMain();

    auto database = wan::SDKContext::sharedInstance()->GetContext(kSyncExternal);
    ASSERT_TRUE(database) << "the sub-account's own user database";
    auto platform = wan::Platform::GetInstance();
    auto root = platform ? platform->GetRootByEmail(kSyncExternal) : nullptr;
    ASSERT_TRUE(root) << "the sub-account's mail root";
    auto answers = std::make_shared<mailworld::Answers>();
    root->Setup(answers);
    ASSERT_TRUE(runMainUntil([&] { return answers->count() > 0; }));
    EXPECT_EQ(answers->codes().front(), 0);
    for (int i = 0; i < 3; ++i) {
        flushWrites(database);
        drainMain();
    }

    auto inbox = std::make_shared<wan::MailFolderSyncEntity>();
    inbox->InitWithFolder(mailworld::MailWorld::FolderOf(database, "2"));
    bool done = false;
    bool ok = false;
    wan::GetSyncService<wan::SyncServiceV1>(kSyncExternal, database)
        ->SyncItemsInParents({inbox}, 0, wan::MailSyncEntity::kItemType,
                             [&](bool success, int32_t, const std::string&, const wan::SyncEntityList&, bool more) {
                                 if (more) return;
                                 ok = success;
                                 done = true;
                             },
                             500, 0);
    ASSERT_TRUE(runMainUntil([&] { return done; }));
    EXPECT_TRUE(ok);
    flushWrites(database);
    const auto subjects = mailworld::MailWorld::RowsOf(database, "SELECT subject FROM Mail ORDER BY subject");
    ASSERT_EQ(subjects.size(), 3u);
    EXPECT_EQ(subjects[0][0], "collected 0");
    EXPECT_EQ(subjects[2][0], "collected 2");
}

}  // namespace
