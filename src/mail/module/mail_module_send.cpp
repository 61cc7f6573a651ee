// Sending: the module prepares the row, the agent builds the send task, and
// the module wires the task to its send-status listeners and batch counters
// before the offline task manager stores and queues it. The listeners, the
// counters and the sending map live on "main": the caller calls from there
// and the task centre reports there.
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "account.h"
#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/module_answer.h"
#include "src/mail/service/mail_util.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// Writes a mail's new state to its row, turns it into an agent's task and reports how that task
// ends. A plain send enters at sendMail or resendMail. A draft enters at saveDraft, which either
// stops after saveDraftToLocal or goes through saveDraftToServer, which calls sendMail with
// isDraft true once the local write has committed. In sendMail the order matters: the row is
// committed, the agent builds the task, onBuildSendTask installs the callbacks, and only then is
// the task scheduled. The tasks wired there share sending_, sendIndex_ and sendWaitingCount_.
constexpr int32_t kDraftReferType = 4;
// A failure with this code still moves the counters and reaches the caller's failure function, but
// the listeners get no onMailSendFailure for it.
constexpr int32_t kCancelledCode = 213;

}  // namespace

// Returns the scheduled task as the handle for cancelling. A null return means that no task was
// scheduled and that the failure has been handed to a ModuleAnswer, so a caller must not report it
// a second time.
std::shared_ptr<zorvel_gen::ICancel> MailModule::sendMail(
    const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account, bool isDraft, MailSuccess success,
    MailFailure failure, const std::shared_ptr<zorvel_gen::ProgressCallback>& progress, bool needNotification,
    bool endOnNetworkError) {
    auto db = database(account);
    if (!db || !mail) {
        ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(kUnsupportedCode, "wrong param");
        return nullptr;
    }
    // Folder, date and refer type are changed on a copy, so the caller's mail object keeps its old
    // values. From here on the row update, the agent and the counters all work with the copy.
    auto copy = mail->mutableCopy();
    copy->setSendDate(zorvel::date::now_time_interval());
    // saveDraftToServer marks its mails with this type. A real send clears the mark, so a draft
    // with refer type 4 goes out with 0, while a mail with another refer type keeps it.
    if (!isDraft && copy->referType() == kDraftReferType) copy->setReferType(0);
    // The call waits for the transaction, which is why the lambda may capture locals by reference
    // and why the agent below sees a row that is already written.
    const auto prepared = db->executeReadWriteAndWaitInTransaction([&](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                                       bool& rollback) {
        std::shared_ptr<Folder> present;
        if (!isDraft) {
            // Read before setFolder: afterwards the copy would name its new folder, and the test
            // for type 3 below could no longer tell that the mail came from there.
            present = copy->folder(c);
            if (auto outbox = GetFolderWithType(c, 7)) copy->setFolder(outbox);
        }
        // A failed update rolls back and leaves the lambda early. The committed() check after the
        // transaction then turns it into the failure answer, with the transaction's message, and
        // no task is built.
        if (!copy->updateObject(c)) {
            rollback = true;
            return;
        }
        if (present && present->type() == 3) {
            // The other copies of the same draft still in the drafts folder
            // go: the mail itself has just left it.
            auto q = gem::SQLQuery::prepare(c, "DELETE FROM Mail WHERE localID = ? and itemID = ? and folderRID = ?",
                                            false);
            if (!q) {
                // Sending now would leave the copies in Drafts unseen.
                rollback = true;
                return;
            }
            q->bind(copy->localID());
            q->bind(copy->itemID());
            q->bind(static_cast<int64_t>(present->rid()));
            if (!q->execute()) rollback = true;
        }
    });
    if (!prepared.committed()) {
        ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(kUnsupportedCode, prepared.message);
        return nullptr;
    }
    LogInfo(kModule, "sendMail", "", "is draft = %d, referType = %d", isDraft ? 1 : 0, copy->referType());

    std::shared_ptr<BigAttachmentPlugin> plugin;
    {
        // The lock covers only the step from the weak to the strong pointer. The agent is called
        // after it is released, with a plugin that may be null.
        std::lock_guard<std::mutex> lock(mutex_);
        plugin = bigAttachmentPlugin_.lock();
    }
    auto provider = MailAgentProvider::GetInstance();
    std::shared_ptr<BizBaseTask> task;
    // A draft is uploaded by the sync agent, a real mail by the send agent. If the agent needed is
    // absent, task stays null and the check below gives the failure for both cases.
    if (isDraft) {
        if (auto agent = syncAgent(account, "sendMail(draft)")) task = agent->SaveDraft(copy, plugin);
    } else if (auto agent = provider ? provider->GetSendAgent(account) : nullptr) {
        task = agent->SendMail(copy, plugin);
    } else {
        LogError(kModule, "sendMail", "", "send agent not found for protocol(%d)", account->emailProtocolType());
    }
    auto center = SDKRoot::GetTaskCenter();
    if (!task || !center) {
        ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(kUnsupportedCode, "send agent not found");
        return nullptr;
    }
    // Before the task is wrapped for storage: the wrapper takes the flag over.
    task->endOnNetworkError = endOnNetworkError || syncConfig().sendCancelOnUnreachable;
    // success and failure are moved away here, so nothing after this line may answer through them.
    // The call has to come before ScheduleOfflineTask, because a task that is already queued could
    // report before its callbacks exist.
    onBuildSendTask(task, copy->rid(), isDraft, std::move(success), std::move(failure), progress, needNotification);
    // Sends run one after the other.
    auto queue = center->queueWithID(kSendQueueId, task->queueType(), true);
    // A limit of 2 or more is lowered to 1; a smaller value is left as it stands. With no queue
    // object at hand, the task is scheduled by queue id instead.
    if (queue && queue->maxConcurrentCount >= 2) queue->maxConcurrentCount = 1;
    if (queue) {
        OfflineTaskManager::ScheduleOfflineTask(task, account, queue);
    } else {
        OfflineTaskManager::ScheduleOfflineTask(task, account, kSendQueueId);
    }
    return task;
}

