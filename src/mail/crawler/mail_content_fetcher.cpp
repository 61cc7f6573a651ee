#include "src/mail/crawler/mail_content_fetcher.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "attachment.h"
#include "crawler_item_task.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "mail.h"
#include "src/mail/crawler/attachment_crawl_executor.h"
#include "src/mail/crawler/crawl_support.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {
constexpr int32_t kTaken = 1;
constexpr int32_t kFailed = 2;
constexpr int32_t kDone = 3;

void SetStatus(const std::shared_ptr<gem::ReadWriteConnection>& c, const std::shared_ptr<CrawlerItemTask>& job,
               int32_t status) {
    auto copy = job->mutableCopy();
    copy->setStatus(status);
    copy->updateObject(c);
}
}  // namespace

// The job of one account taken in a cycle, with its item.
struct MailContentFetcher::Picked {
    std::shared_ptr<CrawlerItemTask> job;
    std::shared_ptr<Mail> mail;
    std::shared_ptr<Attachment> attachment;
};

MailContentFetcher::MailContentFetcher() : thread_(MakeCrawlThread(kThreadName)) {
    registerExecutor("File", std::make_shared<AttachmentCrawlExecutor>());
    registerExecutor("Mail", std::make_shared<MailModuleCrawlExecutor>());
}

MailContentFetcher::~MailContentFetcher() {
    const int32_t id = timerId_.exchange(-1);
    if (id == -1) return;
    // Timers are stopped on "main".
    postToMain([id] {
        if (const auto& timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer) timer->InvalidateTimer(id);
    });
}

void MailContentFetcher::registerExecutor(const std::string& name, const std::shared_ptr<IAbstractExecuter>& executor) {
    std::lock_guard<std::mutex> lock(mutex_);
    executors_[name] = executor;
}

void MailContentFetcher::setRefill(std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)> refill) {
    std::lock_guard<std::mutex> lock(mutex_);
    refill_ = std::move(refill);
}

std::shared_ptr<IAbstractExecuter> MailContentFetcher::executor(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = executors_.find(name);
    return found == executors_.end() ? nullptr : found->second;
}

void MailContentFetcher::start() {
    int32_t expected = kIdle;
    if (!state_.compare_exchange_strong(expected, kRunning)) {
        CrawlerDebug(expected == kRunning ? "MailContentFetcher is Running"
                                          : "MailContentFetcher has paused, resume first");
        return;
    }
    RunOnCrawlThread(thread_, Weakly<MailContentFetcher>(shared_from_this(), [](MailContentFetcher& self) {
                         self.cycle();
                     }));
}

void MailContentFetcher::cycle() {
    const bool busy = runOnce();
    if (failures_.load() > kFailureLimit || pauseRequested_.load()) {
        state_ = kPaused;
        return;
    }
    state_ = kIdle;
    postToMain(Weakly<MailContentFetcher>(shared_from_this(), [busy](MailContentFetcher& self) {
        self.armTimer(busy);
    }));
}

void MailContentFetcher::armTimer(bool busy) {
    const auto& timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer;
    if (!timer) return;
    const int32_t previous = timerId_.exchange(-1);
    if (previous != -1) timer->InvalidateTimer(previous);
    std::weak_ptr<MailContentFetcher> weak = weak_from_this();
    timerId_ = timer->CreateTimer(busy ? kBusyInterval : kIdleInterval, false, [weak] {
        postToMain([weak] {
            if (auto self = weak.lock()) self->start();
        });
    });
}

void MailContentFetcher::pause() {
    int32_t expected = kIdle;
    if (!state_.compare_exchange_strong(expected, kPaused)) pauseRequested_ = true;
}

void MailContentFetcher::resume() {
    pauseRequested_ = false;
    failures_ = 0;
    int32_t expected = kPaused;
    if (state_.compare_exchange_strong(expected, kIdle)) start();
}

bool MailContentFetcher::runOnce() {
    bool handed = false;
    // A pause asked for during the cycle takes effect once the cycle ends,
    // so that every signed-in account still has its turn in it.
    for (const auto& account : CrawlAccounts()) {
        if (!CrawlAccountLoggedIn(account)) continue;
        auto database = CrawlDatabase(account);
        if (!database) continue;
        recover(account, database);
        if (runJob(account, database)) handed = true;
    }
    return handed;
}

