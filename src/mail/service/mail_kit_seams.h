// The objects of the mail kit's later layers that the mail service and its
// factory call, as small interfaces with a registration each. Until a layer
// is in the process its registration is empty and the callers behave as
// documented at each entry (an operation that needs a missing layer answers
// its caller with `kMissingLayerCode`, once).
//
// - `MailModuleApi`: the mail module (process-wide slot 8): local changes of
//   mail and conversation rows with their uploads, the exchanged-mail and
//   address searches, loading details and unread mails, EML import.
// - `MailGlobalServiceApi`: the global mail service (slot 17), the "mail"
//   increment consumer of the process.
// - `MailRevokeTaskCache` (user slot 3) and `RevokeStatusRefresher` (user
//   slot 11): the recall kit's per-user objects, which the factory makes.
// - `MailKitSeams`: the makers of the above and of the tasks and view
//   objects of later layers (unread mails of a tag, recall list, drafts,
//   finder, directory tree, the "tag" sync entities).
//
// Threads: the makers are set during start-up (or by a test) and read under
// a lock; the interfaces say their own threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "account.h"
#include "attachment.h"
#include "attendee.h"
#include "driver/zorvel_gen/callbacks.h"
#include "driver/error/error.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "folder.h"
#include "mail.h"
#include "mail_body.h"
#include "session.h"
#include "src/calendar_min/invitation/invitation_response_center.h"
#include "src/mail/recall/mail_revoke_task_cache.h"
#include "src/mail/recall/revoke_status_refresher.h"
#include "src/mail/zorvel_gen/mail_items.h"
#include "src/mail_common/sync/increment_producer.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class BizBaseTask;
class Body;
class EmlConvertServiceFactory;
class ILoginObserver;
class IFolderListener;
class IAutoSyncBiz;
class ISyncEntityFactory;
class SDKContext;
class User;

// What a call answers when the layer it needs is not in the process.
inline constexpr int32_t kMissingLayerCode = 300;

using MailRows = std::vector<std::shared_ptr<Mail>>;
using SessionRows = std::vector<std::shared_ptr<Session>>;
using MailSuccess = std::function<void()>;
using MailFailure = std::function<void(const ErrorPtr&)>;

// The mail module as the mail service and the view objects use it. Every
// operation with a success and a failure function calls exactly one of them
// (for an upload cut into batches, once after the last batch).
class MailModuleApi : public BaseObject {
public:
    int32_t GetObjectID() override { return kRootSlotMailModule; }

    // The module in slot 8 of the process-wide pool, or null.
    static std::shared_ptr<MailModuleApi> GetInstance();

    // The module's roles towards other kits; null when it has none.
    virtual std::shared_ptr<ILoginObserver> loginObserver() { return nullptr; }
    virtual std::shared_ptr<IFolderListener> folderListener() { return nullptr; }
    virtual std::shared_ptr<IAutoSyncBiz> autoSyncBiz() { return nullptr; }

    virtual void RegisterEmlConvertServiceFactory(int32_t protocol,
                                                  const std::shared_ptr<EmlConvertServiceFactory>& factory) = 0;
    virtual void setPushPolicy(int32_t policy) = 0;
    virtual void addSendStatusListener(const std::shared_ptr<zorvel_gen::MailSendStatusListener>& listener) = 0;
    virtual void removeAllSendStatusListeners() = 0;

    virtual void changeFlagStatus(const MailRows& mails, zorvel_gen::FlagType flag,
                                  const std::shared_ptr<Account>& account, MailSuccess success,
                                  MailFailure failure) = 0;
    virtual void changeReadStatus(const MailRows& mails, bool read, const std::shared_ptr<Account>& account,
                                  MailSuccess success, MailFailure failure) = 0;
    virtual void moveMails(const MailRows& mails, const std::shared_ptr<Folder>& folder,
                           const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) = 0;
    virtual void deleteMails(const MailRows& mails, const std::shared_ptr<Account>& account, MailSuccess success,
                             MailFailure failure) = 0;
    // Deletes the rows here only (outbox mails never reached the service);
    // false when the delete did not commit and the rows are still there.
    virtual bool localDeleteMails(const MailRows& mails, const std::shared_ptr<Account>& account) = 0;
    virtual void changeSessionsFlagStatus(const SessionRows& sessions, zorvel_gen::FlagType flag,
                                          const std::shared_ptr<Account>& account, MailSuccess success,
                                          MailFailure failure) = 0;
    virtual void changeSessionsReadStatus(const SessionRows& sessions, bool read,
                                          const std::shared_ptr<Account>& account, MailSuccess success,
                                          MailFailure failure) = 0;
    virtual void moveSessions(const SessionRows& sessions, const std::shared_ptr<Folder>& folder,
                              const std::shared_ptr<Account>& account, MailSuccess success,
                              MailFailure failure) = 0;
    virtual void deleteSessions(const SessionRows& sessions, const std::shared_ptr<Account>& account,
                                MailSuccess success, MailFailure failure) = 0;

