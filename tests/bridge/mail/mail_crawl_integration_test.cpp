// The background crawl as the application drives it through the bridge,
// over the local test service: the real mail kits, a sign-in through the
// account module's proxy to a 600-mail inbox whose first sync brings the
// newest page without bodies, the folder list refreshed, and `crawlMails`
// once `mailFolders` lists the inbox, with the crawler resting 0 s between
// passes. With the global service's default policy no older page is asked
// for and no mail older than seven days gets a body; with the application's
// policy older pages come until none is left, the bodies of all the mails
// of the last 60 days and none older are asked, unread first, and the
// inline images of the mails fetched follow them.
#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_global_service.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail/wan_mail_service.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/sdk/wan_sdk_entrance.h"
#include "bridge/start.h"
#include "driver/util/clock.h"
#include "src/mail/crawler/crawl_executor.h"
#include "src/mail/crawler/mail_crawler.h"
#include "src/mail/global/mail_global_service.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/sdk_config_data.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/presenters/presenter_world.h"
#include "tests/service/auth_support.h"

namespace bridge_mail_crawl {

using namespace std::chrono_literals;
using nlohmann::json;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

constexpr char kCrawlUser[] = "crawl@quenrak.test";
constexpr const char* kInbox = quenrak::testservice::MailboxSeed::kInboxId;
constexpr int kMails = 600;
constexpr int kRecent = 250;    // sent within 60 days
constexpr int kUnread = 40;     // among the recent ones
constexpr int64_t kDay = 86400;
constexpr int64_t kRecentSpan = 60 * kDay;

// The SDK configuration's crawl values, put back after each test.
struct SavedCrawlSettings {
    SavedCrawlSettings() {
        auto c = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
        rest = c->crawlRestSeconds();
        limit = c->crawlMailLimit();
        age = c->crawlMailAgeLimit();
        itemAge = c->crawlItemAgeLimit();
        itemCount = c->crawlItemCountLimit();
        body = c->crawlBody();
        resource = c->crawlResource();
        wan::SetCrawlWaitTimeout(30s);
    }
    ~SavedCrawlSettings() {
        auto c = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
        c->setCrawlRestSeconds(rest);
        c->setCrawlMailLimit(limit);
        c->setCrawlMailAgeLimit(age);
        c->setCrawlItemAgeLimit(itemAge);
        c->setCrawlItemCountLimit(itemCount);
        c->setCrawlBody(body);
        c->setCrawlResource(resource);
        wan::SetCrawlWaitTimeout(wan::kDefaultCrawlWait);
    }
    int64_t rest, age, itemAge, itemCount;
    int32_t limit;
    bool body, resource;
};

// One mail of the service's inbox as the test filed it.
struct Filed {
    int64_t sentSeconds = 0;
    bool unread = false;
    std::string image;  // the id of its inline image, when it lists one
};

class BridgeMailCrawl : public ::testing::Test {
protected:
    BridgeMailCrawl()
        : world([] {
              // The real mail kits in the stand-ins' places, as the
              // application installs them.
              WANMailService::Install();
              wan::MailModule::Install();
              wan::InstallMailGlobalService();
          }) {}

    void SetUp() override {
        qtApp();
        world.seed(kCrawlUser);
        fileInbox();
        bridge::Start();
        bridge::mail::loadMailClassMap();
        zorvel::Singleton<wan::SDKConfigData>::sharedInstance()->setCrawlRestSeconds(0);
        entrance = WANSDKEntrance::CreateEntrance();
        ASSERT_TRUE(entrance);
    }
    void TearDown() override {
        if (auto module = wan::MailModule::GetInstance()) {
            if (auto crawler = module->crawler()) {
                crawler->interrupt();
                runQtUntil([&] { return crawler->state() != wan::MailCrawler::kCrawling; }, 30s);
            }
        }
        receiver.reset();
        entrance.reset();
        quenrak::test::drainQt();
        bridge::Stop();
    }

