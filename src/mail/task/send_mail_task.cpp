/*
 * Sends one mail, or saves it as a draft, as a chain of asynchronous steps. process() makes sure
 * the mail is loaded, onProcess() loads its body and attachments, and tryToSendMail() then does
 * one step per call: upload the next file, get the next big attachment's link, or send the mail.
 * The callbacks of the first two kinds of step change `attachments_` or `bigAttachments_` and call
 * tryToSendMail() again, so those lists are what moves the chain forward. Failures of requests and
 * rejected sends are written to the sending state cache and to the mail's row before the task
 * completes. The row updates themselves are in send_mail_rows.cpp.
 */
#include "src/mail/task/send_mail_task.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/codec/big_attachment_plugin.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/requests/mail_requests.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/tables/mail_sending_state_cache.h"
#include "src/mail_common/requests/api_content_requests.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "src/skeleton/user/user_profile.h"

namespace wan {

namespace {

constexpr const char* kSendMailTaskModule = "SendMailTask";
// Has to equal kDraftReferType in send_mail_rows.cpp: here it excuses a mail from the existence
// check, there it picks the draft's row update.
constexpr int32_t kSendMailTaskDraftReferType = 4;
// These three are compared with the result of the one mail inside the answer, not with the result
// of the request that carried it.
constexpr int64_t kResultSent = 200;
constexpr int64_t kResultTryAgain = 1201;
constexpr int64_t kResultRefused = 1202;

// Read from the steady clock, so a change of the system time can't distort a duration; only the
// difference of two readings means anything.
int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<zorvel_gen::AppMonitor> appMonitor() { return PlatformImpHolder::sharedInstance()->app_monitor; }

// Maps a failed request to the task's error. A null answer has no code to pass on and becomes
// -999.
ErrorPtr errorOfAnswer(const std::shared_ptr<ApiBaseResponse>& answer) {
    if (!answer) return std::make_shared<Error>(-999, "no answer", false);
    return std::make_shared<Error>(answer->resultCode, answer->resultMsg, true);
}

}  // namespace

// Members are initialised in the order of their declaration, not in the order written here:
// `mailRid_` has to be declared ahead of `mail_`, since it reads `mail` before that pointer is
// moved away.
SendMailTask::SendMailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                           std::shared_ptr<Mail> mail, std::weak_ptr<BigAttachmentPlugin> bigAttachmentPlugin,
                           bool isDraft)
    : BizBaseTask(std::move(context), std::move(account)),
      isDraft_(isDraft),
      mailRid_(mail ? static_cast<int64_t>(mail->rid()) : 0),
      mail_(std::move(mail)),
      bigAttachmentPlugin_(std::move(bigAttachmentPlugin)) {
    // One id for this attempt of the action, whatever happens to it.
    clientId_ = zorvel::random_uuid();
    useSendSettings();
}

SendMailTask::SendMailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)) {
    // A send restored after a restart is the same send, with the same long
    // uploads: with 120 seconds and the overdue failure the queue would fail
    // a restored send of large attachments while it still uploads.
    useSendSettings();
}

void SendMailTask::useSendSettings() {
    // A send with large attachments may take long, and only the service's
    // answer ends it: the queue's health check only logs it.
    timeoutSeconds = kTimeoutSeconds;
    // Both constructors must come through here, as these settings are not part of the stored
    // payload.
    timeoutEnabled = false;
    endOnNetworkError = false;
}

SendMailTask::~SendMailTask() = default;

// ---- queue operations

void SendMailTask::process() {
    // A task built with its mail starts at once; one restored from its payload knows only the row
    // id and has to read the mail first.
    if (mail_) return onProcess();
    if (mailRid_ < 1) return complete(std::make_shared<Error>(kMailMissingCode, "", false));
    LogInfo(kSendMailTaskModule, "process", identifier(), "this task is restored, mailRId = %lld",
            static_cast<long long>(mailRid_));
    auto db = GetContext();
    if (!db) return complete(std::make_shared<Error>(kMailMissingCode, "", false));
    std::weak_ptr<SendMailTask> weak = weak_from_this();
    const auto rid = static_cast<uint64_t>(mailRid_);
    const bool started = db->executeRead([weak, rid](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto found = Mail::objectWithRID(rid, connection);
        // `mail_` is set on main rather than in the read job. A row that was not found arrives as
        // null, and onProcess() ends the task for it.
        postToMain([weak, found] {
            auto self = weak.lock();
            if (!self) return;
            self->mail_ = found;
            self->onProcess();
        });
    });
    // When the read did not start, nothing will post back, so the task has to end here.
    if (!started) complete(std::make_shared<Error>(kMailMissingCode, "", false));
}

