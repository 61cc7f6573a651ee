// The mail agents: every mail operation that needs the service goes through
// the agent of the account's protocol. The process-wide provider (pool slot
// 19) keeps the agent factories by protocol; the native protocol (0) also
// serves protocols without a factory of their own.
//
// The native agent builds one task per operation: reads and pages go on
// "mail_task_queue"; uploads of local changes are cut into batches, each an
// offline task on that queue, so that a restart repeats only the batches
// that did not finish.
//
// Threads: operations run on the caller's thread; deferred steps run on the
// agent's serial thread "QuenRakSyncAgentTaskThread" and hold the agent
// weakly. The registries are written during set-up, before any lookup; the
// factory's agent cache is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "account.h"
#include "driver/error/error.h"
#include "driver/queue/cancel_items.h"
#include "folder.h"
#include "mail.h"
#include "src/mail/task/batch_set_mail_read_task.h"
#include "src/mail/task/load_mail_detail_task.h"
#include "src/mail/task/load_more_mails_task.h"
#include "src/mail/zorvel_gen/biz_config.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class BigAttachmentPlugin;

using MailSuccess = std::function<void()>;
using MailFailure = std::function<void(const ErrorPtr&)>;

struct MailSearchOption {
    std::string folderId;
    std::string tagValue;
    int32_t searchScope = 0;
    bool unreadOnly = false;
};

using MailSearchSuccess = std::function<void(const std::vector<std::shared_ptr<Mail>>&, const std::string&)>;
using MailSearchFailure = std::function<void(const std::string&, int32_t, const std::string&)>;

class MailSyncAgent {
public:
    virtual void RefreshMails(const std::vector<std::shared_ptr<Folder>>& folders, bool sentStatus,
                              MailSuccess success, MailFailure failure) = 0;
    virtual std::shared_ptr<LoadMoreMailsTask> LoadMoreMails(const std::vector<std::shared_ptr<Folder>>& folders,
                                                             MailSuccess success, MailFailure failure) = 0;
    virtual std::shared_ptr<LoadMailDetailTask> LoadMailDetail(
        const std::shared_ptr<Mail>& mail, const zorvel_gen::BizConfig& config,
        std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) = 0;
    virtual std::shared_ptr<LoadMailDetailTask> LoadMailDetailWithMailID(
        const std::string& itemId, const zorvel_gen::BizConfig& config,
        std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) = 0;
    virtual std::shared_ptr<CancelItems> MoveMails(const std::vector<std::shared_ptr<Mail>>& mails,
                                                   MailSuccess success, MailFailure failure) = 0;
    virtual std::shared_ptr<CancelItems> DeleteMails(const std::vector<std::shared_ptr<Mail>>& mails,
                                                     MailSuccess success, MailFailure failure) = 0;
    virtual std::shared_ptr<CancelItems> ChangeReadStatus(const std::vector<std::shared_ptr<Mail>>& mails,
                                                          MailSuccess success, MailFailure failure) = 0;
    virtual std::shared_ptr<BatchSetMailReadTask> BatchSetMailRead(const std::shared_ptr<Folder>& folder,
                                                                   MailSuccess success, MailFailure failure) = 0;
    virtual std::shared_ptr<CancelItems> ChangeFlagStatus(const std::vector<std::shared_ptr<Mail>>& mails,
                                                          int32_t flag, MailSuccess success,
                                                          MailFailure failure) = 0;
    // Takes `tags` off the mails on the service in stored batches of code 12.
    // Not among the agent's operations elsewhere: a mail switched from one
    // flag to the other loses only the old flag's tag here, so that this
    // batch and the new flag's hold in whichever order they run.
    virtual std::shared_ptr<CancelItems> ClearFlagTags(const std::vector<std::shared_ptr<Mail>>& mails,
                                                       const std::unordered_set<std::string>& tags,
                                                       MailSuccess success, MailFailure failure) = 0;
    virtual std::shared_ptr<BizBaseTask> SaveDraft(const std::shared_ptr<Mail>& mail,
                                                   const std::shared_ptr<BigAttachmentPlugin>& plugin) = 0;
    virtual std::shared_ptr<zorvel_gen::ICancel> SearchMails(const std::string& keyword,
                                                             const MailSearchOption& option, int64_t offset,
                                                             int64_t length, MailSearchSuccess success,
                                                             MailSearchFailure failure) = 0;
    virtual std::shared_ptr<BizBaseTask> SendMail(const std::shared_ptr<Mail>& mail,
                                                  const std::shared_ptr<BigAttachmentPlugin>& plugin) = 0;

protected:
    ~MailSyncAgent() = default;
};