// Enters the task in the sending map and the batch counters, then gives it its four callbacks.
// They hold the module weakly, so a running task doesn't keep it alive; once the module is gone,
// they do nothing, and the caller's functions stay uncalled too.
void MailModule::onBuildSendTask(const std::shared_ptr<BizBaseTask>& task, uint64_t rid, bool isDraft,
                                 MailSuccess success, MailFailure failure,
                                 const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
                                 bool needNotification) {
    if (!task) return;
    // The counters describe a batch. Three sends started together give a count of 3, and their
    // ends are reported with index 0, 1 and 2. A fourth one started after the first end raises the
    // count to 4 while the index stays at 1. A count of 0 means that no batch is open, so the
    // index starts again.
    if (sendWaitingCount_ == 0) sendIndex_ = 0;
    ++sendWaitingCount_;
    sending_.emplace(rid, task);
    const std::string id = std::to_string(rid);
    if (needNotification) {
        // Listeners hear of the mail at 0 of kSendStartTotal while the task is still being wired,
        // so this comes ahead of the progress the task itself reports.
        for (const auto& listener : listeners()) {
            if (listener) listener->onMailSendProgressUpdate(id, 0, kSendStartTotal, sendIndex_, sendWaitingCount_);
        }
    }
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    // The task ends once; the shared flag keeps a second report (a merge
    // after an end, a cancel after a failure) from counting twice.
    auto ended = std::make_shared<bool>(false);
    // The common end of success and failure; a null error stands for success. It returns true for
    // the first end only, and the callbacks below call the caller's function only on true. The
    // flag is set before the listeners run, so a report made from inside a listener already finds
    // the task ended.
    auto finish = [weakSelf, rid, id, isDraft, needNotification, ended](const ErrorPtr& error) {
        auto self = weakSelf.lock();
        if (!self || *ended) return false;
        *ended = true;
        if (needNotification) {
            for (const auto& listener : self->listeners()) {
                if (!listener) continue;
                if (!error) {
                    listener->onMailSendComplete(id, isDraft, self->sendIndex_, self->sendWaitingCount_);
                } else if (error->error_code() != kCancelledCode) {
                    listener->onMailSendFailure(id, isDraft, self->sendIndex_, self->sendWaitingCount_);
                }
            }
        }
        // The listeners above were given the index before this step. When the raised index reaches
        // the count, as 3 does in a batch of 3, the count drops to 0 and the next send opens a new
        // batch.
        if (++self->sendIndex_ == self->sendWaitingCount_) self->sendWaitingCount_ = 0;
        self->sending_.erase(rid);
        return true;
    };
    task->successCallback = [finish, success = std::move(success)] {
        if (finish(nullptr) && success) success();
    };
    // A failure may arrive without an error object. It gets one made up here, because finish reads
    // null as success and would tell the listeners that the mail was sent.
    task->failureCallback = [finish, failure = std::move(failure)](const ErrorPtr& error) {
        auto reported = error ? error : std::make_shared<Error>(kUnsupportedCode, "send failed", false);
        if (finish(reported) && failure) failure(reported);
    };
    // Progress that arrives after the end is dropped, so no listener sees a finished mail move
    // again. needNotification silences the listeners only; the caller's own progress callback is
    // called either way.
    task->progressCallback = [weakSelf, id, needNotification, progress, ended](uint64_t current, uint64_t total,
                                                                              const std::string&) {
        auto self = weakSelf.lock();
        if (!self || *ended) return;
        if (needNotification) {
            for (const auto& listener : self->listeners()) {
                if (listener) {
                    listener->onMailSendProgressUpdate(id, static_cast<int64_t>(current), static_cast<int64_t>(total),
                                                       self->sendIndex_, self->sendWaitingCount_);
                }
            }
        }
        if (progress) progress->call(static_cast<int64_t>(current), static_cast<int64_t>(total));
    };
    // Without its entry in the map, the mail's rid no longer makes resendMail refuse it.
    task->mergedCallback = [weakSelf, rid](const AMTaskPtr&) {
        if (auto self = weakSelf.lock()) self->sending_.erase(rid);
    };
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::resendMail(
    const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account, MailSuccess success,
    MailFailure failure, const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    // The test goes by row id, so another object for the same row is refused as well. A null mail
    // passes it and is refused by sendMail as a wrong parameter.
    if (mail && sending_.count(mail->rid())) {
        ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(kUnsupportedCode, "mail is being sent");
        return nullptr;
    }
    return sendMail(mail, account, false, std::move(success), std::move(failure), progress, true);
}

void MailModule::cancelMailSend(const std::shared_ptr<Mail>&, const std::shared_ptr<Account>&, MailSuccess success,
                                MailFailure failure) {
    ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(kUnsupportedCode, "not supported");
}

void MailModule::refreshSentStatus(const std::shared_ptr<Account>& account, MailSuccess success,
                                   MailFailure failure) {
    info("refresh sent status called");
    auto db = database(account);
    std::shared_ptr<Folder> sent;
    // The read waits, so the folder captured by reference is set before refreshMails is called.
    if (db) db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) { sent = GetFolderWithType(c, 4); });
    // Without a sent folder the refresh refuses an empty set.
    refreshMails({sent}, true, account, std::move(success), std::move(failure));
}