void SendMailTask::onProcess() {
    if (!mail_) return complete(std::make_shared<Error>(kMailMissingCode, "", false));
    // The mail enters the cache under its row id before any check, so the later setStep() and
    // setCacheError() calls concern a mail the cache has been told about.
    if (auto cache = MailSendingStateCache::InstanceForEmail(accountKey)) cache->AddSendingMail(mailRid_, true);
    // A new run may be paused again: without this reset, pause() would skip recording the second
    // pause on the row.
    suspended_ = false;
    // A draft goes on even when no row has its item id; any other mail that has disappeared ends
    // the task.
    if (!isMailExist() && mail_->referType() != kSendMailTaskDraftReferType) {
        LogInfo(kSendMailTaskModule, "process", identifier(), "%s", "mail not exist");
        return complete(std::make_shared<Error>(kMailMissingCode, "", false));
    }
    LogInfo(kSendMailTaskModule, "onProcess", identifier(), "check mail(%lld, %s, %s) body(rid=%lld)",
            static_cast<long long>(mailRid_), mail_->itemID().c_str(), mail_->localID().c_str(),
            static_cast<long long>(mail_->mailBodyRID()));
    auto db = GetContext();
    body_ = db ? MailBody::objectWithRID(mail_->mailBodyRID(), db) : nullptr;
    if (!body_) {
        alarm(kMailMissingCode, "mail body not exist");
        return complete(std::make_shared<Error>(kMailMissingCode, "", false));
    }
    // Read from the rows on every run. An upload finished in an earlier run has its location
    // stored there, so tryToSendMail() does not upload that file again.
    attachments_ = AttachmentEntity::attachmentsInParent(mailRid_, db, kAttachmentParentMail);
    // The links are set on these copies and reach `mail_` only when all are there. A run that
    // stops halfway therefore starts over from the links `mail_` already had.
    bigAttachments_.clear();
    for (const auto& big : mail_->bigAttachList()) {
        if (big) bigAttachments_.push_back(big->mutableCopy());
    }
    tryToSendMail();
}

bool SendMailTask::isMailExist() {
    // A mail without an item id can't be looked up by one and counts as existing.
    if (mail_->itemID().empty()) return true;
    auto db = GetContext();
    if (!db) return false;
    bool exists = false;
    const std::string itemId = mail_->itemID();
    // The call waits for the job, which is why the job may capture `exists` and `itemId` by
    // reference.
    db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        exists = MailUtil::mailWithItemId(connection, itemId) != nullptr;
    });
    return exists;
}

void SendMailTask::pause(const ErrorPtr& error) {
    BizBaseTask::pause(error);
    // Keeps a repeated pause from writing the row again with another error. waiting() does not
    // touch this flag, so a pause that follows a wait is still recorded.
    if (suspended_) return;
    suspended_ = true;
    onSuspend(error, nullptr);
}

bool SendMailTask::waiting(const ErrorPtr& error) {
    // A send told to give up on an unreachable network ends here with the
    // network error rather than waiting for the network to come back.
    if (!BizBaseTask::waiting(error)) return false;
    if (error) {
        LogInfo(kSendMailTaskModule, "waiting", identifier(), "waiting on error(%lld, %s)",
                static_cast<long long>(error->error_code()), LogSafeText(error->error_msg()).c_str());
    }
    std::weak_ptr<SendMailTask> weak = weak_from_this();
    // Runs after the row has been written: the mail stays in the cache, now added with false, and
    // takes the error it waits on, if there is one.
    onSuspend(error, [weak, error] {
        auto self = weak.lock();
        if (!self) return;
        auto cache = MailSendingStateCache::InstanceForEmail(self->accountKey);
        if (!cache) return;
        cache->AddSendingMail(self->mailRid_, false);
        if (error) cache->UpdateError(self->mailRid_, static_cast<int32_t>(error->error_code()), error->error_msg());
    });
    return true;
}

