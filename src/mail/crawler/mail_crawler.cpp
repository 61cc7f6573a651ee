#include "src/mail/crawler/mail_crawler.h"

#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail/crawler/crawl_support.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {
const char* const kNotices[] = {"PushMailReceiverd", "RefreshMailsFinished", "LoadMoreMailsFinished"};
constexpr const char* kNewMailNotice = "PushMailReceiverd";

std::shared_ptr<SDKConfigData> Config() { return zorvel::Singleton<SDKConfigData>::sharedInstance(); }

int64_t CountOf(const std::shared_ptr<gem::ReadConnection>& c, const std::string& sql, uint64_t rid = 0,
                bool bindRid = false) {
    auto q = gem::SQLQuery::prepare(c, sql, false);
    if (!q) return 0;
    if (bindRid) q->bind(rid);
    return q->next() ? q->int64ValueAtIndex(0) : 0;
}

int64_t FolderMailCount(const std::shared_ptr<gem::Context>& database, uint64_t folderRid) {
    int64_t count = 0;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        count = CountOf(c, "SELECT COUNT(*) FROM " + Mail::tableName() + " WHERE folderRID = ?", folderRid, true);
    });
    return count;
}

// Whether the account's set of folders in `sets` holds the folder.
bool holdsFolder(const std::map<std::string, std::set<uint64_t>>& sets, const std::string& email,
                 uint64_t folderRid) {
    auto found = sets.find(email);
    return found != sets.end() && found->second.count(folderRid) != 0;
}

}  // namespace

std::shared_ptr<MailCrawler> MailCrawler::Create() {
    auto crawler = std::shared_ptr<MailCrawler>(new MailCrawler());
    crawler->registerNotifications();
    std::weak_ptr<MailCrawler> weak = crawler;
    crawler->fetcher_->setRefill([weak](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate(); d && !d->canCrawlNewMails()) return;
        addCrawlerTasksForMailsWithoutBody(c);
    });
    return crawler;
}

MailCrawler::MailCrawler()
    : thread_(MakeCrawlThread(kThreadName)), fetcher_(std::make_shared<MailContentFetcher>()), accounts_(CrawlAccounts()) {}

MailCrawler::~MailCrawler() {
    if (auto center = NotificationCenter::defaultCenter()) {
        for (const auto& registration : registrations_) center->removeObserver(registration);
    }
    const int32_t id = restTimerId_.exchange(-1);
    if (id != -1) {
        postToMain([id] {
            if (const auto& timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer) timer->InvalidateTimer(id);
        });
    }
}

void MailCrawler::registerNotifications() {
    auto center = NotificationCenter::defaultCenter();
    if (!center) return;
    std::weak_ptr<MailCrawler> weak = weak_from_this();
    for (const char* name : kNotices) {
        registrations_.push_back(center->addObserver(name, [weak](const std::shared_ptr<Notification>& n) {
            if (auto self = weak.lock()) self->onNotification(n);
        }));
    }
}

void MailCrawler::onNotification(const std::shared_ptr<Notification>& notification) {
    if (!notification) return;
    zorvel::Logger::debug("<MailCrawler> " + notification->name);
    if (auto d = delegate(); d && !d->canCrawlNewMails()) return;
    errors_ = 0;
    std::vector<std::string> ids;
    std::string email;
    if (auto found = notification->userInfo.find("items"); found != notification->userInfo.end()) {
        for (const auto& item : found->second.array_items()) ids.push_back(item.is_string() ? item.string_value() : "");
    }
    if (auto found = notification->userInfo.find("email"); found != notification->userInfo.end()) {
        email = found->second.string_value();
    }
    std::shared_ptr<Account> account;
    for (const auto& candidate : accounts()) {
        if (candidate && candidate->email() == email) {
            account = candidate;
            break;
        }
    }
    if (!account) return;
    if (notification->name == kNewMailNotice) {
        // New mail may come with older mail behind it: every folder is
        // worth a look again.
        std::lock_guard<std::mutex> lock(dataMutex_);
        exhausted_.erase(email);
    }
    addCrawlerMailTask(account, ids);
}

void MailCrawler::setDelegate(const std::shared_ptr<CrawlerDelegate>& delegate) {
    std::lock_guard<std::mutex> lock(dataMutex_);
    delegate_ = delegate;
}

std::shared_ptr<CrawlerDelegate> MailCrawler::delegate() {
    std::lock_guard<std::mutex> lock(dataMutex_);
    return delegate_;
}

std::vector<std::shared_ptr<Account>> MailCrawler::accounts() {
    std::lock_guard<std::mutex> lock(dataMutex_);
    return accounts_;
}

std::vector<std::shared_ptr<Folder>> MailCrawler::foldersToLoad(const std::string& email) {
    std::lock_guard<std::mutex> lock(dataMutex_);
    auto found = folders_.find(email);
    return found == folders_.end() ? std::vector<std::shared_ptr<Folder>>() : found->second;
}

bool MailCrawler::paged(const std::string& email, uint64_t folderRid) {
    std::lock_guard<std::mutex> lock(dataMutex_);
    return holdsFolder(paged_, email, folderRid);
}

