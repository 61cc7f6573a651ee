// A body job survives a killed process: a child takes the job while the
// service holds its detail request and is killed with SIGKILL; a second
// child over the same files runs the job once the account loads, and the
// queue ends without taken rows or the done rows of before.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "crawler_item_task.h"
#include "src/mail/crawler/mail_content_fetcher.h"
#include "src/mail/module/mail_module.h"
#include "tests/src/mail/child_sdk.h"

namespace {

namespace testservice = quenrak::testservice;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;

void installModule() {
    wan::MailModule::Install();
}

void addJob(const std::shared_ptr<gem::Context>& db, int64_t mailRid, int32_t status) {
    db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto job = std::make_shared<wan::MutableCrawlerItemTask>(db);
        job->setBizModule("Mail");
        job->setBizType(0);
        job->setBizID(mailRid);
        job->setPriority(4);
        job->setStatus(status);
        job->insertObject(c);
    });
}

// Mode "take": sign in, sync the inbox, queue the mail's body job (next to
// a done job) and let the fetcher take it; then wait to be killed.
// Mode "reload": load the account and let a new fetcher run the queue.
TEST(CrawlQueueCrashChild, DISABLED_Run) {
    const std::string mode = mailworld::childEnv("QUENRAK_CRAWL_MODE");
    const std::string item = mailworld::childEnv("QUENRAK_CRAWL_ITEM");
    mailworld::ChildSdk child(installModule);
    ASSERT_FALSE(child.dir.empty() || mode.empty() || item.empty());
    if (mode == "take") {
        child.signIn();
        auto db = child.database();
        ASSERT_TRUE(MailWorld::Sync(db, "1").ok);
        auto mail = MailWorld::MailOf(db, item);
        ASSERT_NE(mail, nullptr);
        addJob(db, static_cast<int64_t>(mail->rid()), 3);
        addJob(db, static_cast<int64_t>(mail->rid()), 0);
        auto fetcher = std::make_shared<wan::MailContentFetcher>();
        fetcher->start();
        runMainUntil([] { return false; }, std::chrono::seconds(60));
        FAIL() << "not killed";
    }
    child.reload();
    auto db = child.database();
    const std::string taken = MailWorld::ValueOf(db, "SELECT rid FROM CrawlerItemTask WHERE status = 1");
    ASSERT_FALSE(taken.empty());
    auto fetcher = std::make_shared<wan::MailContentFetcher>();
    fetcher->start();
    ASSERT_TRUE(runMainUntil(
        [&] { return MailWorld::ValueOf(db, "SELECT status FROM CrawlerItemTask WHERE rid = " + taken) == "3"; },
        std::chrono::seconds(30)));
    quenrak::test::flushWrites(db);
    EXPECT_EQ(MailWorld::RowsOf(db, "SELECT rid, status FROM CrawlerItemTask"),
              (std::vector<std::vector<std::string>>{{taken, "3"}}));
    EXPECT_NE(MailWorld::ValueOf(db, "SELECT mailBodyRID FROM Mail WHERE itemID = '" + item + "'"), "0");
    fetcher->pause();
    quenrak::test::drainMain();
}

size_t details(MailWorld& world, bool stalledOnly) {
    size_t count = 0;
    for (const auto& request : world.world.service.requests()) {
        if (request.path == "v1/mail/detail" && (!stalledOnly || request.stalled)) ++count;
    }
    return count;
}

TEST(CrawlQueueCrash, AJobTakenWhenTheProcessWasKilledRunsAfterTheRestart) {
    MailWorld world;
    quenrak::test::TempDir shared;
    const std::string item = world.file("1", mailworld::serverMail("crash", "a@example.com", 1700000000000));
    world.world.service.clearRequests();
    world.world.service.script("api", "v1/mail/detail", testservice::faults::stall());

    const pid_t taker = mailworld::ChildSdk::spawn(world, "CrawlQueueCrashChild.DISABLED_Run", shared.path(),
                                                   {"QUENRAK_CRAWL_MODE=take", "QUENRAK_CRAWL_ITEM=" + item});
    const bool held = mailworld::waitFor([&] { return details(world, true) == 1; });
    kill(taker, SIGKILL);
    int status = 0;
    waitpid(taker, &status, 0);
    ASSERT_TRUE(held);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    world.world.service.clearScripts("api", "v1/mail/detail");
    world.world.service.releaseStalled();
    world.world.service.clearRequests();
    const pid_t reloader = mailworld::ChildSdk::spawn(world, "CrawlQueueCrashChild.DISABLED_Run", shared.path(),
                                                      {"QUENRAK_CRAWL_MODE=reload", "QUENRAK_CRAWL_ITEM=" + item});
    waitpid(reloader, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(details(world, false), 1u);
}

}  // namespace
