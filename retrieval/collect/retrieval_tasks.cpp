#include "retrieval/collect/retrieval_tasks.h"

#include <utility>

#include "account.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

std::shared_ptr<Account> retrievalRowWithEmail(const std::shared_ptr<gem::Connection>& connection,
                                               const std::string& email) {
    auto query = Account::queryWithCondition("email = ?", connection);
    if (!query) return nullptr;
    query->bind(email);
    if (!query->next()) return nullptr;
    return Account::objectFromQuery(query, 0, false);
}

}  // namespace

std::shared_ptr<AccountModule> RetrievalAccountModule() {
    auto root = SDKRoot::Process();
    auto entrance = root ? root->entrance() : nullptr;
    return entrance ? entrance->GetAccountModule() : nullptr;
}

AddRetrievalAccountTask::AddRetrievalAccountTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                                                 const zorvel_gen::ReceiverAccountInfo& receiver,
                                                 const zorvel_gen::SenderAccountInfo& sender)
    : BizBaseTask(std::move(context), accountKey),
      smtpDetail(std::make_shared<SmtpDetail>(sender)),
      imapDetail(std::make_shared<ImapDetail>(receiver)) {}

void AddRetrievalAccountTask::process() {
    LogInfo("AddRetrievalAccountTask", "process", "", "account(%s) add retrieval account(%s, %s, %d, %d)",
            accountKey.c_str(), imapDetail->account.c_str(), imapDetail->server.c_str(), imapDetail->serverPort,
            imapDetail->transMethod);
    std::weak_ptr<AddRetrievalAccountTask> weak = weak_from_this();
    auto request = std::make_shared<ApiAddMultiAccountRequest>(imapDetail, smtpDetail);
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        if (auto self = weak.lock()) self->complete(nullptr);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (auto self = weak.lock()) self->complete(RetrievalError::FromReply(reply));
    };
    sendRequest(request);
}

RemoveRetrievalAccountTask::RemoveRetrievalAccountTask(std::shared_ptr<SDKContext> context,
                                                       const std::string& accountKey, std::string email)
    : BizBaseTask(std::move(context), accountKey), email(std::move(email)) {}

void RemoveRetrievalAccountTask::process() {
    LogInfo("RemoveRetrievalAccountTask", "process", "", "remove retrieval account(%s)", email.c_str());
    std::weak_ptr<RemoveRetrievalAccountTask> weak = weak_from_this();
    auto request = std::make_shared<ApiDeleteMultiAccountRequest>(email);
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        if (auto self = weak.lock()) self->DeleteAccount();
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (auto self = weak.lock()) self->complete(RetrievalError::FromReply(reply));
    };
    sendRequest(request);
}

void RemoveRetrievalAccountTask::DeleteAccount() {
    auto accounts = context ? context->rootContext() : nullptr;
    std::weak_ptr<RemoveRetrievalAccountTask> weak = weak_from_this();
    auto finish = [weak] {
        postToMain([weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto module = RetrievalAccountModule()) module->Setup();
            self->complete(nullptr);
        });
    };
    if (!accounts) {
        finish();
        return;
    }
    // The service stopped collecting the mailbox: that is the answer, also
    // when the local row could not go (the next refresh removes a row the
    // service no longer lists). The answer comes whatever became of the job.
    accounts->executeWrite(
        [weak](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&, gem::TransactionCompletion&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto row = retrievalRowWithEmail(connection, self->email); row && row->isRetrievalAccount()) {
                if (!row->deleteObject(connection)) {
                    LogError("RemoveRetrievalAccountTask", "DeleteAccount", "", "the row of %s was not deleted",
                             self->email.c_str());
                }
            }
        },
        [finish](const gem::TransactionResult&) { finish(); });
}

UpdateRetrievalAccountTask::UpdateRetrievalAccountTask(std::shared_ptr<SDKContext> context,
                                                       const std::string& accountKey, std::string email,
                                                       const zorvel_gen::ReceiverAccountInfo& receiver,
                                                       const zorvel_gen::SenderAccountInfo& sender)
    : BizBaseTask(std::move(context), accountKey),
      smtpDetail(std::make_shared<SmtpDetail>(sender)),
      imapDetail(std::make_shared<ImapDetail>(receiver)),
      email(std::move(email)) {}

UpdateRetrievalAccountTask::UpdateRetrievalAccountTask(std::shared_ptr<SDKContext> context,
                                                       const std::string& accountKey, std::string email,
                                                       std::string password)
    : BizBaseTask(std::move(context), accountKey), email(std::move(email)), password(std::move(password)) {}

void UpdateRetrievalAccountTask::process() {
    if (imapDetail && smtpDetail) {
        DoUpdate();
        return;
    }
    auto accounts = context ? context->rootContext() : nullptr;
    std::weak_ptr<UpdateRetrievalAccountTask> weak = weak_from_this();
    auto notFound = [weak] {
        postToMain([weak] {
            if (auto self = weak.lock()) {
                self->complete(std::make_shared<RetrievalError>(zorvel_gen::RetrievalErrorCode::kNoSuchMailbox));
            }
        });
    };
    if (!accounts) {
        notFound();
        return;
    }
    const bool queued = accounts->executeRead([weak, notFound](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto self = weak.lock();
        if (!self) return;
        auto row = retrievalRowWithEmail(connection, self->email);
        if (!row) {
            notFound();
            return;
        }
        postToMain([weak, row] {
            auto self = weak.lock();
            if (!self) return;
            std::string error;
            auto imap = std::make_shared<ImapDetail>(json11::Json::parse(row->imapInfoStr(), error));
            imap->password = self->password;
            auto smtp = std::make_shared<SmtpDetail>(json11::Json::parse(row->smtpInfoStr(), error));
            smtp->password = self->password;
            self->imapDetail = std::move(imap);
            self->smtpDetail = std::move(smtp);
            self->DoUpdate();
        });
    });
    if (!queued) notFound();
}

void UpdateRetrievalAccountTask::DoUpdate() {
    LogInfo("UpdateRetrievalAccountTask", "DoUpdate", "", "account(%s) update retrieval account(%s, %s, %d, %d)",
            accountKey.c_str(), imapDetail->account.c_str(), imapDetail->server.c_str(), imapDetail->serverPort,
            imapDetail->transMethod);
    std::weak_ptr<UpdateRetrievalAccountTask> weak = weak_from_this();
    auto request = std::make_shared<ApiModifyMultiAccountRequest>(email, imapDetail, smtpDetail);
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        auto self = weak.lock();
        if (!self) return;
        if (auto center = NotificationCenter::defaultCenter()) {
            center->postNotification("RetrievalStatusUpdated", {{"email", self->email}});
        }
        self->complete(nullptr);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (auto self = weak.lock()) self->complete(RetrievalError::FromReply(reply));
    };
    sendRequest(request);
}

}  // namespace wan
