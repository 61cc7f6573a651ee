// The crawl job queue of signed-in accounts: job creation by the crawler
// (priorities, caps, the age window) and the content fetcher's cycles
// (one job per account, order, outcomes, bounded waits, recovery after a
// crash), with executors that the tests script.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "attachment.h"
#include "crawler_item_task.h"
#include "driver/util/clock.h"
#include "src/mail/crawler/crawl_executor.h"
#include "src/mail/crawler/mail_content_fetcher.h"
#include "src/mail/crawler/mail_crawler.h"
#include "src/mail/service/sdk_config_data.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::MailWorld;
using namespace std::chrono_literals;

constexpr const char* kOther = "noa@example.com";

// An executor that records the items it gets and answers as scripted:
// at once with the outcome, or never (stalled; the test may answer later).
template <class Item>
class ScriptedExecutor final : public wan::ICrawlerItemTaskExecuter<Item> {
public:
    void executeCrawlerItemTask(const std::shared_ptr<wan::Account>& account, const std::shared_ptr<Item>& item,
                                const std::string& parent, int32_t, std::function<void(bool)> completion) override {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(account->email() + ":" + std::to_string(item->rid()) + (parent.empty() ? "" : "/" + parent));
        if (stall) {
            stalled.push_back(std::move(completion));
        } else {
            completion(outcome);
        }
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    std::mutex mutex;
    std::vector<std::string> seen;
    bool outcome = true;
    bool stall = false;
    std::vector<std::function<void(bool)>> stalled;
};

struct Settings {
    Settings() {
        auto c = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
        saved = {c->crawlBody(), c->crawlResource(), c->crawlItemCountLimit(), c->crawlItemAgeLimit(),
                 c->crawlMailLimit()};
        c->setCrawlBody(true);
        c->setCrawlResource(true);
        c->setCrawlItemCountLimit(50);
        c->setCrawlItemAgeLimit(15552000);
    }
    ~Settings() {
        auto c = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
        c->setCrawlBody(saved.body);
        c->setCrawlResource(saved.resource);
        c->setCrawlItemCountLimit(saved.count);
        c->setCrawlItemAgeLimit(saved.age);
        c->setCrawlMailLimit(saved.mailLimit);
        wan::SetCrawlWaitTimeout(wan::kDefaultCrawlWait);
    }
    struct {
        bool body, resource;
        int64_t count, age;
        int32_t mailLimit;
    } saved;
};

class CrawlQueue : public ::testing::Test {
protected:
    void SetUp() override {
        other = world.world.module->SignIn(kOther);
        otherDb = wan::SDKContext::sharedInstance()->GetContext(kOther);
        MailWorld::PrepareMailbox(otherDb, other);
        otherDb->setName(kOther);
    }

    // A stored mail of the folder with that server id (local type -1: none).
    static int64_t AddMail(const std::shared_ptr<gem::Context>& db, const std::string& folderId, const std::string& id,
                           int64_t date, bool read, int inlineCount = 0, bool withBody = false) {
        int64_t rid = 0;
        db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto mail = std::make_shared<wan::MutableMail>(db);
            mail->setItemID(id);
            mail->setSendDate(date);
            mail->setIsRead(read);
            if (auto folder = MailWorld::FolderOf(db, folderId)) mail->setFolderRID(folder->rid());
            if (withBody) mail->setMailBodyRID(999999);
            mail->insertObject(c);
            rid = static_cast<int64_t>(mail->rid());
            for (int i = 0; i < inlineCount; ++i) {
                auto a = std::make_shared<wan::MutableAttachment>(db);
                a->setParentRID(rid);
                a->setParentType(0);
                a->setIsInline(true);
                a->insertObject(c);
            }
            // A non-inline attachment never gets a job.
            auto plain = std::make_shared<wan::MutableAttachment>(db);
            plain->setParentRID(rid);
            plain->setParentType(0);
            plain->insertObject(c);
        });
        return rid;
    }

    static void AddJob(const std::shared_ptr<gem::Context>& db, const std::string& module, int64_t bizId,
                       int32_t priority, int64_t date, int32_t status = 0) {
        db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto job = std::make_shared<wan::MutableCrawlerItemTask>(db);
            job->setBizModule(module);
            job->setBizType(module == "Mail" ? 0 : 1);
            job->setBizID(bizId);
            job->setIssueDate(date);
            job->setPriority(priority);
            job->setStatus(status);
            job->insertObject(c);
        });
    }

    // "module bizID priority status" of every job, in rid order.
    static std::vector<std::string> Jobs(const std::shared_ptr<gem::Context>& db) {
        std::vector<std::string> out;
        for (const auto& r : MailWorld::RowsOf(
                 db, "SELECT bizModule, bizID, priority, status FROM CrawlerItemTask ORDER BY rid")) {
            out.push_back(r[0] + " " + r[1] + " " + r[2] + " " + r[3]);
        }
        return out;
    }

    std::shared_ptr<wan::MailContentFetcher> Fetcher() {
        auto fetcher = std::make_shared<wan::MailContentFetcher>();
        fetcher->registerExecutor("Mail", mails);
        fetcher->registerExecutor("File", files);
        return fetcher;
    }

    Settings settings;
    MailWorld world;
    std::shared_ptr<wan::Account> other;
    std::shared_ptr<gem::Context> otherDb;
    std::shared_ptr<ScriptedExecutor<wan::Mail>> mails = std::make_shared<ScriptedExecutor<wan::Mail>>();
    std::shared_ptr<ScriptedExecutor<wan::Attachment>> files = std::make_shared<ScriptedExecutor<wan::Attachment>>();
};

