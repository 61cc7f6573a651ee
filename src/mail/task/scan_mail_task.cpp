/*
 * Gets scan verdicts for a mail's attachments and stores them on the attachment rows and on the
 * mail. If no attachment still needs a verdict, the task ends at once with the list it has.
 * Otherwise the service is asked about the whole mail, and its verdicts are matched to the stored
 * rows in one write transaction. The result is set just before the task completes, so a caller
 * should read it after completion.
 */
#include "src/mail/task/scan_mail_task.h"

#include <algorithm>
#include <utility>

#include "gem/context.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/task/task_answers.h"
#include "src/mail_common/tables/attachment_entity.h"

namespace wan {

namespace {

constexpr int32_t kMailParent = 0;

}  // namespace

ScanMailTask::ScanMailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                           std::shared_ptr<Mail> mail)
    : BizBaseTask(std::move(context), std::move(account)), mail_(std::move(mail)) {}

void ScanMailTask::process() {
    if (!mail_) return CompleteOnMain(shared_from_this(), std::make_shared<Error>(kRowsNotStoredCode, "no mail", false));
    const auto& attachments = mail_->attachList();
    // A scan result of 0 means no verdict yet, and a single one is enough to send the request.
    // Null entries count as scanned, and so does an empty list, which therefore succeeds without a
    // request.
    const bool allScanned = std::all_of(attachments.begin(), attachments.end(),
                                        [](const std::shared_ptr<Attachment>& a) { return !a || a->scanResult() != 0; });
    if (allScanned) {
        result_ = attachments;
        return complete(nullptr);
    }
    auto request = std::make_shared<ApiMailScanVirusRequest>(mail_->itemID());
    std::weak_ptr<ScanMailTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto scanned = std::dynamic_pointer_cast<ApiMailScanVirusResponse>(response);
        // An answer of another type is handled as one without verdicts: no attachment row is
        // updated and the result is empty.
        self->ProcessResponse(scanned ? scanned->results : std::vector<std::shared_ptr<AttachmentScanResult>>{});
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->complete(ErrorOfAnswer(response));
    };
    sendRequest(request);
}

void ScanMailTask::ProcessResponse(const std::vector<std::shared_ptr<AttachmentScanResult>>& results) {
    auto database = GetContext();
    if (!database) {
        return CompleteOnMain(shared_from_this(), std::make_shared<Error>(
                                                      kRowsNotStoredCode, "the account's user database is not open", false));
    }
    std::weak_ptr<ScanMailTask> weak = weak_from_this();
    // Shared by the write job, which fills it, and the completion, which reads it on "main" after
    // the job has ended.
    auto scanned = std::make_shared<std::vector<std::shared_ptr<Attachment>>>();
    database->executeWrite(
        [weak, results, scanned](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                                 gem::TransactionCompletion&) {
            auto self = weak.lock();
            // Unlike a job that needs only an id, this one reads the task's mail, so nothing is
            // written once the task is gone.
            if (!self) return;
            std::vector<std::shared_ptr<Attachment>> ordinary;
            std::vector<std::shared_ptr<Attachment>> inlined;
            // The rows are read again inside the transaction, so the verdicts go onto what is
            // stored now and not onto the list the mail object carried.
            const auto rows = AttachmentEntity::attachmentsInParentOnConnection(
                static_cast<int64_t>(self->mail_->rid()), connection, kMailParent);
            for (const auto& row : rows) {
                std::shared_ptr<Attachment> kept = row;
                // With rows A (inline), B and C and verdicts for A and B, the result holds the
                // updated A and B, the ordinary list B and C, and the inline list A. C keeps its
                // old state and is not in the result.
                auto verdict = std::find_if(results.begin(), results.end(), [&](const auto& result) {
                    return result && result->id == row->attachmentID();
                });
                if (verdict != results.end()) {
                    auto updated = row->mutableCopy();
                    updated->setScanResult((*verdict)->result);
                    // The loop goes on after a failed update, but the flag undoes the whole
                    // transaction, so no partial set of verdicts is stored.
                    if (!updated->updateObject(connection)) rollback = true;
                    scanned->push_back(updated);
                    kept = updated;
                }
                (row->isInline() ? inlined : ordinary).push_back(kept);
            }
            // The mail's own lists are replaced in the same transaction, so that they carry the
            // same verdicts as the attachment rows. Both keep the order in which the rows were
            // read.
            auto mail = self->mail_->mutableCopy();
            mail->setAttachList(std::move(ordinary));
            mail->setResourceList(std::move(inlined));
            if (!mail->updateObject(connection)) rollback = true;
        },
        AnswerOnMainAfterWrite(
            [weak, scanned](const ErrorPtr& error) {
                auto self = weak.lock();
                if (!self) return;
                // Copied only after a commit; on failure the result stays as it was, and verdicts
                // that were rolled back are not handed out.
                if (!error) self->result_ = *scanned;
                self->complete(error);
            },
            "the scan results could not be stored"));
}

void InstallScanMailTask() {
    auto seams = MailModuleTaskSeams::Get();
    seams.scanMailTask = [](const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account,
                            const std::shared_ptr<Mail>& mail) {
        auto task = std::make_shared<ScanMailTask>(context, account, mail);
        std::weak_ptr<ScanMailTask> weak = task;
        // The getter holds the task weakly, so keeping the getter does not keep the task alive;
        // once the task is gone it returns an empty list.
        return MailModuleTaskSeams::ScanTask{task, [weak] {
                                                 auto self = weak.lock();
                                                 return self ? self->result()
                                                             : std::vector<std::shared_ptr<Attachment>>{};
                                             }};
    };
    MailModuleTaskSeams::Set(seams);
}

}  // namespace wan
