/*
 * Turns each EML operation into a task: it builds the task for the service's account, stores the
 * caller's callbacks in it, queues it and returns the same object as the cancel handle. The
 * operations that yield a mail share one helper and the short queue, while the export carries
 * progress and goes to the stream queue. The factory at the end hands out the services, one per
 * e-mail address, under its mutex.
 */
#include "src/mail/eml/eml_convert_service.h"

#include <utility>

#include "account.h"
#include "driver/task/am_task_center.h"
#include "src/mail/eml/download_eml_task.h"
#include "src/mail/eml/import_eml_task.h"
#include "src/mail/eml/save_eml_as_temp_file_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// Hands the caller the task's result mail. The caller hears once, also when
// the task ended without a mail (then with null).
template <class Task>
std::shared_ptr<zorvel_gen::ICancel> queueMailTask(const std::shared_ptr<Task>& task, EmlMailSuccess success,
                                                   EmlFailure failure) {
    // The success callback is stored in the task itself, so capturing a shared pointer there would
    // form a cycle and the task would never be freed.
    std::weak_ptr<Task> weak = task;
    // The task's own success callback takes no argument; this wrapper reads the mail from the
    // task's `resultMail` when the task reports success. If the task is already gone, the caller
    // hears null.
    task->successCallback = [weak, success = std::move(success)] {
        if (!success) return;
        auto self = weak.lock();
        success(self ? self->resultMail : nullptr);
    };
    task->failureCallback = std::move(failure);
    // The task is queued only after both callbacks are set, because it may start as soon as the
    // center has it.
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, QuenrakEmlConvertService::kShortQueueId);
    return task;
}

}  // namespace

QuenrakEmlConvertService::QuenrakEmlConvertService(std::shared_ptr<Account> account) : account_(std::move(account)) {}

std::shared_ptr<zorvel_gen::ICancel> QuenrakEmlConvertService::ForwardAsEml(const std::string& mailId,
                                                                            EmlMailSuccess success,
                                                                            EmlFailure failure) {
    return queueMailTask(std::make_shared<SaveEmlAsTempFileTask>(SDKContext::sharedInstance(), account_, mailId),
                         std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakEmlConvertService::ImportEmlFromAttachment(
    const std::string& mailId, const std::string& attachmentId, const std::string& attachmentName,
    EmlMailSuccess success, EmlFailure failure) {
    // This constructor names an attachment inside a stored mail; the one used for a file takes
    // just a path. The ids and the name are all strings, so a swapped order would still compile.
    return queueMailTask(std::make_shared<ImportEMLTask>(SDKContext::sharedInstance(), account_, mailId,
                                                         attachmentId, attachmentName),
                         std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakEmlConvertService::ImportEmlFromFile(const std::string& filePath,
                                                                                 EmlMailSuccess success,
                                                                                 EmlFailure failure) {
    return queueMailTask(std::make_shared<ImportEMLTask>(SDKContext::sharedInstance(), account_, filePath),
                         std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakEmlConvertService::ExportMailAsEml(
    const std::string& directoryPath, const std::string& fileName, const std::string& itemId, EmlSuccess success,
    EmlFailure failure, const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    auto task = std::make_shared<DownloadEmlTask>(directoryPath, fileName, itemId, SDKContext::sharedInstance(),
                                                  account_);
    // The export has no result mail to pass on, so the caller's success callback fits the task
    // directly and needs no wrapper.
    task->successCallback = std::move(success);
    task->failureCallback = std::move(failure);
    // The lambda owns a reference to the progress object, which keeps it alive as long as the task
    // holds the callback. A null `progress` is allowed and the reports are then dropped. The
    // task's third argument, a string, has no counterpart in the caller's interface.
    task->progressCallback = [progress](uint64_t received, uint64_t expected, const std::string&) {
        if (progress) progress->call(static_cast<int64_t>(received), static_cast<int64_t>(expected));
    };
    // The export waits in a different queue from the mail-producing operations, which use
    // kShortQueueId.
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, kStreamQueueId);
    return task;
}

std::shared_ptr<EmlConvertService> QuenrakEmlConvertServiceFactory::CreateService(
    const std::shared_ptr<Account>& account) {
    // Checked before the cache is touched, since the key is read from the account.
    if (!account) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] adds an empty entry for a new address, and the reference lets the next line fill
    // it in place. Lookup and creation share one lock, so two threads asking at once cannot create
    // two services.
    auto& service = services_[account->email()];
    if (!service) service = std::make_shared<QuenrakEmlConvertService>(account);
    return service;
}

}  // namespace wan