TEST_F(CrawlQueue, NotifiedMailsGetJobsByReadStateAndFolderUpToTheCap) {
    const int64_t now = wan::NowSeconds();
    const auto inboxUnread = AddMail(world.database, "1", "a", now - 10, false, 2);
    const auto inboxRead = AddMail(world.database, "1", "b", now - 20, true, 1);
    const auto userUnread = AddMail(world.database, "5", "c", now - 30, false);
    const auto sentUnread = AddMail(world.database, "3", "d", now - 40, false);
    auto crawler = wan::MailCrawler::Create();
    // Body only for "b": the resource switch is read per mail.
    crawler->addCrawlerMailTask(world.account, {"a", "missing", "b", "c", "d"});
    quenrak::test::flushWrites(world.database);
    const std::string a = std::to_string(inboxUnread), b = std::to_string(inboxRead);
    auto rows = Jobs(world.database);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "Mail " + a + " 4 0");
    EXPECT_EQ(rows[1].substr(0, 5), "File ");
    EXPECT_EQ(rows[1].substr(rows[1].size() - 4), " 1 0");  // inline of an unread mail
    EXPECT_EQ(rows[3], "Mail " + b + " 2 0");
    EXPECT_EQ(rows[4].substr(rows[4].size() - 4), " 0 0");  // inline of a read mail
    EXPECT_EQ(rows[5], "Mail " + std::to_string(userUnread) + " 3 0");
    EXPECT_EQ(rows[6], "Mail " + std::to_string(sentUnread) + " 2 0");
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM CrawlerItemTask WHERE bizModule = 'File' AND parentBizItemID = 'a'"),
              "2");

    // Seven pending, cap eight: the next mail is added, the one after not.
    zorvel::Singleton<wan::SDKConfigData>::sharedInstance()->setCrawlItemCountLimit(8);
    AddMail(world.database, "1", "e", now - 50, false);
    AddMail(world.database, "1", "f", now - 60, false);
    crawler->addCrawlerMailTask(world.account, {"e", "f"});
    quenrak::test::flushWrites(world.database);
    EXPECT_EQ(Jobs(world.database).size(), 8u);
    quenrak::test::drainMain();
}

