// The application root's and the mail reader's Qt faces, over recording
// cores and over the core's own objects: accounts cross as new wrappers (a
// null row as a null one, left out of lists), numbers are narrowed, a null
// row never reaches a core that reads it, each presenter made is a new
// proxy, the screens' objects are called within the core's call, and a
// throw stays in the bridge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account.h"
#include "acd/filter_sort_sql_model.h"
#include "bridge/presenters/wan_mail_application.h"
#include "bridge/presenters/wan_mail_reader.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_mail.h"
#include "mail.h"
#include "presenters/zorvel_gen/attendee_token.h"
#include "presenters/zorvel_gen/mail_application.h"
#include "presenters/zorvel_gen/mail_reader.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/bridge/recording_calls.h"

// Named: test files share one unit under unity builds.
namespace application_reader_proxies {

using Calls = quenrak::test::RecordedCalls;

std::shared_ptr<wan::Account> accountRow(const std::string& email) {
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail(email);
    return account;
}

class NoFolders final : public zorvel_gen::FolderListPresenter {
public:
    void changeAccount(const std::shared_ptr<wan::Account>&) override {}
    std::shared_ptr<acd::ProxyModel> proxyModel() override { return nullptr; }
    bool isShown(const std::shared_ptr<wan::Folder>&) override { return false; }
    bool isCollapsed(const std::shared_ptr<wan::Folder>&) override { return false; }
    bool isGroupCollapsed(int32_t) override { return false; }
    void updateFolderCollapsedStatus(const std::shared_ptr<wan::Folder>&, bool) override {}
    void updateGroupCollapsedStatus(int32_t, bool) override {}
    void calculateFolderOrder() override {}
    void switchDisplayType(int32_t) override {}
};

class RecordingApplication final : public zorvel_gen::MailApplication {
public:
    explicit RecordingApplication(Calls& calls) : calls_(calls) {}
    void Install() override { calls_.note("install"); }
    std::shared_ptr<zorvel_gen::LoginUI> loginUi() override { return nullptr; }
    std::shared_ptr<wan::Account> currentAccount() override {
        calls_.note("current");
        return accountRow("ada@例子.test");
    }
    std::shared_ptr<wan::Account> masterAccount() override { return nullptr; }
    AccountList allAccounts() override { return {accountRow("a@quenrak.test"), nullptr, accountRow("b@quenrak.test")}; }
    void setDelegate(const std::shared_ptr<zorvel_gen::MailApplicationDelegate>& d) override {
        calls_.note(d ? "delegate" : "delegate:null");
        delegate = d;
    }
    std::shared_ptr<zorvel_gen::MailRoot> GetMailbox(const std::string& email) override {
        calls_.note("mailbox:" + email);
        return nullptr;
    }
    std::shared_ptr<wan::Account> GetAccount(const std::string& email) override {
        calls_.note("account:" + email);
        return email == "ada@quenrak.test" ? accountRow(email) : nullptr;
    }
    std::shared_ptr<AccountSQLModel> GetAccountSQLModel() override { return model; }
    void SwitchAccount(const std::shared_ptr<wan::Account>& account) override {
        calls_.note("switch:" + account->email());
    }
    void LogoutAccount(const std::string& email) override { calls_.note("logout:" + email); }
    std::shared_ptr<zorvel_gen::FolderListPresenter> CreateFolderList(
        const std::shared_ptr<wan::Account>& account, const std::shared_ptr<zorvel_gen::FolderListInterface>&) override {
        calls_.note(account ? "folders:" + account->email() : "folders:null");
        return std::make_shared<NoFolders>();
    }
    std::shared_ptr<zorvel_gen::SessionListPresenter> CreateSessionList(
        const std::shared_ptr<wan::Account>&, const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) override {
        calls_.note(ui ? "sessions:ui" : "sessions");
        return nullptr;
    }