void MailContentFetcher::recover(const std::shared_ptr<Account>& account,
                                 const std::shared_ptr<gem::Context>& database) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& last = recovered_[account->email()];
        if (last.lock() == database) return;
        last = database;
    }
    database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // Taken rows are what a crash or a log-out left behind: their jobs
        // never ended.
        if (auto q = gem::SQLQuery::prepare(c, "UPDATE " + CrawlerItemTask::tableName() +
                                                   " SET status = 0 WHERE status = 1",
                                            false)) {
            q->execute();
        }
        CrawlerItemTask::deleteWithCondition("status = 3", c);
        CrawlerItemTask::deleteWithCondition(
            "(bizModule = 'Mail' AND bizID NOT IN (SELECT rid FROM " + Mail::tableName() +
                ")) OR (bizModule = 'File' AND bizID NOT IN (SELECT rid FROM " + Attachment::tableName() + "))",
            c);
    });
}

bool MailContentFetcher::runJob(const std::shared_ptr<Account>& account,
                                const std::shared_ptr<gem::Context>& database) {
    Picked picked;
    std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)> refill;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refill = refill_;
    }
    database->executeReadWriteAndWait([&picked, &refill](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto q = CrawlerItemTask::queryWithCondition("status = 0 ORDER BY priority DESC, issueDate DESC LIMIT 1", c);
        if (!q || !q->next()) return;
        auto job = CrawlerItemTask::objectFromQuery(q, 0, false);
        if (!job) return;
        q.reset();
        if (job->bizModule() == "Mail") {
            picked.mail = Mail::objectWithRID(static_cast<uint64_t>(job->bizID()), c);
        } else {
            picked.attachment = Attachment::objectWithRID(static_cast<uint64_t>(job->bizID()), c);
        }
        SetStatus(c, job, kTaken);
        // A job whose item has gone stays taken; the account's next load
        // clears it away.
        if (!picked.mail && !picked.attachment) return;
        picked.job = job;
        if (refill) refill(c);
    });
    if (!picked.job) return false;
    const auto& job = picked.job;

    auto wait = std::make_shared<BoundedAnswer>();
    std::weak_ptr<MailContentFetcher> weak = weak_from_this();
    std::weak_ptr<gem::Context> weakDatabase = database;
    auto completion = [weak, weakDatabase, job, wait](bool ok) {
        if (!wait->claim()) return;  // failed by the timeout already
        auto self = weak.lock();
        auto db = weakDatabase.lock();
        if (!self || !db) return wait->signal();
        if (!ok) self->failures_++;
        // Not waiting here: the executor may answer on a thread the write
        // queue needs.
        db->executeWrite(
            [job, ok](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&, gem::TransactionCompletion&) {
                SetStatus(c, job, ok ? kDone : kFailed);
            },
            [wait](const gem::TransactionResult&) { wait->signal(); });
    };

    if (job->bizModule() == "Mail" && picked.mail) {
        auto run = std::dynamic_pointer_cast<ICrawlerItemTaskExecuter<Mail>>(executor("Mail"));
        if (!run) {
            completion(false);
        } else {
            run->executeCrawlerItemTask(account, picked.mail, "", job->bizType(), completion);
        }
    } else if (job->bizModule() == "File" && picked.attachment) {
        auto run = std::dynamic_pointer_cast<ICrawlerItemTaskExecuter<Attachment>>(executor("File"));
        if (!run) {
            completion(false);
        } else {
            run->executeCrawlerItemTask(account, picked.attachment, job->parentBizItemID(), job->bizType(),
                                        completion);
        }
    } else {
        // No executor knows the module: the job stays taken, and the cycle
        // does not wait for it nor count it as work.
        return false;
    }
    if (wait->wait()) return true;
    if (wait->claim()) {
        failures_++;
        database->executeReadWriteAndWait(
            [job](const std::shared_ptr<gem::ReadWriteConnection>& c) { SetStatus(c, job, kFailed); });
        return true;
    }
    // The answer came just as the wait ran out; its status write is on the
    // write queue and signals when it has run.
    wait->wait();
    return true;
}

}  // namespace wan
