// The business tasks that change a user's collected mailboxes on the
// service: add one (nothing is stored: the refresh that follows mirrors
// it), remove one (and its sub-account row, then the account list is
// reloaded), and change one's settings or password (a password by address
// takes the other settings from the mailbox's row; the stored settings
// carry no password, so the new one is the only one sent).
//
// Each must be owned by a shared pointer before `process`; each run ends
// with one call of the success or the failure continuation, unless the task
// was released meanwhile. Threads: "main" (the queue's and the replies'),
// the account database's queues for its reads and writes; every
// continuation holds the task weakly.
#pragma once

#include <memory>
#include <string>

#include "retrieval/collect/retrieval_records.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class AddRetrievalAccountTask final : public BizBaseTask,
                                      public std::enable_shared_from_this<AddRetrievalAccountTask> {
public:
    AddRetrievalAccountTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                            const zorvel_gen::ReceiverAccountInfo& receiver,
                            const zorvel_gen::SenderAccountInfo& sender);
    const char* className() override { return "AddRetrievalAccountTask"; }
    void process() override;

    std::shared_ptr<SmtpDetail> smtpDetail;
    std::shared_ptr<ImapDetail> imapDetail;
};

class RemoveRetrievalAccountTask final : public BizBaseTask,
                                         public std::enable_shared_from_this<RemoveRetrievalAccountTask> {
public:
    RemoveRetrievalAccountTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                               std::string email);
    const char* className() override { return "RemoveRetrievalAccountTask"; }
    void process() override;
    // Deletes the address's sub-account row (an ordinary account's row
    // stays), reloads the account list, then succeeds.
    void DeleteAccount();

    const std::string email;
};

class UpdateRetrievalAccountTask final : public BizBaseTask,
                                         public std::enable_shared_from_this<UpdateRetrievalAccountTask> {
public:
    UpdateRetrievalAccountTask(std::shared_ptr<SDKContext> context, const std::string& accountKey, std::string email,
                               const zorvel_gen::ReceiverAccountInfo& receiver,
                               const zorvel_gen::SenderAccountInfo& sender);
    UpdateRetrievalAccountTask(std::shared_ptr<SDKContext> context, const std::string& accountKey, std::string email,
                               std::string password);
    const char* className() override { return "UpdateRetrievalAccountTask"; }
    void process() override;
    void DoUpdate();

    std::shared_ptr<SmtpDetail> smtpDetail;
    std::shared_ptr<ImapDetail> imapDetail;
    const std::string email;
    const std::string password;
};

// The account module the refresh and the removal reload, or null.
std::shared_ptr<class AccountModule> RetrievalAccountModule();

}  // namespace wan
