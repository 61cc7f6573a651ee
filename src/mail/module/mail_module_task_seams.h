// Tasks of the later mail layers that the module's account operations start
// and that are not in the process yet: the sent mail's recipient states, the
// tag list's and the shortcut list's refreshes, and the crawler's start.
// Each maker builds a task not yet queued; the module queues it on
// "mail_task_queue". Null maker: the operation fails with 300.
//
// Threads: Get and Set from any thread (locked); the makers are called on
// the caller's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "src/mail/service/mail_kit_seams.h"

namespace wan {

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
    // refresh, the shortcut list's refresh); null: nothing is done.
    using AccountTaskMaker =
        std::function<std::shared_ptr<BizBaseTask>(const std::shared_ptr<SDKContext>&, const std::shared_ptr<Account>&)>;
    AccountTaskMaker tagRefreshTask;
    AccountTaskMaker shortcutListTask;
    // The tag kit's rename and removal of a tag (id, name, colour; the
    // removal ignores the last two). The task writes the Tag row.
    using TagTaskMaker = std::function<std::shared_ptr<BizBaseTask>(
        const std::shared_ptr<SDKContext>&, const std::shared_ptr<Account>&, const std::string& tagId,
        const std::string& tagName, const std::string& color)>;
    TagTaskMaker updateTagTask;
    TagTaskMaker removeTagTask;
    // Starts the background crawler for the account.
    std::function<void(const std::shared_ptr<Account>&)> crawlMails;

    static MailModuleTaskSeams Get();
    static void Set(MailModuleTaskSeams seams);
};

}  // namespace wan
