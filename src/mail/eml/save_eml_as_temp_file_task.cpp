#include "src/mail/eml/save_eml_as_temp_file_task.h"

#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "attachment.h"
#include "gem/context.h"
#include "src/mail/task/task_answers.h"
#include "src/mail_common/tables/attachment_entity.h"

namespace wan {

SaveEmlAsTempFileTask::SaveEmlAsTempFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                             std::string mailId)
    : BizBaseTask(std::move(context), std::move(account)), mailId(std::move(mailId)) {}

void SaveEmlAsTempFileTask::process() {
    auto request = std::make_shared<ApiSaveEmlAsTempFileRequest>(mailId);
    std::weak_ptr<SaveEmlAsTempFileTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiSaveEmlAsTempFileResponse>(response);
        const auto& data = answer ? answer->reply["data"] : json11::Json();
        self->store(data["tempUrl"].string_value(), data["name"].string_value(), data["size"].longLong_value());
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->complete(ErrorOfAnswer(response));
    };
    sendRequest(request);
}

void SaveEmlAsTempFileTask::store(const std::string& tempUrl, const std::string& name, int64_t size) {
    auto database = GetContext();
    if (!database) {
        return complete(std::make_shared<Error>(kNotStoredCode, "the account's user database is not open", false));
    }
    auto mail = std::make_shared<MutableMail>(database);
    mail->setLocalID(zorvel::StringUtils::generateUUID());
    mail->setIsRead(true);
    mail->setHasAttachment(true);
    mail->addToContext(database);
    auto attachment = std::make_shared<MutableAttachment>();
    attachment->setLocalID(zorvel::StringUtils::generateUUID());
    attachment->setFileNameInServer(name);
    attachment->setByteLength(size);
    attachment->setTempLocationAtServer(tempUrl);
    attachment->setIsInline(false);
    attachment->setParentType(kAttachmentParentMail);
    attachment->setParentRID(static_cast<int64_t>(mail->rid()));
    attachment->setScanResult(0);
    attachment->addToContext(database);
    mail->setAttachList({attachment});
    resultMail = mail;

    std::weak_ptr<SaveEmlAsTempFileTask> weak = weak_from_this();
    database->executeWrite(
        [mail, attachment](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                           gem::TransactionCompletion&) {
            if (!attachment->insertObject(connection) || !mail->insertObject(connection)) rollback = true;
        },
        AnswerOnMainAfterWrite(
            [weak](const ErrorPtr& error) {
                if (auto self = weak.lock()) self->complete(error);
            },
            "the mail was not stored"));
}

}  // namespace wan