    std::shared_ptr<zorvel_gen::MailApplicationDelegate> delegate;
    std::shared_ptr<AccountSQLModel> model;

private:
    Calls& calls_;
};

struct Shell final : WANMailApplicationDelegate {
    void OnSwitchAccountSuccess(const WANAccount& account) override {
        heard.push_back(account.isNull() ? "switched:null" : "switched:" + account.email());
    }
    void OnAccountNeedLogin(const QString& email) override { heard.push_back("login:" + email); }
    void OnAccountLogout(const WANAccount& account) override { heard.push_back("logout:" + account.email()); }
    QStringList heard;
};

TEST(ApplicationReaderProxies, TheRootForwardsConvertedAndTellsItsDelegateWithinTheCoreCall) {
    quenrak::test::qtApp();
    Calls calls;
    auto core = std::make_shared<RecordingApplication>(calls);
    WANMailApplication application(core);
    application.Install();
    const WANAccount current = application.currentAccount();
    EXPECT_EQ(current.email(), QString::fromUtf8("ada@例子.test"));
    // A new wrapper every time, over a new row here.
    EXPECT_NE(application.currentAccount().toCore(), current.toCore());
    EXPECT_TRUE(application.masterAccount().isNull());
    const QList<WANAccount> all = application.allAccounts();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].email(), "b@quenrak.test");
    EXPECT_EQ(application.GetAccount("ada@quenrak.test").email(), "ada@quenrak.test");
    EXPECT_TRUE(application.GetAccount("nobody@quenrak.test").isNull());
    EXPECT_TRUE(application.GetMailbox("ada@quenrak.test").isNull());
    EXPECT_FALSE(application.loginUi());
    EXPECT_FALSE(application.GetAccountSQLModel());
    core->model = std::make_shared<zorvel_gen::MailApplication::AccountSQLModel>();
    auto model = application.GetAccountSQLModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->imp(), core->model);
    application.SwitchAccount(WANAccount(accountRow("b@quenrak.test")));
    // The core reads the account's row: a null one stops here.
    application.SwitchAccount(WANAccount());
    application.LogoutAccount(QString());

    // A new presenter and proxy on every call, with or without an account.
    auto first = application.CreateFolderList(WANAccount(accountRow("a@quenrak.test")), nullptr);
    auto second = application.CreateFolderList(WANAccount(), nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(application.CreateSessionList(WANAccount(), nullptr));

    auto shell = std::make_shared<Shell>();
    application.setDelegate(shell);
    ASSERT_TRUE(core->delegate);
    core->delegate->OnSwitchAccountSuccess(accountRow("b@quenrak.test"));
    core->delegate->OnSwitchAccountSuccess(nullptr);
    core->delegate->OnAccountNeedLogin("ada@例子.test");
    core->delegate->OnAccountLogout(accountRow("a@quenrak.test"));
    EXPECT_EQ(shell->heard, (QStringList{"switched:b@quenrak.test", "switched:null",
                                         QString::fromUtf8("login:ada@例子.test"), "logout:a@quenrak.test"}));
    application.setDelegate(nullptr);
    EXPECT_FALSE(core->delegate);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"install", "current", "current", "account:ada@quenrak.test",
                                                     "account:nobody@quenrak.test", "mailbox:ada@quenrak.test",
                                                     "switch:b@quenrak.test", "logout:", "folders:a@quenrak.test",
                                                     "folders:null", "sessions", "delegate", "delegate:null"}));

    calls.throwing = true;
    EXPECT_TRUE(application.currentAccount().isNull());
    EXPECT_TRUE(application.GetAccount("ada@quenrak.test").isNull());
    EXPECT_FALSE(application.CreateFolderList(WANAccount(), nullptr));
    application.Install();
}

TEST(ApplicationReaderProxies, TheProcessRootIsOneProxyAndAnUnknownAddressChangesNothing) {
    quenrak::test::qtApp();
    auto root = WANMailApplication::GetInstance();
    ASSERT_TRUE(root);
    EXPECT_EQ(WANMailApplication::GetInstance(), root);
    EXPECT_TRUE(root->GetAccount("nobody@quenrak.test").isNull());
    auto shell = std::make_shared<Shell>();
    root->setDelegate(shell);
    root->LogoutAccount("nobody@quenrak.test");
    EXPECT_TRUE(shell->heard.isEmpty());
    root->setDelegate(nullptr);
}

class RecordingReader final : public zorvel_gen::MailReader {
public:
    explicit RecordingReader(Calls& calls) : calls_(calls) {}
    void Load(const std::shared_ptr<wan::Mail>& mail) override { calls_.note("load:" + mail->itemID()); }
    void AddInterface(const std::shared_ptr<zorvel_gen::MailReaderInterface>& u) override {
        calls_.note(u ? "ui" : "ui:null");
        ui = u;
    }
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentsUi() override { return nullptr; }
    std::string body() override {
        calls_.note("body");
        return "<p>正文</p>";
    }
    std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>> recipient(int32_t kind) override {
        calls_.note("recipient:" + std::to_string(kind));
        return {zorvel_gen::AttendeeToken::GenerateAttendeeToken("to@quenrak.test", "To"), nullptr};
    }
    std::shared_ptr<zorvel_gen::AttendeeToken> sender() override { return nullptr; }
    std::string timeDisplay() override { return "09:30"; }
    bool isRead() override {
        calls_.note("isRead");
        return true;
    }
    std::shared_ptr<zorvel_gen::MailRevokeController> mailRevokeController() override { return nullptr; }
    std::shared_ptr<zorvel_gen::PackAttachmentsContoller> packAttachmentsController() override { return nullptr; }

