// The local rows after the service answered a send or a draft save: the mail
// takes the service's ids, a saved draft its attachments' ids and the quoted
// mail in its body, a sent mail marks the mail it answers or forwards and
// leaves the outbox for the local holding folder, and a rejected, failed or
// paused send records its error on the row.
//
// Threads: each update runs inside one job on the account database's write
// connection, handed in.
#include <utility>
#include <vector>

#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "src/mail/requests/mail_requests.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/task/send_mail_task.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/tables/attachment_entity.h"

namespace wan {

namespace {

constexpr const char* kSendMailRowsModule = "SendMailTask";
constexpr const char* kLifecycle = "Mail_Lifecycle";
constexpr int32_t kOutboxType = 7;
constexpr int32_t kHoldingType = 12;
constexpr const char* kHoldingFolderId = "localIDForRecyler";
constexpr const char* kHoldingFolderName = "localNameForRecyler";
constexpr int32_t kDraftReferType = 4;
constexpr int32_t kForwardReferType = 3;
constexpr int32_t kReplyReferType = 1;
constexpr int32_t kReplyAllReferType = 2;

std::shared_ptr<Folder> holdingFolder(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                      const std::shared_ptr<gem::Context>& context) {
    if (auto found = GetFolderWithType(connection, kHoldingType)) return found;
    if (!context) return nullptr;
    auto folder = std::make_shared<MutableFolder>(context);
    folder->setFolderID(kHoldingFolderId);
    folder->setName(kHoldingFolderName);
    folder->setType(kHoldingType);
    folder->setPath(std::string(kHoldingFolderName) + "/");
    folder->setIsLocalFolder(true);
    if (!folder->insertObject(connection)) return nullptr;
    return folder;
}

void writeError(const std::shared_ptr<MutableMail>& copy, const ErrorPtr& error, int32_t defaultCode) {
    copy->setSendErrorCode(error ? static_cast<int32_t>(error->error_code()) : defaultCode);
    copy->setSendErrorMsg(error ? error->error_msg() : std::string());
}

}  // namespace

void SendMailTask::updateMail(const MailUpdateResponseEntity& answer, const std::shared_ptr<Mail>& mail,
                              const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    auto row = mail ? Mail::objectWithRID(mail->rid(), connection) : nullptr;
    if (!row) {
        LogInfo(kSendMailRowsModule, "updateMail", identifier(), "the current mail(itemid:%s) snapshot has deleted",
                mail ? mail->itemID().c_str() : "");
        return;
    }
    auto copy = row->mutableCopy();
    if (!answer.itemId.empty()) {
        auto holder = MailUtil::mailWithItemId(connection, answer.itemId);
        if (holder && holder->rid() != copy->rid()) {
            // A sync brought the sent mail first: that row stays.
            LogError(kSendMailRowsModule, "updateMail", identifier(), "snapshot mail(itemId:%s) existed, mail (itemId:%s) also existed",
                     copy->itemID().c_str(), answer.itemId.c_str());
            copy->deleteObject(connection);
            return;
        }
        if (!holder) {
            LogInfo(kSendMailRowsModule, "updateMail", identifier(), "update mail(itemId:%s) snapshot --> itemId:%s",
                    copy->itemID().c_str(), answer.itemId.c_str());
            copy->setItemID(answer.itemId);
        }
    }
    if (!answer.messageId.empty()) copy->setMessageID(answer.messageId);
    if (copy->referType() == kDraftReferType) {
        updateMailForDraft(answer, copy, connection);
    } else {
        updateMailForSend(copy, connection);
    }
}

void SendMailTask::updateMailForDraft(const MailUpdateResponseEntity& answer, const std::shared_ptr<MutableMail>& mail,
                                      const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    const auto rows = AttachmentEntity::attachmentsInParentOnConnection(static_cast<int64_t>(mail->rid()), connection,
                                                                        kAttachmentParentMail);
    LogInfo(kSendMailRowsModule, "updateMailForDraft", identifier(),
            "save draft success (itemId:%s, messageId:%s, total attachments:%d, attachmentIdList:%d, resourceIdList:%d)",
            answer.itemId.c_str(), answer.messageId.c_str(), static_cast<int>(rows.size()),
            static_cast<int>(answer.attachList.size()), static_cast<int>(answer.resourceList.size()));
    std::vector<std::shared_ptr<Attachment>> normal;
    std::vector<std::shared_ptr<Attachment>> resources;
    for (const auto& row : rows) (row->isInline() ? resources : normal).push_back(row);
    std::vector<std::shared_ptr<MutableAttachment>> changed;
    if (!answer.attachList.empty() && answer.attachList.size() == normal.size()) {
        for (size_t i = 0; i < normal.size(); ++i) {
            auto copy = normal[i]->mutableCopy();
            copy->setAttachmentID(answer.attachList[i]);
            normal[i] = copy;
            changed.push_back(copy);
        }
    }
    if (!answer.resourceList.empty() && answer.resourceList.size() == resources.size()) {
        for (size_t i = 0; i < resources.size(); ++i) {
            auto copy = resources[i]->mutableCopy();
            copy->setAttachmentID(answer.resourceList[i]);
            copy->setItemId("");
            resources[i] = copy;
            changed.push_back(copy);
        }
    }
    mail->setAttachList(std::move(normal));
    mail->setResourceList(std::move(resources));
    for (const auto& copy : changed) copy->updateObject(connection);
    if (mail->autoQuote()) {
        if (auto body = mail->mailBody(connection)) {
            std::string text = body->body() + mail->referHtmlHeader();
            if (!mail->referHtmlMailBody().empty()) text += "<blockquote>" + mail->referHtmlMailBody() + "</blockquote>";
            auto bodyCopy = body->mutableCopy();
            bodyCopy->setBody(text);
            bodyCopy->updateObject(connection);
        }
    }
    LogInfo(kLifecycle, "Update", identifier(), "(itemid = %s, localid = %s, rid = %lld) from update draft",
            mail->itemID().c_str(), mail->localID().c_str(), static_cast<long long>(mail->rid()));
    mail->setReferItemID("");
    mail->updateObject(connection);
}

void SendMailTask::updateMailForSend(const std::shared_ptr<MutableMail>& mail,
                                     const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    const int32_t referType = mail->referType();
    const bool forward = referType == kForwardReferType;
    const bool reply = referType == kReplyReferType || referType == kReplyAllReferType;
    if ((forward || reply) && !mail->referItemID().empty()) {
        if (auto answered = MailUtil::mailWithItemId(connection, mail->referItemID())) {
            auto copy = answered->mutableCopy();
            if (forward) copy->setIsForwarded(true);
            if (reply) copy->setIsReplied(true);
            copy->updateObject(connection);
        }
    }
    LogInfo(kLifecycle, "Delete", identifier(), "(itemid = %s, localid = %s, rid = %lld) from after send",
            mail->itemID().c_str(), mail->localID().c_str(), static_cast<long long>(mail->rid()));
    if (auto folder = holdingFolder(connection, GetContext())) mail->setFolder(folder);
    mail->updateObject(connection);
    const int32_t outboxCount = MailUtil::updateFolderMailCount(connection, GetFolderWithType(connection, kOutboxType));
    LogInfo(kSendMailRowsModule, "updateMailForSend", identifier(),
            "mail(%s) send success, remove from outbox, update folder mails count(%d)", mail->messageID().c_str(),
            outboxCount);
}

void SendMailTask::updateMailOnRejection(const ErrorPtr& error,
                                         const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    if (!mail_) return;
    auto copy = mail_->mutableCopy();
    auto current = copy->folder(connection);
    auto outbox = GetFolderWithType(connection, kOutboxType);
    if (current && current->type() == kOutboxType) {
        const int32_t count = MailUtil::updateFolderMailCount(connection, current);
        LogInfo("", "", "", "mail send fail, add to outbox, update folder mails count %d", count);
    } else if (outbox) {
        copy->setFolder(outbox);
    }
    writeError(copy, error, 0);
    copy->updateObject(connection);
    MailUtil::updateFolderMailCount(connection, outbox);
}

void SendMailTask::updateMailOnFailure(const ErrorPtr& error,
                                       const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    if (!mail_) return;
    auto copy = mail_->mutableCopy();
    auto current = copy->folder(connection);
    if (current && current->type() == kOutboxType) {
        const int32_t count = MailUtil::updateFolderMailCount(connection, current);
        LogInfo(kSendMailRowsModule, "failWithErrorResponse", "", "mail send fail, add to outbox, update folder mails count %d",
                count);
    }
    writeError(copy, error, 0);
    copy->updateObject(connection);
}

void SendMailTask::updateMailOnPause(const ErrorPtr& error,
                                     const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    if (!mail_) {
        if (mailRid_ < 1) return;
        mail_ = Mail::objectWithRID(static_cast<uint64_t>(mailRid_), connection);
        if (!mail_) return;
    }
    auto copy = mail_->mutableCopy();
    auto current = copy->folder(connection);
    if (current && current->type() == kOutboxType) {
        const int32_t count = MailUtil::updateFolderMailCount(connection, current);
        LogInfo(kSendMailRowsModule, "pause", identifier(), "mail send pause, update folder mails count %d", count);
    }
    writeError(copy, error, kPausedCode);
    if (copy->updateObject(connection)) mail_ = copy;
}

}  // namespace wan
