// Sends one stored mail, or saves it as a server draft: uploads the
// attachment files the service does not hold yet (one at a time, in list
// order), turns cloud-drive big attachments into download links through the
// big-attachment plug-in (sends only), then sends one "sendMail" request and
// applies the answer to the local rows (send_mail_rows.cpp).
//
// The mail module queues it as an offline task on "mail_send_task_queue_id";
// the stored payload keeps only the mail's rid, the draft flag and the body
// progress, and everything else is read again when a restored task runs.
// Steps and errors go to the account's sending-state cache: 0 started, 1
// uploading, 2 sending, 3 done.
//
// Every end goes through `complete` exactly once per run, on "main"; a send
// that cannot go on because the service answered nothing usable (an upload
// without a location, a plug-in link that is empty, a 200 without a mail)
// fails with 300 and leaves the mail in the outbox carrying the error, so
// that nothing loops or reads past the answer.
//
// Threads: the queue calls the task on "main", request continuations arrive
// there and every continuation after a database job is posted there. Row
// updates run on the account database's write queue.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "attachment.h"
#include "big_attachment.h"
#include "mail.h"
#include "mail_body.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/offline/abs_task_creator.h"

namespace gem {
class ReadWriteConnection;
}

namespace wan {

class ApiBaseResponse;
class BigAttachmentPlugin;
class MailUpdateResponseEntity;

class SendMailTask final : public BizBaseTask, public std::enable_shared_from_this<SendMailTask> {
public:
    static constexpr const char* kClassName = "SendMailTask";
    static constexpr const char* kQueueId = "mail_send_task_queue_id";
    static constexpr int64_t kTimeoutSeconds = 600;
    // Error codes of the task.
    static constexpr int32_t kMailMissingCode = 203;
    static constexpr int32_t kPausedCode = 216;
    static constexpr int32_t kFileMissingCode = 217;
    static constexpr int32_t kTryAgainCode = 226;
    static constexpr int32_t kRefusedBaseCode = 227;
    static constexpr int32_t kNotDoneCode = 300;
    // Bytes counted for the request body and for the answer before their
    // real sizes are known.
    static constexpr int64_t kPlaceholderBytes = 1024;

    SendMailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::shared_ptr<Mail> mail,
                 std::weak_ptr<BigAttachmentPlugin> bigAttachmentPlugin, bool isDraft);
    // A task to be restored from its payload: no mail, rid 0, a send.
    SendMailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);
    ~SendMailTask() override;

    const char* className() override { return kClassName; }
    void process() override;
    void pause(const ErrorPtr& error) override;
    bool waiting(const ErrorPtr& error) override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;
    std::string slot_name() override;
    void mergeWithAnotherSelf(const AMTaskPtr& other) override;
    void payload_to_json(json11::Json::object& out) override;
    void payload_init_with_json(const json11::Json& in) override;

    int64_t mailRid() const { return mailRid_; }
    bool isDraft() const { return isDraft_; }
    const std::string& clientId() const { return clientId_; }
    bool suspended() const { return suspended_; }
    int64_t totalBodySendBytes() const { return totalBodySendBytes_; }
    int64_t bodySendingBytes() const { return bodySendingBytes_; }
    const std::shared_ptr<Mail>& mail() const { return mail_; }
    void setBigAttachmentPlugin(std::weak_ptr<BigAttachmentPlugin> plugin) { bigAttachmentPlugin_ = std::move(plugin); }

    // Progress of one attachment's upload, and the sum the progress
    // function hears.
    void updateAttachmentProgress(const std::shared_ptr<Attachment>& attachment, int64_t sent, int64_t total);
    void reportProgress(int64_t extraSent, int64_t extraTotal);

    // The row updates after the service's answer, each inside one job on
    // the write connection `connection`.
    void updateMail(const MailUpdateResponseEntity& answer, const std::shared_ptr<Mail>& mail,
                    const std::shared_ptr<gem::ReadWriteConnection>& connection);
    void updateMailForDraft(const MailUpdateResponseEntity& answer, const std::shared_ptr<MutableMail>& mail,
                            const std::shared_ptr<gem::ReadWriteConnection>& connection);
    void updateMailForSend(const MailUpdateResponseEntity& answer, const std::shared_ptr<MutableMail>& mail,
                           const std::shared_ptr<gem::ReadWriteConnection>& connection);
    void updateMailOnRejection(const ErrorPtr& error, const std::shared_ptr<gem::ReadWriteConnection>& connection);
    void updateMailOnFailure(const ErrorPtr& error, const std::shared_ptr<gem::ReadWriteConnection>& connection);
    void updateMailOnPause(const ErrorPtr& error, const std::shared_ptr<gem::ReadWriteConnection>& connection);

private:
    void useSendSettings();
    void onProcess();
    bool isMailExist();
    void tryToSendMail();
    bool localFileExists(const std::shared_ptr<Attachment>& attachment, std::string& url) const;
    void uploadAttachment(const std::shared_ptr<Attachment>& attachment, size_t index);
    // Takes the answer's location, the one value of the answer it uses: the
    // upload's continuation has read and checked it already.
    void processUploadAttachmentResponse(const std::shared_ptr<Attachment>& attachment, const std::string& location,
                                         size_t index);
    void finishBigAttachment(const std::shared_ptr<MutableBigAttachment>& bigAttachment);
    void onBigAttachmentLink(const std::shared_ptr<MutableBigAttachment>& bigAttachment, const std::string& link);
    void sendMail();
    bool isProxySend();
    void processSendMailResponse(const std::shared_ptr<ApiBaseResponse>& answer);
    void failWithErrorResponse(const std::shared_ptr<ApiBaseResponse>& answer);
    // The send cannot go on: the error goes to the cache and onto the row,
    // which stays in (or goes back to) where a failed send waits.
    void failOnRow(const ErrorPtr& error);
    void failWithError(const ErrorPtr& error);
    void onSuspend(const ErrorPtr& error, std::function<void()> callback);
    void setStep(int32_t step);
    void setCacheError(const ErrorPtr& error);
    void alarm(int32_t code, const std::string& text);

    bool isDraft_ = false;
    bool suspended_ = false;
    int64_t mailRid_ = 0;
    // Drawn once for this attempt and stored with the payload: every repeat,
    // also after a restart, carries it (see MailSyncEntity::SetClientId).
    std::string clientId_;
    std::shared_ptr<Mail> mail_;
    std::shared_ptr<MailBody> body_;
    std::weak_ptr<BigAttachmentPlugin> bigAttachmentPlugin_;
    std::vector<std::shared_ptr<Attachment>> attachments_;
    std::vector<std::shared_ptr<MutableBigAttachment>> bigAttachments_;
    int64_t totalBodySendBytes_ = 0;
    int64_t bodySendingBytes_ = 0;
    std::map<std::string, int64_t> attachmentSentBytes_;
    std::map<std::string, int64_t> attachmentTotalBytes_;
    std::vector<std::shared_ptr<Attachment>> needUploadAttachments_;
    bool needUploadFilled_ = false;
};

// Re-creates stored send tasks; registered under "SendMailTask".
class SendMailTaskCreator final : public AbsTaskCreator {
public:
    std::shared_ptr<BizBaseTask> CreateTask(const std::shared_ptr<SDKContext>& context,
                                            const std::shared_ptr<Account>& account) override;
};

// Registers the creator (once per process) and makes the native agent's
// send and draft-save operations build this task.
void InstallSendMailTask();

}  // namespace wan