class MailSendAgent {
public:
    virtual std::shared_ptr<BizBaseTask> SendMail(const std::shared_ptr<Mail>& mail,
                                                  const std::shared_ptr<BigAttachmentPlugin>& plugin) = 0;

protected:
    ~MailSendAgent() = default;
};

class MailSyncAgentFactory {
public:
    virtual std::shared_ptr<MailSyncAgent> CreateSyncAgent(const std::shared_ptr<Account>& account) = 0;

protected:
    ~MailSyncAgentFactory() = default;
};

class MailSendAgentFactory {
public:
    virtual std::shared_ptr<MailSendAgent> CreateSendAgent(const std::shared_ptr<Account>& account) = 0;

protected:
    ~MailSendAgentFactory() = default;
};

class MailAgentProvider final : public BaseObject {
public:
    int32_t GetObjectID() override { return kRootSlotMailAgentProvider; }

    static std::shared_ptr<MailAgentProvider> GetInstance();

    void RegisterSyncAgentFactory(int32_t protocol, const std::shared_ptr<MailSyncAgentFactory>& factory);
    void RegisterSendAgentFactory(int32_t protocol, const std::shared_ptr<MailSendAgentFactory>& factory);
    // The factory of the account's protocol, else protocol 0's; empty when
    // neither is registered.
    std::shared_ptr<MailSyncAgent> GetSyncAgent(const std::shared_ptr<Account>& account);
    std::shared_ptr<MailSendAgent> GetSendAgent(const std::shared_ptr<Account>& account);

private:
    std::unordered_map<int32_t, std::shared_ptr<MailSyncAgentFactory>> syncFactories_;
    std::unordered_map<int32_t, std::shared_ptr<MailSendAgentFactory>> sendFactories_;
};

// Work of later parts of the mail kit that the native agent hands tasks to:
// the folder refresh, the send and draft tasks and the server search (the
// account's search engine, asked for a server search only). Until they are
// set, the operations build nothing.
struct QuenRakAgentSeams {
    std::function<std::shared_ptr<BizBaseTask>(const std::shared_ptr<Account>&,
                                               const std::vector<std::shared_ptr<Folder>>&, bool sentStatus)>
        refreshTask;
    std::function<std::shared_ptr<BizBaseTask>(const std::shared_ptr<Account>&, const std::shared_ptr<Mail>&,
                                               const std::shared_ptr<BigAttachmentPlugin>&, bool draft)>
        sendTask;
    std::function<std::shared_ptr<zorvel_gen::ICancel>(const std::shared_ptr<Account>&, const std::string& keyword,
                                                       const MailSearchOption&, int64_t offset, int64_t length,
                                                       MailSearchSuccess, MailSearchFailure)>
        search;

    static QuenRakAgentSeams& shared();
};

