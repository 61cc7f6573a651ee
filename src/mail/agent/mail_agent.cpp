/*
 * Finds the agent that serves an account's mail protocol and turns mail operations into tasks for
 * the shared queues. A lookup goes from the provider to a registered factory, and the native
 * factory hands the sync and the send side the same cached agent per email. Loads build a task,
 * attach the callbacks and queue it, while moves, deletes, read and flag changes are cut into
 * batches that become offline tasks and report through one shared counter. Refresh, send, draft
 * and search rely on functions installed in QuenRakAgentSeams, which have to be set before those
 * operations can do any work.
 */
#include "src/mail/agent/mail_agent.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/task/am_task_center.h"
#include "src/mail/agent/mail_update_handler.h"
#include "src/mail/task/batch_set_mail_read_task.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail_common/sync/update_items_task.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

// ---- provider

std::shared_ptr<MailAgentProvider> MailAgentProvider::GetInstance() {
    // The result is null without a root, with an empty slot or when the slot holds an object of
    // another type, so callers have to check it.
    auto root = SDKRoot::Process();
    if (!root) return nullptr;
    return std::dynamic_pointer_cast<MailAgentProvider>(root->Get(kRootSlotMailAgentProvider));
}

void MailAgentProvider::RegisterSyncAgentFactory(int32_t protocol, const std::shared_ptr<MailSyncAgentFactory>& factory) {
    // A second registration for the same protocol replaces the first. The map has no lock, so
    // registering during a lookup on another thread would be a data race.
    syncFactories_[protocol] = factory;
}

void MailAgentProvider::RegisterSendAgentFactory(int32_t protocol, const std::shared_ptr<MailSendAgentFactory>& factory) {
    sendFactories_[protocol] = factory;
}

namespace {

template <class Map>
auto factoryFor(const Map& factories, const std::shared_ptr<Account>& account) -> typename Map::mapped_type {
    // Protocol 0 is tried only when the account's protocol has no entry; an entry holding a null
    // factory is returned as it is and yields no agent. With factories for 0 and 3, protocol 3
    // gets its own and protocol 5 gets that of 0. The account must not be null, which both callers
    // check first.
    auto found = factories.find(account->emailProtocolType());
    if (found == factories.end()) found = factories.find(0);
    return found == factories.end() ? nullptr : found->second;
}

}  // namespace

std::shared_ptr<MailSyncAgent> MailAgentProvider::GetSyncAgent(const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    auto factory = factoryFor(syncFactories_, account);
    return factory ? factory->CreateSyncAgent(account) : nullptr;
}

std::shared_ptr<MailSendAgent> MailAgentProvider::GetSendAgent(const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    auto factory = factoryFor(sendFactories_, account);
    return factory ? factory->CreateSendAgent(account) : nullptr;
}

// ---- native factory

std::shared_ptr<QuenRakSyncAgent> QuenRakAgentFactory::agentFor(const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    // The lookup and the construction share one lock, so two threads asking for the same email
    // cannot end up with two agents and two serial threads. The agent keeps the Account it was
    // built with, and a later Account object with the same email gets that agent. The map's strong
    // reference keeps the agent alive for the jobs that hold it weakly.
    auto& agent = agents_[account->email()];
    if (!agent) agent = std::make_shared<QuenRakSyncAgent>(account);
    return agent;
}

std::shared_ptr<MailSyncAgent> QuenRakAgentFactory::CreateSyncAgent(const std::shared_ptr<Account>& account) {
    return agentFor(account);
}

std::shared_ptr<MailSendAgent> QuenRakAgentFactory::CreateSendAgent(const std::shared_ptr<Account>& account) {
    return agentFor(account);
}

QuenRakAgentSeams& QuenRakAgentSeams::shared() {
    static QuenRakAgentSeams seams;
    return seams;
}

// ---- native agent

const std::unordered_set<std::string>& QuenRakSyncAgent::FlagTags() {
    // Clearing takes every flag tag off, so that a mail flagged with any of
    // them ends up unflagged on the service too.
    static const std::unordered_set<std::string> tags{"1", "2"};
    return tags;
}

QuenRakSyncAgent::QuenRakSyncAgent(std::shared_ptr<Account> account) : account_(std::move(account)) {
    // Without a thread factory thread_ stays null, and post() then runs its jobs inline.
    auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
    if (factory) thread_ = factory->CreateThread(kThreadName, zorvel_gen::ThreadType::SERIAL);
}

