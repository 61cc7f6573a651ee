/*
 * Reports a mail to the service and, once the service accepts, removes the local row. The request
 * carries the mail, the destination folder and the kind of report; its success callback starts a
 * queued delete, and its failure callback ends the task with the service's error. The local row is
 * thus touched only after an accepted report. Callbacks hold the task weakly, so a task that is
 * gone is not completed.
 */
#include "src/mail/task/report_mail_task.h"

#include <utility>

#include "gem/context.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/task/task_answers.h"
#include "src/skeleton/biz/mt_user.h"

namespace wan {

namespace {

constexpr const char* kMimeType = "quenrak_mt_mail";

}  // namespace

const ApiDefinition& ReportMailRequest::Definition() {
    // Built once, on first use, and never freed, so the returned reference stays valid for the
    // life of the process.
    static const auto* definition =
        new ApiDefinition(kName, "v2/cj/MMS2/MailReport", "POST", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ReportMailRequest::ReportMailRequest(std::string mailId_, std::string destFolderId_, int32_t trust_)
    : mailId(std::move(mailId_)), destFolderId(std::move(destFolderId_)), trust(trust_ != 0) {
    Definition();
}

void ReportMailRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", std::make_shared<MtUser>("", kMimeType));
    serializer->setString("mailId", mailId);
    serializer->setString("destFolderId", destFolderId);
    // The service is told the opposite of `trust`: a trust of 1 sends false, 0 sends true.
    serializer->setBool("report", !trust);
}

ReportMailTask::ReportMailTask(std::string mailId, std::string destFolderId, bool trust,
                               std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)),
      mailId_(std::move(mailId)),
      destFolderId_(std::move(destFolderId)),
      trust_(trust) {}

void ReportMailTask::process() {
    auto request = std::make_shared<ReportMailRequest>(mailId_, destFolderId_, trust_ ? 1 : 0);
    std::weak_ptr<ReportMailTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->processResponse(response);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) CompleteOnMain(self, ErrorOfAnswer(response));
    };
    sendRequest(request);
}

// The answer's content is not read; that the request succeeded is enough to start the delete.
void ReportMailTask::processResponse(const std::shared_ptr<ApiBaseResponse>&) {
    auto database = GetContext();
    if (!database) {
        return CompleteOnMain(shared_from_this(),
                              std::make_shared<Error>(kRowsNotStoredCode, "the account's user database is not open",
                                                      false));
    }
    std::weak_ptr<ReportMailTask> weak = weak_from_this();
    // The job captures just this copy of the id, not the task, so the delete still runs if the
    // task is released meanwhile; only the completion is then dropped.
    const std::string mailId = mailId_;
    // The delete is queued rather than waited for, so that "main" (where
    // the answer arrives) never blocks on the write queue.
    database->executeWrite(
        [mailId](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                 gem::TransactionCompletion&) {
            // A mail that is already gone leaves `rollback` unset and counts as success. Only a
            // row that exists and cannot be deleted undoes the transaction and fails the task.
            auto mail = MailUtil::mailWithItemId(connection, mailId);
            if (mail && !mail->deleteObject(connection)) rollback = true;
        },
        AnswerOnMainAfterWrite(
            [weak](const ErrorPtr& error) {
                if (auto self = weak.lock()) self->complete(error);
            },
            "the reported mail could not be deleted"));
}

void InstallReportMailTask() {
    auto seams = MailModuleTaskSeams::Get();
    seams.reportMailTask = [](const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account,
                              const std::string& itemId, const std::string& destFolderId,
                              bool trust) -> std::shared_ptr<BizBaseTask> {
        return std::make_shared<ReportMailTask>(itemId, destFolderId, trust, context, account);
    };
    MailModuleTaskSeams::Set(seams);
}

}  // namespace wan
