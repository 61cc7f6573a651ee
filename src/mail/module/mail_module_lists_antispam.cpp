// The account's black and white lists of sender addresses, kept on the
// service: pages read (never more than the configured page limit), single
// and batch additions and removals. Each answers once, on "main", unless its
// task was cancelled; a batch task with no address sends nothing and succeeds.
#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "driver/task/am_task_center.h"
#include "src/mail/antispam/anti_spam_tasks.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/module_answer.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// Reads and edits an account's black and white lists by running one queued task per call. Each
// public method builds a ModuleAnswer from the caller's functions, creates its task and passes
// both to queueListTask, which connects them, queues the task and returns it as the cancel handle.
// The blackList flag goes to the task in every case and tells it which of the two lists is meant.
// Loading is the one operation with a result, which it carries from task to callback in a shared
// page.
constexpr const char* kListQueueId = "normal_queue_id";

// Wires the task's ends to the answer (dropped once the task is cancelled)
// and queues it; the task is the handle.
template <class Task>
std::shared_ptr<zorvel_gen::ICancel> queueListTask(const std::shared_ptr<Task>& task,
                                                   const std::shared_ptr<ModuleAnswer>& answer,
                                                   std::function<void(Task&)> succeeded) {
    // Without a task centre the answer fails at once and the handle is null, so a null handle
    // means that the failure has been reported.
    auto center = SDKRoot::GetTaskCenter();
    if (!center) {
        answer->Fail(ModuleAnswer::kFailedCode, "");
        return nullptr;
    }
    // The task stores these callbacks, so a strong pointer to itself inside them would form a
    // cycle and keep it alive for good.
    std::weak_ptr<Task> weak = task;
    task->successCallback = [weak, answer, succeeded = std::move(succeeded)] {
        auto task = weak.lock();
        // A cancelled task leaves without touching the answer: after a cancel the caller should
        // expect neither success nor failure.
        if (!task || task->isCancel()) return;
        // This step must come before Succeed(), because it stores the result that the answer's
        // success function will read.
        if (succeeded) succeeded(*task);
        answer->Succeed();
    };
    task->failureCallback = [weak, answer](const ErrorPtr& error) {
        auto task = weak.lock();
        if (!task || task->isCancel()) return;
        answer->Fail(error);
    };
    // The callbacks are set before the task is queued, as it may start to run from then on.
    center->addTask(task, kListQueueId);
    return task;
}

}  // namespace

std::shared_ptr<zorvel_gen::ICancel> MailModule::loadAntiSpamList(
    const std::shared_ptr<Account>& account, bool blackList, int32_t offset, int32_t length,
    const std::shared_ptr<zorvel_gen::StringListCallback>& callback, MailFailure failure) {
    const int32_t limit = zorvel::Singleton<SDKConfigData>::sharedInstance()->antiSpamPageLimit();
    // The page is shared by two closures: one fills it when the task ends, the other reads it when
    // the answer is delivered. Shared ownership keeps it alive between the two, after this method
    // has returned.
    auto page = std::make_shared<std::vector<std::string>>();
    auto answer = ModuleAnswer::Make(
        [callback, page] {
            if (callback) callback->call(*page);
        },
        std::move(failure));
    // The smaller number wins: with a limit of 100, a request for 500 asks for 100 and one for 20
    // stays at 20. The offset is passed on unchanged, so a caller that pages must step by the
    // capped length.
    auto task = std::make_shared<LoadAntiSpamListTask>(blackList, offset, std::min(length, limit), context_, account);
    return queueListTask<LoadAntiSpamListTask>(task, answer, [page](LoadAntiSpamListTask& done) {
        // If the task has no list, the page stays empty and the callback still gets an empty
        // vector as a success.
        if (auto list = done.addressList()) *page = *list;
    });
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::addAntiSpamList(const std::shared_ptr<Account>& account,
                                                                 bool blackList, const std::string& address,
                                                                 bool delAtOhterList, std::function<void()> success,
                                                                 MailFailure failure) {
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    // The task type is spelled out because it cannot be deduced from the nullptr given as the last
    // argument. That nullptr means there is no result to collect before the answer succeeds.
    return queueListTask<AddAntiSpamListTask>(
        std::make_shared<AddAntiSpamListTask>(blackList, address, delAtOhterList, context_, account), answer, nullptr);
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::addAntiSpamListForBatch(const std::shared_ptr<Account>& account,
                                                                         bool blackList,
                                                                         const std::vector<std::string>& addresses,
                                                                         bool delAtOhterList,
                                                                         std::function<void()> success,
                                                                         MailFailure failure) {
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    // The whole batch is one task, so the caller gets a single answer and a single handle for all
    // addresses, not one for each.
    return queueListTask<AddAntiSpamListForBatchTask>(
        std::make_shared<AddAntiSpamListForBatchTask>(blackList, addresses, delAtOhterList, context_, account), answer,
        nullptr);
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::delAntiSpamList(const std::shared_ptr<Account>& account,
                                                                 bool blackList, const std::string& address,
                                                                 std::function<void()> success, MailFailure failure) {
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    // Removal concerns just the list chosen by blackList, so there is no delAtOhterList flag to
    // pass on.
    return queueListTask<DelAntiSpamListTask>(std::make_shared<DelAntiSpamListTask>(blackList, address, context_, account),
                                              answer, nullptr);
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::delAntiSpamListForBatch(const std::shared_ptr<Account>& account,
                                                                         bool blackList,
                                                                         const std::vector<std::string>& addresses,
                                                                         std::function<void()> success,
                                                                         MailFailure failure) {
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    // The addresses go to the task as given; nothing is filtered or checked for duplicates here.
    return queueListTask<DelAntiSpamListForBatchTask>(
        std::make_shared<DelAntiSpamListForBatchTask>(blackList, addresses, context_, account), answer, nullptr);
}

}  // namespace wan