bool MailCrawler::exhausted(const std::string& email, uint64_t folderRid) {
    std::lock_guard<std::mutex> lock(dataMutex_);
    return holdsFolder(exhausted_, email, folderRid);
}

void MailCrawler::startCrawl() { beginPass(kIdle); }

void MailCrawler::beginPass(int32_t from) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != from) return;
        auto d = delegate();
        if (d && !d->canStartCrawl()) {
            // Only OnResume ends this rest.
            state_ = kResting;
            return;
        }
        state_ = kCrawling;
    }
    postToMain(Weakly<MailCrawler>(shared_from_this(), [](MailCrawler& self) { self.fetcher_->start(); }));
    RunOnCrawlThread(thread_, Weakly<MailCrawler>(shared_from_this(), [](MailCrawler& self) { self.pass(); }));
}

int32_t MailCrawler::state() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

bool MailCrawler::isRunning() { return state() == kCrawling; }

void MailCrawler::pass() {
    {
        auto fresh = CrawlAccounts();
        std::lock_guard<std::mutex> lock(dataMutex_);
        accounts_ = std::move(fresh);
    }
    // Mails refused at the cap, or stored while no job could be queued,
    // get their jobs here once there is room; in the last pass, which ends
    // in idle, too.
    auto config = Config();
    if (!stopped_.load() && (config->crawlBody() || config->crawlResource())) {
        for (const auto& account : accounts()) {
            if (CrawlAccountLoggedIn(account)) generateCrawlBodyTasks(account);
        }
    }
    if (canContinue()) {
        bool any = false;
        for (const auto& account : accounts()) any = shouldContinueCrawlerMails(account) || any;
        if (any) loadCycle();
        takeARest();
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = kIdle;
}

bool MailCrawler::canContinue() {
    bool any = false;
    for (const auto& account : accounts()) any = shouldContinueCrawlerMails(account) || any;
    if (errors_.load() >= kErrorLimit) CrawlerDebug("stopped due to too many errors");
    return any && !stopped_.load() && errors_.load() < kErrorLimit;
}

bool MailCrawler::shouldContinueCrawlerMails(const std::shared_ptr<Account>& account) {
    if (!CrawlAccountLoggedIn(account)) return false;
    auto database = CrawlDatabase(account);
    if (!database) return false;
    std::vector<std::shared_ptr<Folder>> kept;
    int64_t mails = 0;
    std::weak_ptr<MailCrawler> weak = weak_from_this();
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        if (!weak.lock()) return;
        auto q = Folder::queryWithCondition("type >= 0 AND type <= 8", c);
        for (const auto& folder : Folder::objectsFromQuery(q)) {
            if (!folder || folder->isLocalFolder()) continue;
            if (exhausted(account->email(), folder->rid())) continue;
            if (folderTest(c, account, folder)) kept.push_back(folder);
        }
        mails = CountOf(c, "SELECT COUNT(*) FROM " + Mail::tableName());
    });
    const bool hasFolders = !kept.empty();
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        folders_[account->email()] = std::move(kept);
    }
    const int32_t limit = Config()->crawlMailLimit();
    return (limit == -1 || mails < limit) && hasFolders;
}

bool MailCrawler::folderTest(const std::shared_ptr<gem::ReadConnection>& c, const std::shared_ptr<Account>& account,
                             const std::shared_ptr<Folder>& listed) {
    auto folder = Folder::objectWithRID(listed->rid(), c);
    if (!folder) return false;
    int64_t age = 0;
    if (auto oldest = MailUtil::mailWithItemId(c, folder->oldestItemID())) age = NowSeconds() - oldest->sendDate();
    const bool limitHolds = Config()->crawlMailLimit() != -1;
    // Unsigned: a mail dated in the future counts as too old.
    const bool ageHolds = static_cast<uint64_t>(age) < static_cast<uint64_t>(Config()->crawlMailAgeLimit());
    bool paging = false;
    if (account->emailProtocolType() != 0) {
        if (folder->type() != 3) {
            paging = folder->mailCountInServer() == -1 || folder->mailsCount() < folder->mailCountInServer();
        }
    } else {
        // A refresh keeps the more flag as it was and only a page's answer
        // sets it, so a synced folder this crawler has not paged yet (its
        // first page dropped as stale, or its first sync stored before the
        // first pass) reads "nothing older" without having been asked.
        paging = (folder->syncKey().empty() || folder->hasMore() || !paged(account->email(), folder->rid())) &&
                 ServerFolderTypeFromLocalType(folder->type()) != -1;
    }
    return limitHolds && ageHolds && paging;
}

