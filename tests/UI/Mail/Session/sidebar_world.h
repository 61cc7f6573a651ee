// The world of the sidebar's widget tests: the demo account of the local
// test service (its folders, about 300 mails, the tags Work, Family and
// Travel) signed in through the real account module, its mail root set up,
// the real mail module in its slot, "main" on the Qt event loop, and the
// folder-list presenter the mail page would make. A recording core passes
// every call on to the real one and notes it.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Mail/Session/folder_sidebar_core.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/start.h"
#include "driver/util/clock.h"
#include "presenters/zorvel_gen/folder_list.h"
#include "src/mail/module/mail_module.h"
#include "tests/UI/ui_test_app.h"
#include "tests/presenters/presenter_world.h"
#include "tests/service/demo_mailbox.h"

namespace sidebarworld {

inline constexpr const char* kDemo = "demo@quenrak.example";

// Runs the Qt event loop until `done()` holds or the time is up.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

inline void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class FixedContext final : public kvm::KVMSDKContext {
public:
    explicit FixedContext(WANAccount account) : account_(std::move(account)) {}
    std::optional<WANAccount> firstAccount() override { return account_; }
    std::optional<bool> checkEmailInFriendDomain(const QString&) override { return std::nullopt; }

private:
    WANAccount account_;
};

// The core, its calls noted as texts ("refresh <folder id>", "post <name>",
// "favorite <id> <type> <on>", "url <url>") and passed on.
class RecordingCore : public mailsession::FolderSidebarCore {
public:
    bool crawlerRunning = false;
    qint64 badgeMode = 0;
    std::vector<std::string> calls;
    std::vector<QVariantMap> infos;
    QSettings* store = nullptr;

    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& call : calls) n += call.rfind(prefix, 0) == 0;
        return n;
    }

    bool isCrawlerRunning() override { return crawlerRunning; }
    void refreshFolder(const WANFolder& folder) override {
        calls.push_back("refresh " + folder.folderID().toStdString());
        FolderSidebarCore::refreshFolder(folder);
    }
    void setFavorite(const QString& id, qint64 type, bool on) override {
        calls.push_back("favorite " + id.toStdString() + " " + std::to_string(type) + " " + (on ? "on" : "off"));
        FolderSidebarCore::setFavorite(id, type, on);
    }
    qint64 badgeCountMode() override { return badgeMode; }
    QSettings& defaults() override { return store ? *store : FolderSidebarCore::defaults(); }
    void post(const QString& name, const QVariantMap& info) override {
        calls.push_back("post " + name.toStdString());
        infos.push_back(info);
        FolderSidebarCore::post(name, info);
    }
    void openURL(const QString& url) override { calls.push_back("url " + url.toStdString()); }
};

class SidebarWorld {
public:
    SidebarWorld() {
        quenrak::test::uiApp();
        world.accounts.seed(kDemo);
        world.service().state().with([](quenrak::testservice::StateData& d) {
            quenrak::testservice::seedDemoMailbox(d, kDemo, wan::NowMillis());
            return 0;
        });
        core = world.signIn(kDemo);
        EXPECT_TRUE(core);
        EXPECT_EQ(world.setUpMailRoot(kDemo), 0);
        mailModule = wan::MailModule::Create(wan::SDKContext::sharedInstance());
        wan::SDKRoot::Process()->Set(mailModule);
        wan::MailModule::InstallTasks();
        database = presenterworld::ServiceWorld::database(kDemo);
        WANACDLoader::loadClassMap();
        bridge::mail::loadMailClassMap();
        bridge::Start();
        account = WANAccount(core);
        kvm::setSDKContext(std::make_shared<FixedContext>(account));
        refreshTags();
    }

    // Syncs the account's tags from the service; waits for the answer.
    void refreshTags() {
        bool answered = false;
        QObject receiver;
        WANMailModule::GetInstance()->refreshTags(
            account, &receiver, [&] { answered = true; }, [&](const WANError&) { answered = true; });
        EXPECT_TRUE(runUntil([&] { return answered; })) << "the tag refresh did not answer";
        drain();
    }
    ~SidebarWorld() {
        drain();
        kvm::setSDKContext(nullptr);
        bridge::Stop();
        presenterworld::ServiceWorld::settle(kDemo);
    }

    std::shared_ptr<zorvel_gen::FolderListPresenter> presenter() {
        return zorvel_gen::FolderListPresenter::CreateInstance(core, nullptr);
    }

    // Runs SQL on the account's database (its change notices reach the lists).
    void exec(const std::string& sql) { mailworld::MailWorld::Exec(database, sql); }

    quenrak::testservice::TestService& service() { return world.service(); }

    presenterworld::ServiceWorld world;
    std::shared_ptr<wan::Account> core;
    std::shared_ptr<wan::MailModule> mailModule;
    std::shared_ptr<gem::Context> database;
    WANAccount account;
};

}  // namespace sidebarworld