    // Answers the agent's cancel handle rather than dropping it, so that a
    // caller that goes away can stop the load; a caller may drop it.
    virtual std::shared_ptr<zorvel_gen::ICancel> loadMailDetailWithMailID(
        const std::string& itemId, const std::shared_ptr<Account>& account,
        std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) = 0;
    // The account's mails exchanged with the address, newest first.
    virtual std::shared_ptr<zorvel_gen::ICancel> searchMailsBetweenWith(
        const std::string& address, const std::shared_ptr<Account>& account, int32_t offset, int32_t limit,
        std::function<void(const std::string&, const MailRows&)> success,
        std::function<void(const std::string&, const ErrorPtr&)> failure) = 0;
    // Address-cache rows matching the keyword, most recently updated first.
    virtual std::shared_ptr<zorvel_gen::ICancel> searchAttendees(
        const std::string& keyword, const std::shared_ptr<Account>& account, int32_t maxCount,
        std::function<void(const std::vector<std::shared_ptr<Attendee>>&)> success, MailFailure failure) = 0;
    // The mails of the local composing folder (type 9), on "main".
    virtual void queryComposingMails(const std::shared_ptr<Account>& account, bool async,
                                     std::function<void(const MailRows&)> done) = 0;
    virtual std::shared_ptr<zorvel_gen::ICancel> loadMoreUnreadMails(
        const std::shared_ptr<Folder>& folder, const std::shared_ptr<Mail>& lastMail, int32_t length,
        const std::shared_ptr<Account>& account, std::function<void(const MailRows&)> success,
        MailFailure failure) = 0;
    virtual std::shared_ptr<zorvel_gen::ICancel> importAttachmentEML(
        const std::shared_ptr<Account>& account, const std::string& attachmentName, const std::string& attachmentId,
        const std::string& mailId, std::function<void(const std::shared_ptr<Mail>&)> success,
        MailFailure failure) = 0;

    // ---- reading and acting on one mail (the mail item). A module that
    // does not offer one of these answers as documented here.
    // The stored body, or null (null without the layer), on "main".
    virtual void loadLocalBody(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
                               std::function<void(const std::shared_ptr<MailBody>&)> callback);
    // The mail's detail stored; fails with `kMissingLayerCode` without the
    // layer.
    virtual void loadMailDetail(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
                                std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure);
    virtual void refreshMailReceiverList(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
                                         std::function<void(double)> success, MailFailure failure);
    virtual void refreshMailListReceiverStatus(const std::string& mailList, const std::shared_ptr<Mail>& mail,
                                               const std::shared_ptr<Account>& account, std::function<void()> success,
                                               MailFailure failure);
    virtual std::shared_ptr<zorvel_gen::ICancel> resendMail(
        const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account, MailSuccess success,
        MailFailure failure, const std::shared_ptr<zorvel_gen::ProgressCallback>& progress);
    // Nothing is answered; without the layer nothing happens.
    virtual void reportMailAsSpam(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account);
    // The mail's attachment rows with their scan codes.
    virtual std::shared_ptr<zorvel_gen::ICancel> scanAttachment(
        const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
        std::function<void(const std::vector<std::shared_ptr<Attachment>>&)> result, MailFailure failure);
};

// The global mail service: consumes the process's "mail" increments and
// the calendar's invitation replies.
class MailGlobalServiceApi : public BaseObject,
                             public IncrementConsumer,
                             public ResponseUpdateTrigger,
                             public zorvel_gen::MailGlobalService {
public:
    int32_t GetObjectID() override { return kRootSlotMailGlobalServiceImpl; }
    // `phone`: the device model names a phone.
    virtual void SetUp(bool phone) = 0;
};

struct MailKitSeams {
    using ModuleMaker = std::function<std::shared_ptr<MailModuleApi>(const std::shared_ptr<SDKContext>&)>;
    using GlobalServiceMaker = std::function<std::shared_ptr<MailGlobalServiceApi>(ObjectPool* pool)>;
    // Tasks: each answers a task not yet queued (null: none can be made).
    // The folder refresh is the agent's maker (`QuenRakAgentSeams`). The
    // task and a reader of its result list once it has succeeded.
    struct TagMailsTask {
        std::shared_ptr<BizBaseTask> task;
        std::function<MailRows()> result;
    };
    using TagMailsTaskMaker = std::function<TagMailsTask(const std::shared_ptr<SDKContext>&,
                                                         const std::shared_ptr<Account>&, const std::string& tagValue,
                                                         bool loadMore, bool unread)>;
    using RevokeListTaskMaker = std::function<std::shared_ptr<BizBaseTask>(
        const std::shared_ptr<SDKContext>&, const std::string& accountKey, const std::shared_ptr<MailRevokeTaskCache>&)>;
    using DraftMaker = std::function<std::shared_ptr<zorvel_gen::MailDraft>(const std::shared_ptr<User>&,
                                                                             const std::shared_ptr<Mail>& from)>;
    using FinderMaker = std::function<std::shared_ptr<zorvel_gen::MailFinder>(const std::shared_ptr<User>&)>;
    using TreeMaker = std::function<std::shared_ptr<zorvel_gen::MailDirectoryTree>(const std::shared_ptr<User>&)>;

    ModuleMaker module;
    GlobalServiceMaker globalService;
    ISyncEntityFactory* tagEntities = nullptr;
    TagMailsTaskMaker tagMailsTask;
    RevokeListTaskMaker revokeListTask;
    // `from` null: a new empty draft; else the draft loaded from the mail.
    DraftMaker draft;
    FinderMaker finder;
    TreeMaker directoryTree;

    // The compose kit's set-up of a draft over a mail item's row: referType
    // 1 reply, 2 reply to all, 3 forward (taking the attachments along when
    // asked), 4 a copy, each with the item's body (possibly still loading);
    // 0 edits an unsent mail again (no body). Null: no draft can be made.
    using ComposeDraftMaker = std::function<std::shared_ptr<zorvel_gen::MailDraft>(
        const std::shared_ptr<User>&, int32_t referType, const std::shared_ptr<Mail>& mail,
        const std::shared_ptr<Body>& body, bool withAttachments)>;
    ComposeDraftMaker composeDraft;

    // A copy of the current makers.
    static MailKitSeams Get();
    // Replaces every maker (a test restores the copy it took).
    static void Set(MailKitSeams seams);
    // Changes the makers in place under the lock.
    static void Update(const std::function<void(MailKitSeams&)>& change);
};

}  // namespace wan