// Runs a job with a strong reference to the agent, taken only when the job starts, so a waiting
// job does not keep the agent alive and is dropped once the agent is gone. The agent must be owned
// by a shared_ptr; otherwise the weak reference is empty and no job runs.
void QuenRakSyncAgent::post(std::function<void(const std::shared_ptr<QuenRakSyncAgent>&)> job) {
    std::weak_ptr<QuenRakSyncAgent> weak = weak_from_this();
    auto run = [weak, job = std::move(job)] {
        if (auto self = weak.lock()) job(self);
    };
    if (thread_) {
        thread_->DispatchAsync(run);
    } else {
        // The job finishes before post() returns here, so callers must have their state complete
        // before they post.
        run();
    }
}

namespace {

void queue(const std::shared_ptr<AMBaseTask>& task, const std::string& queueId) {
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, queueId);
}

template <class Task>
void setCallbacks(const std::shared_ptr<Task>& task, MailSuccess success, MailFailure failure) {
    // The callbacks have to be in place before the task is queued, because it may start on another
    // thread at once.
    task->successCallback = std::move(success);
    task->failureCallback = std::move(failure);
}

}  // namespace

void QuenRakSyncAgent::RefreshMails(const std::vector<std::shared_ptr<Folder>>& folders, bool sentStatus,
                                    MailSuccess success, MailFailure failure) {
    // A missing function and a function that returns null are treated alike: both end in the
    // failure below, and the success callback is dropped.
    auto& make = QuenRakAgentSeams::shared().refreshTask;
    auto task = make ? make(account_, folders, sentStatus) : nullptr;
    if (!task) {
        // Nothing can refresh: the caller still hears once.
        if (failure) {
            postToMain([failure = std::move(failure)] {
                failure(std::make_shared<Error>(kUnavailableCode, "mail refresh not available", false));
            });
        }
        return;
    }
    setCallbacks(task, std::move(success), std::move(failure));
    queue(task, kQueueId);
}

std::shared_ptr<LoadMoreMailsTask> QuenRakSyncAgent::LoadMoreMails(const std::vector<std::shared_ptr<Folder>>& folders,
                                                                   MailSuccess success, MailFailure failure) {
    // This task is queued directly from the caller's thread, unlike a detail load, which passes
    // through post(). The returned task is also the caller's handle on the running load.
    auto task = std::make_shared<LoadMoreMailsTask>(SDKContext::sharedInstance(), account_, folders);
    setCallbacks(task, std::move(success), std::move(failure));
    queue(task, kQueueId);
    return task;
}

std::shared_ptr<LoadMailDetailTask> QuenRakSyncAgent::LoadMailDetail(
    const std::shared_ptr<Mail>& mail, const zorvel_gen::BizConfig& config,
    std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) {
    auto task = std::make_shared<LoadMailDetailTask>(mail, SDKContext::sharedInstance(), account_, config);
    RunLoadMailDetailTask(task, config, std::move(success), std::move(failure));
    return task;
}

std::shared_ptr<LoadMailDetailTask> QuenRakSyncAgent::LoadMailDetailWithMailID(
    const std::string& itemId, const zorvel_gen::BizConfig& config,
    std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) {
    auto task = std::make_shared<LoadMailDetailTask>(itemId, std::string(), SDKContext::sharedInstance(), account_,
                                                     config);
    RunLoadMailDetailTask(task, config, std::move(success), std::move(failure));
    return task;
}

void QuenRakSyncAgent::RunLoadMailDetailTask(const std::shared_ptr<LoadMailDetailTask>& task,
                                             const zorvel_gen::BizConfig&,
                                             std::function<void(const std::shared_ptr<Mail>&)> success,
                                             MailFailure failure) {
    // The task reads the cancel-on-unreachable flag from its config itself.
    std::weak_ptr<LoadMailDetailTask> weakTask = task;
    // The task owns this callback, so capturing the task strongly would form a cycle that never
    // frees it. The callback also adapts the task's plain success signal to one that carries the
    // loaded mail.
    task->successCallback = [weakTask, success = std::move(success)] {
        auto self = weakTask.lock();
        if (self && success) success(self->result());
    };
    task->failureCallback = std::move(failure);
    // The job holds the task strongly until it is queued. It ignores the agent it is given, yet
    // still runs only while that agent exists.
    post([task](const std::shared_ptr<QuenRakSyncAgent>&) { queue(task, kQueueId); });
}

std::shared_ptr<CancelItems> QuenRakSyncAgent::MoveMails(const std::vector<std::shared_ptr<Mail>>& mails,
                                                         MailSuccess success, MailFailure failure) {
    // Only the mails and the action code go on to the handler; no target folder is passed. Deletes
    // and read changes take the same path with their own codes.
    return updateMails(mails, kUpdateActionMove, nullptr, std::move(success), std::move(failure));
}

std::shared_ptr<CancelItems> QuenRakSyncAgent::DeleteMails(const std::vector<std::shared_ptr<Mail>>& mails,
                                                           MailSuccess success, MailFailure failure) {
    return updateMails(mails, kUpdateActionDelete, nullptr, std::move(success), std::move(failure));
}