void MailCrawler::loadCycle() {
    const std::string taskId = zorvel::StringUtils::generateUUID();
    std::vector<LoadMailJobDec> jobs;
    for (const auto& account : accounts()) {
        if (!account || !CrawlDatabase(account)) continue;
        for (const auto& folder : foldersToLoad(account->email())) {
            const int32_t type = !folder->syncKey().empty() ? 1 : (folder->mailCountInServer() == -1 ? 0 : 1);
            jobs.push_back(LoadMailJobDec{account, folder, type});
        }
    }
    CrawlerDebug(FormatText("task %s initialed with sync task count %d", taskId.c_str(), static_cast<int>(jobs.size())));
    int64_t number = 0;
    while (!jobs.empty()) {
        // A log-out interrupts: the jobs left would page the folders of an
        // account that has signed out, so none starts after it.
        if (stopped_.load()) break;
        syncExecuteLoadMailTask(taskId, number++, jobs.back());
        jobs.pop_back();
    }
    CrawlerDebug(FormatText("task %s finished", taskId.c_str()));
}

void MailCrawler::syncExecuteLoadMailTask(const std::string& taskId, int64_t number, const LoadMailJobDec& job) {
    auto module = MailModule::GetInstance();
    auto database = CrawlDatabase(job.account);
    if (!module || !job.folder || !database) {
        errors_++;
        return;
    }
    const int64_t before = FolderMailCount(database, job.folder->rid());
    auto wait = std::make_shared<BoundedAnswer>();
    auto ok = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<MailCrawler> weak = weak_from_this();
    auto success = [wait, ok, taskId, number] {
        if (!wait->claim()) return;
        CrawlerDebug(FormatText("task %s Job %d finished", taskId.c_str(), static_cast<int>(number)));
        *ok = true;
        wait->signal();
    };
    auto failure = [wait, weak, taskId, number](const ErrorPtr& error) {
        if (!wait->claim()) return;
        if (auto self = weak.lock()) {
            self->errors_++;
            CrawlerDebug(FormatText("task %s job %lld error %s(%d)", taskId.c_str(), static_cast<long long>(number),
                                    error ? error->error_msg().c_str() : "",
                                    static_cast<int>(error ? error->error_code() : 0)));
        }
        wait->signal();
    };
    const std::vector<std::shared_ptr<Folder>> folders{job.folder};
    if (job.type != 0) {
        module->loadMoreMailForFolders(folders, job.account, success, failure);
    } else {
        module->refreshMailForFolders(folders, job.account, success, failure);
    }
    if (!wait->wait()) {
        // Unanswered: it counts as failed, and a late answer is dropped.
        if (wait->claim()) {
            errors_++;
            CrawlerDebug(FormatText("task %s job %lld timed out", taskId.c_str(), static_cast<long long>(number)));
            return;
        }
        // The answer came just as the wait ran out.
        wait->wait();
    }
    if (!ok->load() || job.type == 0) return;
    const bool grew = FolderMailCount(database, job.folder->rid()) > before;
    std::lock_guard<std::mutex> lock(dataMutex_);
    paged_[job.account->email()].insert(job.folder->rid());
    if (!grew) exhausted_[job.account->email()].insert(job.folder->rid());
}

void MailCrawler::takeARest() {
    const int64_t seconds = Config()->crawlRestSeconds();
    zorvel::Logger::info(zorvel::GenerateLogPrefix(kCrawlerLogModule, "takeARest",
                                                   FormatText("crawler start sleep %lld seconds",
                                                              static_cast<long long>(seconds)),
                                                   ""));
    postToMain(Weakly<MailCrawler>(shared_from_this(), [seconds](MailCrawler& self) {
        // Resting and its timer begin in one step on "main": whoever sees
        // the crawler resting finds the rest's end already set, from the
        // clock as it was then.
        {
            std::lock_guard<std::mutex> lock(self.mutex_);
            self.state_ = kResting;
        }
        const auto& timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer;
        if (!timer) return;
        const int32_t previous = self.restTimerId_.exchange(-1);
        if (previous != -1) timer->InvalidateTimer(previous);
        std::weak_ptr<MailCrawler> weak = self.weak_from_this();
        self.restTimerId_ = timer->CreateTimer(static_cast<double>(seconds), false, [weak] {
            auto strong = weak.lock();
            if (!strong) return;
            RunOnCrawlThread(strong->thread_, [strong] {
                zorvel::Logger::info(
                    zorvel::GenerateLogPrefix(kCrawlerLogModule, "takeARest", "crawler maybe resume~~~~", ""));
                // Straight from resting to the next pass: passing through
                // idle would show watchers a crawl that has ended. An
                // OnResume may have ended the rest already, and then this
                // does nothing.
                strong->beginPass(kResting);
            });
        });
    }));
}

void MailCrawler::interrupt() {
    stopped_ = true;
    postToMain(Weakly<MailCrawler>(shared_from_this(), [](MailCrawler& self) { self.fetcher_->pause(); }));
}

void MailCrawler::proceed() {
    stopped_ = false;
    postToMain(Weakly<MailCrawler>(shared_from_this(), [](MailCrawler& self) { self.fetcher_->resume(); }));
}

void MailCrawler::OnResume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == kResting) state_ = kIdle;
    }
    auto config = Config();
    if (config->crawlBody() || config->crawlResource()) {
        for (const auto& account : accounts()) generateCrawlBodyTasks(account);
    }
    startCrawl();
}

}  // namespace wan
