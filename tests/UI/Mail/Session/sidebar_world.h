// The world of the sidebar's widget tests: the demo account of the local
// test service (its folders, about 300 mails, the tags Work, Family and
// Travel) signed in through the real account module, its mail root set up,
// the real mail module in its slot, "main" on the Qt event loop, and the
// folder-list presenter the mail page would make. A recording core passes
// every call on to the real one and notes it; a fixture shows a sidebar.
#pragma once

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QListView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/folder_sidebar_controller.h"
#include "UI/Mail/Session/folder_sidebar_view.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/folder_sidebar_core.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/start.h"
#include "driver/util/clock.h"
#include "bridge/presenters/wan_folder_list_presenter.h"
#include "presenters/zorvel_gen/folder_list.h"
#include "src/mail/favorites/favorites_globle_cache.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/tag/tags_globle_cache.h"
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
    void createFolder(const QString& name, const WANFolder& parent, QObject* receiver, Done done,
                      Failed failed = {}) override {
        calls.push_back("create " + name.toStdString() + " under " + parent.folderID().toStdString());
        FolderSidebarCore::createFolder(name, parent, receiver, std::move(done), std::move(failed));
    }
    // Refreshes of all folders that have ended; their answers end with the core.
    size_t refreshesEnded = 0;
    QObject answers;
    void refreshAllFolders(QObject* receiver = nullptr, Done ended = {}) override {
        calls.push_back("refresh all");
        QPointer<QObject> caller(receiver);
        FolderSidebarCore::refreshAllFolders(&answers, [this, caller, ended] {
            ++refreshesEnded;
            if (ended && caller) ended();
        });
    }
    void createTag(const QString& name, QObject* receiver, Done done, Failed failed) override {
        calls.push_back("tag " + name.toStdString());
        FolderSidebarCore::createTag(name, receiver, std::move(done), std::move(failed));
    }
    void renameFolder(const WANFolder& folder, const QString& name, QObject* receiver, Failed failed) override {
        calls.push_back("rename " + folder.folderID().toStdString() + " " + name.toStdString());
        FolderSidebarCore::renameFolder(folder, name, receiver, std::move(failed));
    }
    void deleteFolder(const WANFolder& folder, QObject* receiver, Failed failed) override {
        calls.push_back("delete " + folder.folderID().toStdString());
        FolderSidebarCore::deleteFolder(folder, receiver, std::move(failed));
    }
    void removeTag(const QString& value) override {
        calls.push_back("untag " + value.toStdString());
        FolderSidebarCore::removeTag(value);
    }
    void markAllReadInFolder(const WANFolder& folder) override {
        calls.push_back("read " + folder.folderID().toStdString());
        FolderSidebarCore::markAllReadInFolder(folder);
    }
    void markAllReadWithTag(const QString& value) override {
        calls.push_back("read tag " + value.toStdString());
        FolderSidebarCore::markAllReadWithTag(value);
    }
    void updateLastVisitDate(const WANFolder& folder, qint64 seconds) override {
        calls.push_back("visit " + folder.folderID().toStdString() + " at " + std::to_string(seconds));
        FolderSidebarCore::updateLastVisitDate(folder, seconds);
    }
    qint64 nowSeconds() override { return 1767225600; }
    void changeFolderOrder(const WANFolder& folder, const QString& next, const QString& parent) override {
        calls.push_back("order " + folder.folderID().toStdString() + " before " + next.toStdString() + " under " +
                        parent.toStdString());
        FolderSidebarCore::changeFolderOrder(folder, next, parent);
    }
    void moveSessions(const QList<WANSession>& sessions, const WANFolder& folder, QObject* receiver, Done done) override {
        calls.push_back("move sessions " + std::to_string(sessions.size()) + " to " + folder.folderID().toStdString());
        FolderSidebarCore::moveSessions(sessions, folder, receiver, std::move(done));
    }
    void moveMails(const QList<WANMail>& mails, const WANFolder& folder) override {
        calls.push_back("move mails " + std::to_string(mails.size()) + " to " + folder.folderID().toStdString());
        FolderSidebarCore::moveMails(mails, folder);
    }
    void deleteMails(const QList<WANMail>& mails, QObject* receiver, Done done, Failed failed) override {
        calls.push_back("delete mails " + std::to_string(mails.size()));
        FolderSidebarCore::deleteMails(mails, receiver, std::move(done), std::move(failed));
    }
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
        // The account's tag and favourite lists outlive the SDK (a logout
        // drops them) and would keep its database and the database's
        // threads until the process ends, which a leak check at exit then
        // has to scan while they run.
        wan::TagsGlobleCache::Drop(kDemo);
        wan::FavoritesGlobleCache::Drop(kDemo);
        drain();
    }

    std::shared_ptr<WANFolderListPresenter> presenter() {
        return WANFolderListPresenter::fromCore(zorvel_gen::FolderListPresenter::CreateInstance(core, nullptr));
    }

    // Fetches a folder's mails from the service; waits for the answer.
    void syncFolder(const WANFolder& folder) {
        bool answered = false;
        QObject receiver;
        WANMailModule::GetInstance()->refreshMailForFolders(
            {folder}, account, &receiver, [&] { answered = true; }, [&](const WANError&) { answered = true; });
        EXPECT_TRUE(runUntil([&] { return answered; })) << "the folder refresh did not answer";
        drain();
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

// A sidebar over the world, on a manual interface clock, its defaults in a
// file of the test's own.
class SidebarFixture : public ::testing::Test {
protected:
    SidebarFixture() : defaults(dir.filePath("defaults.ini"), QSettings::IniFormat) {
        core.store = &defaults;
        clock = std::make_shared<kvm::ManualUiClock>();
        kvm::setUiClock(clock);
        // Each test's world has folders of its own.
        mailsession::FolderTypeRidMap::shared().resetAllMap();
    }
    ~SidebarFixture() override {
        // A folder's emptying reads on the pool with the core.
        QThreadPool::globalInstance()->waitForDone();
        tester.reset();
        widget.reset();
        controller.reset();
        kvm::setUiClock(nullptr);
    }

    // A sidebar over a new presenter, its rows shown once `ready` holds (by
    // default: the tags and the mail folders, which load apart).
    void open(const std::function<bool()>& ready = {}) {
        tester.reset();
        widget.reset();
        controller = std::make_unique<mailsession::FolderSidebarController>(core);
        controller->setFolderListPresenter(world.presenter());
        widget = std::make_unique<mailsession::FolderSidebarWidget>(*controller);
        widget->resize(240, 1000);
        widget->show();
        controller->setupDataForAccount();
        tester = std::make_unique<QAbstractItemModelTester>(controller->rows(), QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_TRUE(runUntil([&] { return ready ? ready() : hasRow("#2") && hasRow("t:Travel") && hasRow("f:Inbox") && hasRow("f:Projects"); })) << joined();
        drain();
    }

    // "#<group>" for a header, "f:<name>" for a folder, "t:<name>" for a tag.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        auto* rows = controller->rows();
        for (int r = 0; r < rows->count(); ++r) {
            const auto* e = rows->entry(r);
            if (e->header) {
                out.push_back("#" + std::to_string(e->group));
            } else if (!e->folder.isNull()) {
                out.push_back("f:" + e->folder.name().toStdString());
            } else {
                out.push_back("t:" + e->tag.tagName().toStdString());
            }
        }
        return out;
    }
    std::string joined() const {
        std::string text;
        for (const auto& row : shown()) text += row + " ";
        return text;
    }
    bool hasRow(const std::string& row) const {
        const auto rows = shown();
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }
    int rowOf(const std::string& row) const {
        const auto rows = shown();
        auto it = std::find(rows.begin(), rows.end(), row);
        return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    }
    QPoint centreOf(int row) const { return widget->list()->visualRect(controller->rows()->index(row)).center(); }
    void click(int row) { QTest::mouseClick(widget->list()->viewport(), Qt::LeftButton, {}, centreOf(row)); }

    SidebarWorld world;
    QTemporaryDir dir;
    QSettings defaults;
    RecordingCore core;
    std::shared_ptr<kvm::ManualUiClock> clock;
    std::unique_ptr<mailsession::FolderSidebarController> controller;
    std::unique_ptr<mailsession::FolderSidebarWidget> widget;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

}  // namespace sidebarworld
