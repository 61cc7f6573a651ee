#include "src/mail/eml/import_eml_task.h"

#include <algorithm>
#include <cinttypes>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "mail_body.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/task/task_answers.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/mail_common/tables/attendee_entity.h"

namespace wan {

namespace {

constexpr const char* kImportEmlTaskModule = "ImportEMLTask";

using Items = std::map<std::string, json11::Json>;

const json11::Json& item(const Items& items, const char* key) {
    static const json11::Json null;
    auto found = items.find(key);
    return found == items.end() ? null : found->second;
}

// A value "read as text": texts as they are, numbers in their decimal form.
std::string textOf(const json11::Json& value) {
    if (value.is_string()) return value.string_value();
    if (value.is_number()) {
        const double number = value.number_value();
        const auto whole = value.longLong_value();
        return static_cast<double>(whole) == number ? std::to_string(whole) : std::to_string(number);
    }
    return std::string();
}

// One address: an object, or the first element of an array.
std::shared_ptr<AttendeeEntity> addressOf(const json11::Json& value) {
    auto entity = std::make_shared<AttendeeEntity>();
    if (value.is_object()) {
        entity->Unserialize(value);
    } else if (value.is_array() && !value.array_items().empty()) {
        entity->Unserialize(value.array_items().front());
    }
    return entity;
}

std::vector<std::shared_ptr<AttendeeEntity>> addressesOf(const json11::Json& value) {
    std::vector<std::shared_ptr<AttendeeEntity>> list;
    if (!value.is_array()) return list;
    for (const auto& element : value.array_items()) {
        auto entity = std::make_shared<AttendeeEntity>();
        entity->Unserialize(element);
        list.push_back(std::move(entity));
    }
    return list;
}

std::vector<std::shared_ptr<AttachmentEntity>> attachmentsOf(const json11::Json& value, bool isInline) {
    std::vector<std::shared_ptr<AttachmentEntity>> list;
    if (!value.is_array()) return list;
    for (const auto& element : value.array_items()) {
        auto entity = std::make_shared<AttachmentEntity>();
        entity->Unserialize(element);
        entity->setInline(isInline);
        list.push_back(std::move(entity));
    }
    return list;
}

// What the write job needs of a parsed answer.
struct ParsedMail {
    std::shared_ptr<MutableMail> mail;
    std::shared_ptr<AttendeeEntity> sender;
    std::shared_ptr<AttendeeEntity> from;
    std::shared_ptr<AttendeeEntity> replyTo;
    std::vector<std::shared_ptr<AttendeeEntity>> to;
    std::vector<std::shared_ptr<AttendeeEntity>> cc;
    std::vector<std::shared_ptr<AttendeeEntity>> bcc;
    std::vector<std::shared_ptr<AttachmentEntity>> attachments;
    std::vector<std::shared_ptr<AttachmentEntity>> resources;
    std::string html;
    std::string plain;
};

std::vector<std::shared_ptr<Attendee>> records(const std::vector<std::shared_ptr<AttendeeEntity>>& list,
                                               const std::shared_ptr<gem::Connection>& connection) {
    std::vector<std::shared_ptr<Attendee>> out;
    out.reserve(list.size());
    for (const auto& entity : list) {
        if (auto record = entity->toMutableAttendee(connection)) out.push_back(std::move(record));
    }
    return out;
}

// Writes the parsed mail's rows; false when one could not be written.
bool storeParsed(const ParsedMail& parsed, const std::shared_ptr<gem::ReadWriteConnection>& connection,
                 const std::shared_ptr<gem::Context>& context) {
    MutableMail& mail = *parsed.mail;
    mail.setSender(parsed.sender->toMutableAttendee(connection));
    mail.setFrom(parsed.from->toMutableAttendee(connection));
    mail.setReplyTo(parsed.replyTo->toMutableAttendee(connection));
    if (!parsed.bcc.empty()) mail.setBccRecipients(records(parsed.bcc, connection));
    if (!parsed.cc.empty()) mail.setCcRecipients(records(parsed.cc, connection));
    if (!parsed.to.empty()) mail.setToRecipients(records(parsed.to, connection));
    const auto rid = static_cast<int64_t>(mail.rid());
    auto save = [&](const std::vector<std::shared_ptr<AttachmentEntity>>& entities) {
        std::vector<std::shared_ptr<Attachment>> rows;
        for (const auto& entity : entities) {
            // An entry without a row (no id) is left out; the others keep their order.
            if (auto row = entity->saveToParent(connection, context, rid, kAttachmentParentMail, std::string())) {
                rows.push_back(std::move(row));
            }
        }
        return rows;
    };
    mail.setAttachList(save(parsed.attachments));
    mail.setResourceList(save(parsed.resources));
    auto body = std::make_shared<MutableMailBody>(context);
    body->setBody(!parsed.html.empty() ? parsed.html : parsed.plain);
    body->setIsFullBody(true);
    mail.setContentType(parsed.html.empty() ? 1 : 0);
    if (!body->insertObject(connection)) return false;
    mail.setMailBody(body);
    return mail.insertObject(connection);
}

}  // namespace

std::string ImportEMLTask::AttachmentKey(const std::string& mailId, const std::string& attachmentId) {
    if (attachmentId.empty()) return std::string();
    // A JSON pair cannot be mistaken for another pair, whatever the ids hold.
    return json11::Json(json11::Json::array{mailId, attachmentId}).dump();
}

ImportEMLTask::ImportEMLTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                             std::string mailId, std::string attachmentId, std::string attachmentName)
    : BizBaseTask(std::move(context), std::move(account)),
      mailId(std::move(mailId)),
      attachmentId(std::move(attachmentId)),
      attachmentName(std::move(attachmentName)) {}

