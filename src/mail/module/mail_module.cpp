/*
 * Passes mail refreshing, paging and detail loading on to the sync agent, to page tasks or to the
 * search engine, and brings the outcome back to the caller. Install() registers the function
 * through which a context gets its module. The loading methods wrap the caller's functions in a
 * ModuleAnswer and fail through it when the agent, task or database they need is absent. Tag,
 * attachment and global unread pages share runPageTask(), while the unread mails of a folder come
 * from a server search followed by a conversation rebuild. The process-wide seams have a mutex of
 * their own, apart from the module's mutex_.
 */
#include "src/mail/module/mail_module.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "account.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/module/module_answer.h"
#include "src/mail/session/session_manager.h"
#include "src/mail/tables/mail_search_extend.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"

namespace wan {

namespace {

// Allocated and never freed, as the store below is, so that both can still be used while static
// objects are destroyed at exit.
std::mutex& seamMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

MailModuleSeams& seamStore() {
    static auto* seams = new MailModuleSeams();
    return *seams;
}

std::shared_ptr<Error> unsupported() {
    return std::make_shared<Error>(MailModule::kUnsupportedCode, "not supported", false);
}

}  // namespace

void MailModule::info(const std::string& message) {
    zorvel::Logger::info(FormatText("<ZorvelSDK> <%sModule> %s", "Mail", message.c_str()));
}

// Returns a copy, so the caller runs a seam without holding the lock, and a later Set() does not
// change the copy it has.
MailModuleSeams MailModuleSeams::Get() {
    std::lock_guard<std::mutex> lock(seamMutex());
    return seamStore();
}

// Replaces the whole set: to change one seam, start from Get() and keep the others.
void MailModuleSeams::Set(MailModuleSeams seams) {
    std::lock_guard<std::mutex> lock(seamMutex());
    seamStore() = std::move(seams);
}

// ---- the object

MailModule::MailModule(std::shared_ptr<SDKContext> context) : context_(std::move(context)) {
    // Default switches: a sync gives up when the network is unreachable; a
    // detail load and a send are retried.
    syncConfig_.syncCancelOnUnreachable = true;
    syncConfig_.syncRetry = false;
    syncConfig_.loadDetailCancelOnUnreachable = false;
    syncConfig_.loadDetailRetry = true;
    syncConfig_.sendCancelOnUnreachable = false;
    syncConfig_.sendRetry = true;
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    // Without a holder or a factory no thread is created here, and thread_ keeps its initial
    // value.
    auto factory = holder ? holder->thread_factory.load() : nullptr;
    if (factory) thread_ = factory->CreateThread(kThreadName, zorvel_gen::ThreadType::SERIAL);
    // Stored update batches are rebuilt by item name after a restart.
    MailUpdateHandler::Install();
}

MailModule::~MailModule() = default;

// The shared pointer made here is what weak_from_this() relies on in the page and search methods;
// in an instance owned in another way their weak pointers would be expired from the start.
std::shared_ptr<MailModule> MailModule::Create(std::shared_ptr<SDKContext> context) {
    return std::shared_ptr<MailModule>(new MailModule(std::move(context)));
}

// Null when there is no module or when the installed one is not a MailModule.
std::shared_ptr<MailModule> MailModule::GetInstance() {
    return std::dynamic_pointer_cast<MailModule>(MailModuleApi::GetInstance());
}

void MailModule::Install() {
    InstallTasks();
    // Stores the way to make a module, not a module: each call of the seam creates a new one for
    // the context it is given.
    MailKitSeams::Update([](MailKitSeams& seams) {
        seams.module = [](const std::shared_ptr<SDKContext>& context) -> std::shared_ptr<MailModuleApi> {
            return Create(context);
        };
    });
}

void MailModule::RegisterEmlConvertServiceFactory(int32_t protocol,
                                                  const std::shared_ptr<EmlConvertServiceFactory>& factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second factory for the same protocol replaces the first.
    emlFactories_[protocol] = factory;
}

std::shared_ptr<EmlConvertServiceFactory> MailModule::emlConvertServiceFactory(int32_t protocol) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = emlFactories_.find(protocol);
    return found == emlFactories_.end() ? nullptr : found->second;
}

void MailModule::addSendStatusListener(const std::shared_ptr<zorvel_gen::MailSendStatusListener>& listener) {
    listeners_.push_back(listener);
}

void MailModule::removeAllSendStatusListeners() { listeners_.clear(); }

void MailModule::setSyncConfig(const zorvel_gen::BizConfig& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    syncConfig_ = config;
}

zorvel_gen::BizConfig MailModule::syncConfig() {
    // Returned by value, so a load works with the switches as they were when it began.
    std::lock_guard<std::mutex> lock(mutex_);
    return syncConfig_;
}