// Records the interruption on the mail's row and returns only when that write is done. Without an
// error, updateMailOnPause() stores kPausedCode and an empty message. The callback runs even when
// there is no database.
void SendMailTask::onSuspend(const ErrorPtr& error, std::function<void()> callback) {
    if (auto db = GetContext()) {
        db->executeReadWriteAndWait(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& connection) { updateMailOnPause(error, connection); });
    }
    if (callback) callback();
}

KVTaskRetryType SendMailTask::retryType(const ErrorPtr& error) {
    // Only the answer 1201, turned into kTryAgainCode by processSendMailResponse(), is retried
    // here, and only while `retryCount` is below kRetryLimit. Every other error, and a 1201 past
    // the limit, is left to the base class.
    if (error && error->error_code() == kTryAgainCode && retryCount < kRetryLimit) return KVTaskRetryTypeRetry;
    return BizBaseTask::retryType(error);
}

// Names the mail and the action: a mail with item id 5 gives "id[5]-Save" as a draft and
// "id[5]-Send" as a send, so the two never share a name. The local id is used only while there is
// no item id. A mail that can't be loaded, or has neither id, gives an empty name.
std::string SendMailTask::slot_name() {
    if (!mail_ && mailRid_ >= 1) {
        // A restored task may be asked for its name before process() has loaded the mail, so the
        // mail is read here on the calling thread and kept.
        if (auto db = GetContext()) mail_ = Mail::objectWithRID(static_cast<uint64_t>(mailRid_), db);
    }
    if (!mail_) return "";
    const char* kind = isDraft_ ? "-Save" : "-Send";
    if (!mail_->itemID().empty()) return "id[" + mail_->itemID() + "]" + kind;
    if (!mail_->localID().empty()) return "u[" + mail_->localID() + "]" + kind;
    return "";
}

void SendMailTask::mergeWithAnotherSelf(const AMTaskPtr& other) {
    // Must come before `mailRid_` is replaced below: afterwards the old mail's entry could no
    // longer be addressed.
    if (auto cache = MailSendingStateCache::InstanceForEmail(accountKey)) cache->RemoveSendingMail(mailRid_);
    if (mail_) {
        if (!mail_->itemID().empty()) {
            LogInfo(kSendMailTaskModule, "mergeWithAnotherSelf", identifier(),
                    "merge from task(isDraft=%d) for a synced mail(localid = %s, itemid = %s)", isDraft_ ? 1 : 0,
                    mail_->localID().c_str(), mail_->itemID().c_str());
        } else {
            LogInfo(kSendMailTaskModule, "mergeWithAnotherSelf", identifier(),
                    "merge from task(isDraft=%d) for a local mail(localid = %s)", isDraft_ ? 1 : 0,
                    mail_->localID().c_str());
        }
    }
    auto newer = std::dynamic_pointer_cast<SendMailTask>(other);
    if (!newer) return;
    // Only the identity of the send and its body progress are taken over. The body and the
    // attachments are not copied, because onProcess() loads them again from this row id.
    mailRid_ = newer->mailRid_;
    mail_ = newer->mail_;
    isDraft_ = newer->isDraft_;
    // The newer action is what goes out now: a new mail, under its own id.
    clientId_ = newer->clientId_;
    totalBodySendBytes_ = newer->totalBodySendBytes_;
    bodySendingBytes_ = newer->bodySendingBytes_;
}

// The mail is stored by its row id alone, and process() reads the row again after a restart.
// `clientId` is stored too, so a restored send goes out under the id it had before.
void SendMailTask::payload_to_json(json11::Json::object& out) {
    out["mailRid"] = json11::Json(static_cast<long long>(mailRid_));
    out["isDraft"] = isDraft_;
    out["totalBodySendBytes"] = json11::Json(static_cast<long long>(totalBodySendBytes_));
    out["bodySendingBytes"] = json11::Json(static_cast<long long>(bodySendingBytes_));
    out["clientId"] = clientId_;
}

