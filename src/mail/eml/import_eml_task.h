// Opens an EML message as a temporary mail: the service parses it (the
// preview endpoint), and the answer is stored as a Mail row of business type
// 5 with its body, recipients and attachment rows.
//
// Two forms: an EML attachment of a stored mail (mail id, attachment id,
// name), or an EML file on disk (path), which is uploaded first. An
// attachment imported once is found again by the pair (mail id, attachment
// id), kept in the row's `bizKey`, and is not sent again; a file import
// keeps an empty `bizKey`, which no look-up matches.
//
// The task ends once, on "main": success with `resultMail` set, only after
// the rows were committed; or failure (missing file 13, the refused upload
// or preview, or 300 when the rows could not be written).
//
// Threads: the task's steps run on "main"; the look-up on a read queue and
// the storing on the write queue of the account's database, both posting
// back to "main". `resultMail` is only touched on "main".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mail.h"
#include "src/mail/eml/eml_requests.h"
#include "src/mail_common/requests/api_content_requests.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class ImportEMLTask final : public BizBaseTask, public std::enable_shared_from_this<ImportEMLTask> {
public:
    static constexpr int32_t kTemporaryMailBizType = 5;
    static constexpr int32_t kFileMissingCode = 13;
    static constexpr int32_t kNotStoredCode = 300;

    // The `bizKey` of a mail imported from attachment `attachmentId` of mail
    // `mailId`; empty (matching nothing) without an attachment id. The pair,
    // not the attachment id alone: attachment ids are numbered per mail
    // ("1", "2", ...), so keyed by the id alone an EML attachment of one mail
    // would open the one imported earlier from another mail.
    static std::string AttachmentKey(const std::string& mailId, const std::string& attachmentId);

    ImportEMLTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string mailId,
                  std::string attachmentId, std::string attachmentName);
    ImportEMLTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string filePath);

    const char* className() override { return "ImportEMLTask"; }
    void process() override;

    void uploadFile(const std::string& path,
                    std::function<void(const std::shared_ptr<ApiUploadAttachmentResponse>&)> uploaded,
                    std::function<void(const std::shared_ptr<ApiBaseResponse>&)> failed);
    // Answers on "main" the newest stored mail of the attachment, or null.
    void tryQueryMailFromAttachment(const std::string& attachmentId,
                                    std::function<void(const std::shared_ptr<Mail>&)> found);
    // Builds and stores the temporary mail; `completion` runs on "main"
    // after the commit, with the write's error or null.
    void processResponse(const std::shared_ptr<ApiImportEMLResponse>& answer,
                         std::function<void(const ErrorPtr&)> completion);
    void failWithErrorResponse(const std::shared_ptr<ApiBaseResponse>& answer);

    const std::string mailId;
    const std::string attachmentId;
    const std::string filePath;
    const std::string attachmentName;
    std::shared_ptr<Mail> resultMail;

private:
    void preview(const std::shared_ptr<ApiImportEMLRequest>& request);
};

}  // namespace wan