void MailModule::SetBigAttachmentPlugin(const std::weak_ptr<BigAttachmentPlugin>& plugin) {
    {
        // The inner block ends the lock before the entity factory is called, so mutex_ is not held
        // during that call. The plugin is kept weakly, and the module does not prolong its life.
        std::lock_guard<std::mutex> lock(mutex_);
        bigAttachmentPlugin_ = plugin;
    }
    // The mails the sync parses get their big attachments completed too,
    // not only the ones sent: without the id a received big attachment
    // could never be downloaded.
    if (auto* entities = dynamic_cast<MailSyncEntityFactory*>(ISyncEntityFactory::Find(MailSyncEntity::kItemType))) {
        // Reached when the factory registered for this item type is a MailSyncEntityFactory; with
        // none or another kind the cast gives null and the step is skipped.
        entities->SetBigAttachmentPlugin(plugin);
    }
}

// Null without an account or a context, so callers test the result before use. The account's email
// selects the database.
std::shared_ptr<gem::Context> MailModule::database(const std::shared_ptr<Account>& account) const {
    if (!account || !context_) return nullptr;
    return context_->GetContext(account->email());
}

// A null point means that the caller wants no log line. The result is null when the provider, the
// account or the agent is missing, and the caller turns that into its own answer.
std::shared_ptr<MailSyncAgent> MailModule::syncAgent(const std::shared_ptr<Account>& account,
                                                     const char* point) const {
    auto provider = MailAgentProvider::GetInstance();
    auto agent = provider && account ? provider->GetSyncAgent(account) : nullptr;
    if (!agent && point) {
        LogError(kModule, point, "", "sync agent not found for protocol(%d)",
                 account ? account->emailProtocolType() : -1);
    }
    return agent;
}

// ---- refreshing and paging

void MailModule::refreshMails(const std::vector<std::shared_ptr<Folder>>& folders, bool refresh,
                              const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) {
    info("refresh mails called");
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto agent = syncAgent(account, "refreshMails");
    if (!agent) return answer->Fail(kUnsupportedCode, "sync agent not found");
    // Null entries are dropped: for the list A, null, B the agent gets A and B. A list with
    // nothing left is an error rather than a refresh of nothing.
    std::vector<std::shared_ptr<Folder>> present;
    for (const auto& folder : folders) {
        if (folder) present.push_back(folder);
    }
    if (present.empty()) return answer->Fail(kUnsupportedCode, "folder is not exist");
    agent->RefreshMails(present, refresh, answer->successFunction(), answer->failureFunction());
}

void MailModule::refreshMails(const std::function<void(const std::shared_ptr<Mail>&)>& done) {
    info("refreshMails called");
    auto mail = std::make_shared<MutableMail>();
    mail->setSubject("test");
    if (done) done(mail);
}

