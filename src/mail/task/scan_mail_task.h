// Makes sure every attachment of one mail carries the service's virus-scan
// verdict ("mail_scan", GET "v1/mail/scanvirus"). A mail whose attachments
// all have one (or that has none) is answered at once from its row, unsent;
// otherwise each verdict of the answer is written into the Attachment row
// with that attachment id, the mail's two attachment lists are rebuilt from
// the rows (in the rows' order, split by `isInline`), and the rows that got
// a verdict are the result.
//
// Ends once, on "main": with success after the rows are committed; with the
// request's code and message when the scan fails (nothing changes); with
// 300 when the rows could not be committed.
//
// Threads: runs on its queue's thread ("main"); rows are written on the
// account database's write queue; `result` is read once the task succeeded.
#pragma once

#include <memory>
#include <vector>

#include "attachment.h"
#include "mail.h"
#include "src/mail/requests/mail_requests.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class ScanMailTask final : public BizBaseTask, public std::enable_shared_from_this<ScanMailTask> {
public:
    ScanMailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::shared_ptr<Mail> mail);

    const char* className() override { return "ScanMailTask"; }
    void process() override;
    void ProcessResponse(const std::vector<std::shared_ptr<AttachmentScanResult>>& results);

    const std::vector<std::shared_ptr<Attachment>>& result() const { return result_; }

private:
    const std::shared_ptr<Mail> mail_;
    std::vector<std::shared_ptr<Attachment>> result_;
};

// Makes the mail module's scans with this task.
void InstallScanMailTask();

}  // namespace wan
