// The crawler's fetch jobs: for notified mails (up to the pending cap) and
// for the mails that still lack a body (up to the same cap). All writes run
// on the account database's write queue, one batch after another.
#include <cstdint>
#include <limits>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "attachment.h"
#include "crawler_item_task.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail/crawler/crawl_support.h"
#include "src/mail/crawler/mail_crawler.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {
std::shared_ptr<SDKConfigData> MailCrawlerTasksConfig() { return zorvel::Singleton<SDKConfigData>::sharedInstance(); }

void LogLine(bool info, const char* point, const std::string& message) {
    const auto line = zorvel::GenerateLogPrefix(kCrawlerLogModule, point, message, "");
    if (info) {
        zorvel::Logger::info(line);
    } else {
        zorvel::Logger::debug(line);
    }
}

// The earliest send date of a mail whose body is fetched ahead (a negative
// limit, read unsigned, is beyond any age).
int64_t OldestItemDate(int64_t now) {
    const int64_t limit = MailCrawlerTasksConfig()->crawlItemAgeLimit();
    return limit < 0 ? std::numeric_limits<int64_t>::min() : now - limit;
}

// Jobs with status 0.
int64_t PendingJobs(const std::shared_ptr<gem::ReadWriteConnection>& c) {
    auto q = gem::SQLQuery::prepare(c, "SELECT COUNT(*) FROM " + CrawlerItemTask::tableName() + " WHERE status = 0",
                                    false);
    return q && q->next() ? q->int64ValueAtIndex(0) : 0;
}

// How many more mails may get jobs before the pending cap is reached: -1
// for no bound (a negative cap, read unsigned, is beyond any count).
int64_t RoomUnderCap(int64_t cap, int64_t pending) {
    if (cap < 0) return -1;
    return cap > pending ? cap - pending : 0;
}

int32_t FolderPriority(const std::shared_ptr<gem::ReadWriteConnection>& c, const std::shared_ptr<Mail>& mail) {
    auto folder = Folder::objectWithRID(mail->folderRID(), c);
    if (!folder) return 2;
    if (folder->type() == 0) return 4;
    if (folder->type() == 8) return 3;
    return 2;
}
}  // namespace

void MailCrawler::addCrawlerTasksForMail(const std::shared_ptr<gem::ReadWriteConnection>& c,
                                         const std::shared_ptr<Mail>& mail) {
    if (!mail) return;
    LogLine(false, "addCrawlerMailTask",
            FormatText("add crawl task mail (id=%s, date=%lld)", mail->itemID().c_str(),
                       static_cast<long long>(mail->sendDate())));
    auto context = c->getContext();
    const bool read = mail->isRead();
    if (MailCrawlerTasksConfig()->crawlBody()) {
        auto job = std::make_shared<MutableCrawlerItemTask>(context);
        job->setBizModule("Mail");
        job->setBizType(0);
        job->setBizID(static_cast<int64_t>(mail->rid()));
        job->setIssueDate(mail->sendDate());
        job->setStatus(0);
        job->setPriority(read ? 2 : FolderPriority(c, mail));
        job->insertObject(c);
    }
    if (MailCrawlerTasksConfig()->crawlResource()) {
        auto q = Attachment::queryWithCondition("parentRID = " + std::to_string(mail->rid()) +
                                                    " AND parentType = " + std::to_string(0) + " AND isInline = 1",
                                                c);
        for (const auto& attachment : Attachment::objectsFromQuery(q)) {
            auto job = std::make_shared<MutableCrawlerItemTask>(context);
            job->setBizModule("File");
            job->setBizType(1);
            job->setBizID(static_cast<int64_t>(attachment->rid()));
            job->setParentBizItemID(mail->itemID());
            job->setIssueDate(mail->sendDate());
            job->setStatus(0);
            job->setPriority(read ? 0 : 1);
            job->insertObject(c);
        }
    }
}