void MailModule::refreshMailForFolders(const std::vector<std::shared_ptr<Folder>>& folders,
                                       const std::shared_ptr<Account>& account, MailSuccess success,
                                       MailFailure failure) {
    info("refreshMails for folders called");
    // Goes through the overload with folders and a refresh flag, here false, so the same checks
    // and errors apply.
    refreshMails(folders, false, account, std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::loadMoreMailForFolders(
    const std::vector<std::shared_ptr<Folder>>& folders, const std::shared_ptr<Account>& account,
    MailSuccess success, MailFailure failure) {
    info("load more mail for folders called");
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    // Paging without an agent logs nothing.
    auto agent = syncAgent(account, nullptr);
    if (!agent) {
        answer->Fail(kUnsupportedCode, "sync agent not found");
        return nullptr;
    }
    // The agent's own handle cancels the paging; the caller gets null when the call has failed at
    // once.
    return agent->LoadMoreMails(folders, answer->successFunction(), answer->failureFunction());
}

// Runs one page task and answers with its rows. The ModuleAnswer gets no success function, because
// Succeed() passes no rows; the caller's success is called separately, after the answer is marked.
// page.result reads the rows once the task has succeeded, and the task itself is returned as the
// cancel handle.
std::shared_ptr<zorvel_gen::ICancel> MailModule::runPageTask(const MailModuleSeams::PageTask& page,
                                                             MailsSuccess success, MailFailure failure) {
    auto answer = ModuleAnswer::Make(nullptr, std::move(failure));
    auto center = SDKRoot::GetTaskCenter();
    // The callers leave page.task null when a seam or a parameter is missing, so this one test
    // answers all those cases.
    if (!page.task || !center) {
        answer->Fail(kUnsupportedCode, "not supported");
        return nullptr;
    }
    // The callbacks are stored in the task itself, so a strong pointer to it in them would form a
    // cycle.
    std::weak_ptr<BizBaseTask> weakTask = page.task;
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    // The reader usually holds the task, whose callbacks hold the reader:
    // whichever callback runs first lets go of it.
    auto reader = std::make_shared<std::function<MailRows()>>(page.result);
    page.task->successCallback = [answer, weakTask, weakSelf, reader, success = std::move(success)] {
        // The rows are read while the task still lives; the caller hears on
        // "main" after the answer is marked, so a late failure is dropped.
        auto task = weakTask.lock();
        // Moved to a local, so that the shared function can be cleared at once while the reader
        // still runs one time from here.
        auto result = std::move(*reader);
        *reader = nullptr;
        // The rows are collected before the hop to "main", because the task the reader draws on
        // may be gone by then.
        MailRows mails = task && result ? result() : MailRows();
        if (!task || weakSelf.expired()) return answer->Fail(kUnsupportedCode, "module gone");
        // If a failure was reported first, the rows are dropped and the caller hears one outcome.
        if (answer->answered()) return;
        answer->Succeed();
        if (success) postToMain([success, mails] { success(mails); });
    };
    // The reader is let go here as well, since after a failure no success callback would come to
    // break the cycle.
    page.task->failureCallback = [answer, reader](const ErrorPtr& error) {
        *reader = nullptr;
        answer->Fail(error);
    };
    // Queued last, once both callbacks are set, since the task may start as soon as the centre has
    // it.
    center->addTask(page.task, kTaskQueueId);
    return page.task;
}

// A refresh has no use for the rows, so the wrapper drops them and just reports success. Of the
// two flags given to the seam, the first is true in the two load-more methods for tags, the second
// in the unread one; both are false here.
void MailModule::refreshMailForTag(const std::shared_ptr<Tag>& tag, const std::shared_ptr<Account>& account,
                                   MailSuccess success, MailFailure failure) {
    auto make = MailKitSeams::Get().tagMailsTask;
    MailKitSeams::TagMailsTask made;
    if (make && tag && account) made = make(context_, account, tag->tagValue(), false, false);
    runPageTask({made.task, made.result}, [success](const MailRows&) {
        if (success) success();
    }, std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::loadMoreUnreadTagMails(const std::string& tagValue, int32_t,
                                                                        const std::shared_ptr<Account>& account,
                                                                        MailsSuccess success, MailFailure failure) {
    auto make = MailKitSeams::Get().tagMailsTask;
    MailKitSeams::TagMailsTask made;
    if (make && account) made = make(context_, account, tagValue, true, true);
    return runPageTask({made.task, made.result}, std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::loadMoreMailsForTag(const std::string& tagValue, int32_t,
                                                                     const std::shared_ptr<Account>& account,
                                                                     MailsSuccess success, MailFailure failure) {
    // A null account does not take this way out; it reaches runPageTask() without a task and fails
    // there.
    if (account && account->emailProtocolType() != 0) {
        // Other protocols keep no server-side tags: nothing more to load,
        // answered before the call returns.
        if (success) success({});
        return nullptr;
    }
    auto make = MailKitSeams::Get().tagMailsTask;
    MailKitSeams::TagMailsTask made;
    if (make && account) made = make(context_, account, tagValue, true, false);
    return runPageTask({made.task, made.result}, std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::loadMoreMailsWithAttachment(const std::shared_ptr<Folder>& folder,
                                                                             int32_t,
                                                                             const std::shared_ptr<Account>& account,
                                                                             MailsSuccess success,
                                                                             MailFailure failure) {
    auto make = MailModuleSeams::Get().attachmentMailsTask;
    MailModuleSeams::PageTask page;
    // The seam takes a folder or a tag: here the tag is null, in the tag variant that follows the
    // folder is.
    if (make && account && folder) page = make(context_, account, folder, nullptr, 50, true);
    return runPageTask(page, std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::loadMoreTagMailsWithAttachment(
    const std::shared_ptr<Tag>& tag, int32_t, const std::shared_ptr<Account>& account, MailsSuccess success,
    MailFailure failure) {
    auto make = MailModuleSeams::Get().attachmentMailsTask;
    MailModuleSeams::PageTask page;
    if (make && account && tag) page = make(context_, account, nullptr, tag, 50, true);
    return runPageTask(page, std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::loadMoreGlobalUnreadMails(const std::shared_ptr<Account>& account,
                                                                           int32_t, MailsSuccess success,
                                                                           MailFailure failure) {
    auto make = MailModuleSeams::Get().globalUnreadTask;
    MailModuleSeams::PageTask page;
    if (make && account) page = make(context_, account, 50, true);
    return runPageTask(page, std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::loadMoreUnreadMails(const std::shared_ptr<Folder>& folder,
                                                                     const std::shared_ptr<Mail>& lastMail,
                                                                     int32_t length,
                                                                     const std::shared_ptr<Account>& account,
                                                                     MailsSuccess success, MailFailure failure) {
    // A folder of type 11 is handed to the global unread page before the checks below, so it needs
    // no database here. The 0 fills a parameter that method does not use.
    if (folder && folder->type() == 11) return loadMoreGlobalUnreadMails(account, 0, std::move(success), std::move(failure));
    auto answer = ModuleAnswer::Make(nullptr, std::move(failure));
    auto db = database(account);
    // database() gives null for a null account, so account->email() below is reached with an
    // account.
    if (!db || !folder) {
        answer->Fail(kUnsupportedCode, "wrong param");
        return nullptr;
    }
    auto extend = std::make_shared<MailSearchExtend>();
    // A local folder is not known to the service: search every folder.
    if (!folder->isLocalFolder()) extend->folderId = folder->folderID();
    extend->setBool("read", false);
    // Turns seconds into milliseconds and steps back by one, so that the last mail shown is not
    // found again: 1700000000 gives 1699999999999. Without a last mail no endTime is set.
    if (lastMail) extend->setInt64("endTime", lastMail->sendDate() * 1000 - 1);
    extend->setInt("returnStructure", 1);
    SearchParam param;
    param.mode = 2;
    param.length = length;
    // The search holds the module weakly and the database strongly: if the module is gone when the
    // mails arrive, the call fails and nothing is written.
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    auto engine = MailSearchEngine::GetInstance(account->email(), db);
    return engine->SearchItemsFromServer(
        param, extend,
        [answer, db, weakSelf, success = std::move(success)](const MailRows& mails, const std::string&, int32_t code,
                                                             const std::string& message, int32_t) {
            // A negative code (the transport's) fails too: dropped, the
            // caller would never hear.
            if (code != 0) return answer->Fail(std::make_shared<Error>(code, message, true));
            if (weakSelf.expired()) return answer->Fail(kUnsupportedCode, "module gone");
            // The found mails' conversations are rebuilt before the caller
            // hears, so that its list shows them whole.
            db->executeWrite(
                [mails](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&, gem::TransactionCompletion&) {
                    zorvel::Singleton<SessionManager>::sharedInstance()->RebuildSessions(c, mails,
                                                                                         SessionManager::kMaskAll);
                },
                [answer, mails, success](const gem::TransactionResult& result) {
                    // The search itself worked, but without the rebuilt conversations the caller
                    // gets a failure and no rows.
                    if (!result.committed()) return answer->Fail(kUnsupportedCode, result.message);
                    if (answer->answered()) return;
                    // Marked before the post, so that a failure arriving in between finds the call
                    // already answered.
                    answer->Succeed();
                    if (success) postToMain([success, mails] { success(mails); });
                });
        });
}

// Refused, but through the caller's failure function, so that nobody is left waiting. The next
// three methods and batchUpdateMails() answer in the same way.
void MailModule::refreshSessionsForFolder(const std::shared_ptr<Folder>&, const std::shared_ptr<Account>&,
                                          MailSuccess success, MailFailure failure) {
    ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(unsupported());
}

void MailModule::loadMoreSessionsForFolder(const std::shared_ptr<Folder>&, const std::shared_ptr<Account>&,
                                           MailSuccess success, MailFailure failure) {
    ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(unsupported());
}

void MailModule::refreshMailsForSessions(const SessionRows&, const std::shared_ptr<Account>&, MailSuccess success,
                                         MailFailure failure) {
    ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(unsupported());
}

void MailModule::loadMoreMailsForSession(const std::shared_ptr<Session>&, const std::shared_ptr<Account>&,
                                         MailSuccess success, MailFailure failure) {
    ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(unsupported());
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::batchUpdateMails(int64_t, const std::shared_ptr<Folder>&,
                                                                  const std::shared_ptr<Account>&, MailSuccess success,
                                                                  MailFailure failure,
                                                                  const std::shared_ptr<zorvel_gen::ProgressCallback>&) {
    ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(unsupported());
    // No work was started, so there is nothing to cancel.
    return nullptr;
}

// ---- parts of the mail service's interface built elsewhere

std::shared_ptr<zorvel_gen::ICancel> MailModule::loadMailDetailWithMailID(
    const std::string& itemId, const std::shared_ptr<Account>& account,
    std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) {
    // As with the pages, the answer gets no success function, since the caller's own one takes the
    // mail.
    auto answer = ModuleAnswer::Make(nullptr, std::move(failure));
    auto agent = syncAgent(account, "loadMailDetailWithMailID");
    if (!agent) {
        answer->Fail(kUnsupportedCode, "sync agent not found");
        return nullptr;
    }
    return agent->LoadMailDetailWithMailID(
        itemId, syncConfig(),
        [answer, success](const std::shared_ptr<Mail>& mail) {
            // A mail that comes after a failure was reported is dropped; otherwise it is passed on
            // as received, null included.
            if (answer->answered()) return;
            answer->Succeed();
            if (success) postToMain([success, mail] { success(mail); });
        },
        answer->failureFunction());
}

}  // namespace wan