    // 600 mails: 250 some six hours apart within the last 60 days, the
    // others further apart back to 700 days; every sixth recent one unread
    // (40 in all) and every 25th mail with one inline image. Filed oldest
    // first, as they arrived.
    void fileInbox() {
        const int64_t now = wan::NowSeconds();
        world.service().state().with([&](quenrak::testservice::StateData& d) {
            for (int i = kMails - 1; i >= 0; --i) {
                Filed mail;
                mail.sentSeconds = i < kRecent ? now - 3600 - i * ((kRecentSpan - 2 * 3600) / kRecent)
                                               : now - kRecentSpan - kDay - (i - kRecent) * (640 * kDay / (kMails - kRecent));
                mail.unread = i < kRecent && i % 6 == 0 && i / 6 < kUnread;
                auto server = mailworld::serverMail("m" + std::to_string(i), "a@quenrak.test", mail.sentSeconds * 1000,
                                                    !mail.unread);
                server["to"] = json::array({{{"address", kCrawlUser}, {"alias", "Crawl"}}});
                if (i % 25 == 0) {
                    mail.image = d.mailbox.upload(kCrawlUser, "image bytes of m" + std::to_string(i));
                    server["resourceList"] = json::array({{{"id", mail.image},
                                                           {"name", "m" + std::to_string(i) + ".png"},
                                                           {"size", 20},
                                                           {"contentId", "img" + std::to_string(i)}}});
                }
                filed[d.mailbox.file(d.items, kCrawlUser, kInbox, server)] = mail;
            }
            // The first sync brings the newest page only (the refresh's
            // window); the older mails wait on the service.
            d.items.startWithNewest(kCrawlUser, kInbox, 20);
            return 0;
        });
        int unread = 0;
        for (const auto& [id, mail] : filed) unread += mail.unread ? 1 : 0;
        ASSERT_EQ(unread, kUnread);
    }

    // Signs in through the account module's proxy, refreshes the folder
    // list and, once `mailFolders` lists the inbox, starts the crawler and
    // refreshes the folders' mails, as the application's main window does;
    // or, with `afterFirstSync`, starts the crawler once the refresh is
    // stored, as a loaded machine may order the two.
    void signInAndStartTheCrawler(bool afterFirstSync = false) {
        auto accounts = entrance->accountModule();
        ASSERT_TRUE(accounts);
        bool answered = false;
        accounts->login(
            kCrawlUser, QString::fromStdString(quenrak::test::AccountWorld::passwordOf(kCrawlUser)), "", "", "", true,
            receiver.get(), [&](const WANAccount& signedIn) {
                account = signedIn;
                answered = true;
            },
            [&](const WANLoginFailure& failure) {
                ADD_FAILURE() << failure.error.message().toStdString();
                answered = true;
            });
        ASSERT_TRUE(runQtUntil([&] { return answered; }, 30s));
        ASSERT_FALSE(account.isNull());

        auto folders = WANFolderModule::GetInstance();
        auto mail = WANMailModule::GetInstance();
        ASSERT_TRUE(folders && mail);
        bool refreshed = false;
        folders->refreshAllFolders(
            account, receiver.get(), [&] { refreshed = true; },
            [&](const WANError& error) {
                ADD_FAILURE() << error.message().toStdString();
                refreshed = true;
            });
        ASSERT_TRUE(runQtUntil([&] { return refreshed; }, 30s));
        QList<WANFolder> remote;
        bool listsInbox = false;
        for (const WANFolder& folder : folders->mailFolders(account)) {
            if (folder.isLocalFolder()) continue;
            remote.push_back(folder);
            listsInbox = listsInbox || folder.folderID() == kInbox;
        }
        ASSERT_TRUE(listsInbox);
        if (!afterFirstSync) mail->crawlMails();
        bool synced = false;
        mail->refreshMailForFolders(
            remote, account, receiver.get(), [&] { synced = true; },
            [&](const WANError& error) {
                ADD_FAILURE() << error.message().toStdString();
                synced = true;
            });
        ASSERT_TRUE(runQtUntil([&] { return synced; }, 60s));
        // The jobs of the mails the refresh brought are written on the
        // database's queue.
        quenrak::test::flushWrites(database());
        if (afterFirstSync) mail->crawlMails();
        crawler = wan::MailModule::GetInstance()->crawler();
        ASSERT_TRUE(crawler);
    }

