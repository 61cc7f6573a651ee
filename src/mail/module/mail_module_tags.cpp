// The account's tags on the service: the list refreshed, a tag created,
// renamed or removed. Each builds one task that writes the Tag row itself,
// on a queue of its own that runs one task at a time: changes of one tag
// reach the service in the order they were made (a rename made before a
// remove is never refused for a tag the remove took first). The module
// answers once (300 without an account or a task centre). A maker set in the
// task seams replaces the tag kit's task.
#include <utility>

#include "account.h"
#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/module/module_answer.h"
#include "src/mail/tag/create_tag_task.h"
#include "src/mail/tag/refresh_tags_task.h"
#include "src/mail/tag/remove_tag_task.h"
#include "src/mail/tag/update_tag_task.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

void MailModule::queueTagTask(const std::shared_ptr<BizBaseTask>& task, MailSuccess success, MailFailure failure) {
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto center = SDKRoot::GetTaskCenter();
    if (!task || !center) return answer->Fail(kUnsupportedCode, "");
    task->successCallback = answer->successFunction();
    task->failureCallback = answer->failureFunction();
    if (auto queue = center->queueWithID(kTagTaskQueueId, task->queueType(), true); queue && queue->maxConcurrentCount >= 2) {
        queue->maxConcurrentCount = 1;
    }
    center->addTask(task, kTagTaskQueueId);
}

void MailModule::refreshTags(const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) {
    info("refreshTags called");
    auto make = MailModuleTaskSeams::Get().tagRefreshTask;
    std::shared_ptr<BizBaseTask> task;
    if (account) task = make ? make(context_, account) : std::make_shared<RefreshTagsTask>(context_, account->email());
    queueTagTask(task, std::move(success), std::move(failure));
}

void MailModule::createTag(const std::string& tagName, const std::shared_ptr<Account>& account, MailSuccess success,
                           MailFailure failure) {
    info("createTag called");
    queueTagTask(account ? std::make_shared<CreateTagTask>(tagName, context_, account) : nullptr, std::move(success),
                 std::move(failure));
}

void MailModule::updateTag(const std::string& tagId, const std::string& tagName, const std::string& color,
                           const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) {
    info("updateTag called");
    auto make = MailModuleTaskSeams::Get().updateTagTask;
    std::shared_ptr<BizBaseTask> task;
    if (account) {
        task = make ? make(context_, account, tagId, tagName, color)
                    : std::make_shared<UpdateTagTask>(tagId, tagName, color, context_, account);
    }
    queueTagTask(task, std::move(success), std::move(failure));
}

void MailModule::removeTag(const std::string& tagId, const std::shared_ptr<Account>& account, MailSuccess success,
                           MailFailure failure) {
    info("removeTag called");
    auto make = MailModuleTaskSeams::Get().removeTagTask;
    std::shared_ptr<BizBaseTask> task;
    if (account) {
        task = make ? make(context_, account, tagId, "", "") : std::make_shared<RemoveTagTask>(tagId, context_, account);
    }
    queueTagTask(task, std::move(success), std::move(failure));
}

}  // namespace wan