void SendMailTask::payload_init_with_json(const json11::Json& in) {
    // A row id below 1 is not refused here; process() ends such a task with kMailMissingCode.
    mailRid_ = in["mailRid"].longLong_value();
    isDraft_ = in["isDraft"].bool_value();
    totalBodySendBytes_ = in["totalBodySendBytes"].longLong_value();
    bodySendingBytes_ = in["bodySendingBytes"].longLong_value();
    clientId_ = in["clientId"].string_value();
    // A payload stored before sends carried their id: this run draws one.
    if (clientId_.empty()) clientId_ = zorvel::random_uuid();
}

// ---- uploads and big attachments

void SendMailTask::tryToSendMail() {
    LogInfo(kSendMailTaskModule, "tryToSendMail", identifier(), "load attachments size = %d", static_cast<int>(attachments_.size()));
    // Either id is enough: a temporary location means the file was uploaded for this send, an
    // attachment id that the service already has it.
    auto needsUpload = [](const std::shared_ptr<Attachment>& a) {
        return a && a->tempLocationAtServer().empty() && a->attachmentID().empty();
    };
    // The list's size stands for "nothing to upload" until the loop finds a file.
    size_t index = attachments_.size();
    for (size_t i = 0; i < attachments_.size(); ++i) {
        if (needsUpload(attachments_[i])) {
            index = i;
            break;
        }
    }
    // Filled once and then kept for the progress sums. Of three files to upload, a refill after
    // the first would list two, and the total shown to the user would shrink in the middle of the
    // send.
    if (!needUploadFilled_) {
        for (const auto& attachment : attachments_) {
            if (needsUpload(attachment)) needUploadAttachments_.push_back(attachment);
        }
        needUploadFilled_ = !needUploadAttachments_.empty();
    }
    const bool found = index < attachments_.size();
    LogInfo(kSendMailTaskModule, "tryToSendMail", identifier(), "get need upload attachments size = %d, next upload = %d",
            static_cast<int>(needUploadAttachments_.size()), found ? 1 : 0);
    if (found) {
        const auto& attachment = attachments_[index];
        std::string url;
        // Only one upload runs at a time: the chain goes on when its success callback calls this
        // method again.
        if (localFileExists(attachment, url)) return uploadAttachment(attachment, index);
        alarm(kFileMissingCode, "attachment need upload but not existed");
        LogInfo(kSendMailTaskModule, "tryToSendMail", identifier(), "attachment not exist path: %s",
                LogSafePath(attachment->localURL()).c_str());
        return complete(std::make_shared<Error>(kFileMissingCode, "", false));
    }
    // A draft is saved without waiting for the links of its big attachments; a send needs every
    // one of them.
    if (isDraft_) return sendMail();
    std::shared_ptr<MutableBigAttachment> next;
    for (const auto& big : bigAttachments_) {
        if (big && big->downloadUrl().empty()) {
            next = big;
            break;
        }
    }
    if (!next) return sendMail();
    // The plug-in makes the link from this id, so without it there is nothing to ask for.
    if (next->bigAttachmentID().empty()) {
        alarm(kFileMissingCode, "bigAttachment id is empty");
        return complete(std::make_shared<Error>(kFileMissingCode, "", false));
    }
    finishBigAttachment(next);
}

// Tells whether the attachment's file is on the device, and gives its URL in `url` even when it is
// not. A relative path wins over the stored `localURL`, since it is resolved against the documents
// directory configured now. An empty path or a missing file manager counts as no file.
bool SendMailTask::localFileExists(const std::shared_ptr<Attachment>& attachment, std::string& url) const {
    url = attachment->localURL();
    if (!attachment->relativePath().empty()) {
        const std::string documents = context ? context->GetConfigValue(kConfigDocPath) : std::string();
        url = zorvel::StringUtils::URLFromFilePath(
            zorvel::StringUtils::fullPathFromRelativePath(attachment->relativePath(), documents));
    }
    const std::string path = zorvel::StringUtils::FilePathFromURL(url);
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
    return !path.empty() && files && files->IsFileExist(path);
}

