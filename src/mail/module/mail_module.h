// The mail module: the one process-wide object (slot 8 of the process pool)
// through which presenters, view objects and the mail service perform mail
// operations: paging mails in from the service, sending, and changing read
// state, flags, tags and folders of mails and conversations.
//
// Every change is written to the user's database first, in one write job
// that also rebuilds the touched conversations; only after that job has
// committed is the change handed to the account's sync agent, which uploads
// it in stored batches. Nothing is rolled back when the service refuses.
//
// Answers: every operation with a success and a failure function calls
// exactly one of them, once, on the platform thread "main" (module_answer.h):
// without an account database or an agent it fails with 300; with nothing to
// change it succeeds at once; work split into parts answers after the last.
//
// Callbacks: an answer called once is a closure (`std::function`), not one
// of the single-operation callback interfaces (`MailSuccessCallback`, the
// between-mails and chat-mails success and failure callbacks): a closure is
// C++'s form of a one-call callback, and the bridge wraps its callback
// objects in closures. The uses say "closures".
//
// Threads: operations may be called from any thread; the ones documented as
// waiting block their caller for a write job and must not be called on the
// database's write queue. The send-status listeners, the sending map and the
// batch counters are used on "main" only (the task centre reports there);
// the push policy, the sync configuration, the plug-in and the EML factories
// are guarded.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "acd/filter_sort_sql_model.h"
#include "acd/proxy_model.h"
#include "driver/queue/cancel_items.h"
#include "driver/zorvel_gen/callbacks.h"
#include "src/mail/agent/mail_update_handler.h"
#include "src/mail/module/mail_search_engine.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/zorvel_gen/biz_config.h"
#include "src/mail/zorvel_gen/mail_values.h"
#include "src/mail/zorvel_gen/module_callbacks.h"
#include "account_config.h"
#include "attachment.h"
#include "compose_signature.h"
#include "mail_body.h"
#include "mail_receiver.h"
#include "tag.h"

namespace wan {

class BigAttachmentPlugin;
class Calendar;
class CalendarEvent;
class EmlConvertService;
class ModuleAnswer;
class MailPushRouter;
class MailCrawler;
class BizBaseTask;
class MailSyncAgent;
class SDKContext;

using MailsSuccess = std::function<void(const MailRows&)>;

// Work of later layers that the module starts: the module tasks of the
// attachment and global-unread pages. Each maker answers a task not yet
// queued together with a reader of the mails it stored (null: the layer is
// not in the process, and the operation fails with 300).
struct MailModuleSeams {
    struct PageTask {
        std::shared_ptr<BizBaseTask> task;
        std::function<MailRows()> result;
    };
    using AttachmentTaskMaker = std::function<PageTask(const std::shared_ptr<SDKContext>&,
                                                       const std::shared_ptr<Account>&, const std::shared_ptr<Folder>&,
                                                       const std::shared_ptr<Tag>&, int32_t pageLength, bool loadMore)>;
    using GlobalUnreadTaskMaker = std::function<PageTask(const std::shared_ptr<SDKContext>&,
                                                         const std::shared_ptr<Account>&, int32_t pageLength,
                                                         bool loadMore)>;

    AttachmentTaskMaker attachmentMailsTask;
    GlobalUnreadTaskMaker globalUnreadTask;
    // The server page of the mails exchanged with an address (offset,
    // limit), used while the network is reachable; null: the local query.
    using ChatTaskMaker = std::function<PageTask(const std::shared_ptr<SDKContext>&, const std::shared_ptr<Account>&,
                                                 const std::string& address, int32_t offset, int32_t limit)>;
    ChatTaskMaker chatMailsTask;

    static MailModuleSeams Get();
    static void Set(MailModuleSeams seams);
};

// One class over `MailModuleApi`, with no generated interface of its own
// and none of the role bases: the bridge holds this class, the service kit
// sees `MailModuleApi`, and each role towards another kit (login observer,
// push and folder listener, crawl executor) is a small adapter it hands out
// that holds the module weakly, so that no kit keeps the module alive past
// its slot. The local search is `SearchItems`.
class MailModule final : public MailModuleApi, public std::enable_shared_from_this<MailModule> {
public:
    static constexpr const char* kModule = "MailModule";
    static constexpr const char* kTaskQueueId = "mail_task_queue";
    // Tag changes, one at a time, in the order they were asked for.
    static constexpr const char* kTagTaskQueueId = "mail_tag_task_queue";
    static constexpr const char* kSendQueueId = "mail_send_task_queue_id";
    static constexpr const char* kLongTaskQueueId = "long_time_task_queue_id";
    static constexpr const char* kThreadName = "MailModuleTaskThread";
    // The byte total of the progress that announces a send's start.
    static constexpr int64_t kSendStartTotal = 1024;
    // The local important tag and the service's important mark.
    static constexpr const char* kImportantTag = "11";
    static constexpr const char* kServerImportantTag = "6";
    static constexpr int32_t kUnsupportedCode = 300;

    // A new module; also registers the "mails" update-handler factory
    // (a factory already registered under that name stays).
    static std::shared_ptr<MailModule> Create(std::shared_ptr<SDKContext> context);
    // The module in slot 8 of the process pool, or null.
    static std::shared_ptr<MailModule> GetInstance();
    // Makes the mail kit's factory create this module for slot 8, and
    // installs the tasks the mail agents hand their work to (InstallTasks).
    static void Install();
    // Fills the agents' seams with the real tasks: the folder refresh, the
    // send and draft save (and its creator, so that stored sends go out
    // after a restart) and the server search. Idempotent.
    static void InstallTasks();

    ~MailModule() override;