// A notice queues jobs for its mails whatever their age, in the order
// named, until the cap is reached; the first mail beyond it ends the batch.
TEST_F(CrawlQueue, NotifiedMailsGetJobsWhateverTheirAgeUntilTheCap) {
    const int64_t now = wan::NowSeconds();
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    config->setCrawlItemAgeLimit(60 * 86400);
    config->setCrawlItemCountLimit(2);
    config->setCrawlResource(false);
    config->setCrawlMailLimit(-1);
    const auto old = AddMail(world.database, "1", "old", now - 61 * 86400, false);
    const auto ahead = AddMail(world.database, "1", "ahead", now + 600, true);
    AddMail(world.database, "1", "older", now - 400 * 86400, true);
    AddMail(world.database, "1", "recent", now - 59 * 86400, true);
    auto crawler = wan::MailCrawler::Create();
    crawler->contentFetcher()->pause();
    crawler->addCrawlerMailTask(world.account, {"old", "ahead", "older", "recent"});
    quenrak::test::flushWrites(world.database);
    EXPECT_EQ(Jobs(world.database), (std::vector<std::string>{"Mail " + std::to_string(old) + " 4 0",
                                                              "Mail " + std::to_string(ahead) + " 2 0"}));
    crawler->interrupt();
    quenrak::test::drainMain();
}

// More mails than the cap: the notice queues the cap's worth, and every job
// the fetcher takes makes room for the next mail without a body, unread
// first, so every mail of the age window gets its body once and the queue
// never holds more than the cap.
TEST_F(CrawlQueue, MoreMailsThanTheCapAllGetTheirBodiesUnreadFirst) {
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    config->setCrawlMailLimit(-1);  // no paging: only the jobs
    config->setCrawlItemCountLimit(5);
    config->setCrawlItemAgeLimit(180 * 86400);
    const int64_t now = wan::NowSeconds();
    // Twelve mails an hour apart, newest first, every third one unread.
    std::vector<std::string> ids;
    std::map<int64_t, std::string> byRid;
    for (int i = 0; i < 12; ++i) {
        ids.push_back("m" + std::to_string(i));
        byRid[AddMail(world.database, "1", ids.back(), now - 3600 * (i + 1), i % 3 != 0)] = ids.back();
    }
    byRid[AddMail(world.database, "1", "old", now - 200 * 86400, false)] = "old";
    byRid[AddMail(world.database, "1", "stored", now - 60, false, 0, true)] = "stored";
    ids.push_back("old");
    ids.push_back("stored");

    auto crawler = wan::MailCrawler::Create();
    crawler->contentFetcher()->registerExecutor("Mail", mails);
    crawler->contentFetcher()->registerExecutor("File", files);
    crawler->addCrawlerMailTask(world.account, ids);
    quenrak::test::flushWrites(world.database);
    ASSERT_EQ(world.value("SELECT COUNT(*) FROM CrawlerItemTask"), "5");
    for (int cycle = 0; cycle < 30 && crawler->contentFetcher()->runOnce(); ++cycle) {
        EXPECT_LE(std::stoll(world.value("SELECT COUNT(*) FROM CrawlerItemTask WHERE status = 0")), 5);
    }
    std::vector<std::string> asked;
    for (const auto& seen : mails->all()) asked.push_back(byRid.at(std::stoll(seen.substr(seen.find(':') + 1))));
    EXPECT_EQ(asked, (std::vector<std::string>{"m0", "m3", "m6", "m9", "m1", "m2", "m4", "m5", "m7", "m8", "m10",
                                               "m11"}));
    quenrak::test::flushWrites(world.database);
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM CrawlerItemTask WHERE status <> 3"), "0");
    crawler->interrupt();
    quenrak::test::drainMain();
}

// A pass queues the mails that got no job when they were stored, and so
// does the last one, which ends in idle.
TEST_F(CrawlQueue, APassQueuesTheMailsWithoutABodyThatHaveNoJob) {
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    config->setCrawlMailLimit(-1);  // the pass pages nothing and ends in idle
    config->setCrawlResource(false);
    const int64_t now = wan::NowSeconds();
    const auto read = AddMail(world.database, "1", "read", now - 60, true);
    const auto unread = AddMail(world.database, "1", "unread", now - 120, false);
    auto crawler = wan::MailCrawler::Create();
    // The jobs stay as queued.
    crawler->contentFetcher()->pause();
    crawler->startCrawl();
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return crawler->state() == wan::MailCrawler::kIdle; }));
    quenrak::test::flushWrites(world.database);
    EXPECT_EQ(Jobs(world.database), (std::vector<std::string>{"Mail " + std::to_string(unread) + " 4 0",
                                                              "Mail " + std::to_string(read) + " 2 0"}));
    crawler->interrupt();
    quenrak::test::drainMain();
}

