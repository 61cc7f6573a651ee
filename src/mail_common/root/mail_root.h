// `wan::MailRoot`: the per-account root of the mail-common kit, one per
// signed-in user, in slot 1 of the user's pool. The user interface reaches it
// through `wan::Platform` and sets the account up with it after login.
//
// Set-up (`Setup`) is complete when the user's profile is stored locally
// (accounts of the service's own protocol, 0) or as soon as the folder list
// is usable (other protocols). The folder list is usable ("complete") when
// the folder cache holds an inbox and, for protocol 0, the profile folder.
// Until then the root watches the folder cache — every change of its list
// is one look — and syncs the folder list; after five incomplete looks in a
// row it diagnoses the user database, and when the inbox row is missing
// there it empties the account's folder sync key, so that the next sync is
// a full one. Once the list is usable a run syncs it once more and then
// waits for the profile: the looks that follow are mostly the echo of its
// own syncs' writes. A failed profile sync is asked for again after the
// look-again wait; one from a stored sync point that leaves no profile
// empties the profile folder's sync key and syncs it again from nothing,
// once per run. Every `Setup` caller of a running set-up waits in one list
// and hears the same answer, once; a later caller hears 0 at once.
//
// Besides set-up the root answers the mailbox name and unread counts (from
// the account row the mailbox data source last read, or the user's own row
// before that), folder look-ups and lists from the folder cache (never the
// database), address suggestions (`AddressEntrySearch`) and avatars
// (`AvatarDownload`).
//
// Threads: the user interface calls on "main"; every continuation of the
// root runs on "main", holds the root weakly and does nothing once it is
// gone. The set-up state is touched on "main" only (answers that arrive
// elsewhere are handed to "main" first). The current account row, the
// signatures and push settings, and the folder listeners (appended while
// the user's services are made, on the registry's thread) are locked.
// Releasing a root with callers still waiting answers them 213 (cancelled).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "driver/error/error.h"
#include "driver/event/notification_center.h"
#include "driver/queue/callback_queue.h"
#include "src/mail_common/folder/folder_listener.h"
#include "src/mail_common/mailbox/mailbox_data_source.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/zorvel_gen/mail_root.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class AddressEntrySearch;
class AvatarDownload;
class FolderCache;
class PushConfig;
class SDKContext;
class User;

