// The "File" jobs of the crawl queue: one inline attachment downloaded
// through the file module. A download that cannot start fails the job at
// once; the executor neither retries nor logs.
#pragma once

#include "attachment.h"
#include "src/mail/crawler/crawl_executor.h"

namespace wan {

class AttachmentCrawlExecutor final : public ICrawlerItemTaskExecuter<Attachment> {
public:
    void executeCrawlerItemTask(const std::shared_ptr<Account>& account, const std::shared_ptr<Attachment>& attachment,
                                const std::string& parentItemId, int32_t bizType,
                                std::function<void(bool)> completion) override;
};

}  // namespace wan