TEST_F(CrawlQueue, EachCycleTakesOneJobPerAccountByPriorityThenNewest) {
    const auto m1 = AddMail(world.database, "1", "m1", 100, false);
    const auto m2 = AddMail(world.database, "1", "m2", 200, false);
    const auto m3 = AddMail(world.database, "1", "m3", 900, false);
    const auto o1 = AddMail(otherDb, "1", "o1", 100, false);
    AddJob(world.database, "Mail", m3, 2, 900);
    AddJob(world.database, "Mail", m1, 4, 100);
    AddJob(world.database, "Mail", m2, 4, 200);
    AddJob(otherDb, "Mail", o1, 2, 100);
    auto fetcher = Fetcher();
    mails->outcome = true;
    EXPECT_TRUE(fetcher->runOnce());
    auto seen = mails->all();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::string(mailworld::kEmail) + ":" + std::to_string(m2)), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::string(kOther) + ":" + std::to_string(o1)), 1);
    mails->outcome = false;
    EXPECT_TRUE(fetcher->runOnce());
    EXPECT_EQ(mails->all().back(), std::string(mailworld::kEmail) + ":" + std::to_string(m1));
    EXPECT_EQ(fetcher->failureCount(), 1);
    quenrak::test::flushWrites(world.database);
    EXPECT_EQ(Jobs(world.database), (std::vector<std::string>{"Mail " + std::to_string(m3) + " 2 0",
                                                              "Mail " + std::to_string(m1) + " 4 2",
                                                              "Mail " + std::to_string(m2) + " 4 3"}));
    mails->outcome = true;
    EXPECT_TRUE(fetcher->runOnce());
    EXPECT_FALSE(fetcher->runOnce());  // both queues are empty
    quenrak::test::drainMain();
}

TEST_F(CrawlQueue, AStalledExecutorFailsItsJobAfterTheTimeoutAndALateAnswerChangesNothing) {
    wan::SetCrawlWaitTimeout(300ms);
    const auto m1 = AddMail(world.database, "1", "m1", 100, false);
    AddJob(world.database, "Mail", m1, 4, 100);
    mails->stall = true;
    auto fetcher = Fetcher();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(fetcher->runOnce());
    EXPECT_GE(std::chrono::steady_clock::now() - began, 300ms);
    EXPECT_EQ(fetcher->failureCount(), 1);
    EXPECT_EQ(Jobs(world.database), std::vector<std::string>{"Mail " + std::to_string(m1) + " 4 2"});
    ASSERT_EQ(mails->stalled.size(), 1u);
    mails->stalled[0](true);
    quenrak::test::flushWrites(world.database);
    EXPECT_EQ(Jobs(world.database), std::vector<std::string>{"Mail " + std::to_string(m1) + " 4 2"});
    quenrak::test::drainMain();
}

TEST_F(CrawlQueue, TheFirstCycleReturnsTakenJobsAndDropsDoneJobsAndJobsWithoutAnItem) {
    const auto taken = AddMail(world.database, "1", "taken", 100, false);
    const auto failed = AddMail(world.database, "1", "failed", 200, false);
    const auto done = AddMail(world.database, "1", "done", 300, false);
    AddJob(world.database, "Mail", taken, 4, 100, 1);
    AddJob(world.database, "Mail", failed, 4, 200, 2);
    AddJob(world.database, "Mail", done, 4, 300, 3);
    AddJob(world.database, "Mail", 424242, 4, 400, 1);   // its mail is gone
    AddJob(world.database, "File", 434343, 1, 500, 0);   // its attachment is gone
    auto fetcher = Fetcher();
    EXPECT_TRUE(fetcher->runOnce());
    EXPECT_EQ(mails->all(), std::vector<std::string>{std::string(mailworld::kEmail) + ":" + std::to_string(taken)});
    quenrak::test::flushWrites(world.database);
    EXPECT_EQ(Jobs(world.database), (std::vector<std::string>{"Mail " + std::to_string(taken) + " 4 3",
                                                              "Mail " + std::to_string(failed) + " 4 2"}));
    EXPECT_TRUE(files->all().empty());
    quenrak::test::drainMain();
}

