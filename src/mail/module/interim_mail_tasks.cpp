/*
 * Sends one mail, or saves it as a draft, through a single request and writes the outcome to its
 * row. process() finds the mail, reads its body and sends the request; the success handler checks
 * the answer and stores the service's id in a database write, whose end finishes the task. The
 * payload methods carry the rid and the draft flag through storage, so that a task built by the
 * creator can find its mail again. The installer registers that creator next to the refresh and
 * send tasks.
 */
#include "src/mail/module/interim_mail_tasks.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "gem/context.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/requests/mail_requests.h"
#include "src/mail/task/refresh_mails_task.h"
#include "src/mail/task/send_mail_task.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/skeleton/offline/abs_task_creator.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr int32_t kNotDoneCode = 300;

}  // namespace

// rid_ is read from the member mail_, since the parameter has been moved from by then; this relies
// on mail_ being declared before rid_.
InterimSendMailTask::InterimSendMailTask(std::shared_ptr<Account> account, std::shared_ptr<Mail> mail, bool draft)
    : BizBaseTask(SDKContext::sharedInstance(), std::move(account)),
      mail_(std::move(mail)),
      rid_(mail_ ? mail_->rid() : 0),
      draft_(draft) {}

InterimSendMailTask::InterimSendMailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)) {}

void InterimSendMailTask::payload_to_json(json11::Json::object& out) {
    // Text keeps all 64 bits of the rid.
    out["mailRid"] = std::to_string(rid_);
    out["draft"] = draft_;
}

void InterimSendMailTask::payload_init_with_json(const json11::Json& in) {
    // Missing or non-numeric text gives 0, which process() treats as having no mail to read.
    rid_ = std::strtoull(in["mailRid"].string_value().c_str(), nullptr, 10);
    draft_ = in["draft"].bool_value();
}

// The request and write handlers end the task through here, so that complete() runs on "main". The
// captured shared pointer keeps the task alive until then.
void InterimSendMailTask::finish(const ErrorPtr& error) {
    auto self = shared_from_this();
    postToMain([self, error] { self->complete(error); });
}

void InterimSendMailTask::process() {
    auto db = GetContext();
    if (!db) return complete(std::make_shared<Error>(kNotDoneCode, "no database", false));
    // A task rebuilt after a restart reads its mail again; one deleted
    // meanwhile is not sent.
    if (!mail_ && rid_ != 0) mail_ = Mail::objectWithRID(rid_, db);
    if (!mail_) return complete(std::make_shared<Error>(kNotDoneCode, "the mail is gone", false));
    std::shared_ptr<MailBody> body;
    // The call waits for the read, which is why the lambda can fill body by reference.
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) { body = mail_->mailBody(c); });
    auto entity =
        std::make_shared<MailSyncEntity>(mail_, body, std::vector<std::shared_ptr<Attachment>>(), draft_, false);
    entity->SetContext(db);
    auto request = std::make_shared<ApiSendMailRequest>(entity);
    // The request holds its handlers, so a strong pointer in them would keep the task alive as
    // long as the request.
    std::weak_ptr<InterimSendMailTask> weak = weak_from_this();
    request->onSuccess = [weak, db](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiSendMailResponse>(response);
        // A response that counts as success but brings no item id still fails the task, as there
        // is no id to store.
        if (!answer || !answer->result || answer->result->itemId.empty()) {
            return self->finish(std::make_shared<Error>(kNotDoneCode, "the service kept no mail", false));
        }
        // The write gets its own copies, so the row still takes its id if the task is gone by
        // then.
        const std::string itemId = answer->result->itemId;
        auto mail = self->mail_;
        const bool draft = self->draft_;
        db->executeWrite(
            [mail, itemId, draft](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                  gem::TransactionCompletion&) {
                auto copy = mail->mutableCopy();
                copy->setItemID(itemId);
                if (!draft) {
                    // When no folder of type 4 is found, the mail keeps its folder and the id is
                    // stored all the same.
                    if (auto sent = GetFolderWithType(c, 4)) copy->setFolder(sent);
                }
                if (!copy->updateObject(c)) rollback = true;
            },
            [weak](const gem::TransactionResult& result) {
                auto self = weak.lock();
                if (!self) return;
                self->finish(result.committed() ? nullptr : std::make_shared<Error>(kNotDoneCode, result.message, false));
            });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        // A cancelled send ends with the cancel's own error (213).
        ErrorPtr error = self->isCancel() ? self->getError() : nullptr;
        if (!error) {
            // Without a response the error carries -999 and an empty message.
            error = std::make_shared<Error>(response ? response->resultCode : -999,
                                            response ? response->resultMsg : std::string(), true);
        }
        self->finish(error);
    };
    // Sent last, when both handlers are in place.
    sendRequest(request);
}

namespace {

class InterimSendMailTaskCreator final : public AbsTaskCreator {
public:
    std::shared_ptr<BizBaseTask> CreateTask(const std::shared_ptr<SDKContext>& context,
                                            const std::shared_ptr<Account>& account) override {
        return std::make_shared<InterimSendMailTask>(context, account);
    }
};

}  // namespace

void InstallInterimMailTasks() {
    static auto* creator = new InterimSendMailTaskCreator();  // lives as long as the process
    AbsTaskCreator::Register(InterimSendMailTask::kClassName, creator);
    InstallRefreshMailsTask();
    // Sends and draft saves go through the send task; the interim task's
    // creator stays for sends stored before it.
    InstallSendMailTask();
}

}  // namespace wan