void SendMailTask::uploadAttachment(const std::shared_ptr<Attachment>& attachment, size_t index) {
    setStep(static_cast<int32_t>(zorvel_gen::SendingStep::UploadAttachment));
    std::string url;
    // Called for the URL it fills in; tryToSendMail() has just checked that the file is there.
    localFileExists(attachment, url);
    LogInfo(kSendMailTaskModule, "uploadAttachment", identifier(), "send request(%d), file url = %s", static_cast<int>(index),
            LogSafePath(url).c_str());
    auto request = std::make_shared<ApiUploadAttachmentRequest>(url);
    std::weak_ptr<SendMailTask> weak = weak_from_this();
    const int64_t started = nowMicros();
    request->onSuccess = [weak, attachment, index, started](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto monitor = appMonitor()) {
            // The cost is in seconds here but in milliseconds in sendMail(): 2,500,000
            // microseconds are reported as 2.5 for an upload and as 2500 for a send.
            monitor->state("APP", "SendMailAttachment", {},
                           {{"Cost", static_cast<double>(nowMicros() - started) / 1e6}});
        }
        auto self = weak.lock();
        if (!self) return;
        const int64_t size = attachment->byteLength();
        // Sets the file to fully sent, whatever the last progress callback said, so the sum does
        // not stay short of it.
        self->updateAttachmentProgress(attachment, size, size);
        auto upload = std::dynamic_pointer_cast<ApiUploadAttachmentResponse>(response);
        const std::string location = upload ? upload->tempLocation : std::string();
        // Without a location the attachment would count as not uploaded and
        // be sent again, for ever.
        if (location.empty()) {
            LogWarning(kSendMailTaskModule, "uploadAttachment", self->identifier(), "attachment(local %s) upload without location",
                       LogSafePath(attachment->localURL()).c_str());
            return self->failOnRow(std::make_shared<Error>(kNotDoneCode, "upload answered no location", false));
        }
        self->processUploadAttachmentResponse(attachment, location, index);
        // The list entry now has its location, so this call moves on to the next file or to the
        // step after the uploads.
        self->tryToSendMail();
    };
    request->onUploadProgress = [weak, attachment](int64_t sent, int64_t total) {
        if (auto self = weak.lock()) self->updateAttachmentProgress(attachment, sent, total);
    };
    request->onFailure = [weak, attachment](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        LogWarning(kSendMailTaskModule, "uploadAttachment", self->identifier(), "attachment(local %s) upload fail (code: %d)",
                   LogSafePath(attachment->localURL()).c_str(), response ? static_cast<int>(response->resultCode) : -999);
        self->failWithErrorResponse(response);
    };
    sendRequest(request);
}

void SendMailTask::processUploadAttachmentResponse(const std::shared_ptr<Attachment>& attachment,
                                                   const std::string& location, size_t index) {
    auto copy = attachment->mutableCopy();
    copy->setTempLocationAtServer(location);
    // The list has to take the new copy as well as the row: tryToSendMail() looks only at the list
    // and would upload the same file again.
    if (index < attachments_.size()) attachments_[index] = copy;
    LogInfo(kSendMailTaskModule, "processUploadAttachmentResponse", identifier(), "attachment(local: %s) get temp url = %s",
            LogSafePath(attachment->localURL()).c_str(), LogSafeText(location).c_str());
    if (auto db = GetContext()) {
        db->executeReadWriteAndWait(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& connection) { copy->updateObject(connection); });
    }
}

void SendMailTask::finishBigAttachment(const std::shared_ptr<MutableBigAttachment>& bigAttachment) {
    auto plugin = bigAttachmentPlugin_.lock();
    // The plug-in is held weakly and may be gone by now; no link can be had without it, so the
    // send ends.
    if (!plugin) return complete(std::make_shared<Error>(kNotDoneCode, "can not support big attachment", false));
    std::weak_ptr<SendMailTask> weak = weak_from_this();
    // The plug-in may answer on any thread.
    auto info = std::make_shared<GenerateBigAttachInfoFunction>(
        [weak, bigAttachment](const std::string&, const std::string& link) {
            postToMain([weak, bigAttachment, link] {
                if (auto self = weak.lock()) self->onBigAttachmentLink(bigAttachment, link);
            });
        });
    auto error = std::make_shared<BaseErrorFunction>([weak](int64_t code, const std::string& message, const std::string&) {
        // The plug-in's own code and message become the task's error, again on main.
        postToMain([weak, code, message] {
            if (auto self = weak.lock()) self->complete(std::make_shared<Error>(code, message, false));
        });
    });
    plugin->GenerateBigAttachWithNetDiskId(context, account, bigAttachment->bigAttachmentID(), info, error);
}