class MailRoot final : public zorvel_gen::MailRoot,
                       public BaseObject,
                       public MailboxDataSourceObserver,
                       public std::enable_shared_from_this<MailRoot> {
public:
    using Callback = std::shared_ptr<zorvel_gen::BaseErrorCallback>;
    using FolderItemPtr = std::shared_ptr<zorvel_gen::FolderItem>;

    static constexpr const char* kMailboxUnreadCountChanged = "MAILBOX_UNREAD_COUNT_CHANGED";
    // The incomplete looks in a row after which the database is diagnosed.
    static constexpr int32_t kLooksBeforeDiagnosis = 5;
    // A set-up whose folder-list sync changed nothing (so the cache shows no
    // change) looks at the folder list again after a while: first after
    // this long, then twice as long after each such look in a row, at most
    // the cap; a change of the cache's list starts again from the first.
    static constexpr double kLookAgainSeconds = 1.0;
    static constexpr double kLookAgainCapSeconds = 60.0;
    // Sets both delays for roots made from now on (tests shorten them).
    static void SetLookAgainDelays(double firstSeconds, double capSeconds);
    // Codes answered by the root itself.
    static constexpr int64_t kInboxRowPresentCode = 1;
    static constexpr int64_t kNoAgentCode = -1;
    static constexpr const char* kNoAgentMessage = "sync agent not found";
    // The server id of the inbox.
    static constexpr const char* kInboxFolderId = "2";

    // What makes the account's signatures (the signatures kit, built above
    // this one, fills it): called once per first use, its set-up already run.
    using SignaturesMaker =
        std::function<std::shared_ptr<zorvel_gen::Signatures>(const std::shared_ptr<Account>& account)>;
    static void SetSignaturesMaker(SignaturesMaker maker);

    explicit MailRoot(std::shared_ptr<User> user);
    ~MailRoot() override;

    // Once, right after construction and before the root is stored in the
    // pool: makes the user's folder cache, registers for "ProfileRefreshed",
    // gives the user database its copy of the account row when it has none
    // (the folder-list sync keeps its key there; no tokens are copied), and
    // loads the current account row.
    void Init(const std::shared_ptr<User>& user);
    void AddFolderListener(const std::weak_ptr<IFolderListener>& listener);
    void AddAddressEntrySearchSource(const std::shared_ptr<AddressEntrySearchSource>& source);

    // zorvel_gen::MailRoot
    void Setup(const Callback& callback) override;
    // Resets every kit's tables of the user, then the set-up state, and sets
    // up again; callers still waiting for the earlier set-up hear the result
    // of the new one, before the ResetData caller (in call order): dropped
    // unanswered, they would wait for ever.
    void ResetData(const Callback& callback) override;
    void Sync(const Callback& callback) override { SyncFolders(callback); }
    std::shared_ptr<zorvel_gen::Signatures> allSignatures() override;
    std::shared_ptr<zorvel_gen::PushConfiguration> pushSetting() override;
    void setMailboxName(const std::string& name) override;
    std::string mailboxName() override;
    int32_t unreadCount() override;
    int32_t unreadCountSinceLastVisited() override;
    void SetLocalStorePath(const std::string& path) override;
    // The entry id is read as a signed decimal (leading blanks and a sign
    // accepted, reading stops at the first non-digit); null when it does not
    // begin with a number or leaves the 64-bit range.
    FolderItemPtr GetFolderByEntryId(const std::string& entryId) override;
    FolderItemPtr GetFolderByIdAndType(const std::string& folderId, int32_t type) override;
    FolderItemPtr GetAnyFolderByType(int32_t type) override;
    std::vector<FolderItemPtr> FoldersWithPushAbility() override;
    std::vector<FolderItemPtr> FoldersWithPush(bool includeInbox) override;
    void Weekup() override;
    std::shared_ptr<zorvel_gen::ICancel> SearchAddressEntries(
        const std::string& keyword, const std::unordered_set<std::string>& exclude,
        const std::shared_ptr<zorvel_gen::AddressEntryCallback>& callback) override;
    std::string GetAvatarURL(const std::string& email, int32_t avatarSpec,
                             zorvel_gen::AvatarQulity quality) override;
    std::shared_ptr<zorvel_gen::ICancel> DownloadAvatar(const std::string& email, int32_t avatarSpec,
                                                        zorvel_gen::AvatarQulity quality,
                                                        const std::shared_ptr<zorvel_gen::DataCallback>& callback,
                                                        const Callback& failback) override;

    int32_t GetObjectID() override { return kUserSlotMailRoot; }

    // MailboxDataSourceObserver: reloads the current account row when the
    // address is the user's (byte for byte); kind 1 then posts
    // "MAILBOX_UNREAD_COUNT_CHANGED" {"email"} on "main".
    void OnMailboxChanged(const std::string& email, int32_t kind) override;

    // The folder-list sync. Every callback hears once, since an unanswered
    // caller would wait for ever: a call while a sync runs hears that run's
    // result; success answers 0 (also while the list is still incomplete);
    // without an agent -1 "sync agent not found".
    void SyncFolders(const Callback& callback);
    // Installs the folder-list look in the folder cache (it runs at once
    // when the cache is loaded, then after every change of its list).
    void RefreshFolderCache(const Callback& callback);
    // The end of set-up: starts push (protocol 0) and tells the folder
    // listeners the rows of the inbox, drafts, sent and user folders.
    void OnFoldersLoad();
    // Looks for the inbox row in the database; missing, the account's
    // folder sync key is emptied (its row inserted again when gone).
    // Answers 1 when the row is present, else 0.
    void Diagnose(const Callback& callback);
    // Reads the stored profile; found, it becomes the user's profile. `done`
    // runs on "main", not at all once the root is gone.
    void LoadUserProfile(std::function<void(bool found)> done);
    // Completes set-up when the profile is stored (or the account is not of
    // protocol 0), else asks once for a sync of the profile folder. After a
    // profile notice found none, only the next caller asks again, or the
    // wait after a failed sync, or an emptied sync point.
    void SyncProfileIfNeeded();

    const std::shared_ptr<User>& user() const { return user_; }
    const std::string& email() const { return email_; }
    AddressEntrySearch& addressSearch() { return *search_; }
    AvatarDownload& avatars() { return *avatars_; }

    // Set-up state, for tests and logs.
    bool setupComplete() const { return setupComplete_; }
    bool setupRunning() const { return setupWaiters_ != nullptr; }
    bool folderListComplete() const { return folderListComplete_; }
    int32_t incompleteRefreshCount() const { return incompleteRefreshCount_; }

private:
    using Waiters = std::vector<Callback>;
    // The callers of one set-up run, answered together and once.
    using SetupRun = std::shared_ptr<CallbackQueue>;
    static void AnswerRun(const SetupRun& run, int64_t code, const std::string& message, const std::string& domain);

    std::shared_ptr<Account> currentAccount();
    std::shared_ptr<FolderCache> folderCache() const;
    std::vector<std::shared_ptr<IFolderListener>> liveListeners();

    // The caller's callback, watched by the call monitor until answered;
    // records the visit every `Setup` is.
    Callback TakeSetupCall(const Callback& callback);
    // Starts a run whose callers are `earlier` (may be null), then
    // `callback`, with the cache look.
    void BeginSetup(const Callback& callback, SetupRun earlier);
    void OnSetupStep(int64_t code);
    // Ends the run: its callers hear the answer once.
    void EndSetupRun(int64_t code, const std::string& message);
    // Answers the run's callers so far; the run goes on.
    void AnswerSetupWaiters(int64_t code, const std::string& message);
    void StartSetupFolderSync();
    void OnSetupFolderSyncDone(int64_t code);
    void LookAtFolderList(const std::shared_ptr<FolderCache>& cache, const Callback& callback);
    void ArmLookAgain();
    void CancelLookAgain();
    void OnFolderSyncSucceeded(const std::shared_ptr<Account>& account);
    void OnFolderSyncFailed(const ErrorPtr& error);
    void AnswerFolderSyncWaiters(int64_t code, const std::string& message, const std::string& domain);
    void OnProfileRefreshed(const json11::Json::object& payload);
    // Empties the sync key of the profile folder's rows, then asks for the
    // profile from nothing.
    void ResyncProfileFromNothing();
    // After a failed profile sync the profile is asked for again once the
    // delay has passed (the look-again delays, growing the same way).
    void ArmProfileAgain();
    void OnProfileAgainTimer();
    void OnLookAgainTimer();
    // A one-shot timer kept in `id` (0 when none): `fire` runs on "main"
    // once the delay has passed, not at all once the root is gone.
    void ArmTimer(int32_t MailRoot::*id, double delay, void (MailRoot::*fire)());
    static void CancelTimer(int32_t& id);
    void OnResetDone(const Callback& callback);
    // Puts the account row into the user database when it is not there.
    void EnsureAccountCopy();

    const std::shared_ptr<User> user_;
    const std::shared_ptr<SDKContext> context_;
    const std::string email_;
    // Address search (its sources and throttle) and avatars (the miss
    // cache) are helpers of their own: the root keeps set-up and state.
    const std::shared_ptr<AddressEntrySearch> search_;
    const std::shared_ptr<AvatarDownload> avatars_;

    mutable std::mutex mutex_;  // guards the fields below it up to the marker
    std::shared_ptr<Account> currentAccount_;
    std::vector<std::weak_ptr<IFolderListener>> folderListeners_;
    std::shared_ptr<PushConfig> pushConfig_;
    std::shared_ptr<zorvel_gen::Signatures> signatures_;
    NotificationCenter::RegistrationPtr profileObserver_;
    // -- "main" only from here.

    SetupRun setupWaiters_;                   // non-null while a set-up runs
    Callback setupLook_;                      // the callback the cache's look answers
    int32_t incompleteRefreshCount_ = 0;
    bool folderListComplete_ = false;
    bool setupComplete_ = false;
    // Set when the root asks for a profile sync, until the stored profile is
    // read after the next profile notice; and whether that sync started from
    // a stored sync point, not from nothing.
    bool profileFolderSyncRequested_ = false;
    bool profileAskedFromKey_ = false;
    // A profile notice found no profile and answered the callers while the
    // run went on: the next caller asks for the profile again (a look does
    // not: each profile sync writes its folder's row, which is a look), or
    // the look after one of the two below.
    bool profileAnsweredMissing_ = false;
    // The next look may ask all the same: the timer after a failed sync has
    // fired, or the sync point was emptied (then from nothing only).
    bool profileAskAgain_ = false;
    bool profileFromNothingWanted_ = false;
    // This run emptied the profile folder's sync point once already.
    bool profileResynced_ = false;
    int32_t profileAgainTimer_ = 0;  // asks again after a failed profile sync
    // Counts each reset's start and end: a profile read begun before or
    // during a reset may have seen the rows it empties, so its answer is
    // dropped.
    uint64_t resets_ = 0;

    bool folderSyncRunning_ = false;
    Waiters folderSyncWaiters_;
    // The set-up's own folder-list sync: in flight, and whether a look asked
    // for another round meanwhile.
    bool setupSyncInFlight_ = false;
    bool setupRoundWanted_ = false;
    // This run synced the folder list while it was usable (or ended a sync
    // with it usable): a look then starts no further folder-list sync.
    bool setupListRefreshed_ = false;
    uint64_t looks_ = 0;
    uint64_t looksAtSetupSync_ = 0;
    int32_t lookAgainTimer_ = 0;
    const double lookAgainFirst_;
    const double lookAgainCap_;
    double lookAgainDelay_;
    double profileAgainDelay_;
    // The pending look is the timer's, not the cache's.
    bool lookByTimer_ = false;
};

}  // namespace wan