ImportEMLTask::ImportEMLTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                             std::string filePath)
    : BizBaseTask(std::move(context), std::move(account)), filePath(std::move(filePath)) {}

void ImportEMLTask::process() {
    std::weak_ptr<ImportEMLTask> weak = weak_from_this();
    if (!filePath.empty()) {
        auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
        if (!files || !files->IsFileExist(filePath)) {
            return CompleteOnMain(shared_from_this(), std::make_shared<Error>(kFileMissingCode, "", false));
        }
        uploadFile(
            filePath,
            [weak](const std::shared_ptr<ApiUploadAttachmentResponse>& uploaded) {
                auto self = weak.lock();
                if (!self) return;
                const auto slash = self->filePath.find_last_of('/');
                const std::string name = slash == std::string::npos ? self->filePath : self->filePath.substr(slash + 1);
                self->preview(std::make_shared<ApiImportEMLRequest>(uploaded->tempLocation, name));
            },
            [weak](const std::shared_ptr<ApiBaseResponse>& answer) {
                if (auto self = weak.lock()) self->failWithErrorResponse(answer);
            });
        return;
    }
    tryQueryMailFromAttachment(attachmentId, [weak](const std::shared_ptr<Mail>& stored) {
        auto self = weak.lock();
        if (!self) return;
        if (stored) {
            LogInfo(kImportEmlTaskModule, "tryQueryMailFromAttachment_complete", self->identifier(),
                    "find mail(%s) from attachment(%s)", LogSafeText(stored->itemID()).c_str(),
                    LogSafeText(self->attachmentId).c_str());
            self->resultMail = stored;
            return self->complete(nullptr);
        }
        self->preview(std::make_shared<ApiImportEMLRequest>(self->mailId, self->attachmentId, self->attachmentName));
    });
}

void ImportEMLTask::preview(const std::shared_ptr<ApiImportEMLRequest>& request) {
    std::weak_ptr<ImportEMLTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiImportEMLResponse>(response);
        self->processResponse(answer ? answer : std::make_shared<ApiImportEMLResponse>(json11::Json()),
                              [weak](const ErrorPtr& error) {
                                  if (auto task = weak.lock()) task->complete(error);
                              });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        LogWarning(kImportEmlTaskModule, "import EML", self->identifier(), "fail (code: %d)",
                   response ? response->resultCode : -999);
        self->failWithErrorResponse(response);
    };
    sendRequest(request);
}

void ImportEMLTask::uploadFile(const std::string& path,
                               std::function<void(const std::shared_ptr<ApiUploadAttachmentResponse>&)> uploaded,
                               std::function<void(const std::shared_ptr<ApiBaseResponse>&)> failed) {
    LogInfo(kImportEmlTaskModule, "uploadFile", identifier(), "file url = %s", LogSafeText(path).c_str());
    auto request = std::make_shared<ApiUploadAttachmentRequest>(zorvel::StringUtils::URLFromFilePath(path));
    std::weak_ptr<ImportEMLTask> weak = weak_from_this();
    request->onSuccess = [weak, uploaded](const std::shared_ptr<ApiBaseResponse>& response) {
        if (weak.expired()) return;
        auto answer = std::dynamic_pointer_cast<ApiUploadAttachmentResponse>(response);
        uploaded(answer ? answer : std::make_shared<ApiUploadAttachmentResponse>(json11::Json()));
    };
    request->onFailure = [weak, failed, path](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        LogWarning(kImportEmlTaskModule, "uploadFile", self->identifier(), "file(local %s) upload fail (code: %d)",
                   LogSafeText(path).c_str(), response ? response->resultCode : -999);
        failed(response);
    };
    sendRequest(request);
}