void SendMailTask::onBigAttachmentLink(const std::shared_ptr<MutableBigAttachment>& bigAttachment,
                                       const std::string& link) {
    // An empty link would leave the big attachment unfinished and ask the
    // plug-in again, for ever.
    if (link.empty()) return failOnRow(std::make_shared<Error>(kNotDoneCode, "big attachment without link", false));
    bigAttachment->setDownloadUrl(link);
    // With two big attachments, the first link leaves this false and tryToSendMail() asks for the
    // second; the second link makes it true, and `mail_` takes both before the send.
    bool allDone = true;
    for (const auto& big : bigAttachments_) {
        if (big && big->downloadUrl().empty()) allDone = false;
    }
    if (allDone) {
        auto copy = mail_->mutableCopy();
        // The request is built from `mail_`, so links left only in `bigAttachments_` would not be
        // part of it.
        copy->setBigAttachList(std::vector<std::shared_ptr<BigAttachment>>(bigAttachments_.begin(), bigAttachments_.end()));
        mail_ = copy;
    }
    tryToSendMail();
}

// ---- the send request

bool SendMailTask::isProxySend() {
    // A mail without a sender gives an empty address, which is then compared like any other.
    const std::string sender = mail_ && mail_->sender() ? mail_->sender()->email() : std::string();
    auto users = SDKRoot::GetUserCache();
    auto user = users ? users->GetUser(accountKey, false) : nullptr;
    if (auto profile = user ? user->userProfile() : nullptr) {
        for (const auto& pop : profile->popAccounts()) {
            if (pop == sender) {
                LogInfo(kSendMailTaskModule, "isProxySend", identifier(), "sender(%s) in pop accounts", sender.c_str());
                return true;
            }
        }
        for (const auto& smtp : profile->smtpAccounts()) {
            if (smtp == sender) {
                LogInfo(kSendMailTaskModule, "isProxySend", identifier(), "sender(%s) in smtp accounts", sender.c_str());
                return true;
            }
        }
    }
    // Reached when neither list names the sender. Both conditions must hold, and the sender's
    // address plays no part in this case.
    if (account && account->isRetrievalAccount() && account->isMirror()) {
        LogInfo(kSendMailTaskModule, "isProxySend", identifier(), "%s", "this is a retrieval mirror account");
        return true;
    }
    return false;
}

void SendMailTask::sendMail() {
    auto entity = std::make_shared<MailSyncEntity>(mail_, body_, attachments_, isDraft_, isProxySend());
    entity->SetContext(GetContext());
    // The id drawn for this action, not for this request: a retry of the same task sends it again
    // unchanged.
    entity->SetClientId(clientId_);
    auto request = std::make_shared<ApiSendMailRequest>(entity);
    setStep(static_cast<int32_t>(zorvel_gen::SendingStep::SendMail));
    const int64_t started = nowMicros();
    std::weak_ptr<SendMailTask> weak = weak_from_this();
    request->onSuccess = [weak, started](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto monitor = appMonitor()) {
            monitor->state("APP", "SendMail", {},
                           {{"AttachmentCount", 0.0},
                            {"BodySize", 0.0},
                            {"Cost", static_cast<double>(nowMicros() - started) / 1e3}});
        }
        if (auto self = weak.lock()) self->processSendMailResponse(response);
    };
    request->onUploadProgress = [weak](int64_t sent, int64_t total) {
        auto self = weak.lock();
        if (!self) return;
        // The body's own counters replace the placeholder that the uploads left in
        // `totalBodySendBytes_`.
        self->totalBodySendBytes_ = total;
        self->bodySendingBytes_ = sent;
        // The size of the answer is not known yet, so a placeholder stands in for it until
        // onDownloadProgress reports the real total.
        self->reportProgress(0, kPlaceholderBytes);
    };
    request->onDownloadProgress = [weak](int64_t received, int64_t total) {
        if (auto self = weak.lock()) self->reportProgress(received, total);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->failWithErrorResponse(response);
    };
    sendRequest(request);
}

