// The user's judgement of a mail: moved to the spam folder, reported to the
// service as spam or declared trustworthy, and its attachments virus-scanned
// by the service. The report and the scan are tasks of the mail-task layer
// (mail_module_task_seams.h); without that layer they fail with 300.
//
// A mail whose folder row cannot be read counts as outside the spam folder:
// it can be reported as spam, never trusted, and the spam move goes ahead.
#include <utility>

#include "account.h"
#include "attachment.h"
#include "driver/queue/cancel_items.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/module/module_answer.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr int32_t kInboxType = 0;
constexpr int32_t kSpamType = 6;
constexpr const char* kWrongParam = "wrong param";
constexpr const char* kNoFolder = "folder is not exist";

// Whether the mail lies in the spam folder; a missing folder row is not one.
bool inSpamFolder(const std::shared_ptr<gem::Connection>& connection, const std::shared_ptr<Mail>& mail) {
    auto folder = Folder::objectWithRID(mail->folderRID(), connection);
    return folder && folder->type() == kSpamType;
}

}  // namespace

void MailModule::reportMailAsSpam(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account) {
    auto db = database(account);
    if (!db || !mail) return;
    std::weak_ptr<MailModule> weak = weak_from_this();
    db->executeRead([weak, mail, account](const std::shared_ptr<gem::ReadConnection>& connection) {
        if (inSpamFolder(connection, mail)) return;
        auto spam = GetFolderWithType(connection, kSpamType);
        if (!spam) return;
        postToMain([weak, mail, spam, account] {
            if (auto module = weak.lock()) module->moveMails({mail}, spam, account, nullptr, nullptr);
        });
    });
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::reportMail(const std::shared_ptr<Account>& account,
                                                            const std::shared_ptr<Mail>& mail, bool trustMail,
                                                            std::function<void()> completion, MailFailure failure) {
    // The trust flag as a word: printf has no "%b" conversion for a bool.
    info(FormatText("reportMail mailId=%s trust=%s", mail ? mail->itemID().c_str() : "",
                    trustMail ? "true" : "false"));
    auto handle = std::make_shared<CancelItems>();
    // Kept alive by every step below, so that a cancel of the handle is
    // seen for the whole road, after the read too.
    auto cancelable = std::make_shared<Cancelable>();
    handle->Add(cancelable);
    auto answer = ModuleAnswer::Make(
        [handle, cancelable, completion = std::move(completion)] {
            if (!handle->isCancel() && completion) completion();
        },
        [handle, cancelable, failure = std::move(failure)](const ErrorPtr& error) {
            if (!handle->isCancel() && failure) failure(error);
        });

    auto db = database(account);
    if (!mail || !db) {
        answer->Fail(std::make_shared<Error>(kUnsupportedCode, mail ? "" : kWrongParam, true));
        return handle;
    }
    std::weak_ptr<MailModule> weak = weak_from_this();
    auto context = context_;
    const bool queued = db->executeRead([weak, handle, cancelable, answer, account, mail, trustMail,
                                         context](const std::shared_ptr<gem::ReadConnection>& connection) {
        if (handle->isCancel()) return;
        if (!weak.lock()) return answer->Fail(std::make_shared<Error>(kUnsupportedCode, "", true));
        // Only a mail outside the spam folder can be reported as spam, and
        // only one inside it trusted.
        if (inSpamFolder(connection, mail) != trustMail) {
            return answer->Fail(std::make_shared<Error>(kUnsupportedCode, kWrongParam, true));
        }
        auto target = GetFolderWithType(connection, trustMail ? kInboxType : kSpamType);
        if (!target) return answer->Fail(std::make_shared<Error>(kUnsupportedCode, kNoFolder, true));

        auto make = MailModuleTaskSeams::Get().reportMailTask;
        auto task = make ? make(context, account, mail->itemID(), target->folderID(), trustMail) : nullptr;
        auto center = SDKRoot::GetTaskCenter();
        if (!task || !center) return answer->Fail(std::make_shared<Error>(kUnsupportedCode, "", true));
        task->successCallback = answer->successFunction();
        task->failureCallback = answer->failureFunction();
        handle->Add(task);
        center->addTask(task, kTaskQueueId);
    });
    if (!queued) answer->Fail(std::make_shared<Error>(kUnsupportedCode, "", true));
    return handle;
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::scanAttachment(const std::shared_ptr<Mail>& mail,
                                                                const std::shared_ptr<Account>& account,
                                                                AttachmentsAnswer completion, MailFailure failure) {
    auto scanned = std::make_shared<std::vector<std::shared_ptr<Attachment>>>();
    auto answer = ModuleAnswer::Make(
        [scanned, completion = std::move(completion)] {
            if (completion) completion(*scanned);
        },
        std::move(failure));
    auto make = MailModuleTaskSeams::Get().scanMailTask;
    auto scan = make && mail && account ? make(context_, account, mail) : MailModuleTaskSeams::ScanTask{};
    auto center = SDKRoot::GetTaskCenter();
    if (!scan.task || !center) {
        answer->Fail(std::make_shared<Error>(kUnsupportedCode, "", true));
        return nullptr;
    }
    std::weak_ptr<BizBaseTask> weakTask = scan.task;
    scan.task->successCallback = [weakTask, answer, scanned, attachments = scan.attachments] {
        // A task already released has nothing left to hand over.
        if (!weakTask.lock()) return answer->Fail(std::make_shared<Error>(kUnsupportedCode, "", true));
        if (attachments) *scanned = attachments();
        answer->Succeed();
    };
    scan.task->failureCallback = answer->failureFunction();
    center->addTask(scan.task, kTaskQueueId);
    return scan.task;
}

}  // namespace wan