void ImportEMLTask::tryQueryMailFromAttachment(const std::string& attachment,
                                               std::function<void(const std::shared_ptr<Mail>&)> found) {
    auto answer = [found](std::shared_ptr<Mail> mail) {
        postToMain([found, mail = std::move(mail)] { found(mail); });
    };
    const std::string key = AttachmentKey(mailId, attachment);
    auto database = GetContext();
    // An empty key would find every file import.
    if (key.empty() || !database) return answer(nullptr);
    const bool queued = database->executeRead([key, answer](const std::shared_ptr<gem::ReadConnection>& c) {
        auto mails = MailUtil::mailsWithBizKey(c, key, kTemporaryMailBizType);
        answer(mails.empty() ? nullptr : mails.front());
    });
    if (!queued) answer(nullptr);
}

void ImportEMLTask::processResponse(const std::shared_ptr<ApiImportEMLResponse>& answer,
                                    std::function<void(const ErrorPtr&)> completion) {
    auto database = GetContext();
    if (!database) {
        return completion(std::make_shared<Error>(kNotStoredCode, "the account's user database is not open", false));
    }
    const Items items = answer->mailItems;
    auto parsed = std::make_shared<ParsedMail>();
    parsed->mail = std::make_shared<MutableMail>(database);
    MutableMail& mail = *parsed->mail;

    parsed->replyTo = addressOf(item(items, "replyTo"));
    parsed->from = addressOf(item(items, "from"));
    const auto& sender = item(items, "sender");
    parsed->sender = sender.is_null() ? parsed->from : addressOf(sender);
    parsed->cc = addressesOf(item(items, "cc"));
    parsed->bcc = addressesOf(item(items, "bcc"));
    parsed->to = addressesOf(item(items, "to"));

    if (const auto& v = item(items, "messageId"); v.is_string()) mail.setMessageID(v.string_value());
    if (const auto& v = item(items, "subject"); !v.is_null()) {
        std::string subject = textOf(v);
        subject.erase(std::remove(subject.begin(), subject.end(), '\t'), subject.end());
        mail.setSubject(subject);
    }
    if (const auto& v = item(items, "priority"); !v.is_null()) mail.setPriority(v.int_value());
    if (const auto& v = item(items, "date"); v.is_object()) mail.setSendDate(v["second"].longLong_value());
    if (const auto& v = item(items, "summary"); !v.is_null()) mail.setBrief(textOf(v));
    if (const auto& v = item(items, "itemId"); !v.is_null()) mail.setItemID(textOf(v));
    mail.setIsReplied(false);
    mail.setIsRead(true);
    mail.setIsForwarded(false);
    mail.setIsFromSearch(false);

    const auto& content = item(items, "bodyAndAttach");
    parsed->attachments = attachmentsOf(content["attachmentList"], false);
    parsed->resources = attachmentsOf(content["resourceList"], true);
    mail.setHasAttachment(!parsed->attachments.empty());
    parsed->html = content["bodyHtml"].string_value();
    parsed->plain = content["bodyPlain"].string_value();

    mail.setBizType(kTemporaryMailBizType);
    mail.setBizKey(AttachmentKey(mailId, attachmentId));
    mail.setLocalID(zorvel::StringUtils::generateUUID());
    if (mail.rid() == 0) mail.addToContext(database);
    resultMail = parsed->mail;

    database->executeWrite(
        [parsed, database](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                           gem::TransactionCompletion&) {
            if (!storeParsed(*parsed, connection, database)) rollback = true;
        },
        AnswerOnMainAfterWrite(std::move(completion), "the mail was not stored"));
}

void ImportEMLTask::failWithErrorResponse(const std::shared_ptr<ApiBaseResponse>& answer) {
    CompleteOnMain(shared_from_this(), ErrorOfAnswer(answer));
}

}  // namespace wan