void SendMailTask::processSendMailResponse(const std::shared_ptr<ApiBaseResponse>& answer) {
    auto sent = std::dynamic_pointer_cast<ApiSendMailResponse>(answer);
    // A 200 without a mail in "mails" says nothing of this mail.
    if (!sent || !sent->result) {
        LogWarning(kSendMailTaskModule, "processSendMailResponse", identifier(), "%s", "send answer without mails");
        return failOnRow(std::make_shared<Error>(kNotDoneCode, "empty send answer", false));
    }
    // Copied by value, because the write job below runs after this method has returned.
    const MailUpdateResponseEntity result = *sent->result;
    if (result.resultCode == kResultSent) {
        auto db = GetContext();
        // There is no row to write an error to without the database, so this skips failOnRow().
        if (!db) return failWithError(std::make_shared<Error>(kNotDoneCode, "the account's database is not open", false));
        std::weak_ptr<SendMailTask> weak = weak_from_this();
        // The job works on the mail that was sent, even if a merge has put another one into
        // `mail_` by the time it runs.
        auto mail = mail_;
        db->executeWrite(
            [weak, result, mail](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&,
                                 gem::TransactionCompletion&) {
                if (auto self = weak.lock()) self->updateMail(result, mail, connection);
            },
            [weak](const gem::TransactionResult& written) {
                // Taken out as values, since the posted function may run after `written` is gone.
                const bool committed = written.committed();
                const std::string message = written.message;
                postToMain([weak, committed, message] {
                    auto self = weak.lock();
                    if (!self) return;
                    // The service has accepted the mail at this point; this error says only that
                    // the local rows were not updated.
                    if (!committed) {
                        return self->complete(std::make_shared<Error>(kNotDoneCode, message, false));
                    }
                    if (auto cache = MailSendingStateCache::InstanceForEmail(self->accountKey)) {
                        // Set after the commit, so nobody sees the state Sent while the rows still
                        // describe an unsent mail.
                        cache->UpdateState(self->mailRid_, zorvel_gen::SendingStep::Sent, 0, "");
                    }
                    self->complete(nullptr);
                });
            });
        return;
    }
    LogWarning(kSendMailTaskModule, "processSendMailResponse", identifier(), "send failure (code:%d, sub_code: %lld)",
               static_cast<int>(result.resultCode), static_cast<long long>(result.errorCode));
    ErrorPtr error;
    if (result.resultCode == kResultTryAgain) {
        // retryType() recognises this code and has the task run again.
        error = std::make_shared<Error>(kTryAgainCode, "", false);
    } else if (result.resultCode == kResultRefused) {
        // The sub-code is added to a base to keep each refusal reason apart: a sub-code of 7 gives
        // kRefusedBaseCode + 7.
        const int64_t code = kRefusedBaseCode + result.errorCode;
        // Large enough for the longest case: 31 characters of fixed text and brackets, 11 for the
        // code and 20 for the sub-code, with one more bracket and the ending zero, make 64 bytes.
        char text[96];
        std::snprintf(text, sizeof(text), "send failure (code:%d, sub_code: %lld)", static_cast<int>(result.resultCode),
                      static_cast<long long>(result.errorCode));
        alarm(static_cast<int32_t>(code), text);
        error = std::make_shared<Error>(code, "", false);
    } else {
        error = std::make_shared<Error>(result.resultCode, Error::BuiltInText(result.resultCode), false);
    }
    setCacheError(error);
    if (auto db = GetContext()) {
        // Unlike updateMailOnFailure(), this update also moves a mail that is not in the outbox
        // there. It runs for a 1201 too, before the retry.
        db->executeReadWriteAndWait(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& connection) { updateMailOnRejection(error, connection); });
    }
    failWithError(error);
}

void SendMailTask::failWithErrorResponse(const std::shared_ptr<ApiBaseResponse>& answer) {
    // A cancelled send records its end on the row and in the sending state
    // as any failed request does (its stored task goes with it, so the mail
    // left in the outbox shows that it did not go out), but with the
    // cancel's own error, 213, not the answer's: the module's send path
    // reads 213 as a cancel, which no send-status listener hears.
    if (isCancel()) {
        auto error = getError();
        return failOnRow(error ? error : MakeError(kErrorCanceled));
    }
    failOnRow(errorOfAnswer(answer));
}

