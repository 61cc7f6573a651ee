// The crawler against the local test service through the real mail module:
// paging older mail in passes up to the limit with rests on the manual
// clock, a synced folder whose more flag is down, a folder that pages
// without end, stalled and interrupted loads, and body jobs of new mails run
// by the content fetcher.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "driver/event/notification_center.h"
#include "driver/util/clock.h"
#include "platform/linux/main_loop.h"
#include "src/mail/crawler/crawl_executor.h"
#include "src/skeleton/account/account_observers.h"
#include "src/mail/crawler/mail_crawler.h"
#include "src/mail/service/sdk_config_data.h"
#include "driver/rpc/rpc_client_factory.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using namespace std::chrono_literals;
using mailworld::json;
using quenrak::test::runMainUntil;

constexpr const char* kMailCrawlerOther = "noa@example.com";
constexpr const char* kOtherToken = "token-noa@example.com";

struct CrawlSettings {
    CrawlSettings() {
        auto c = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
        saved = {c->crawlMailLimit(), c->crawlRestSeconds(), c->crawlMailAgeLimit(), c->crawlBody(),
                 c->crawlResource(), c->loadMorePageSize(), c->crawlItemCountLimit()};
        c->setCrawlMailLimit(600);
        c->setCrawlRestSeconds(10);
        c->setCrawlMailAgeLimit(63072000);
        c->setCrawlBody(false);
        c->setCrawlResource(false);
        c->setLoadMorePageSize(100);
        wan::SetCrawlWaitTimeout(30s);
    }
    ~CrawlSettings() {
        auto c = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
        c->setCrawlMailLimit(saved.limit);
        c->setCrawlRestSeconds(saved.rest);
        c->setCrawlMailAgeLimit(saved.age);
        c->setCrawlBody(saved.body);
        c->setCrawlResource(saved.resource);
        c->setLoadMorePageSize(saved.window);
        c->setCrawlItemCountLimit(saved.count);
        wan::SetCrawlWaitTimeout(wan::kDefaultCrawlWait);
    }
    struct {
        int32_t limit;
        int64_t rest, age;
        bool body, resource;
        int32_t window;
        int64_t count;
    } saved;
};

class MainClock {
public:
    MainClock() : clock_(std::make_shared<zorvel::platform::ManualClock>()) {
        clock_->set(zorvel::platform::Clock::now());
        zorvel::platform::MainLoop::instance()->setTimeSource(clock_);
    }
    ~MainClock() { zorvel::platform::MainLoop::instance()->setTimeSource(nullptr); }
    static void run(zorvel::platform::Clock::duration d) { zorvel::platform::MainLoop::instance()->runFor(d); }

private:
    std::shared_ptr<zorvel::platform::ManualClock> clock_;
};

class Crawler : public ::testing::Test {
protected:
    // Files `count` mails in the service folder, a minute apart and older
    // the earlier they are filed, and makes the local folder hold the
    // newest of them as its sync point: everything else waits to be paged
    // in as older mail.
    std::vector<std::string> seedOlder(const std::string& folderId, int count, const std::string& email = mailworld::kEmail,
                                       std::shared_ptr<gem::Context> db = nullptr) {
        if (!db) db = w.world.database;
        std::vector<std::string> ids;
        const int64_t newestMs = (wan::NowSeconds() - 86400) * 1000;
        w.world.state([&](quenrak::testservice::StateData& d) {
            for (int i = 0; i < count; ++i) {
                auto mail = mailworld::serverMail(folderId + "-" + std::to_string(i), "a@example.com",
                                                  newestMs - int64_t(count - i) * 60000);
                ids.push_back(d.mailbox.file(d.items, email, folderId, mail, ""));
            }
        });
        const std::string key = w.world.state(
            [&](quenrak::testservice::StateData& d) { return d.items.currentKey(email, folderId); });
        mailworld::MailWorld::Exec(db, "UPDATE Folder SET syncKey = '" + key + "', oldestItemID = '" + ids.back() +
                                           "', hasMore = 1 WHERE folderID = '" + folderId + "'");
        return ids;
    }
    // A second signed-in account with the same folders, here and on the
    // service.
    void addSecondAccount() {
        other = w.world.world.module->SignIn(kMailCrawlerOther);
        otherDb = wan::SDKContext::sharedInstance()->GetContext(kMailCrawlerOther);
        w.world.world.service.addAccount(kMailCrawlerOther, kOtherToken);
        wan::RPCClientFactory::sharedInstance()->get_client(kMailCrawlerOther)->setToken(kOtherToken);
        mailworld::MailWorld::PrepareMailbox(otherDb, other);
        otherDb->setName(kMailCrawlerOther);
        w.world.state([](quenrak::testservice::StateData& d) {
            for (const auto& folder : mailworld::kFolders) d.items.addFolder(kMailCrawlerOther, folder.folderId);
            d.mailbox.setSendFolders(kMailCrawlerOther, "3", "2");
        });
    }
    int64_t localMails(const std::shared_ptr<gem::Context>& db) {
        return std::stoll(mailworld::MailWorld::ValueOf(db, "SELECT COUNT(*) FROM Mail"));
    }
    int64_t localMails(const std::string& folderId) {
        return std::stoll(w.world.value("SELECT COUNT(*) FROM Mail WHERE folderRID = (SELECT rid FROM Folder WHERE "
                                        "folderID = '" + folderId + "')"));
    }
    size_t loadMores(const std::string& folderId) {
        size_t n = 0;
        for (const auto& data : w.requests("v1/items/sync")) {
            for (const auto& f : data.value("folders", json::array())) {
                if (f.value("folderId", "") == folderId && f.value("filterType", 0) == 9) ++n;
            }
        }
        return n;
    }
    // Runs until the crawler leaves its pass (resting or idle).
    bool passEnds() { return runMainUntil([&] { return crawler->state() != wan::MailCrawler::kCrawling; }, 120s); }
    // Runs until the fired rest timer has reached the crawler's thread.
    bool restEnds() { return runMainUntil([&] { return crawler->state() != wan::MailCrawler::kResting; }, 30s); }
    size_t stalledSyncs() {
        size_t n = 0;
        for (const auto& request : w.world.world.service.requests()) {
            if (request.path == "v1/items/sync" && request.stalled) ++n;
        }
        return n;
    }

