#include "src/mail/eml/save_eml_as_temp_file_task.h"

#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "attachment.h"
#include "attendee.h"
#include "gem/context.h"
#include "src/mail/task/task_answers.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/tables/attachment_entity.h"

namespace wan {

namespace {

// The local folder of mails being composed.
constexpr int32_t kComposingFolderType = 9;

}  // namespace

SaveEmlAsTempFileTask::SaveEmlAsTempFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                             std::string mailId)
    : BizBaseTask(std::move(context), account),
      mailId(std::move(mailId)),
      senderName_(account ? account->nickname() : std::string()) {}

void SaveEmlAsTempFileTask::process() {
    auto request = std::make_shared<ApiSaveEmlAsTempFileRequest>(mailId);
    std::weak_ptr<SaveEmlAsTempFileTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiSaveEmlAsTempFileResponse>(response);
        const auto& data = answer ? answer->reply["data"] : json11::Json();
        // The size is read whole, not cut to 32 bits: a file of 2 GiB or more
        // would otherwise be stored with a wrong, even negative, byte length.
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
    auto attachment = std::make_shared<MutableAttachment>(database);
    const std::string email = accountKey;
    const std::string senderName = senderName_;
    auto missingFolder = std::make_shared<bool>(false);
    std::weak_ptr<SaveEmlAsTempFileTask> weak = weak_from_this();
    database->executeWrite(
        [mail, attachment, database, email, senderName, tempUrl, name, size, missingFolder](
            const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback, gem::TransactionCompletion&) {
            // The new mail is composed: without the composing folder it
            // would belong nowhere.
            auto composing = GetFolderWithType(connection, kComposingFolderType);
            if (!composing) {
                *missingFolder = true;
                return;
            }
            mail->setFolder(composing);
            mail->setIsRead(true);
            mail->setReferType(0);
            auto me = std::make_shared<MutableAttendee>(database);
            me->setEmail(email);
            me->setName(senderName);
            mail->setSender(me);
            mail->setFrom(me);
            if (!mail->insertObject(connection)) {
                rollback = true;
                return;
            }
            mail->setLocalID(zorvel::StringUtils::generateUUID());
            mail->setPriority(3);
            mail->setHasAttachment(true);
            attachment->setParentRID(static_cast<int64_t>(mail->rid()));
            attachment->setTempLocationAtServer(tempUrl);
            attachment->setFileNameInServer(name);
            attachment->setByteLength(size);
            attachment->setParentType(kAttachmentParentMail);
            attachment->setIsInline(false);
            // The update also writes the mail's attachment list: the compose
            // window and the send take a mail's attachments from it, so
            // without it the forwarded file would be neither shown nor sent.
            mail->setAttachList({attachment});
            if (!mail->updateObject(connection) || !attachment->insertObject(connection)) rollback = true;
        },
        AnswerOnMainAfterWrite(
            [weak, mail, missingFolder](const ErrorPtr& error) {
                auto self = weak.lock();
                if (!self) return;
                if (*missingFolder) return self->complete(std::make_shared<Error>(kNotStoredCode, "folder is not exist", false));
                if (!error) self->resultMail = mail;
                self->complete(error);
            },
            "the mail was not stored"));
}

}  // namespace wan