// ---- drafts

std::vector<std::shared_ptr<Attachment>> MailModule::attachmentsOfMail(const std::shared_ptr<Account>& account,
                                                                       const std::shared_ptr<Mail>& mail,
                                                                       int32_t filter) {
    auto db = database(account);
    if (!db || !mail) return {};
    std::vector<std::shared_ptr<Attachment>> out;
    for (auto& attachment : AttachmentEntity::attachmentsInParent(static_cast<int64_t>(mail->rid()), db, 0)) {
        // Filter 3 takes every attachment, 0 the inline ones, and any other value the rest. With
        // filter 1, (filter == 0) is false, so an attachment is kept when isInline() is false too.
        if (filter == 3 || (filter == 0) == attachment->isInline()) out.push_back(std::move(attachment));
    }
    return out;
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::saveDraft(
    const std::shared_ptr<Mail>& mail, bool toLocal, const std::shared_ptr<Account>& account, bool isSilent,
    MailSuccess localDone, MailSuccess serverDone, MailFailure failure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress, bool endOnNetworkError) {
    info("save draft called");
    // Body and attachments are read before the two ways part, so both save the same content. The
    // local way never calls serverDone.
    auto body = readMailBody(account, mail);
    auto attachments = attachmentsOfMail(account, mail, 3);
    if (toLocal) {
        // The failure function serves only a local save that cannot be written.
        return saveDraftToLocal(mail, body, attachments, account, std::move(localDone), std::move(failure));
    }
    return saveDraftToServer(mail, body, attachments, account, isSilent, std::move(localDone), std::move(serverDone),
                             std::move(failure), progress, endOnNetworkError);
}

// Queues one transaction that links body and attachments to the mail and writes the mail row. The
// returned handle is looked at once, when the write begins; a cancel after that doesn't stop it.
std::shared_ptr<Cancelable> MailModule::saveDraftToLocal(const std::shared_ptr<Mail>& mail,
                                                         const std::shared_ptr<MailBody>& body,
                                                         const std::vector<std::shared_ptr<Attachment>>& attachments,
                                                         const std::shared_ptr<Account>& account, MailSuccess done,
                                                         MailFailure failure) {
    auto cancel = std::make_shared<Cancelable>();
    auto db = database(account);
    auto answer = ModuleAnswer::Make(std::move(done), std::move(failure));
    if (!db || !mail) {
        answer->Fail(kUnsupportedCode, "wrong param");
        return cancel;
    }
    // A cancelled write returns without asking for a rollback, so the transaction's result alone
    // would not show it. This flag, shared by both lambdas, carries the fact to the completion.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    // The caller goes on editing its mail on its own thread: the write works
    // on the mail as it was when the save was asked for.
    auto copy = mail->mutableCopy();
    db->executeWrite(
        [cancel, cancelled, copy, body, attachments](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                     bool& rollback, gem::TransactionCompletion&) {
            if (cancel->isCancel()) {
                LogDebug(kModule, "saveDraftToLocal", "", "%s", "save local draft canceled");
                *cancelled = true;
                return;
            }
            if (body) {
                LogInfo(kModule, "saveDraftToLocal", "", "mail(%s, %s) set body (%lld): %ld", copy->itemID().c_str(),
                        copy->localID().c_str(), static_cast<long long>(body->rid()),
                        static_cast<long>(body->body().size()));
                // Set before updateObject at the end of the lambda, so that the link to the body
                // is stored with the row.
                copy->setMailBodyRID(body->rid());
            }
            for (const auto& attachment : attachments) {
                // Only an attachment without a parent is linked. For a mail with rid 12, a
                // parentRID of 0 becomes 12, while an attachment whose parentRID is 9 stays with
                // 9.
                if (!attachment || attachment->parentRID() != 0) continue;
                auto linked = attachment->mutableCopy();
                linked->setParentRID(static_cast<int64_t>(copy->rid()));
                // One failed attachment undoes the whole save, including the mail row written
                // below. The loop still runs to its end.
                if (!linked->updateObject(c)) rollback = true;
            }
            if (!copy->updateObject(c)) rollback = true;
        },
        [answer, cancelled](const gem::TransactionResult& result) {
            // A cancelled save reports nothing at all.
            if (*cancelled) return;
            if (!result.committed()) return answer->Fail(kUnsupportedCode, result.message);
            answer->Succeed();
        });
    return cancel;
}

// Works in two stages: the local save, then the upload started from its completion. If the local
// save is cancelled, the upload never starts and none of the three functions is called.
std::shared_ptr<CancelItems> MailModule::saveDraftToServer(
    const std::shared_ptr<Mail>& mail, const std::shared_ptr<MailBody>& body,
    const std::vector<std::shared_ptr<Attachment>>& attachments, const std::shared_ptr<Account>& account,
    bool isSilent, MailSuccess localDone, MailSuccess serverDone, MailFailure failure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress, bool endOnNetworkError) {
    auto holder = std::make_shared<CancelItems>();
    auto db = database(account);
    if (!db || !mail) {
        ModuleAnswer::Make(std::move(serverDone), std::move(failure))->Fail(kUnsupportedCode, "wrong param");
        return holder;
    }
    const auto rid = static_cast<int64_t>(mail->rid());
    std::shared_ptr<Mail> older;
    std::string adopted;
    if (!mail->itemID().empty()) older = MailUtil::mailWithItemId(db, mail->itemID(), rid);
    // The localID is tried only when the itemID found nothing. If the mail has itemID B and
    // localID L, and the row found by L has itemID A, that row is deleted and the copy is saved
    // under A. An empty itemID in the found row leaves the copy with B.
    if (!older && !mail->localID().empty()) {
        older = MailUtil::mailWithLocalId(db, mail->localID(), rid);
        if (older && !mail->itemID().empty()) adopted = older->itemID();
    }
    if (older) {
        LogInfo("Mail_Lifecycle", "Delete", "", "(itemid = %s, localid = %s, rid = %lld) from delete old draft",
                older->itemID().c_str(), older->localID().c_str(), static_cast<long long>(older->rid()));
        db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) { older->deleteObject(c); });
    }
    std::shared_ptr<Folder> drafts;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto present = mail->folder(c);
        // drafts stays null when the mail is already in a folder of type 3, and also when no such
        // folder is found. In both cases the copy keeps its folder.
        if (!present || present->type() != 3) drafts = GetFolderWithType(c, 3);
    });
    auto copy = mail->mutableCopy();
    if (drafts) copy->setFolder(drafts);
    copy->setHiddenFlag(false);
    // Must agree with the type that sendMail looks for: the upload below passes isDraft true and
    // keeps it, and a later real send resets it to 0.
    copy->setReferType(kDraftReferType);
    copy->setIsRead(true);
    if (!adopted.empty()) copy->setItemID(adopted);
    copy->setSendDate(zorvel::date::now_time_interval());
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    // One answer serves both stages: a failed local save, a module that is gone and the result of
    // the upload all end in it.
    auto upload = ModuleAnswer::Make(std::move(serverDone), std::move(failure));
    auto local = saveDraftToLocal(
        copy, body, attachments, account,
        [weakSelf, localDone, copy, account, isSilent, progress, holder, upload, endOnNetworkError] {
            auto self = weakSelf.lock();
            if (!self) return upload->Fail(kUnsupportedCode, "module gone");
            // Runs once the local write has committed and before the upload is started, so the
            // caller hears of the local save first.
            if (localDone) localDone();
            auto task = self->sendMail(copy, account, true, upload->successFunction(), upload->failureFunction(),
                                       progress, !isSilent, endOnNetworkError);
            // A null task means that sendMail has already failed through upload, so there is
            // nothing to add or to report.
            if (task) holder->Add(task);
        },
        upload->failureFunction());
    // The holder gets the local save's handle now and the upload task once it exists, so the one
    // object returned covers both stages.
    holder->Add(local);
    return holder;
}

}  // namespace wan
