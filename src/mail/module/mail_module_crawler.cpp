// The module's services to the mail crawler and the mail views: the
// crawler itself, storing a mail's body for a crawl task, and reading a
// stored body without the network. Each completion is called exactly once.
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "account.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/crawler/mail_crawler.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_util.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

void MailModule::crawlMails() {
    std::shared_ptr<MailCrawler> crawler;
    bool made = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!crawler_) {
            crawler_ = MailCrawler::Create();
            made = true;
        }
        crawler = crawler_;
    }
    if (made) {
        if (auto delegate = CrawlerDelegateImpl::GetInstance()) {
            crawler->setDelegate(delegate);
            delegate->setCrawler(crawler);
        }
    }
    // A crawler stopped by a log-out starts again.
    if (crawler->stopped()) crawler->proceed();
    crawler->startCrawl();
}

bool MailModule::isCrawlerRunning() {
    auto current = crawler();
    return current && current->isRunning();
}

std::shared_ptr<MailCrawler> MailModule::crawler() {
    std::lock_guard<std::mutex> lock(mutex_);
    return crawler_;
}

void MailModule::executeCrawlerItemTask(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                                        const std::string&, int32_t bizType, std::function<void(bool)> completion) {
    auto done = [completion = std::move(completion)](bool ok) {
        if (completion) completion(ok);
    };
    // Only kind 0 (store the body) has work; the crawler waits for every task.
    if (bizType != 0) return done(true);
    if (!mail) return done(false);
    LogDebug(kModule, "executeCrawlerItemTask", "", "mail has body (rid = %llu)",
             static_cast<unsigned long long>(mail->mailBodyRID()));
    if (mail->mailBodyRID() != 0) return done(true);
    auto agent = syncAgent(account, "loadMailDetail");
    if (!agent) return done(false);
    // The detail load may end through either function; the crawler hears once.
    auto once = std::make_shared<std::atomic<bool>>(false);
    agent->LoadMailDetail(
        mail, syncConfig(),
        [done, once](const std::shared_ptr<Mail>&) {
            if (!once->exchange(true)) done(true);
        },
        [done, once](const ErrorPtr&) {
            if (!once->exchange(true)) done(false);
        });
}

void MailModule::loadLocalBody(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
                               std::function<void(const std::shared_ptr<MailBody>&)> callback) {
    auto answer = [callback](const std::shared_ptr<MailBody>& body) {
        if (callback) postToMain([callback, body] { callback(body); });
    };
    auto db = database(account);
    if (!db || !mail) return answer(nullptr);
    const bool queued = db->executeRead([mail, answer](const std::shared_ptr<gem::ReadConnection>& c) {
        std::shared_ptr<MailBody> body;
        if (mail->mailBodyRID() != 0) {
            body = mail->mailBody(c);
        } else if (auto stored = MailUtil::mailWithItemId(c, mail->itemID())) {
            // The caller's row may predate the stored body.
            if (stored->mailBodyRID() != 0) body = stored->mailBody(c);
        }
        answer(body);
    });
    if (!queued) answer(nullptr);
}

}  // namespace wan
