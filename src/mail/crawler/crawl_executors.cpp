// The two executors of fetch jobs and the wait bound of the crawler.
#include <memory>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/rpc/thread_finger_print.h"
#include "src/mail/crawler/attachment_crawl_executor.h"
#include "src/mail/crawler/crawl_executor.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/file/file_module.h"

namespace wan {

namespace {
std::atomic<int64_t> g_crawlWaitMs{kDefaultCrawlWait.count()};
}  // namespace

std::chrono::milliseconds CrawlWaitTimeout() { return std::chrono::milliseconds(g_crawlWaitMs.load()); }

void SetCrawlWaitTimeout(std::chrono::milliseconds timeout) { g_crawlWaitMs = timeout.count(); }

void MailModuleCrawlExecutor::executeCrawlerItemTask(const std::shared_ptr<Account>& account,
                                                     const std::shared_ptr<Mail>& mail,
                                                     const std::string& parentItemId, int32_t bizType,
                                                     std::function<void(bool)> completion) {
    auto module = MailModule::GetInstance();
    if (!module) {
        if (completion) completion(false);
        return;
    }
    module->executeCrawlerItemTask(account, mail, parentItemId, bizType, std::move(completion));
}

void AttachmentCrawlExecutor::executeCrawlerItemTask(const std::shared_ptr<Account>& account,
                                                     const std::shared_ptr<Attachment>& attachment,
                                                     const std::string& parentItemId, int32_t,
                                                     std::function<void(bool)> completion) {
    // Either function of the download may be the one that ends it; the job
    // hears once.
    auto once = std::make_shared<std::atomic<bool>>(false);
    auto done = [completion = std::move(completion), once](bool ok) {
        if (!once->exchange(true) && completion) completion(ok);
    };
    auto files = FileModule::GetInstance();
    if (!files || !attachment) return done(false);
    // The download task takes the thread's fingerprint as its trace value.
    const ThreadFingerPrintScope trace("crawl_attachment_" + zorvel::StringUtils::generateUUID());
    auto handle = files->downloadAttachment(
        attachment, parentItemId, "", account, [done] { done(true); },
        [done](const std::shared_ptr<zorvel_gen::Error>&) { done(false); }, nullptr);
    // Nothing started means no callback follows.
    if (!handle) done(false);
}

}  // namespace wan