// Records the error in the cache and on the row, then ends the task. The row write is waited for,
// so whoever hears the end finds the error already stored.
void SendMailTask::failOnRow(const ErrorPtr& error) {
    setCacheError(error);
    if (auto db = GetContext()) {
        db->executeReadWriteAndWait(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& connection) { updateMailOnFailure(error, connection); });
    }
    failWithError(error);
}

// Completion is posted even when the caller is on main already, so it never runs inside the
// request's callback.
void SendMailTask::failWithError(const ErrorPtr& error) {
    std::weak_ptr<SendMailTask> weak = weak_from_this();
    postToMain([weak, error] {
        if (auto self = weak.lock()) self->complete(error);
    });
}

// ---- progress and reports

void SendMailTask::updateAttachmentProgress(const std::shared_ptr<Attachment>& attachment, int64_t sent,
                                            int64_t total) {
    const std::string& name = attachment->fileNameInServer();
    // Overwritten, not added up: `sent` is the file's running total, so a repeated report does no
    // harm.
    attachmentSentBytes_[name] = sent;
    attachmentTotalBytes_[name] = total;
    // While files are uploading the body has not started: it counts as nothing sent out of a
    // placeholder.
    totalBodySendBytes_ = kPlaceholderBytes;
    bodySendingBytes_ = 0;
    reportProgress(0, kPlaceholderBytes);
}

// Adds up the files, the body and the caller's extra part, which stands for the answer. With files
// of 100 and 300 bytes, the first one uploaded and P for kPlaceholderBytes,
// updateAttachmentProgress() leads to 100 sent of 400 + 2P.
void SendMailTask::reportProgress(int64_t extraSent, int64_t extraTotal) {
    int64_t sentSum = 0;
    int64_t totalSum = 0;
    for (const auto& attachment : needUploadAttachments_) {
        const std::string& name = attachment->fileNameInServer();
        auto sent = attachmentSentBytes_.find(name);
        if (sent != attachmentSentBytes_.end()) sentSum += sent->second;
        auto total = attachmentTotalBytes_.find(name);
        // A file that has not reported yet counts with its own length, so the total does not jump
        // when its upload starts.
        totalSum += total != attachmentTotalBytes_.end() ? total->second : attachment->byteLength();
    }
    if (!progressCallback) return;
    progressCallback(static_cast<uint64_t>(sentSum + extraSent + bodySendingBytes_),
                     static_cast<uint64_t>(totalSum + extraTotal + totalBodySendBytes_), "");
}

void SendMailTask::setStep(int32_t step) {
    if (auto cache = MailSendingStateCache::InstanceForEmail(accountKey)) {
        cache->UpdateState(mailRid_, static_cast<zorvel_gen::SendingStep>(step), 0, "");
    }
}

// Leaves the step as it was set last and adds the error to it; a null error changes nothing.
void SendMailTask::setCacheError(const ErrorPtr& error) {
    if (!error) return;
    if (auto cache = MailSendingStateCache::InstanceForEmail(accountKey)) {
        cache->UpdateError(mailRid_, static_cast<int32_t>(error->error_code()), error->error_msg());
    }
}

// Logged and raised with the injected alarm robot (when there is one), under
// the task's account and identifier.
void SendMailTask::alarm(int32_t code, const std::string& text) {
    ReportAlarm(accountKey, "APP", "SendMail", code, text, identifier());
}

// ---- creator and installation

std::shared_ptr<BizBaseTask> SendMailTaskCreator::CreateTask(const std::shared_ptr<SDKContext>& context,
                                                             const std::shared_ptr<Account>& account) {
    // The task is still empty: payload_init_with_json() has to fill in the row id, the kind and
    // the client id before process() can work.
    return std::make_shared<SendMailTask>(context, account);
}

void InstallSendMailTask() {
    static auto* creator = new SendMailTaskCreator();  // lives as long as the process
    AbsTaskCreator::Register(SendMailTask::kClassName, creator);
    // The hook only builds the task; starting it is up to the caller.
    QuenRakAgentSeams::shared().sendTask = [](const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                                              const std::shared_ptr<BigAttachmentPlugin>& plugin,
                                              bool draft) -> std::shared_ptr<BizBaseTask> {
        return std::make_shared<SendMailTask>(SDKContext::sharedInstance(), account, mail, plugin, draft);
    };
}

}  // namespace wan