std::shared_ptr<CancelItems> QuenRakSyncAgent::ChangeReadStatus(const std::vector<std::shared_ptr<Mail>>& mails,
                                                                MailSuccess success, MailFailure failure) {
    return updateMails(mails, kUpdateActionRead, nullptr, std::move(success), std::move(failure));
}

std::shared_ptr<CancelItems> QuenRakSyncAgent::ChangeFlagStatus(const std::vector<std::shared_ptr<Mail>>& mails,
                                                                int32_t flag, MailSuccess success,
                                                                MailFailure failure) {
    // Any nonzero flag selects the set action, and its value is not passed on, so 1 and 2 lead to
    // the same call. Clearing passes the address of FlagTags(), which stays valid because that set
    // is static.
    return updateMails(mails, flag != 0 ? kUpdateActionFlagSet : kUpdateActionFlagCleared,
                       flag != 0 ? nullptr : &FlagTags(), std::move(success), std::move(failure));
}

std::shared_ptr<CancelItems> QuenRakSyncAgent::ClearFlagTags(const std::vector<std::shared_ptr<Mail>>& mails,
                                                             const std::unordered_set<std::string>& tags,
                                                             MailSuccess success, MailFailure failure) {
    return updateMails(mails, kUpdateActionFlagCleared, &tags, std::move(success), std::move(failure));
}

std::vector<std::pair<size_t, size_t>> QuenRakSyncAgent::UpdateBatches(size_t count, int32_t limit) {
    return UpdateBatches(count, [limit] { return limit; });
}

std::vector<std::pair<size_t, size_t>> QuenRakSyncAgent::UpdateBatches(size_t count,
                                                                      const std::function<int32_t()>& limit) {
    std::vector<std::pair<size_t, size_t>> batches;
    if (count == 0) return batches;
    // The floor of 2 keeps the step below at 1 or more; a limit of 1, 0 or less would otherwise
    // stop the loop from advancing.
    const auto capOf = [&] { return static_cast<size_t>(std::max(limit(), 2)); };
    // A count equal to the limit still fits in one batch; the smaller step applies only above it.
    // With limit 50, 50 mails give {0, 50}, while 51 give {0, 49} and {49, 51}.
    if (count <= capOf()) return {{0, count}};
    for (size_t start = 0; start < count;) {
        // The ranges are half open, so each start is the previous end and no mail is skipped or
        // repeated.
        const size_t end = std::min(start + capOf() - 1, count);
        batches.emplace_back(start, end);
        start = end;
    }
    return batches;
}

std::shared_ptr<CancelItems> QuenRakSyncAgent::updateMails(const std::vector<std::shared_ptr<Mail>>& mails,
                                                           int32_t action, const std::unordered_set<std::string>* tags,
                                                           MailSuccess success, MailFailure failure) {
    auto result = std::make_shared<CancelItems>();
    const auto batches = UpdateBatches(
        mails.size(), [] { return zorvel::Singleton<SDKConfigData>::sharedInstance()->mailUpdateBatchCount(); });
    // With no mails there is no batch, so neither callback is called and the returned handle is
    // empty.
    if (batches.empty()) return result;

    // The caller hears once, after the last batch: the first failure, a
    // cancel, or success.
    struct Outcome {
        std::mutex mutex;
        size_t pending = 0;
        ErrorPtr firstError;
        MailSuccess success;
        MailFailure failure;
        // Counts one finished batch; null means it succeeded. With three batches reporting
        // success, error A and error B, pending goes 3, 2, 1, 0 and the caller's failure gets A,
        // only after the third report. Each batch must report once, since a second report would be
        // counted for another batch.
        void report(const ErrorPtr& error) {
            MailSuccess onSuccess;
            MailFailure onFailure;
            ErrorPtr outcome;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (error && !firstError) firstError = error;
                // The zero check keeps a late report from wrapping the unsigned counter and from
                // ending the update twice.
                if (pending == 0 || --pending > 0) return;
                outcome = firstError;
                // The callbacks are moved out under the lock but called after it is released, so a
                // slow callback does not hold up the mutex.
                onSuccess = std::move(success);
                onFailure = std::move(failure);
            }
            if (outcome) {
                if (onFailure) onFailure(outcome);
            } else if (onSuccess) {
                onSuccess();
            }
        }
    };
    auto outcome = std::make_shared<Outcome>();
    // The full count is set before the first batch is scheduled. A batch can report while the loop
    // below is still running, and counting up along the way could reach zero too early.
    outcome->pending = batches.size();
    outcome->success = std::move(success);
    outcome->failure = std::move(failure);
    MailSuccess batchSuccess = [outcome] { outcome->report(nullptr); };
    MailFailure batchFailure = [outcome](const ErrorPtr& error) {
        // A null error would be taken for success by report(), so a failure without one gets a
        // generic error.
        outcome->report(error ? error : std::make_shared<Error>(-1, "update failed", false));
    };
    for (const auto& [start, end] : batches) {
        scheduleBatch(std::vector<std::shared_ptr<Mail>>(mails.begin() + static_cast<std::ptrdiff_t>(start),
                                                         mails.begin() + static_cast<std::ptrdiff_t>(end)),
                      action, tags, batchSuccess, batchFailure, result);
    }
    return result;
}