    // ---- the object
    void RegisterEmlConvertServiceFactory(int32_t protocol,
                                          const std::shared_ptr<EmlConvertServiceFactory>& factory) override;
    std::shared_ptr<EmlConvertServiceFactory> emlConvertServiceFactory(int32_t protocol);
    void setPushPolicy(int32_t policy) override { pushPolicy_ = policy; }
    int32_t pushPolicy() const { return pushPolicy_.load(); }
    // Listeners: on "main" only. No duplicate or null check; the
    // notifications skip null entries.
    void addSendStatusListener(const std::shared_ptr<zorvel_gen::MailSendStatusListener>& listener) override;
    void removeAllSendStatusListeners() override;
    void setSyncConfig(const zorvel_gen::BizConfig& config);
    zorvel_gen::BizConfig syncConfig();
    void SetBigAttachmentPlugin(const std::weak_ptr<BigAttachmentPlugin>& plugin);

    // ---- refreshing and paging
    // The refresh of a set of folders through the account's sync agent.
    void refreshMails(const std::vector<std::shared_ptr<Folder>>& folders, bool refresh,
                      const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    // Answers at once with a detached mail whose subject is "test".
    void refreshMails(const std::function<void(const std::shared_ptr<Mail>&)>& done);
    void refreshMailForFolders(const std::vector<std::shared_ptr<Folder>>& folders,
                               const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> loadMoreMailForFolders(const std::vector<std::shared_ptr<Folder>>& folders,
                                                                const std::shared_ptr<Account>& account,
                                                                MailSuccess success, MailFailure failure);
    void refreshMailForTag(const std::shared_ptr<Tag>& tag, const std::shared_ptr<Account>& account,
                           MailSuccess success, MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> loadMoreMailsWithAttachment(const std::shared_ptr<Folder>& folder,
                                                                     int32_t length,
                                                                     const std::shared_ptr<Account>& account,
                                                                     MailsSuccess success, MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> loadMoreTagMailsWithAttachment(const std::shared_ptr<Tag>& tag,
                                                                        int32_t length,
                                                                        const std::shared_ptr<Account>& account,
                                                                        MailsSuccess success, MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> loadMoreUnreadMails(const std::shared_ptr<Folder>& folder,
                                                             const std::shared_ptr<Mail>& lastMail, int32_t length,
                                                             const std::shared_ptr<Account>& account,
                                                             MailsSuccess success, MailFailure failure) override;
    std::shared_ptr<zorvel_gen::ICancel> loadMoreUnreadTagMails(const std::string& tagValue, int32_t length,
                                                                const std::shared_ptr<Account>& account,
                                                                MailsSuccess success, MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> loadMoreMailsForTag(const std::string& tagValue, int32_t length,
                                                             const std::shared_ptr<Account>& account,
                                                             MailsSuccess success, MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> loadMoreGlobalUnreadMails(const std::shared_ptr<Account>& account,
                                                                   int32_t length, MailsSuccess success,
                                                                   MailFailure failure);
    // Not supported here: each fails with 300 "not supported" rather than
    // never answering, which would leave a waiting caller waiting forever.
    void refreshSessionsForFolder(const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                                  MailSuccess success, MailFailure failure);
    void loadMoreSessionsForFolder(const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                                   MailSuccess success, MailFailure failure);
    void refreshMailsForSessions(const SessionRows& sessions, const std::shared_ptr<Account>& account,
                                 MailSuccess success, MailFailure failure);
    void loadMoreMailsForSession(const std::shared_ptr<Session>& session, const std::shared_ptr<Account>& account,
                                 MailSuccess success, MailFailure failure);

    // ---- read state, flags and tags
    void changeReadStatus(const MailRows& mails, bool read, const std::shared_ptr<Account>& account,
                          MailSuccess success, MailFailure failure) override;
    void changeFlagStatus(const MailRows& mails, zorvel_gen::FlagType flag, const std::shared_ptr<Account>& account,
                          MailSuccess success, MailFailure failure) override;
    // `tags`: the complete set of user tags each mail should carry. Returns
    // once the removals are written locally; answers once, after every
    // mail's removal and addition. Waits for a read and for its write jobs.
    void changeMailTags(const MailRows& mails, const std::set<std::string>& tags,
                        const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    void changeSessionTags(const std::shared_ptr<Session>& session, const std::set<std::string>& tags,
                           const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    // Each returns once its write job has run and the upload is queued.
    void addTagsOnMails(const MailRows& mails, const std::set<std::string>& tags,
                        const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    void removeTagsOnMails(const MailRows& mails, const std::set<std::string>& tags,
                           const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    void markAllMailInFolderAsRead(const std::shared_ptr<Account>& account, const std::shared_ptr<Folder>& folder,
                                   MailSuccess success, MailFailure failure);
    void markAllMailWithTagAsRead(const std::shared_ptr<Account>& account, const std::string& tagValue,
                                  MailSuccess success, MailFailure failure);

    // ---- moving and deleting
    // Waits for its write job.
    void moveMails(const MailRows& mails, const std::shared_ptr<Folder>& folder,
                   const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) override;
    void deleteMails(const MailRows& mails, const std::shared_ptr<Account>& account, MailSuccess success,
                     MailFailure failure) override;
    // Waits for its write job; nothing is sent or answered.
    bool localDeleteMails(const MailRows& mails, const std::shared_ptr<Account>& account) override;
    // The handle cancels the local move until its write job has run; once
    // that has committed, the move always goes to the service.
    std::shared_ptr<zorvel_gen::ICancel> moveAllMails(const std::shared_ptr<Account>& account,
                                                      const std::shared_ptr<Folder>& source,
                                                      const std::shared_ptr<Folder>& target);
    std::shared_ptr<zorvel_gen::ICancel> batchUpdateMails(int64_t count, const std::shared_ptr<Folder>& folder,
                                                          const std::shared_ptr<Account>& account,
                                                          MailSuccess success, MailFailure failure,
                                                          const std::shared_ptr<zorvel_gen::ProgressCallback>& progress);

    // ---- conversations
    void changeSessionReadStatus(const std::shared_ptr<Session>& session, bool read,
                                 const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    void changeSessionsReadStatus(const SessionRows& sessions, bool read, const std::shared_ptr<Account>& account,
                                  MailSuccess success, MailFailure failure) override;
    void changeSessionFlagStatus(const std::shared_ptr<Session>& session, zorvel_gen::FlagType flag,
                                 const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    void changeSessionsFlagStatus(const SessionRows& sessions, zorvel_gen::FlagType flag,
                                  const std::shared_ptr<Account>& account, MailSuccess success,
                                  MailFailure failure) override;
    // Waits for its read job; a conversation's own replies in the sent
    // folder stay there.
    void moveSessions(const SessionRows& sessions, const std::shared_ptr<Folder>& folder,
                      const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) override;
    // Mails in the trash are deleted for good, the others moved to the
    // trash; without a trash folder it fails and moves nothing.
    void deleteSessions(const SessionRows& sessions, const std::shared_ptr<Account>& account, MailSuccess success,
                        MailFailure failure) override;
    // Waits for its write job; local only.
    void setSessionsTop(const SessionRows& sessions, bool top, const std::shared_ptr<Account>& account);

    // ---- sending
    // Prepares the row (waits for a write job), builds the agent's send task,
    // wires it to the listeners and queues it as an offline task on the send
    // queue, which runs one send at a time. Answers the task (null when no
    // agent could build one; the failure function is then called).
    // `endOnNetworkError`: a service that cannot be reached fails the task
    // at once (whatever the sync configuration says) instead of keeping it
    // for the network's return.
    std::shared_ptr<zorvel_gen::ICancel> sendMail(const std::shared_ptr<Mail>& mail,
                                                  const std::shared_ptr<Account>& account, bool isDraft,
                                                  MailSuccess success, MailFailure failure,
                                                  const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
                                                  bool needNotification, bool endOnNetworkError = false);
    // A local save writes the mail's pending changes, body and attachment
    // links where the mail lies (`localDone` on "main"); a server save first
    // removes an older copy, files the mail as a draft (referType 4) in the
    // drafts folder, saves it locally and uploads it through `sendMail`.
    // Cancelling before the local write stops everything still to come.
    // `endOnNetworkError` as for `sendMail`, for the upload.
    std::shared_ptr<zorvel_gen::ICancel> saveDraft(const std::shared_ptr<Mail>& mail, bool toLocal,
                                                   const std::shared_ptr<Account>& account, bool isSilent,
                                                   MailSuccess localDone, MailSuccess serverDone, MailFailure failure,
                                                   const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
                                                   bool endOnNetworkError = false);
    std::shared_ptr<Cancelable> saveDraftToLocal(const std::shared_ptr<Mail>& mail,
                                                 const std::shared_ptr<MailBody>& body,
                                                 const std::vector<std::shared_ptr<Attachment>>& attachments,
                                                 const std::shared_ptr<Account>& account, MailSuccess done,
                                                 MailFailure failure);
    std::shared_ptr<CancelItems> saveDraftToServer(const std::shared_ptr<Mail>& mail,
                                                   const std::shared_ptr<MailBody>& body,
                                                   const std::vector<std::shared_ptr<Attachment>>& attachments,
                                                   const std::shared_ptr<Account>& account, bool isSilent,
                                                   MailSuccess localDone, MailSuccess serverDone, MailFailure failure,
                                                   const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
                                                   bool endOnNetworkError = false);
    // Filter 3: every attachment; 0: the inline ones; else the others.
    std::vector<std::shared_ptr<Attachment>> attachmentsOfMail(const std::shared_ptr<Account>& account,
                                                               const std::shared_ptr<Mail>& mail, int32_t filter);
    // Fails at once while a send of the row is in flight.
    std::shared_ptr<zorvel_gen::ICancel> resendMail(const std::shared_ptr<Mail>& mail,
                                                    const std::shared_ptr<Account>& account, MailSuccess success,
                                                    MailFailure failure,
                                                    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) override;
    // Not supported (a send is cancelled through its handle): fails with 300.
    void cancelMailSend(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
                        MailSuccess success, MailFailure failure);
    void refreshSentStatus(const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    // "main" only.
    bool isSending(uint64_t rid) const { return sending_.count(rid) > 0; }
    int32_t sendWaitingCount() const { return sendWaitingCount_; }
    int32_t sendIndex() const { return sendIndex_; }

    // ---- composing
    // The account's composing folder (local type 9), made on the connection
    // when the account has none; null when it cannot be stored.
    static std::shared_ptr<Folder> composingFolder(const std::shared_ptr<gem::Context>& db,
                                                   const std::shared_ptr<gem::ReadWriteConnection>& c);
    // A new mail in the composing folder (made when missing) with an empty
    // full body; stored before it is returned. Waits for its write job.
    std::shared_ptr<MutableMail> createMail(const std::shared_ptr<Account>& account);
    // Not stored: a writable mail around an existing body row.
    std::shared_ptr<MutableMail> createMailWithBodyRid(const std::shared_ptr<Account>& account, int32_t bodyRid);
    // Updates the mail's body row, or inserts one and sets it on `mail`
    // (stored with the mail's next write). Waits for its write job.
    void createOrUpdateMailBody(const std::string& text, bool fullBody, const std::shared_ptr<MutableMail>& mail,
                                const std::shared_ptr<Account>& account);
    // Waits for a read job; empty when the mail has no body.
    std::shared_ptr<MailBody> readMailBody(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail);
    // The mail's attachments with that content id, on "main".
    void readAttachment(const std::shared_ptr<Account>& account, const std::string& mailId,
                        const std::string& contentId,
                        std::function<void(const std::vector<std::shared_ptr<Attachment>>&)> done);
    // Replaces the mail's attachment rows and writes its pending changes.
    void addAttachments(const std::vector<std::shared_ptr<Attachment>>& attachments,
                        const std::shared_ptr<MutableMail>& mail, const std::shared_ptr<Account>& account);

    // ---- searching
    // `type`: 0 local, 1 server, 2 local then server (the completion is
    // called twice). Server errors (any code but 0) reach the failure
    // function; a cancel before a step delivers nothing more.
    std::shared_ptr<zorvel_gen::ICancel> searchMails(const std::string& keyword, int32_t scope, int32_t type,
                                                     const std::unordered_map<std::string, std::string>& extraInfo,
                                                     int64_t offset, int64_t length,
                                                     const std::shared_ptr<Account>& account, MailsSuccess success,
                                                     MailFailure failure);
    // The local keyword search on the "searchMailInDB" connection; the
    // result comes on "main" unless cancelled.
    std::shared_ptr<zorvel_gen::ICancel> SearchItems(const std::shared_ptr<SearchParam>& param,
                                                     const std::shared_ptr<gem::Context>& context,
                                                     std::function<void(const MailRows&, const std::string&)> result);
    // Pages through the server's results in sequence (the next page after
    // a full one, up to the service's total), grouping each page's stored
    // mails into conversations and single mails. `done` is called once,
    // after the last page, or `failure` with the first page's error.
    std::shared_ptr<zorvel_gen::ICancel> searchSessions(const std::string& keyword, int32_t scope, int32_t pageSize,
                                                        const std::shared_ptr<Account>& account,
                                                        std::function<void(const SessionRows&)> sessions,
                                                        std::function<void(const MailRows&)> mails,
                                                        MailFailure failure, MailSuccess done = nullptr);
    // The local search's statement for a scope: its "like ?" count (each
    // bound "%keyword%") goes to `likeCount`; scope 5 binds keyword,
    // account, keyword first. A found folder's row id (rids start at 1; 0:
    // every folder) is written into the text: it is our own row's integer,
    // never outside input.
    static std::string LocalSearchStatement(int32_t scope, uint64_t folderRid, int32_t length, int32_t offset,
                                            int32_t* likeCount);
    // Makes the agents' server search the account's engine.
    static void InstallServerSearch();
    // Not supported: fails with 300 rather than never answering. Closures.
    std::shared_ptr<zorvel_gen::ICancel> searchChatMails(const std::string& keyword,
                                                         const std::shared_ptr<Account>& account,
                                                         MailsSuccess success, MailFailure failure);
    // Stores a saved search as a folder of type 10. It takes no search
    // condition: nothing links a condition to its folder, so one passed in
    // would only be dropped unstored.
    void saveSearchCondition(const std::shared_ptr<Account>& account, const std::string& folderName);

    // ---- parts of the mail service's interface built elsewhere
    std::shared_ptr<zorvel_gen::ICancel> loadMailDetailWithMailID(
        const std::string& itemId, const std::shared_ptr<Account>& account,
        std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) override;
    // Closures.
    std::shared_ptr<zorvel_gen::ICancel> searchMailsBetweenWith(
        const std::string& address, const std::shared_ptr<Account>& account, int32_t offset, int32_t limit,
        std::function<void(const std::string&, const MailRows&)> success,
        std::function<void(const std::string&, const ErrorPtr&)> failure) override;
    std::shared_ptr<zorvel_gen::ICancel> searchAttendees(
        const std::string& keyword, const std::shared_ptr<Account>& account, int32_t maxCount,
        std::function<void(const std::vector<std::shared_ptr<Attendee>>&)> success, MailFailure failure) override;
    void queryComposingMails(const std::shared_ptr<Account>& account, bool async,
                             std::function<void(const MailRows&)> done) override;
    // Closures.
    std::shared_ptr<zorvel_gen::ICancel> importAttachmentEML(
        const std::shared_ptr<Account>& account, const std::string& attachmentName, const std::string& attachmentId,
        const std::string& mailId, std::function<void(const std::shared_ptr<Mail>&)> success,
        MailFailure failure) override;

    // The local steps of a read change and a move, inside the caller's
    // write job: the rows that changed go to `changed` / `moved`, and their
    // conversations are rebuilt. False when a row could not be written.
    static bool ApplyReadState(const std::shared_ptr<gem::ReadWriteConnection>& connection, const MailRows& mails,
                               bool read, MailRows& changed);
    static bool ApplyMove(const std::shared_ptr<gem::ReadWriteConnection>& connection, const MailRows& mails,
                          const std::shared_ptr<Folder>& target, MailRows& moved);


    // ---- row reads for the user interface (mail_module_reads.cpp)
    // Each blocks its caller until a read connection of the account's
    // database has run it (the visit date: until the write queue has run
    // its write, so never on that queue). Without a database, or when
    // nothing matches, the empty value. Sets carry no order.
    using MailSet = std::unordered_set<std::shared_ptr<Mail>>;
    using SessionSet = std::unordered_set<std::shared_ptr<Session>>;
    using TagMap = std::unordered_map<std::string, std::shared_ptr<Tag>>;
    std::shared_ptr<Session> readSession(const std::shared_ptr<Account>& account, const std::string& sessionId);
    std::shared_ptr<Mail> readMailWithItemID(const std::shared_ptr<Account>& account, const std::string& itemId);
    std::shared_ptr<Mail> readmailWithBizKey(const std::string& bizKey, const std::string& sessionId,
                                             const std::shared_ptr<Account>& account);
    int64_t readMailCountsInFolder(const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account);
    // What waits here for the service, and goes if the account's data does
    // (read from the account's stored offline tasks): the drafts whose save
    // has not been taken yet, oldest save first, each once (a draft whose
    // row has gone meanwhile is left out); and how many mails carry a
    // change (read state, flag, tags, a move or a deletion) not yet sent.
    std::vector<std::shared_ptr<Mail>> unsentDrafts(const std::shared_ptr<Account>& account);
    int64_t unsentMailChangeCount(const std::shared_ptr<Account>& account);
    // The Tag table itself: system tags are found too.
    std::shared_ptr<Tag> readTag(const std::shared_ptr<Account>& account, const std::string& tagValue);
    // The user tags the account's tag cache holds at the call (any thread);
    // before the list's first read, none.
    TagMap getAllTags(const std::shared_ptr<Account>& account);
    std::shared_ptr<Tag> getTagWithTagValue(const std::string& tagValue, const std::shared_ptr<Account>& account);
    std::unordered_set<int64_t> sessionsInFolder(const std::shared_ptr<Account>& account,
                                                 const std::shared_ptr<Folder>& folder);
    // Folder type 11: every mail of the account in that read state.
    MailSet mailsInFolder(const std::shared_ptr<Account>& account, const std::shared_ptr<Folder>& folder, bool isRead);
    SessionSet unreadSessionsInFolder(const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account);
    MailSet allMailsInFolder(const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account);
    MailSet mailsInSession(const std::shared_ptr<Account>& account, const std::shared_ptr<Session>& session);
    // Relations whose folder row is gone are skipped.
    std::unordered_set<std::string> folderIdsOfSessions(const std::shared_ptr<Account>& account,
                                                        const SessionRows& sessions);
    // Writes a copy of the row: the visit date now; a top-level calendar
    // conversation also loses its sort index.
    void updateSessionVisitDate(const std::shared_ptr<Account>& account, const std::shared_ptr<Session>& session);
    bool isSessionInFolder(const std::shared_ptr<Account>& account, const std::shared_ptr<Session>& session,
                           const std::shared_ptr<Folder>& folder);

    // ---- address search (mail_module_address.cpp; `searchAttendees` above)
    // Addresses of the address cache (and of the company directory's names
    // once that table exists), best match first, each once; `sortTerm` is not
    // used. maxCount 0 or less: no limit.
    std::shared_ptr<zorvel_gen::ICancel> searchEmails(const std::string& keyword,
                                                      const std::shared_ptr<Account>& account,
                                                      const std::string& sortTerm, int32_t maxCount,
                                                      const std::shared_ptr<zorvel_gen::StringListCallback>& done,
                                                      MailFailure failure);

    // ---- live lists (mail_module_lists.cpp)
    // Each returns at once a list the caller owns (null without a database);
    // its rows and deltas arrive on "main". `mailSQLModel` first waits for
    // one read of the excluded folders.
    using SessionList = acd::FilterSortSQLModel<Session, Session>;
    using MailList = acd::FilterSortSQLModel<Mail, Mail>;
    using ReceiverList = acd::FilterSortSQLModel<MailReceiver, MailReceiver>;
    std::shared_ptr<SessionList> sessionSQLModel(const std::shared_ptr<Account>& account,
                                                 const std::shared_ptr<Folder>& folder);
    std::shared_ptr<SessionList> bizSessionSQLModel(const std::shared_ptr<Account>& account,
                                                    const std::shared_ptr<Session>& bizSession);
    std::shared_ptr<MailList> mailSQLModel(const std::shared_ptr<Account>& account,
                                           const std::shared_ptr<Session>& session);
    std::shared_ptr<MailList> mailSQLModelWithMail(const std::shared_ptr<Account>& account,
                                                   const std::shared_ptr<Mail>& mail);
    std::shared_ptr<MailList> mailSQLModelWithFolder(const std::shared_ptr<Account>& account,
                                                     const std::shared_ptr<Folder>& folder);
    // A listed mail that is read stays while it meets the list's kept-row
    // condition.
    std::shared_ptr<MailList> unreadMailSQLModelWithFolder(const std::shared_ptr<Account>& account,
                                                           const std::shared_ptr<Folder>& folder);
    std::shared_ptr<MailList> attachmentMailSQLModelWithFolder(const std::shared_ptr<Account>& account,
                                                               const std::shared_ptr<Folder>& folder);
    std::shared_ptr<ReceiverList> mailReceiverSQLModel(const std::shared_ptr<Account>& account,
                                                       const std::shared_ptr<Mail>& mail, int32_t status);
    // Null for an empty vector.
    std::shared_ptr<MailList> mailSQLModelWithMails(const MailRows& mails, const std::shared_ptr<Account>& account);
    std::shared_ptr<SessionList> sessionSQLModelWithSessions(const SessionRows& sessions,
                                                             const std::shared_ptr<Account>& account);
    std::shared_ptr<MailList> unreadMailSQLModelForTag(const std::shared_ptr<Account>& account,
                                                       const std::shared_ptr<Tag>& tag);
    std::shared_ptr<MailList> attachmentMailSQLModelForTag(const std::shared_ptr<Account>& account,
                                                           const std::shared_ptr<Tag>& tag);
    std::shared_ptr<SessionList> sessionSQLModelForTag(const std::shared_ptr<Account>& account,
                                                       const std::shared_ptr<Tag>& tag);
    std::shared_ptr<MailList> mailSQLModelForTag(const std::shared_ptr<Account>& account,
                                                 const std::shared_ptr<Tag>& tag);
    // The account's one tag list: the same model for every call.
    std::shared_ptr<acd::ProxyModel> getTagProxyModel(const std::shared_ptr<Account>& account);

    // ---- detail, counts, receipts and recipient states (mail_module_detail.cpp)
    // Through the account's sync agent; without one (or without a mail) it
    // fails with 300.
    void loadMailDetail(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
                        std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) override;
    // The service's mail count, through a task on "mail_task_queue"; the
    // callback runs on the thread that completed the request.
    void loadMailCounts(const std::shared_ptr<Account>& account,
                        const std::shared_ptr<zorvel_gen::MailCountCallback>& callback, MailFailure failure);
    // A mail whose receipt is empty completes at once, on the caller's
    // thread, with nothing sent; otherwise the answer comes on "main" after
    // the row's receipt is cleared.
    void ignoreReceipt(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                       std::function<void()> success, MailFailure failure);
    void sendReceipt(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                     std::function<void()> success, MailFailure failure);
    void processReceipt(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail, bool& send,
                        std::function<void()> success, MailFailure failure);
    // The read ratio of the recipients, after their rows are stored.
    void refreshMailReceiverList(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
                                 std::function<void(double)> success, MailFailure failure) override;
    void refreshMailListReceiverStatus(const std::string& mailList, const std::shared_ptr<Mail>& mail,
                                       const std::shared_ptr<Account>& account, std::function<void()> success,
                                       MailFailure failure) override;

    // ---- safebox (mail_module_safebox.cpp)
    // The compose backups as mails of the local outbox, each with a new
    // MailBody row; a file that does not read, decrypt or parse is left out.
    // On the caller's thread; each file waits for one write job.
    std::vector<std::shared_ptr<Mail>> listSafeBox(const std::shared_ptr<Account>& account);
    // Deletes the backup files; sub-folders and the folder stay.
    void clearSafeBox();
    std::shared_ptr<Mail> loadMailFromPath(const std::shared_ptr<Account>& account, const std::string& path);
    // The application's cache path + "/safebox/" ("" without a cache path).
    std::string safeBoxFolder() const;

    // ---- EML files and pass-through requests (mail_module_eml.cpp; `importAttachmentEML` above)
    // The EML service of the account's protocol (no fallback), or null:
    // then each EML operation fails with 300 and returns no handle.
    std::shared_ptr<EmlConvertService> GetEmlConvertService(const std::shared_ptr<Account>& account);
    // Closures.
    std::shared_ptr<zorvel_gen::ICancel> importFileEML(const std::shared_ptr<Account>& account,
                                                       const std::string& filePath,
                                                       std::function<void(const std::shared_ptr<Mail>&)> success,
                                                       MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> saveEmlAsTempFile(const std::string& itemId,
                                                           const std::shared_ptr<Account>& account,
                                                           std::function<void(const std::shared_ptr<Mail>&)> success,
                                                           MailFailure failure);
    // The file appears at directory + "/" + the safe file name only once
    // the whole mail is there.
    std::shared_ptr<zorvel_gen::ICancel> exportMail(const std::string& directory, const std::string& fileName,
                                                    const std::string& itemId,
                                                    const std::shared_ptr<Account>& account,
                                                    std::function<void()> success, MailFailure failure,
                                                    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress);
    // Sends a web-mail open-API path ("quenrak/openapi/..." with its query;
    // nothing else is sent) and hands the reply, or the failure's message,
    // to the callback on "main".
    static constexpr const char* kOpenApiPrefix = "quenrak/openapi/";
    static constexpr const char* kPathRefused = "path not allowed";
    void passThroughAjaxRequest(const std::string& path, const std::shared_ptr<Account>& account,
                                const std::shared_ptr<zorvel_gen::MailModuleCallback>& callback);
    void getTaskByType(const std::shared_ptr<Account>& account,
                       const std::shared_ptr<zorvel_gen::MailModuleCallback>& callback);

    // ---- push routing and folder-sync hooks (mail_module_push.cpp)
    std::shared_ptr<IAutoSyncBiz> autoSyncBiz() override;
    std::shared_ptr<IFolderListener> folderListener() override;
    std::shared_ptr<MailPushRouter> pushRouter();

    // ---- signatures (mail_module_signature.cpp)
    using SignaturesAnswer = std::function<void(const std::vector<std::shared_ptr<ComposeSignature>>&)>;
    // The first stored row, or null; waits for its read.
    std::shared_ptr<ComposeSignature> readSignature(const std::shared_ptr<Account>& account);
    // Writes the local row ("Local", "local_signature"; made on first use)
    // and replaces its files; nothing is answered.
    void updateSignature(const std::shared_ptr<Account>& account, const std::string& signature,
                         const std::vector<std::shared_ptr<MutableAttachment>>& attachments);
    // `done` when the refresh ended, failed or not (at once, on the caller's
    // thread, without one to run); the task is the handle.
    std::shared_ptr<zorvel_gen::ICancel> refreshSignatures(const std::shared_ptr<Account>& account,
                                                           std::function<void()> done);
    // Local only: the local row (an empty list without one); else every row
    // after a refresh. On "main", once unless cancelled.
    std::shared_ptr<zorvel_gen::ICancel> getSignatures(const std::shared_ptr<Account>& account, bool localOnly,
                                                       SignaturesAnswer callback);
    // The row with that server id, or null; on "main", once unless cancelled.
    std::shared_ptr<zorvel_gen::ICancel> getSignaturesById(
        const std::shared_ptr<Account>& account, const std::string& itemId,
        std::function<void(const std::shared_ptr<ComposeSignature>&)> callback);

    // ---- login set-up (mail_module_login.cpp)
    // Local folders made once per database, and the default signature once
    // the signatures are refreshed, while the account has no signature text.
    std::shared_ptr<ILoginObserver> loginObserver() override;
    // The anchor to the account's web mail: "from <display name> <model>".
    static std::string DefaultSignature(const std::shared_ptr<SDKContext>& context,
                                        const std::shared_ptr<Account>& account);

    // ---- crawler tasks and local bodies (mail_module_crawler.cpp)
    // A crawl task of the "Mail" module: kind 0 stores the mail's body through
    // the detail load; other kinds, and a mail with a body, complete true at
    // once. `completion` exactly once (false: no agent or a failed load).
    void executeCrawlerItemTask(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                                const std::string& parentItemId, int32_t bizType,
                                std::function<void(bool)> completion);
    // The stored body (null without one, or without a database), on "main".
    void loadLocalBody(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
                       std::function<void(const std::shared_ptr<MailBody>&)> callback) override;
    // The process's one crawler, made by the first call with the crawler
    // delegate of slot 2 (when there is one); every call clears a stop left
    // by a log-out and starts it.
    void crawlMails();
    // Whether the crawler is in a pass; false before the first crawlMails.
    bool isCrawlerRunning();
    // Null before the first crawlMails.
    std::shared_ptr<MailCrawler> crawler();

    // ---- black and white lists (mail_module_lists_antispam.cpp)
    // `blackList` false: the white list. Pages are at most the configured
    // limit (500); batches go last address first and succeed when one
    // request did; an empty batch sends nothing and succeeds. The task is the handle;
    // once it is cancelled nothing is called.
    std::shared_ptr<zorvel_gen::ICancel> loadAntiSpamList(const std::shared_ptr<Account>& account, bool blackList,
                                                          int32_t offset, int32_t length,
                                                          const std::shared_ptr<zorvel_gen::StringListCallback>& callback,
                                                          MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> addAntiSpamList(const std::shared_ptr<Account>& account, bool blackList,
                                                         const std::string& address, bool delAtOhterList,
                                                         std::function<void()> success, MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> addAntiSpamListForBatch(const std::shared_ptr<Account>& account,
                                                                 bool blackList,
                                                                 const std::vector<std::string>& addresses,
                                                                 bool delAtOhterList, std::function<void()> success,
                                                                 MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> delAntiSpamList(const std::shared_ptr<Account>& account, bool blackList,
                                                         const std::string& address, std::function<void()> success,
                                                         MailFailure failure);
    std::shared_ptr<zorvel_gen::ICancel> delAntiSpamListForBatch(const std::shared_ptr<Account>& account,
                                                                 bool blackList,
                                                                 const std::vector<std::string>& addresses,
                                                                 std::function<void()> success, MailFailure failure);

    // ---- push settings (mail_module_push_settings.cpp)
    // The folder's push flag, written locally only (`updatePushSetting`
    // tells the service); the async form calls `done` after the write.
    void setFolderPushEnable(const std::shared_ptr<Folder>& folder, bool enable,
                             const std::shared_ptr<Account>& account);
    void asyncSetFolderPushEnable(const std::shared_ptr<Account>& account, const std::shared_ptr<Folder>& folder,
                                  bool enable, std::function<void()> done);
    // A copy of the first configuration row, or an empty unstored one.
    std::shared_ptr<MutableAccountConfig> getPushSetting(const std::shared_ptr<Account>& account);
    // `done` once the upload or the refresh ended, failed or not.
    std::shared_ptr<zorvel_gen::ICancel> updatePushSetting(const std::shared_ptr<MutableAccountConfig>& setting,
                                                           const std::shared_ptr<Account>& account,
                                                           std::function<void()> done);
    void refreshPushSetting(const std::shared_ptr<Account>& account, std::function<void()> done);

    // ---- reports, spam moves and virus scans (mail_module_reports.cpp)
    // Moves the mail to the spam folder unless it is there already or the
    // account has none; nothing is answered or reported.
    void reportMailAsSpam(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account) override;
    // Reports a mail outside the spam folder as spam (`trustMail` false) or
    // one in it as trusted; the other two cases fail with 300 "wrong param",
    // a missing target folder with 300 "folder is not exist", unsent. On
    // success the local row is gone until the next sync brings it back.
    // Once the handle is cancelled nothing is called.
    std::shared_ptr<zorvel_gen::ICancel> reportMail(const std::shared_ptr<Account>& account,
                                                    const std::shared_ptr<Mail>& mail, bool trustMail,
                                                    std::function<void()> completion, MailFailure failure);
    // The mail's attachments with the service's scan results stored; the
    // task is the handle.
    using AttachmentsAnswer = std::function<void(const std::vector<std::shared_ptr<Attachment>>&)>;
    std::shared_ptr<zorvel_gen::ICancel> scanAttachment(const std::shared_ptr<Mail>& mail,
                                                        const std::shared_ptr<Account>& account,
                                                        AttachmentsAnswer completion, MailFailure failure) override;

    // ---- calendar invitations in mails (mail_module_calendar.cpp)
    // The parsers use only the text: values bound to no database.
    std::vector<std::shared_ptr<CalendarEvent>> parseMailCalendar(const std::shared_ptr<Account>& account,
                                                                  const std::string& calendarInfo);
    std::shared_ptr<Calendar> parseCalendar(const std::shared_ptr<Account>& account, const std::string& calendarInfo);
    // "response_status" when it is a number (as it is), else 0.
    zorvel_gen::CalendarMailResponseStatus parseResponseStatus(const std::shared_ptr<Account>& account,
                                                               const std::string& calendarInfo);
    // Write the answer into the row's calendar text and into the other row
    // of the pair (the conversation / its newest mail) with the same
    // business key. Each waits for its write job.
    void updateCalendarMail(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                            zorvel_gen::CalendarMailResponseStatus status);
    void updateCalendarSession(const std::shared_ptr<Account>& account, const std::shared_ptr<Session>& session,
                               zorvel_gen::CalendarMailResponseStatus status);

    // ---- favourites (mail_module_favorites.cpp)
    // Saves the shortcut list with the object added (or left out), answered
    // once on "main"; after a success the shortcut list is refreshed.
    void setFavoriteObject(const std::shared_ptr<Account>& account, const std::string& objectId,
                           zorvel_gen::FavoriteObjectType type, std::function<void()> success, MailFailure failure);
    void removeFavoriteObject(const std::shared_ptr<Account>& account, const std::string& objectId,
                              zorvel_gen::FavoriteObjectType type, std::function<void()> success,
                              MailFailure failure);

    // ---- tags (mail_module_tags.cpp)
    // One task each on "mail_task_queue", answered once on "main".
    void refreshTags(const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    void createTag(const std::string& tagName, const std::shared_ptr<Account>& account, MailSuccess success,
                   MailFailure failure);
    void updateTag(const std::string& tagId, const std::string& tagName, const std::string& color,
                   const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure);
    void removeTag(const std::string& tagId, const std::shared_ptr<Account>& account, MailSuccess success,
                   MailFailure failure);

private:
    explicit MailModule(std::shared_ptr<SDKContext> context);
    // The module's info line for an operation's message.
    static void info(const std::string& message);

    using Edit = std::function<void(MutableMail&)>;
    using SessionMailsStep = std::function<void(MailModule&, const MailRows&, MailSuccess, MailFailure)>;
    // Reads the conversations' mails, then hands them to `step` with the
    // operation's answer.
    void withSessionMails(const SessionRows& sessions, const std::shared_ptr<Account>& account, MailSuccess success,
                          MailFailure failure, const SessionMailsStep& step);
    void updateTagsOnMails(const MailRows& mails, const std::set<std::string>& tags, const Edit& edit,
                           int32_t action, const std::shared_ptr<Account>& account, MailSuccess success,
                           MailFailure failure);
    void onBuildSendTask(const std::shared_ptr<BizBaseTask>& task, uint64_t rid, bool isDraft, MailSuccess success,
                         MailFailure failure, const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
                         bool needNotification);
    // Runs the page task on "mail_task_queue" and answers its mails.
    std::shared_ptr<zorvel_gen::ICancel> searchChatPage(
        const MailModuleSeams::ChatTaskMaker& make, const std::string& address, const std::shared_ptr<Account>& account,
        int32_t offset, int32_t limit, std::function<void(const std::string&, const MailRows&)> success,
        std::function<void(const std::string&, const ErrorPtr&)> failure);
    std::shared_ptr<zorvel_gen::ICancel> runPageTask(const MailModuleSeams::PageTask& page, MailsSuccess success,
                                                     MailFailure failure);
    std::shared_ptr<gem::Context> database(const std::shared_ptr<Account>& account) const;
    // Without an agent, logs "sync agent not found" at `point` (null: no line).
    std::shared_ptr<MailSyncAgent> syncAgent(const std::shared_ptr<Account>& account, const char* point) const;
    std::vector<std::shared_ptr<zorvel_gen::MailSendStatusListener>> listeners() const { return listeners_; }

    const std::shared_ptr<SDKContext> context_;
    std::shared_ptr<zorvel_gen::PlatformThread> thread_;
    std::atomic<int32_t> pushPolicy_{1};

    mutable std::mutex mutex_;  // guards the configuration, plug-in and factories
    zorvel_gen::BizConfig syncConfig_;
    std::weak_ptr<BigAttachmentPlugin> bigAttachmentPlugin_;
    std::unordered_map<int32_t, std::shared_ptr<EmlConvertServiceFactory>> emlFactories_;

    // "main" only.
    std::vector<std::shared_ptr<zorvel_gen::MailSendStatusListener>> listeners_;
    int32_t sendWaitingCount_ = 0;
    int32_t sendIndex_ = 0;
    std::unordered_map<uint64_t, std::shared_ptr<BizBaseTask>> sending_;

    // ---- push routing (mail_module_push.cpp); under `mutex_`
    std::shared_ptr<MailPushRouter> pushRouter_;
    // ---- login set-up (mail_module_login.cpp); under `mutex_`
    std::shared_ptr<ILoginObserver> loginSetUp_;
    // ---- the crawler (mail_module_crawler.cpp); under `mutex_`
    std::shared_ptr<MailCrawler> crawler_;

    // ---- EML files (mail_module_eml.cpp)
    // The account's EML service; without one, the error line and the
    // answer's failure, and null.
    std::shared_ptr<EmlConvertService> emlServiceOrFail(const std::shared_ptr<Account>& account, const char* point,
                                                        const std::shared_ptr<ModuleAnswer>& answer);

    // ---- tags (mail_module_tags.cpp)
    void queueTagTask(const std::shared_ptr<BizBaseTask>& task, MailSuccess success, MailFailure failure);

    // ---- favourites (mail_module_favorites.cpp)
    void saveShortcutList(const std::shared_ptr<Account>& account, const std::string& objectId,
                          zorvel_gen::FavoriteObjectType type, bool add, std::function<void()> success,
                          MailFailure failure);

    // ---- detail and recipient states (mail_module_detail.cpp)
    void queueReceiverTask(const std::shared_ptr<Mail>& mail, const std::string& mailList,
                           const std::shared_ptr<Account>& account, std::function<void(double)> success,
                           MailFailure failure);
};

}  // namespace wan
