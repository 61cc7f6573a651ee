// The account's push settings: the per-folder push flag, and the push
// configuration row read here, uploaded to and refreshed from the service.
// The refresh and upload report only that they ended, failed or not.
#include <utility>

#include "account.h"
#include "account_config.h"
#include "driver/task/am_task_center.h"
#include "gem/context.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/push/config_tasks.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// The task's ends both mean "done"; queued on the module's task queue.
std::shared_ptr<zorvel_gen::ICancel> queueConfigTask(const std::shared_ptr<BizBaseTask>& task,
                                                     std::function<void()> done) {
    // Without a task centre, done runs at once on the caller's thread, before this function
    // returns null. Callers must cope with both that and a later callback.
    auto center = SDKRoot::GetTaskCenter();
    if (!center) {
        if (done) done();
        return nullptr;
    }
    // Both callbacks are set before the task is queued, since it may start running as soon as the
    // centre has it.
    task->successCallback = [done] {
        if (done) done();
    };
    task->failureCallback = [done](const ErrorPtr&) {
        if (done) done();
    };
    center->addTask(task, MailModule::kTaskQueueId);
    return task;
}

}  // namespace

void MailModule::setFolderPushEnable(const std::shared_ptr<Folder>& folder, bool enable,
                                     const std::shared_ptr<Account>& account) {
    asyncSetFolderPushEnable(account, folder, enable, nullptr);
}

// The callback runs in every case: immediately when the database or folder is missing, otherwise
// when the write has ended.
void MailModule::asyncSetFolderPushEnable(const std::shared_ptr<Account>& account,
                                          const std::shared_ptr<Folder>& folder, bool enable,
                                          std::function<void()> done) {
    auto db = database(account);
    if (!db || !folder) {
        if (done) done();
        return;
    }
    // The caller's folder object keeps its old flag; only the copy and the row it updates change.
    auto copy = folder->mutableCopy();
    db->executeWrite(
        [copy, enable](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&, gem::TransactionCompletion&) {
            // This flag is what the push router's folder query tests. Clearing it removes a folder
            // from that list, except the inbox, which is matched by type.
            copy->setShouldPush(enable);
            copy->updateObject(c);
        },
        [done](const gem::TransactionResult&) {
            // The transaction result is ignored, so done can't tell a stored flag from a failed
            // write.
            if (done) done();
        });
}

// Blocks until the read has run. With no database or no stored row the caller gets a newly made
// settings object, not null.
std::shared_ptr<MutableAccountConfig> MailModule::getPushSetting(const std::shared_ptr<Account>& account) {
    auto setting = std::make_shared<MutableAccountConfig>();
    auto db = database(account);
    if (!db) return setting;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto rows = AccountConfig::allObjects(c);
        // Only the first row counts, and it is copied so that the caller can edit it without
        // touching the row object.
        if (!rows.empty()) setting = rows.front()->mutableCopy();
    });
    return setting;
}

// The returned handle lets the caller cancel the upload; it is null when there is no account or no
// task centre.
std::shared_ptr<zorvel_gen::ICancel> MailModule::updatePushSetting(const std::shared_ptr<MutableAccountConfig>& setting,
                                                                   const std::shared_ptr<Account>& account,
                                                                   std::function<void()> done) {
    if (!account) {
        if (done) done();
        return nullptr;
    }
    return queueConfigTask(std::make_shared<UploadConfigTask>(context_, account->email(), setting), std::move(done));
}

// The handle is dropped, so callers can't cancel a refresh. The callback carries no settings
// either.
void MailModule::refreshPushSetting(const std::shared_ptr<Account>& account, std::function<void()> done) {
    if (!account) {
        if (done) done();
        return;
    }
    queueConfigTask(std::make_shared<DownloadConfigTask>(context_, account->email()), std::move(done));
}

}  // namespace wan