    std::shared_ptr<zorvel_gen::MailReaderInterface> ui;

private:
    Calls& calls_;
};

struct ReadingScreen final : WANMailReaderInterface {
    void OnLoadMailBody(const QString& body, qint32 contentType) override {
        heard.push_back(body + ":" + QString::number(contentType));
    }
    QStringList heard;
};

TEST(ApplicationReaderProxies, TheReaderForwardsConvertedAndHandsTheBodyToItsScreen) {
    quenrak::test::qtApp();
    Calls calls;
    auto core = std::make_shared<RecordingReader>(calls);
    auto reader = WANMailReader::fromCore(core);
    ASSERT_TRUE(reader);
    EXPECT_EQ(WANMailReader::fromCore(core), reader);
    auto mail = std::make_shared<wan::MutableMail>();
    mail->setItemID("m-1");
    reader->Load(WANMail(mail));
    reader->Load(WANMail());
    auto screen = std::make_shared<ReadingScreen>();
    reader->AddInterface(screen);
    ASSERT_TRUE(core->ui);
    core->ui->OnLoadMailBody("<p>正文</p>", 1);
    EXPECT_EQ(screen->heard, QStringList{QString::fromUtf8("<p>正文</p>:1")});
    EXPECT_EQ(reader->body(), QString::fromUtf8("<p>正文</p>"));
    // Null tokens are left out; the kind is narrowed to 32 bits.
    const auto to = reader->recipient((qint64{1} << 32) + 1);
    ASSERT_EQ(to.size(), 1u);
    EXPECT_EQ(to.front()->email(), "to@quenrak.test");
    EXPECT_FALSE(reader->sender());
    EXPECT_EQ(reader->timeDisplay(), "09:30");
    EXPECT_TRUE(reader->isRead());
    EXPECT_FALSE(reader->attachmentsUi());
    EXPECT_EQ(calls.names,
              (std::vector<std::string>{"load:m-1", "ui", "body", "recipient:1", "isRead"}));

    calls.throwing = true;
    EXPECT_TRUE(reader->body().isEmpty());
    EXPECT_FALSE(reader->body().isNull());
    EXPECT_TRUE(reader->recipient(0).empty());
    EXPECT_FALSE(reader->isRead());
    reader->Load(WANMail(mail));
}

TEST(ApplicationReaderProxies, AReaderOfTheCoreHasNoRecallNorPackingAndNoThirdKindOfRecipient) {
    quenrak::test::qtApp();
    EXPECT_FALSE(WANMailReader::CreateInstance(WANAccount()));
    auto reader = WANMailReader::CreateInstance(WANAccount(accountRow("ada@quenrak.test")));
    ASSERT_TRUE(reader);
    EXPECT_NE(WANMailReader::CreateInstance(WANAccount(accountRow("ada@quenrak.test"))), reader);
    EXPECT_FALSE(reader->mailRevokeController());
    EXPECT_FALSE(reader->packAttachmentsController());
    EXPECT_TRUE(reader->recipient(2).empty());
    EXPECT_TRUE(reader->attachmentsUi());
}

// A packer, were the core to hand one out, forwards its two operations in
// their order as texts of the core.
class RecordingPacker final : public zorvel_gen::PackAttachmentsContoller {
public:
    explicit RecordingPacker(Calls& calls) : calls_(calls) {}
    void packAttachments(const std::string& itemId, const std::string& path) override {
        calls_.note("pack:" + itemId + ":" + path);
    }
    void getTaskByType() override { calls_.note("tasks"); }

private:
    Calls& calls_;
};

TEST(ApplicationReaderProxies, APackerForwardsItsOperationsInOrder) {
    quenrak::test::qtApp();
    Calls calls;
    EXPECT_FALSE(WANPackAttachmentsContoller::fromCore(nullptr));
    auto core = std::make_shared<RecordingPacker>(calls);
    auto packer = WANPackAttachmentsContoller::fromCore(core);
    ASSERT_TRUE(packer);
    EXPECT_EQ(WANPackAttachmentsContoller::fromCore(core), packer);
    EXPECT_EQ(WANPackAttachmentsContoller::operationNames(), (QStringList{"packAttachments", "getTaskByType"}));
    packer->packAttachments("mail-7", QString::fromUtf8("/tmp/附件.zip"));
    packer->getTaskByType();
    EXPECT_EQ(calls.names, (std::vector<std::string>{"pack:mail-7:/tmp/附件.zip", "tasks"}));
}

}  // namespace application_reader_proxies