// Once the account's queue is recovered, a job whose item went meanwhile and
// a job of a module no executor knows are taken and left so: neither is
// handed out, waited for or counted as work or as a failure.
TEST_F(CrawlQueue, AJobWithoutItemOrExecutorIsTakenAndLeft) {
    auto fetcher = Fetcher();
    EXPECT_FALSE(fetcher->runOnce());  // the account's queue is recovered
    const auto mail = AddMail(world.database, "1", "m", 100, false, 1);
    const std::string attachment =
        world.value("SELECT rid FROM Attachment WHERE parentRID = " + std::to_string(mail) + " AND isInline = 1");
    AddJob(world.database, "Mail", 424242, 4, 400);
    AddJob(world.database, "Note", std::stoll(attachment), 3, 300);
    EXPECT_FALSE(fetcher->runOnce());
    EXPECT_FALSE(fetcher->runOnce());
    EXPECT_FALSE(fetcher->runOnce());  // nothing pending is left
    EXPECT_TRUE(mails->all().empty());
    EXPECT_TRUE(files->all().empty());
    EXPECT_EQ(fetcher->failureCount(), 0);
    EXPECT_EQ(Jobs(world.database), (std::vector<std::string>{"Mail 424242 4 1", "Note " + attachment + " 3 1"}));
    quenrak::test::drainMain();
}

// A job taken when its account was logged out is returned at the account's
// next load (a database opened afresh), not only after a restart.
TEST_F(CrawlQueue, AJobTakenAtLogoutRunsAfterTheNextLogin) {
    const auto mail = AddMail(otherDb, "1", "o1", 100, false);
    auto fetcher = Fetcher();
    EXPECT_FALSE(fetcher->runOnce());  // the first load's recovery: nothing to do
    // The job in flight when the account logged out.
    AddJob(otherDb, "Mail", mail, 4, 100, 1);
    EXPECT_FALSE(fetcher->runOnce());
    EXPECT_TRUE(mails->all().empty());

    // Log-out closes the account's database; the next login opens it again.
    quenrak::test::flushWrites(otherDb);
    wan::SDKContext::sharedInstance()->RemoveDataContext(kOther);
    world.world.module->LoadUserDatabase(other);
    auto reloaded = wan::SDKContext::sharedInstance()->GetContext(kOther);
    ASSERT_NE(reloaded, otherDb);
    EXPECT_TRUE(fetcher->runOnce());
    EXPECT_EQ(mails->all(), std::vector<std::string>{std::string(kOther) + ":" + std::to_string(mail)});
    quenrak::test::flushWrites(reloaded);
    EXPECT_EQ(Jobs(reloaded), std::vector<std::string>{"Mail " + std::to_string(mail) + " 4 3"});
    quenrak::test::drainMain();
}

// A pause during a cycle lets the cycle finish: the other account's job
// of that cycle still runs; then the fetcher is paused.
TEST_F(CrawlQueue, APauseDuringACycleLetsTheCycleFinish) {
    const auto m1 = AddMail(world.database, "1", "m1", 100, false);
    const auto o1 = AddMail(otherDb, "1", "o1", 100, false);
    AddJob(world.database, "Mail", m1, 4, 100);
    AddJob(otherDb, "Mail", o1, 4, 100);
    auto fetcher = Fetcher();
    mails->stall = true;
    wan::SetCrawlWaitTimeout(30s);
    fetcher->start();  // the cycle runs on the fetcher's thread
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return mails->all().size() == 1; }));
    fetcher->pause();
    EXPECT_EQ(fetcher->state(), wan::MailContentFetcher::kRunning);
    auto answer = [&](size_t index) {
        std::lock_guard<std::mutex> lock(mails->mutex);
        mails->stalled[index](true);
    };
    answer(0);
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return mails->all().size() == 2; }));
    EXPECT_EQ(fetcher->state(), wan::MailContentFetcher::kRunning);
    answer(1);
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return fetcher->state() == wan::MailContentFetcher::kPaused; }));
    EXPECT_EQ(mails->all().size(), 2u);
    fetcher->start();  // only logs
    EXPECT_EQ(fetcher->state(), wan::MailContentFetcher::kPaused);
    quenrak::test::flushWrites(world.database);
    quenrak::test::flushWrites(otherDb);
    quenrak::test::drainMain();
}

}  // namespace