    CrawlSettings settings;
    moduleworld::ModuleWorld w;
    std::shared_ptr<wan::Account> other;
    std::shared_ptr<gem::Context> otherDb;
    MainClock clock;
    std::shared_ptr<wan::MailCrawler> crawler;

    void TearDown() override {
        if (crawler) crawler->interrupt();
        w.world.world.service.releaseStalled();
        runMainUntil([&] { return !crawler || crawler->state() != wan::MailCrawler::kCrawling; }, 30s);
        crawler.reset();
        quenrak::test::drainMain();
    }
};

TEST_F(Crawler, PagesOlderMailOfEveryFolderUntilTheLimitRestingBetweenPasses) {
    addSecondAccount();
    for (const char* folder : {"1", "3", "5"}) {
        seedOlder(folder, 1000);
        seedOlder(folder, 1000, kMailCrawlerOther, otherDb);
    }
    crawler = wan::MailCrawler::Create();
    crawler->startCrawl();
    std::vector<std::pair<int64_t, int64_t>> afterPass;
    for (int pass = 0; pass < 8; ++pass) {
        ASSERT_TRUE(passEnds());
        if (crawler->state() == wan::MailCrawler::kIdle) break;
        afterPass.emplace_back(localMails(w.world.database), localMails(otherDb));
        // Resting: nothing is loaded until the rest is over.
        MainClock::run(9s);
        EXPECT_EQ(crawler->state(), wan::MailCrawler::kResting);
        EXPECT_EQ(localMails(w.world.database), afterPass.back().first);
        MainClock::run(1s + 10ms);
        ASSERT_TRUE(restEnds());
    }
    EXPECT_EQ(crawler->state(), wan::MailCrawler::kIdle);
    // One page (the configured window, 100) per folder and pass, in both
    // accounts, until each holds the limit.
    using Counts = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(afterPass, (Counts{{300, 300}, {600, 600}}));
    for (const char* folder : {"1", "3", "5"}) {
        EXPECT_EQ(localMails(folder), 200) << folder;
        EXPECT_EQ(loadMores(folder), 4u) << folder;  // both accounts' requests
    }
}

TEST_F(Crawler, ASyncedFolderWhoseMoreFlagIsDownIsPagedUntilItsPagesSayNothingOlderWaits) {
    // As a first sync leaves it: a sync point, the more flag down, and the
    // older mail still on the service.
    seedOlder("1", 150);
    w.world.exec("UPDATE Folder SET hasMore = 0 WHERE folderID = '1'");
    crawler = wan::MailCrawler::Create();
    crawler->startCrawl();
    for (int pass = 0; pass < 4 && crawler->state() != wan::MailCrawler::kIdle; ++pass) {
        ASSERT_TRUE(passEnds());
        if (crawler->state() == wan::MailCrawler::kIdle) break;
        MainClock::run(10s + 10ms);
        ASSERT_TRUE(restEnds());
    }
    EXPECT_EQ(crawler->state(), wan::MailCrawler::kIdle);
    // Every mail older than the one the sync point names.
    EXPECT_EQ(localMails("1"), 149);
    EXPECT_EQ(loadMores("1"), 2u);

    // The last page's answer put the flag down: the next start asks nothing.
    crawler->startCrawl();
    ASSERT_TRUE(passEnds());
    EXPECT_EQ(crawler->state(), wan::MailCrawler::kIdle);
    EXPECT_EQ(loadMores("1"), 2u);
}