void MailCrawler::addCrawlerMailTask(const std::shared_ptr<Account>& account, const std::vector<std::string>& itemIds) {
    if (itemIds.empty()) return;
    auto config = MailCrawlerTasksConfig();
    if (!config->crawlBody() && !config->crawlResource()) return;
    auto database = CrawlDatabase(account);
    if (!database) return;
    std::weak_ptr<MailCrawler> weak = weak_from_this();
    database->executeReadWrite2([weak, itemIds](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                gem::TransactionCompletion& completion) {
        auto self = weak.lock();
        if (!self) return;
        int64_t pending = PendingJobs(c);
        const int64_t now = NowSeconds();
        const int64_t cap = MailCrawlerTasksConfig()->crawlItemCountLimit();
        for (const auto& id : itemIds) {
            auto mail = MailUtil::mailWithItemId(c, id);
            if (cap != 0 && static_cast<uint64_t>(cap) > static_cast<uint64_t>(pending)) {
                if (mail) {
                    addCrawlerTasksForMail(c, mail);
                    ++pending;
                }
                continue;
            }
            if (mail) {
                LogLine(false, "addCrawlerMailTask",
                        FormatText("mail (id=%s, date=%lld) not add to crawler, current task count = %d, now(%lld)",
                                   mail->itemID().c_str(), static_cast<long long>(mail->sendDate()),
                                   static_cast<int>(pending), static_cast<long long>(now)));
            }
            break;
        }
        completion = [self](const gem::TransactionResult&) {
            postToMain([self] { self->contentFetcher()->resume(); });
            self->startCrawl();
        };
    });
}

void MailCrawler::generateCrawlBodyTasks(const std::shared_ptr<Account>& account) {
    auto database = CrawlDatabase(account);
    if (!database) return;
    std::weak_ptr<MailCrawler> weak = weak_from_this();
    database->executeReadWrite([weak](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        if (!weak.lock()) return;
        addCrawlerTasksForMailsWithoutBody(c);
    });
}

void MailCrawler::addCrawlerTasksForMailsWithoutBody(const std::shared_ptr<gem::ReadWriteConnection>& c) {
    auto config = MailCrawlerTasksConfig();
    if (!config->crawlBody() && !config->crawlResource()) return;
    const int64_t room = RoomUnderCap(config->crawlItemCountLimit(), PendingJobs(c));
    if (room == 0) return;
    const int64_t now = NowSeconds();
    const std::string jobs = CrawlerItemTask::tableName();
    // Only mails in the age window that still want a job are read, so that
    // mails whose job ended (a failed one leaves no body) or waits never
    // fill the batch, and an old unread mail does not hide the recent read
    // mails behind it. A mail dated after now waits until its date has
    // come. With bodies off a mail wants a job for an inline attachment
    // that has none.
    std::string condition = "mailBodyRID = 0 AND sendDate <= ? AND sendDate >= ? AND ";
    if (config->crawlBody()) {
        condition += "rid NOT IN (SELECT bizID FROM " + jobs + " WHERE bizType = 0)";
    } else {
        condition += "EXISTS (SELECT 1 FROM " + Attachment::tableName() +
                     " a WHERE a.parentRID = " + Mail::tableName() + ".rid AND a.parentType = 0 AND a.isInline = 1 "
                     "AND a.rid NOT IN (SELECT bizID FROM " + jobs + " WHERE bizModule = 'File'))";
    }
    // Unread first, newest first within each group.
    condition += " ORDER BY isRead,sendDate DESC limit ? ";
    auto q = Mail::queryWithCondition(condition, c);
    if (!q) return;
    q->bind(now);
    q->bind(OldestItemDate(now));
    q->bind(room);
    auto mails = Mail::objectsFromQuery(q);
    q.reset();
    for (const auto& mail : mails) {
        LogLine(true, "OnResume",
                FormatText("find no body mail(id:%s, date:%lld)", mail->itemID().c_str(),
                           static_cast<long long>(mail->sendDate())));
        addCrawlerTasksForMail(c, mail);
    }
}

}  // namespace wan
