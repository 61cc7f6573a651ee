// The mail bridge's live lists under Qt's model checker (fatal) while the
// folder changes: the conversation and mail-item lists of the mail service
// and the session list of the mail module over a synced inbox follow new
// mails from the service, read changes and deletions; after each change the
// mail-item rows are the folder's mails as the database holds them.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <set>

#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail/wan_mail_service.h"
#include "bridge/start.h"
#include "mail.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail/module/module_world.h"

namespace bridge_mail_live_lists {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;
using Tester = QAbstractItemModelTester;

class BridgeMailLiveLists : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        w.seed("1", 60, 3);
        bridge::Start();
        bridge::mail::loadMailClassMap();
        service = WANMailService::GetInstance(WANUser(w.world.world.root()->userCache()->GetUser(mailworld::kEmail, false)));
        module = WANMailModule::GetInstance();
        account = WANAccount(w.world.account);
        inbox = WANFolder(w.world.folder("1"));
    }
    void TearDown() override {
        quenrak::test::drainQt();
        bridge::Stop();
    }

    WANFolderItem inboxItem() {
        auto folders = service->GetMailFolderModel();
        runQtUntil([&] { return folders->rowCount() > 0; });
        for (int row = 0; row < folders->rowCount(); ++row) {
            auto item = folders->data(folders->index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANFolderItem>();
            auto core = std::dynamic_pointer_cast<wan::FolderItem>(item.toCore());
            if (core && core->folder_id() == "1") return item;
        }
        return {};
    }

    // The item ids the mail-item list shows, and those the database holds
    // for the inbox.
    std::set<QString> shown(const QAbstractItemModel& model) {
        std::set<QString> ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            ids.insert(model.data(model.index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANMailItem>().itemId());
        }
        return ids;
    }
    std::set<QString> stored() {
        std::set<QString> ids;
        for (const WANMail& mail : module->allMailsInFolder(inbox, account)) ids.insert(mail.itemID());
        return ids;
    }
    // Loads every window, then waits for the rows to match the database.
    bool settled(QAbstractItemModel& mails) {
        const bool ok = runQtUntil([&] {
            if (mails.canFetchMore({})) mails.fetchMore({});
            return !mails.canFetchMore({}) && shown(mails) == stored();
        });
        if (!ok) {
            ADD_FAILURE() << "rows " << mails.rowCount() << " shown " << shown(mails).size() << " stored "
                          << stored().size() << " more " << mails.canFetchMore({});
        }
        return ok;
    }

    moduleworld::ModuleWorld w;
    std::shared_ptr<WANMailService> service;
    std::shared_ptr<WANMailModule> module;
    WANAccount account;
    WANFolder inbox;
};

TEST_F(BridgeMailLiveLists, ListsFollowNewMailsReadChangesAndDeletionsUnderTheModelChecker) {
    const WANFolderItem folder = inboxItem();
    ASSERT_FALSE(folder.isNull());
    auto mails = service->GetMailSQLModelWithFolder(folder, 25);
    auto conversations = service->GetMailConversationSQLModel(folder, 25);
    auto sessions = module->sessionSQLModel(account, inbox);
    ASSERT_TRUE(mails && conversations && sessions);
    // The checkers fetch every window as they look the models over.
    Tester mailCheck(mails.get(), Tester::FailureReportingMode::Fatal);
    Tester conversationCheck(conversations.get(), Tester::FailureReportingMode::Fatal);
    Tester sessionCheck(sessions.get(), Tester::FailureReportingMode::Fatal);
    ASSERT_TRUE(settled(*mails));
    EXPECT_EQ(mails->rowCount(), 60);
    EXPECT_TRUE(runQtUntil([&] { return conversations->rowCount() == 20 && sessions->rowCount() == 20; }));

    // New mails arrive from the service.
    bridge::Stop();
    for (int i = 0; i < 9; ++i) {
        auto mail = mailworld::serverMail("n" + std::to_string(i), "b@example.com", 1800000000000 + i * 60000);
        mail["sessionId"] = "n-s" + std::to_string(i / 3);
        w.world.file("1", mail);
    }
    ASSERT_TRUE(w.world.sync("1").ok);
    bridge::Start();
    ASSERT_TRUE(settled(*mails));
    EXPECT_EQ(mails->rowCount(), 69);
    EXPECT_TRUE(runQtUntil([&] { return conversations->rowCount() == 23 && sessions->rowCount() == 23; }));

    // Read changes.
    QList<WANMail> some = module->allMailsInFolder(inbox, account).mid(0, 10);
    bool changed = false;
    module->changeReadStatus(some, true, account, mails.get(), [&] { changed = true; }, [&](const WANError&) { changed = true; });
    ASSERT_TRUE(runQtUntil([&] { return changed; }));
    ASSERT_TRUE(runQtUntil([&] {
        int read = 0;
        for (int row = 0; row < mails->rowCount(); ++row) {
            read += mails->data(mails->index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANMailItem>().unread() ? 0 : 1;
        }
        return read >= 10;
    }));
    ASSERT_TRUE(settled(*mails));

    // Deletions move mails to the trash.
    QList<WANMail> doomed = module->allMailsInFolder(inbox, account).mid(0, 5);
    bool deleted = false;
    module->deleteMails(doomed, account, mails.get(), [&] { deleted = true; }, [&](const WANError&) { deleted = true; });
    ASSERT_TRUE(runQtUntil([&] { return deleted; }));
    ASSERT_TRUE(settled(*mails));
    EXPECT_EQ(mails->rowCount(), 64);
}

}  // namespace bridge_mail_live_lists