TEST_F(Crawler, AFolderThatPagesWithoutEndLeavesThePassesUntilNewMailArrives) {
    seedOlder("1", 5);
    w.world.state([](quenrak::testservice::StateData& d) { d.items.pageEndlessly(mailworld::kEmail, "1"); });
    crawler = wan::MailCrawler::Create();
    crawler->startCrawl();
    ASSERT_TRUE(passEnds());
    EXPECT_EQ(loadMores("1"), 1u);
    MainClock::run(10s + 10ms);
    ASSERT_TRUE(restEnds());
    ASSERT_TRUE(passEnds());
    EXPECT_EQ(crawler->state(), wan::MailCrawler::kIdle);
    MainClock::run(60s);
    EXPECT_EQ(loadMores("1"), 1u);

    // A new-mail notice of the account makes the folder worth a look again.
    wan::NotificationCenter::defaultCenter()->postNotification(
        "PushMailReceiverd", json11::Json::object{{"email", mailworld::kEmail}, {"items", json11::Json::array{}}});
    crawler->startCrawl();
    ASSERT_TRUE(passEnds());
    EXPECT_EQ(loadMores("1"), 2u);
}

TEST_F(Crawler, AStalledLoadFailsAfterTheTimeoutAndTheCycleGoesOn) {
    // Short for the stalled load; the load after it gets a long bound once
    // the stall is seen, so that a loaded machine cannot fail it too (each
    // wait reads the bound when it starts).
    wan::SetCrawlWaitTimeout(3s);
    seedOlder("1", 300);
    seedOlder("5", 300);
    w.world.world.service.script("api", "v1/items/sync", quenrak::testservice::faults::stall());
    crawler = wan::MailCrawler::Create();
    crawler->startCrawl();
    ASSERT_TRUE(runMainUntil([&] { return stalledSyncs() == 1; }, 30s));
    wan::SetCrawlWaitTimeout(60s);
    ASSERT_TRUE(passEnds());
    // Jobs run last folder first: "5" stalled and failed, "1" was loaded.
    EXPECT_EQ(crawler->state(), wan::MailCrawler::kResting);
    EXPECT_EQ(localMails("5"), 0);
    EXPECT_EQ(localMails("1"), 100);
}

TEST_F(Crawler, ALogOutStartsNoFurtherLoadAndCrawlMailsResumes) {
    wan::SetCrawlWaitTimeout(5s);
    seedOlder("1", 300);
    seedOlder("5", 300);
    w.world.world.service.script("api", "v1/items/sync", quenrak::testservice::faults::stall());
    EXPECT_FALSE(w.module->isCrawlerRunning());
    w.module->crawlMails();
    crawler = w.module->crawler();
    ASSERT_NE(crawler, nullptr);
    EXPECT_TRUE(w.module->isCrawlerRunning());
    ASSERT_TRUE(runMainUntil([&] { return stalledSyncs() == 1; }, 30s));
    // The account module tells the module's login observer of a log-out.
    w.module->loginObserver()->OnLogout(w.world.account);
    w.world.world.service.releaseStalled();
    ASSERT_TRUE(passEnds());
    EXPECT_EQ(w.requests("v1/items/sync").size(), 1u);
    // The rest's timer is made on "main" just after the crawler says it
    // rests; on a slow machine the clock may move before it exists, so the
    // clock moves a rest at a time until the rest is over.
    for (int i = 0; i < 10 && crawler->state() == wan::MailCrawler::kResting; ++i) {
        MainClock::run(10s + 10ms);
        runMainUntil([&] { return crawler->state() != wan::MailCrawler::kResting; }, 3s);
    }
    ASSERT_TRUE(restEnds());
    ASSERT_TRUE(passEnds());
    EXPECT_EQ(crawler->state(), wan::MailCrawler::kIdle);
    EXPECT_FALSE(w.module->isCrawlerRunning());
    EXPECT_EQ(crawler->contentFetcher()->state(), wan::MailContentFetcher::kPaused);
    EXPECT_EQ(w.requests("v1/items/sync").size(), 1u);

    // The same crawler starts again, and so does its fetcher.
    w.module->crawlMails();
    EXPECT_EQ(w.module->crawler(), crawler);
    ASSERT_TRUE(passEnds());
    EXPECT_EQ(crawler->state(), wan::MailCrawler::kResting);
    EXPECT_EQ(loadMores("1"), 1u);
    EXPECT_EQ(localMails("1"), 100);
    EXPECT_NE(crawler->contentFetcher()->state(), wan::MailContentFetcher::kPaused);
}

