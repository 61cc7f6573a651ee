// Tasks of the later mail layers that the module's account operations start
// and that are not in the process yet: the sent mail's recipient states, the
// tag list's and the shortcut list's refreshes, the crawler's start, and the
// spam report and virus scan of a mail.
// Each maker builds a task not yet queued; the module queues it on
// "mail_task_queue". Null maker: the operation fails with 300.
//
// Threads: Get and Set from any thread (locked); the makers are called on
// the caller's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/mail/service/mail_kit_seams.h"

namespace wan {

class Attachment;
class BizBaseTask;
class SDKContext;

struct MailModuleTaskSeams {
    // Stores one MailReceiver row per recipient of the mail (with `mailList`
    // as the mailing list asked about, or empty), then calls `done` with the
    // read ratio, or `failure` with the request's error.
    using ReceiverListTaskMaker = std::function<std::shared_ptr<BizBaseTask>(
        const std::shared_ptr<SDKContext>&, const std::shared_ptr<Account>&, const std::shared_ptr<Mail>&,
        const std::string& mailList, std::function<void(double)> done, MailFailure failure)>;

    ReceiverListTaskMaker receiverListTask;
    // A task for the account without answers of its own (the tag list's
    // refresh, the shortcut list's refresh); null: the tag kit's own refresh,
    // and no shortcut list refresh.
    using AccountTaskMaker =
        std::function<std::shared_ptr<BizBaseTask>(const std::shared_ptr<SDKContext>&, const std::shared_ptr<Account>&)>;
    AccountTaskMaker tagRefreshTask;
    AccountTaskMaker shortcutListTask;
    // Replacements of the tag kit's rename and removal of a tag (id, name,
    // colour; the removal ignores the last two); null: the kit's own tasks.
    using TagTaskMaker = std::function<std::shared_ptr<BizBaseTask>(
        const std::shared_ptr<SDKContext>&, const std::shared_ptr<Account>&, const std::string& tagId,
        const std::string& tagName, const std::string& color)>;
    TagTaskMaker updateTagTask;
    TagTaskMaker removeTagTask;
    // Starts the background crawler for the account.
    std::function<void(const std::shared_ptr<Account>&)> crawlMails;

    // The report of the mail with server id `itemId` as spam (`trust`
    // false) or as trusted, naming the folder it goes to on the service.
    // On success the task deletes the local row with that server id (it
    // comes back in its new folder with the next sync).
    using ReportTaskMaker = std::function<std::shared_ptr<BizBaseTask>(
        const std::shared_ptr<SDKContext>&, const std::shared_ptr<Account>&, const std::string& itemId,
        const std::string& destFolderId, bool trust)>;
    ReportTaskMaker reportMailTask;
    // The virus scan of a mail's attachments: the task stores each result on
    // the attachment rows; `attachments` then reads the mail's attachments
    // as the task left them.
    struct ScanTask {
        std::shared_ptr<BizBaseTask> task;
        std::function<std::vector<std::shared_ptr<Attachment>>()> attachments;
    };
    using ScanTaskMaker = std::function<ScanTask(const std::shared_ptr<SDKContext>&, const std::shared_ptr<Account>&,
                                                 const std::shared_ptr<Mail>&)>;
    ScanTaskMaker scanMailTask;

    static MailModuleTaskSeams Get();
    static void Set(MailModuleTaskSeams seams);
};

}  // namespace wan