    // Runs until the crawler has gone idle: no pass runs and no folder is
    // left to page.
    bool passesEnd(std::chrono::seconds timeout = 120s) {
        return runQtUntil([&] { return crawler->state() == wan::MailCrawler::kIdle; }, timeout);
    }
    // Then until no fetch job is left. The content fetcher rests a second
    // between jobs; here its next cycle starts at once, so that some 250
    // jobs take seconds.
    // A fetcher paused by failed jobs ends the wait too, as a failure.
    bool fetchesEnd(std::chrono::seconds timeout = 180s) {
        const auto& fetcher = crawler->contentFetcher();
        const bool ended = runQtUntil(
            [&] {
                if (fetcher->state() == wan::MailContentFetcher::kPaused) return true;
                if (fetcher->state() != wan::MailContentFetcher::kIdle) return false;
                if (pendingJobs() == 0) return true;
                fetcher->start();
                return false;
            },
            timeout);
        EXPECT_NE(fetcher->state(), wan::MailContentFetcher::kPaused)
            << fetcher->failureCount() << " failed jobs paused the fetcher";
        return ended && fetcher->state() != wan::MailContentFetcher::kPaused;
    }

    std::shared_ptr<gem::Context> database() { return presenterworld::ServiceWorld::database(kCrawlUser); }
    int64_t count(const std::string& sql) {
        return std::stoll(mailworld::MailWorld::ValueOf(database(), sql));
    }
    int64_t pendingJobs() { return count("SELECT COUNT(*) FROM CrawlerItemTask WHERE status IN (0, 1)"); }
    int64_t inboxMails() {
        return count("SELECT COUNT(*) FROM Mail WHERE folderRID = (SELECT rid FROM Folder WHERE folderID = '" +
                     std::string(kInbox) + "')");
    }

    // The data objects of the requests to an "api" path.
    std::vector<json> requests(const std::string& path) {
        std::vector<json> out;
        for (const auto& request : world.service().requestsTo("api", path)) {
            if (auto data = quenrak::testservice::auth_support::dataObject(request)) out.push_back(*data);
        }
        return out;
    }
    // How many item syncs paged the inbox further back (filter type 9).
    size_t olderPages() {
        size_t n = 0;
        for (const auto& data : requests("v1/items/sync")) {
            for (const auto& f : data.value("folders", json::array())) {
                if (f.value("folderId", "") == kInbox && f.value("filterType", 0) == 9) ++n;
            }
        }
        return n;
    }
    // The mails whose bodies were asked for, in the order asked.
    std::vector<std::string> bodiesAsked() {
        std::vector<std::string> ids;
        for (const auto& data : requests("v1/mail/detail")) ids.push_back(data.value("itemId", ""));
        return ids;
    }
    // The inline images downloaded, by attachment id.
    std::set<std::string> imagesFetched() {
        std::set<std::string> ids;
        for (const auto& request : world.service().requestsTo("content", "v1/attachment")) {
            if (request.method != "GET") continue;
            if (auto data = quenrak::testservice::auth_support::dataObject(request)) {
                ids.insert(quenrak::testservice::auth_support::text(*data, "fileId"));
            }
        }
        return ids;
    }
    int64_t ageOf(const std::string& id) { return wan::NowSeconds() - filed.at(id).sentSeconds; }

