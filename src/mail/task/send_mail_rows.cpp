// The local rows after the service answered a send or a draft save: the mail
// takes the service's ids and its attachments theirs, a saved draft the
// quoted mail in its body, a sent mail marks the mail it answers or forwards
// and leaves the outbox for the local holding folder, and a rejected, failed
// or paused send records its error on the row.
//
// Threads: each update runs inside one job on the account database's write
// connection, handed in.
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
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

// A mail's attachment rows with the ids the service gave them: ordinary and
// inline rows apart, each list in the order the request carried it (the
// order of the rows on the connection). A list whose count differs from the
// service's keeps its rows as they are. `changed` holds the copies that took
// an id, for the caller to write.
struct ServerAttachmentIds {
    std::vector<std::shared_ptr<Attachment>> normal;
    std::vector<std::shared_ptr<Attachment>> resources;
    std::vector<std::shared_ptr<MutableAttachment>> changed;
};

ServerAttachmentIds withServerAttachmentIds(const MailUpdateResponseEntity& answer,
                                            std::vector<std::shared_ptr<Attachment>> rows) {
    ServerAttachmentIds out;
    for (auto& row : rows) (row->isInline() ? out.resources : out.normal).push_back(std::move(row));
    auto assign = [&out](std::vector<std::shared_ptr<Attachment>>& list, const std::vector<std::string>& ids) {
        if (ids.empty() || ids.size() != list.size()) return;
        for (size_t i = 0; i < list.size(); ++i) {
            auto copy = list[i]->mutableCopy();
            copy->setAttachmentID(ids[i]);
            list[i] = copy;
            out.changed.push_back(copy);
        }
    };
    assign(out.normal, answer.attachList);
    assign(out.resources, answer.resourceList);
    return out;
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
        updateMailForSend(answer, copy, connection);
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
    auto named = withServerAttachmentIds(answer, rows);
    // A saved draft's pictures are its own now, no longer the quoted mail's.
    for (const auto& copy : named.changed) {
        if (copy->isInline()) copy->setItemId("");
    }
    mail->setAttachList(std::move(named.normal));
    mail->setResourceList(std::move(named.resources));
    for (const auto& copy : named.changed) copy->updateObject(connection);
    if (mail->autoQuote()) {
        if (auto body = mail->mailBody(connection)) {
            std::string text = body->body() + mail->referHtmlHeader();
            if (!mail->referHtmlMailBody().empty()) text += "<blockquote>" + mail->referHtmlMailBody() + "</blockquote>";
            auto bodyCopy = body->mutableCopy();
            bodyCopy->setBody(text);
            // Marked whole, as it now is: left marked not whole, the body gets the quote shown again below it.
            bodyCopy->setIsFullBody(true);
            bodyCopy->updateObject(connection);
        }
    }
    LogInfo(kLifecycle, "Update", identifier(), "(itemid = %s, localid = %s, rid = %lld) from update draft",
            mail->itemID().c_str(), mail->localID().c_str(), static_cast<long long>(mail->rid()));
    mail->setReferItemID("");
    mail->updateObject(connection);
}

void SendMailTask::updateMailForSend(const MailUpdateResponseEntity& answer, const std::shared_ptr<MutableMail>& mail,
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
    // The sent rows take the service's ids: the sync that later brings the
    // sent mail finds them by these ids, where rows without one would get
    // the service's copies filed beside them (each file listed twice).
    const auto rows = AttachmentEntity::attachmentsInParentOnConnection(static_cast<int64_t>(mail->rid()), connection,
                                                                        kAttachmentParentMail);
    auto named = withServerAttachmentIds(answer, rows);
    for (const auto& copy : named.changed) copy->updateObject(connection);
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
        zorvel::Logger::info(FormatText("mail send fail, add to outbox, update folder mails count %d", count));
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