class QuenRakSyncAgent final : public MailSyncAgent,
                               public MailSendAgent,
                               public std::enable_shared_from_this<QuenRakSyncAgent> {
public:
    static constexpr const char* kQueueId = "mail_task_queue";
    static constexpr const char* kMarkReadQueueId = "long_time_task_queue_id";
    static constexpr const char* kThreadName = "QuenRakSyncAgentTaskThread";
    // What a batch whose upload was cancelled before it was scheduled reports.
    static constexpr int32_t kCancelledCode = 213;
    // A task this agent hands its work to is not installed.
    static constexpr int32_t kUnavailableCode = 300;
    // The flag tags a cleared flag takes off the mails.
    static const std::unordered_set<std::string>& FlagTags();

    explicit QuenRakSyncAgent(std::shared_ptr<Account> account);

    void RefreshMails(const std::vector<std::shared_ptr<Folder>>& folders, bool sentStatus, MailSuccess success,
                      MailFailure failure) override;
    std::shared_ptr<LoadMoreMailsTask> LoadMoreMails(const std::vector<std::shared_ptr<Folder>>& folders,
                                                     MailSuccess success, MailFailure failure) override;
    std::shared_ptr<LoadMailDetailTask> LoadMailDetail(const std::shared_ptr<Mail>& mail,
                                                       const zorvel_gen::BizConfig& config,
                                                       std::function<void(const std::shared_ptr<Mail>&)> success,
                                                       MailFailure failure) override;
    std::shared_ptr<LoadMailDetailTask> LoadMailDetailWithMailID(
        const std::string& itemId, const zorvel_gen::BizConfig& config,
        std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) override;
    std::shared_ptr<CancelItems> MoveMails(const std::vector<std::shared_ptr<Mail>>& mails, MailSuccess success,
                                           MailFailure failure) override;
    std::shared_ptr<CancelItems> DeleteMails(const std::vector<std::shared_ptr<Mail>>& mails, MailSuccess success,
                                             MailFailure failure) override;
    std::shared_ptr<CancelItems> ChangeReadStatus(const std::vector<std::shared_ptr<Mail>>& mails,
                                                  MailSuccess success, MailFailure failure) override;
    std::shared_ptr<BatchSetMailReadTask> BatchSetMailRead(const std::shared_ptr<Folder>& folder,
                                                           MailSuccess success, MailFailure failure) override;
    std::shared_ptr<CancelItems> ChangeFlagStatus(const std::vector<std::shared_ptr<Mail>>& mails, int32_t flag,
                                                  MailSuccess success, MailFailure failure) override;
    std::shared_ptr<CancelItems> ClearFlagTags(const std::vector<std::shared_ptr<Mail>>& mails,
                                               const std::unordered_set<std::string>& tags, MailSuccess success,
                                               MailFailure failure) override;
    std::shared_ptr<BizBaseTask> SaveDraft(const std::shared_ptr<Mail>& mail,
                                           const std::shared_ptr<BigAttachmentPlugin>& plugin) override;
    std::shared_ptr<zorvel_gen::ICancel> SearchMails(const std::string& keyword, const MailSearchOption& option,
                                                     int64_t offset, int64_t length, MailSearchSuccess success,
                                                     MailSearchFailure failure) override;
    std::shared_ptr<BizBaseTask> SendMail(const std::shared_ptr<Mail>& mail,
                                          const std::shared_ptr<BigAttachmentPlugin>& plugin) override;

    const std::shared_ptr<Account>& account() const { return account_; }

    // The batches of an update of `count` mails under limit `limit`: each
    // holds at most limit - 1 mails (a limit below 2 counts as 2), and every
    // mail is in exactly one. The second form reads the limit again for
    // every batch.
    static std::vector<std::pair<size_t, size_t>> UpdateBatches(size_t count, int32_t limit);
    static std::vector<std::pair<size_t, size_t>> UpdateBatches(size_t count, const std::function<int32_t()>& limit);

private:
    // Not "_UpdateMails": a name of an underscore and a capital is the
    // compiler's own.
    // `tags`, when given, are the tags a batch of code 11 or 12 sends for
    // every mail.
    std::shared_ptr<CancelItems> updateMails(const std::vector<std::shared_ptr<Mail>>& mails, int32_t action,
                                             const std::unordered_set<std::string>* tags, MailSuccess success,
                                             MailFailure failure);
    void scheduleBatch(std::vector<std::shared_ptr<Mail>> batch, int32_t action,
                       const std::unordered_set<std::string>* tags, const MailSuccess& success,
                       const MailFailure& failure, const std::shared_ptr<CancelItems>& result);
    void RunLoadMailDetailTask(const std::shared_ptr<LoadMailDetailTask>& task, const zorvel_gen::BizConfig& config,
                               std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure);
    void post(std::function<void(const std::shared_ptr<QuenRakSyncAgent>&)> job);

    const std::shared_ptr<Account> account_;
    std::shared_ptr<zorvel_gen::PlatformThread> thread_;
};

class QuenRakAgentFactory final : public MailSyncAgentFactory, public MailSendAgentFactory {
public:
    std::shared_ptr<MailSyncAgent> CreateSyncAgent(const std::shared_ptr<Account>& account) override;
    std::shared_ptr<MailSendAgent> CreateSendAgent(const std::shared_ptr<Account>& account) override;

private:
    std::shared_ptr<QuenRakSyncAgent> agentFor(const std::shared_ptr<Account>& account);

    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<QuenRakSyncAgent>> agents_;
};

}  // namespace wan