    SavedCrawlSettings saved;
    presenterworld::ServiceWorld world;
    std::map<std::string, Filed> filed;
    std::shared_ptr<WANSDKEntrance> entrance;
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
    WANAccount account;
    std::shared_ptr<wan::MailCrawler> crawler;
};

TEST_F(BridgeMailCrawl, TheDefaultPolicyPagesNothingOlderAndFetchesBodiesOfTheLastSevenDaysOnly) {
    signInAndStartTheCrawler();
    ASSERT_TRUE(crawler);
    ASSERT_TRUE(passesEnd());
    ASSERT_TRUE(fetchesEnd());
    EXPECT_EQ(olderPages(), 0u);
    EXPECT_EQ(inboxMails(), 20);
    const auto asked = bodiesAsked();
    EXPECT_FALSE(asked.empty()) << "the default policy fetches the newest bodies";
    for (const auto& id : asked) EXPECT_LE(ageOf(id), 7 * kDay) << id;
}

// The first sync leaves the inbox's more flag down although older mail
// waits: a crawler that starts after it still pages every mail in.
TEST_F(BridgeMailCrawl, TheApplicationsPolicyPagesEveryMailInWhenTheCrawlerStartsAfterTheFirstSync) {
    auto global = WANMailService::GetGlobalService();
    ASSERT_TRUE(global);
    global->setCrawlPolicy(WANMailCrawlPolicy{false, true, true, 10000, 63072000, 5184000, 5184000, 200, 200, 10});
    signInAndStartTheCrawler(true);
    ASSERT_TRUE(crawler);
    const auto pagedIn = [&] {
        return crawler->state() == wan::MailCrawler::kIdle &&
               mailworld::MailWorld::ValueOf(database(), "SELECT hasMore FROM Folder WHERE folderID = '" +
                                                             std::string(kInbox) + "'") == "0" &&
               inboxMails() >= kMails;
    };
    ASSERT_TRUE(runQtUntil(pagedIn, 120s)) << inboxMails() << " mails after " << olderPages() << " older pages";
    EXPECT_EQ(inboxMails(), kMails);
    EXPECT_GE(olderPages(), 3u);
}

TEST_F(BridgeMailCrawl, TheApplicationsPolicyPagesEveryMailInAndFetchesRecentBodiesUnreadFirst) {
    auto global = WANMailService::GetGlobalService();
    ASSERT_TRUE(global);
    global->setCrawlPolicy(WANMailCrawlPolicy{false, true, true, 10000, 63072000, 5184000, 5184000, 200, 200, 10});
    signInAndStartTheCrawler();
    ASSERT_TRUE(crawler);
    // The paging has ended once the crawler is idle (every folder gave all
    // it had), the inbox has nothing more and every mail is in.
    const auto inboxHasMore = [&] {
        return mailworld::MailWorld::ValueOf(database(),
                                             "SELECT hasMore FROM Folder WHERE folderID = '" + std::string(kInbox) + "'");
    };
    const auto pagedIn = [&] {
        return crawler->state() == wan::MailCrawler::kIdle && inboxHasMore() == "0" && inboxMails() >= kMails;
    };
    ASSERT_TRUE(runQtUntil(pagedIn, 120s))
        << inboxMails() << " mails after " << olderPages() << " older pages";

    // Older pages until the service had none left: every mail is here.
    EXPECT_EQ(inboxMails(), kMails);
    EXPECT_GE(olderPages(), 3u);

    ASSERT_TRUE(fetchesEnd());
    const auto asked = bodiesAsked();
    ASSERT_GE(asked.size(), 4u);
    // Every recent mail's body is asked for, once; none older than the
    // policy's 60 days.
    std::set<std::string> recent;
    for (const auto& [id, mail] : filed) {
        if (ageOf(id) <= kRecentSpan) recent.insert(id);
    }
    ASSERT_EQ(recent.size(), static_cast<size_t>(kRecent));
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()), recent);
    EXPECT_EQ(asked.size(), recent.size());
    for (const auto& id : asked) EXPECT_LE(ageOf(id), kRecentSpan) << id;
    // Unread first: no read mail's body comes before that of an unread mail
    // newer than it. (Read mails of a page can come before the unread mails
    // of older pages, which are not in yet.) The unread mails of the first
    // page come before anything else, newest first.
    for (size_t u = 0; u < asked.size(); ++u) {
        if (!filed.at(asked[u]).unread) continue;
        for (size_t r = 0; r < u; ++r) {
            if (filed.at(asked[r]).unread) continue;
            EXPECT_LT(ageOf(asked[r]), ageOf(asked[u])) << asked[r] << " (read) came before " << asked[u] << " (unread)";
        }
    }
    std::vector<std::string> newestUnread;
    for (const auto& [id, mail] : filed) {
        if (mail.unread && ageOf(id) < 5 * kDay) newestUnread.push_back(id);
    }
    std::sort(newestUnread.begin(), newestUnread.end(),
              [&](const std::string& a, const std::string& b) { return ageOf(a) < ageOf(b); });
    ASSERT_EQ(newestUnread.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + 4), newestUnread);

    // Each mail asked for has its body stored, and the inline images those
    // mails list were downloaded, no others.
    std::set<std::string> withBody;
    for (const auto& row : mailworld::MailWorld::RowsOf(database(), "SELECT itemID FROM Mail WHERE mailBodyRID <> 0")) {
        withBody.insert(row.front());
    }
    EXPECT_EQ(withBody, std::set<std::string>(asked.begin(), asked.end()));
    std::set<std::string> imagesOfAsked;
    for (const auto& id : asked) {
        if (!filed.at(id).image.empty()) imagesOfAsked.insert(filed.at(id).image);
    }
    EXPECT_FALSE(imagesOfAsked.empty());
    EXPECT_EQ(imagesFetched(), imagesOfAsked);
}

}  // namespace bridge_mail_crawl
