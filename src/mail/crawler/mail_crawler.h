// Prefetches mail in the background for every account of the device.
//
// In passes on its thread "MailCrawler" it pages older mail into every mail
// folder (refresh or load-more through the mail module, one folder per job,
// one job at a time) while the account holds fewer local mails than
// `crawlMailLimit` and the folder's oldest mail is younger than
// `crawlMailAgeLimit`; between passes it rests `crawlRestSeconds`. It also
// queues fetch jobs for the bodies and inline resources of new mails
// (table CrawlerItemTask), which its content fetcher runs.
//
// The pending jobs of an account are capped at `crawlItemCountLimit`. A
// notice's mails get jobs in the order named until the cap is reached. A
// mail refused at the cap is not lost: every pass, every `OnResume` and
// every job the fetcher takes while it leaves room under the cap queue the
// mails of the age window (`crawlItemAgeLimit`) that still lack a body and
// a job, unread first, newest first, up to the cap.
//
// A synced folder whose more flag is down is still paged once by each
// crawler, since only a page's answer sets that flag (a refresh keeps it).
//
// Bounded: a load job unanswered within `CrawlWaitTimeout()` fails; a folder
// whose load brought no older mail leaves the passes until the account's
// next new-mail notification ("PushMailReceiverd"); five failed jobs stop
// the passes until a notification. `interrupt` starts no further job (the
// running one may end) and pauses the fetcher after its current job; a later
// `crawlMails` of the mail module clears the stop and starts again.
//
// Threads: passes and load jobs on "MailCrawler"; timers, the fetcher's
// start and pause on "main"; the notification handlers on the poster's
// thread; `startCrawl` from any of them. The state is guarded by the mutex,
// the other fields are atomic or locked.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "account.h"
#include "driver/event/notification_center.h"
#include "folder.h"
#include "mail.h"
#include "src/mail/crawler/crawler_delegate.h"
#include "src/mail/crawler/mail_content_fetcher.h"

namespace gem {
class ReadWriteConnection;
class ReadConnection;
}

namespace wan {

// One load job: the folder of the account, refreshed (0) or paged further
// back (1).
struct LoadMailJobDec {
    std::shared_ptr<Account> account;
    std::shared_ptr<Folder> folder;
    int32_t type = 1;
};

class MailCrawler final : public ICrawler, public std::enable_shared_from_this<MailCrawler> {
public:
    static constexpr const char* kThreadName = "MailCrawler";
    enum State : int32_t { kIdle = 0, kCrawling = 1, kResting = 2 };
    static constexpr int32_t kErrorLimit = 5;

    // Reads the accounts, makes the thread and the fetcher and registers
    // the notification handlers.
    static std::shared_ptr<MailCrawler> Create();
    ~MailCrawler() override;

    void setDelegate(const std::shared_ptr<CrawlerDelegate>& delegate);
    void startCrawl();
    void OnResume() override;
    void interrupt();
    // Clears a stop of `interrupt` and resumes the fetcher (the mail
    // module's `crawlMails` calls it before `startCrawl`): a stop kept for
    // good would end the paging of every account at the first sign-out.
    void proceed();
    bool isRunning();
    int32_t state();
    bool stopped() const { return stopped_.load(); }

    bool shouldContinueCrawlerMails(const std::shared_ptr<Account>& account);
    void syncExecuteLoadMailTask(const std::string& taskId, int64_t number, const LoadMailJobDec& job);
    void takeARest();

    // Jobs for the notified mails of the account, up to the pending cap;
    // then resumes the fetcher and starts a pass.
    void addCrawlerMailTask(const std::shared_ptr<Account>& account, const std::vector<std::string>& itemIds);
    // `addCrawlerTasksForMailsWithoutBody` on the account's write queue.
    void generateCrawlBodyTasks(const std::shared_ptr<Account>& account);
    // Jobs for the mails of the age window that have no body nor a job yet,
    // unread first, newest first, as many as the pending cap leaves room
    // for.
    static void addCrawlerTasksForMailsWithoutBody(const std::shared_ptr<gem::ReadWriteConnection>& connection);
    // The body job of the mail and one job per inline attachment.
    static void addCrawlerTasksForMail(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                       const std::shared_ptr<Mail>& mail);

    const std::shared_ptr<MailContentFetcher>& contentFetcher() const { return fetcher_; }

private:
    MailCrawler();
    void registerNotifications();
    void onNotification(const std::shared_ptr<Notification>& notification);
    // Starts a pass if the state is `from`; otherwise does nothing.
    void beginPass(int32_t from);
    void pass();
    bool canContinue();
    void loadCycle();
    bool folderTest(const std::shared_ptr<gem::ReadConnection>& c, const std::shared_ptr<Account>& account,
                    const std::shared_ptr<Folder>& folder);
    std::vector<std::shared_ptr<Account>> accounts();
    std::vector<std::shared_ptr<Folder>> foldersToLoad(const std::string& email);
    bool exhausted(const std::string& email, uint64_t folderRid);
    bool paged(const std::string& email, uint64_t folderRid);
    std::shared_ptr<CrawlerDelegate> delegate();

    std::shared_ptr<zorvel_gen::PlatformThread> thread_;
    std::shared_ptr<MailContentFetcher> fetcher_;
    std::vector<std::shared_ptr<NotificationRegistration>> registrations_;
    std::atomic<bool> stopped_{false};
    std::atomic<int32_t> errors_{0};
    std::atomic<int32_t> restTimerId_{-1};

    std::mutex mutex_;  // guards the state
    int32_t state_ = kIdle;

    mutable std::mutex dataMutex_;  // guards what follows
    std::vector<std::shared_ptr<Account>> accounts_;
    std::map<std::string, std::vector<std::shared_ptr<Folder>>> folders_;
    // Folders (rids) whose last load brought no older mail, per account.
    std::map<std::string, std::set<uint64_t>> exhausted_;
    // Folders (rids) a load job of this crawler has paged, per account: the
    // folder's more flag means something only after a page's answer.
    std::map<std::string, std::set<uint64_t>> paged_;
    std::shared_ptr<CrawlerDelegate> delegate_;
};

}  // namespace wan