void QuenRakSyncAgent::scheduleBatch(std::vector<std::shared_ptr<Mail>> batch, int32_t action,
                                     const std::unordered_set<std::string>* tags, const MailSuccess& success,
                                     const MailFailure& failure, const std::shared_ptr<CancelItems>& result) {
    // The handler is built before the job is posted, so the raw `tags` pointer, which may refer to
    // the caller's own set, is not carried into the job.
    auto handler = tags ? std::make_shared<MailUpdateHandler>(std::move(batch), action, *tags)
                        : std::make_shared<MailUpdateHandler>(std::move(batch), action);
    auto handle = std::make_shared<CancelItems>();
    auto flag = std::make_shared<Cancelable>();
    // The flag stands in for the task until the task exists. It must be reachable from `result`
    // before the post, so that a cancel can be seen by a job still waiting.
    handle->Add(flag);
    result->Add(handle);
    post([handler, handle, flag, success, failure](const std::shared_ptr<QuenRakSyncAgent>& self) {
        if (flag->isCancel()) {
            // A cancelled batch still counts, so the caller hears once.
            if (failure) failure(std::make_shared<Error>(kCancelledCode, "update cancelled", false));
            return;
        }
        // The account is read through `self`, which post() keeps alive for the length of the job;
        // capturing `this` would not give that guarantee.
        auto task = std::make_shared<UpdateItemsTask>(handler, SDKContext::sharedInstance(), self->account_);
        task->successCallback = success;
        task->failureCallback = failure;
        OfflineTaskManager::ScheduleOfflineTask(task, self->account_, kQueueId);
        // From here on the batch's handle holds the task as well as the flag, which is no longer
        // checked once the job has passed the test above.
        handle->Add(task);
    });
}

std::shared_ptr<BatchSetMailReadTask> QuenRakSyncAgent::BatchSetMailRead(const std::shared_ptr<Folder>& folder,
                                                                         MailSuccess success, MailFailure failure) {
    // One task covers the whole folder, so there are no batches and no offline scheduling, and it
    // goes on a different queue from the loads and updates.
    auto task = std::make_shared<BatchSetMailReadTask>(SDKContext::sharedInstance(), account_->email(), folder, true);
    setCallbacks(task, std::move(success), std::move(failure));
    queue(task, kMarkReadQueueId);
    return task;
}

std::shared_ptr<BizBaseTask> QuenRakSyncAgent::SaveDraft(const std::shared_ptr<Mail>& mail,
                                                         const std::shared_ptr<BigAttachmentPlugin>& plugin) {
    auto& make = QuenRakAgentSeams::shared().sendTask;
    // The task is returned without callbacks and not queued, so both are left to the caller, who
    // must also expect null when no function is installed. The last argument is what separates a
    // draft from a send.
    return make ? make(account_, mail, plugin, true) : nullptr;
}

std::shared_ptr<BizBaseTask> QuenRakSyncAgent::SendMail(const std::shared_ptr<Mail>& mail,
                                                        const std::shared_ptr<BigAttachmentPlugin>& plugin) {
    // This one body overrides SendMail of both base interfaces, so the sync and the send agent
    // behave alike.
    auto& make = QuenRakAgentSeams::shared().sendTask;
    return make ? make(account_, mail, plugin, false) : nullptr;
}

std::shared_ptr<zorvel_gen::ICancel> QuenRakSyncAgent::SearchMails(const std::string& keyword,
                                                                   const MailSearchOption& option, int64_t offset,
                                                                   int64_t length, MailSearchSuccess success,
                                                                   MailSearchFailure failure) {
    auto& search = QuenRakAgentSeams::shared().search;
    if (!search) {
        if (failure) {
            // The keyword is copied into the job because the caller's string may be gone by the
            // time it runs.
            postToMain([failure = std::move(failure), keyword] {
                failure(keyword, kUnavailableCode, "mail search not available");
            });
        }
        // An empty handle is returned instead of null, so the caller can treat it like that of a
        // running search.
        return std::make_shared<CancelItems>();
    }
    return search(account_, keyword, option, offset, length, std::move(success), std::move(failure));
}

}  // namespace wan