TEST_F(Crawler, NewMailsGetTheirBodiesByPriorityAndOnlyMailsWithoutABodyAskForDetail) {
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    config->setCrawlBody(true);
    config->setCrawlMailLimit(0);  // no paging: only the fetch jobs run
    // Two unread inbox mails, an unread mail of the user folder and a read
    // inbox mail, synced with their summaries only.
    const int64_t base = (wan::NowSeconds() - 3600) * 1000;
    const auto readInbox = w.world.file("1", mailworld::serverMail("read", "a@example.com", base + 4000, true));
    const auto userFolder = w.world.file("5", mailworld::serverMail("user", "a@example.com", base + 3000));
    const auto olderInbox = w.world.file("1", mailworld::serverMail("older", "a@example.com", base + 1000));
    const auto newerInbox = w.world.file("1", mailworld::serverMail("newer", "a@example.com", base + 2000));
    ASSERT_TRUE(w.world.sync("1").ok);
    ASSERT_TRUE(w.world.sync("5").ok);
    // One of them has its body already.
    w.world.exec("UPDATE Mail SET mailBodyRID = 987654 WHERE itemID = '" + olderInbox + "'");
    crawler = wan::MailCrawler::Create();
    wan::NotificationCenter::defaultCenter()->postNotification(
        "PushMailReceiverd",
        json11::Json::object{{"email", mailworld::kEmail},
                             {"items", json11::Json::array{readInbox, userFolder, olderInbox, newerInbox}}});
    quenrak::test::flushWrites(w.world.database);
    // The fetcher runs a cycle a second while it finds work; on a slow
    // machine a cycle may not have begun when the clock moves on, so after
    // eight steps the clock goes on until no job is left (at most a minute).
    const auto jobsLeft = [&] { return w.world.value("SELECT COUNT(*) FROM CrawlerItemTask WHERE status <> 3"); };
    for (int i = 0; i < 68 && (i < 8 || jobsLeft() != "0"); ++i) {
        ASSERT_TRUE(runMainUntil([&] { return crawler->contentFetcher()->state() != wan::MailContentFetcher::kRunning; },
                                 30s));
        MainClock::run(1s + 10ms);
    }
    ASSERT_TRUE(runMainUntil([&] { return crawler->contentFetcher()->state() != wan::MailContentFetcher::kRunning; },
                             30s));
    // Only the mails without a body asked, unread inbox newest first, the
    // user folder next, the read mail last.
    std::vector<std::string> asked;
    for (const auto& data : w.requests("v1/mail/detail")) asked.push_back(data.value("itemId", ""));
    EXPECT_EQ(asked, (std::vector<std::string>{newerInbox, userFolder, readInbox}));
    // Every job ended; none is pending or taken.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM CrawlerItemTask WHERE status = 3"), "4");
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM CrawlerItemTask WHERE status <> 3"), "0");
}

TEST_F(Crawler, AStalledDetailFailsItsJobAfterTheTimeoutAndFreesTheFetcher) {
    wan::SetCrawlWaitTimeout(500ms);
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    config->setCrawlBody(true);
    config->setCrawlMailLimit(0);
    const auto id = w.world.file("1", mailworld::serverMail("stalled", "a@example.com", (wan::NowSeconds() - 60) * 1000));
    ASSERT_TRUE(w.world.sync("1").ok);
    w.world.world.service.script("api", "v1/mail/detail", quenrak::testservice::faults::stall());
    crawler = wan::MailCrawler::Create();
    crawler->addCrawlerMailTask(w.world.account, {id});
    ASSERT_TRUE(runMainUntil([&] { return w.world.value("SELECT status FROM CrawlerItemTask") == "2"; }, 30s));
    ASSERT_TRUE(runMainUntil(
        [&] { return crawler->contentFetcher()->state() == wan::MailContentFetcher::kIdle; }, 10s));
    EXPECT_EQ(crawler->contentFetcher()->failureCount(), 1);
    EXPECT_EQ(w.requests("v1/mail/detail").size(), 1u);
}

}  // namespace
