// The mail root's set-up and the health of the account's folder list.
//
// A set-up run lives from the first `Setup` that finds none running to its
// one answer. Its steps:
//   the folder-list look (one per change of the cache's list) decides
//   whether the list is complete and counts incomplete looks in a row;
//   a look that finds the list incomplete asks for another folder-list sync
//   (the fifth in a row diagnoses the database first); a complete one
//   goes on to the profile (or, for other protocols, ends the run);
//   the profile is loaded, or synced once and loaded when its notice comes.
// Only a running set-up starts work from a look: once it ended, looks just
// keep the state current.
//
// Every folder-list sync ends with writes to folder rows (the mail module
// refreshes the favourite marks, the folders their counts), and each write
// is a look. A complete look that started the next folder-list sync at once
// therefore kept the service busy with the list and the shortcuts every few
// milliseconds for as long as the profile took, and for ever when it never
// came: a run syncs the usable list once, then waits for the profile. In
// the same way a profile notice that found none is followed by the next
// caller's ask (or, after a failed sync, the look-again wait's), not by the
// next look's: the profile sync writes its own folder's row.
//
// A folder-list sync that changes no folder brings no look, so a run whose
// sync ended with the list still incomplete and no look since looks again
// by itself after a while (a second at first, twice as long after each
// such look in a row, at most a minute, so that a service that never lists
// an inbox is not asked every second); a look that arrives while the
// set-up's sync runs asks for one more round when that sync ends.
#include <algorithm>
#include <utility>

#include "account.h"
#include "account_profile.h"
#include "driver/monitor/proxy_callback.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/folder/folder_agent_provider.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/profile/account_profile_service.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/root/platform.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kMailRootSetupModule = "MailRoot";

using CallbackWrapper = _cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&, const std::string&>;

MailRoot::Callback callbackOf(std::function<void(int64_t, const std::string&, const std::string&)> function) {
    return std::make_shared<CallbackWrapper>(std::move(function));
}

void answerAll(const std::vector<MailRoot::Callback>& callbacks, int64_t code, const std::string& message,
               const std::string& domain) {
    for (const auto& callback : callbacks) {
        if (callback) callback->call(code, message, domain);
    }
}

// One run's answer as its callback queue carries it: the code, text and
// domain exactly as each caller hears them.
class RunOutcome final : public zorvel_gen::Error {
public:
    RunOutcome(int64_t code, std::string message, std::string domain)
        : code_(code), message_(std::move(message)), domain_(std::move(domain)) {}
    int64_t error_code() override { return code_; }
    std::string error_msg() override { return message_; }
    std::string domain() override { return domain_; }

private:
    const int64_t code_;
    const std::string message_;
    const std::string domain_;
};

// Failures carry the core's domain; success is 0 with empty texts.
std::string domainOf(int64_t code) { return code == 0 ? std::string() : std::string(Error::kDomain); }

// A copy of the account row for the user database: who the account is, no
// secrets (tokens and passwords stay in the account database) and empty
// sync keys.
std::shared_ptr<MutableAccount> accountCopy(const std::shared_ptr<gem::Context>& database, const Account& account) {
    auto copy = std::make_shared<MutableAccount>(database);
    copy->setEmail(account.email());
    copy->setMasterAccount(account.masterAccount());
    copy->setUserID(account.userID());
    copy->setIsRetrievalAccount(account.isRetrievalAccount());
    copy->setIsMirror(account.isMirror());
    copy->setRefreshTokenType(account.refreshTokenType());
    copy->setEmailProtocolType(account.emailProtocolType());
    copy->setAccountType(account.accountType());
    copy->setUsername(account.username());
    copy->setNickname(account.nickname());
    copy->setParentEmail(account.parentEmail());
    copy->setIsMasterAccount(account.isMasterAccount());
    copy->setProviderType(account.providerType());
    copy->setDepartmentId(account.departmentId());
    copy->setFolderSyncKey("");
    copy->setTagSyncKey("");
    return copy;
}

std::shared_ptr<Account> accountRow(const std::string& email, const std::shared_ptr<gem::Connection>& connection) {
    auto query = Account::queryWithCondition("email = ?", connection);
    if (!query) return nullptr;
    query->bind(email);
    return query->next() ? Account::objectFromQuery(query, 0, true) : nullptr;
}

}  // namespace

void MailRoot::Init(const std::shared_ptr<User>& user) {
    auto cache = std::make_shared<FolderCache>(user);
    cache->Setup();
    if (user && user->pool()) user->pool()->Set(cache);

    if (auto center = NotificationCenter::defaultCenter()) {
        std::weak_ptr<MailRoot> weak = weak_from_this();
        // The notice comes on the thread of the profile sync's report; the
        // set-up state it changes is "main"'s.
        auto registration = center->addObserver(
            AccountProfileService::kProfileRefreshed, [weak](const std::shared_ptr<Notification>& notification) {
                if (!notification || weak.expired()) return;
                json11::Json::object payload = notification->userInfo;
                runOnMain([weak, payload] {
                    if (auto self = weak.lock()) self->OnProfileRefreshed(payload);
                });
            });
        std::lock_guard<std::mutex> lock(mutex_);
        profileObserver_ = std::move(registration);
    }
    EnsureAccountCopy();
    OnMailboxChanged(email_, 0);
}

void MailRoot::EnsureAccountCopy() {
    auto database = context_ ? context_->GetContext(email_) : nullptr;
    auto account = user_ ? user_->account() : nullptr;
    if (!database || !account) return;
    std::weak_ptr<gem::Context> weakDatabase = database;
    const std::string email = email_;
    database->executeWrite(
        [weakDatabase, account, email](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                                       gem::TransactionCompletion&) {
            auto db = weakDatabase.lock();
            if (!db || accountRow(email, connection)) return;
            if (!accountCopy(db, *account)->insertObject(connection)) rollback = true;
        },
        [](const gem::TransactionResult&) {});
}

// ---- Setup

void MailRoot::Setup(const Callback& callback) {
    auto self = shared_from_this();
    auto call = TakeSetupCall(callback);
    if (setupComplete_) {
        call->call(0, "", "");
        return;
    }
    if (setupWaiters_) {
        setupWaiters_->AddCallback(call);
        LogError(kMailRootSetupModule, "Setup", "", "user(%s) setup already running", email_.c_str());
        // The run's last profile notice found none: ask again, so that this
        // caller hears an answer too.
        if (std::exchange(profileAnsweredMissing_, false)) SyncProfileIfNeeded();
        return;
    }
    BeginSetup(call, nullptr);
}

MailRoot::Callback MailRoot::TakeSetupCall(const Callback& callback) {
    auto call = std::make_shared<ProxyCallback>(
        callback, FormatText("MailRoot_Setup user(%s) is_retrieval = %d", email_.c_str(),
                             user_ && user_->isRetrieval() ? 1 : 0));
    // Every call is a visit of the mailbox, also once set-up is complete.
    if (auto source = MailboxDataSource::GetInstance(context_)) source->VisitMailbox(email_);
    return call;
}

void MailRoot::AnswerRun(const SetupRun& run, int64_t code, const std::string& message, const std::string& domain) {
    if (run) run->Post(std::make_shared<RunOutcome>(code, message, domain));
}

void MailRoot::BeginSetup(const Callback& callback, SetupRun earlier) {
    setupListRefreshed_ = false;
    profileAnsweredMissing_ = false;
    profileAskAgain_ = false;
    profileFromNothingWanted_ = false;
    profileResynced_ = false;
    CancelTimer(profileAgainTimer_);
    profileAgainDelay_ = lookAgainFirst_;
    setupWaiters_ = earlier ? std::move(earlier) : std::make_shared<CallbackQueue>();
    setupWaiters_->AddCallback(callback);
    std::weak_ptr<MailRoot> weak = weak_from_this();
    RefreshFolderCache(callbackOf([weak](int64_t code, const std::string&, const std::string&) {
        if (auto self = weak.lock()) self->OnSetupStep(code);
    }));
}

void MailRoot::OnSetupStep(int64_t code) {
    if (code != 0) {
        LogInfo(kMailRootSetupModule, "Setup", "", "folder cache refresh failure, direct callback");
        EndSetupRun(static_cast<int32_t>(code), "");
        return;
    }
    if (!setupWaiters_) return;
    if (folderListComplete_) SyncProfileIfNeeded();
    if (!setupComplete_ && (!folderListComplete_ || !setupListRefreshed_)) StartSetupFolderSync();
}

void MailRoot::EndSetupRun(int64_t code, const std::string& message) {
    auto waiters = std::move(setupWaiters_);
    setupWaiters_.reset();
    AnswerRun(waiters, code, message, domainOf(code));
}

void MailRoot::AnswerSetupWaiters(int64_t code, const std::string& message) {
    if (!setupWaiters_) return;
    // The callers so far hear it; the run goes on with a queue of its own
    // for whoever calls next.
    auto waiters = std::exchange(setupWaiters_, std::make_shared<CallbackQueue>());
    AnswerRun(waiters, code, message, domainOf(code));
}

void MailRoot::StartSetupFolderSync() {
    if (setupSyncInFlight_) {
        setupRoundWanted_ = true;
        return;
    }
    setupSyncInFlight_ = true;
    setupRoundWanted_ = false;
    if (folderListComplete_) setupListRefreshed_ = true;
    looksAtSetupSync_ = looks_;
    std::weak_ptr<MailRoot> weak = weak_from_this();
    SyncFolders(callbackOf([weak](int64_t code, const std::string&, const std::string&) {
        if (auto self = weak.lock()) self->OnSetupFolderSyncDone(code);
    }));
}

void MailRoot::OnSetupFolderSyncDone(int64_t code) {
    setupSyncInFlight_ = false;
    const bool again = std::exchange(setupRoundWanted_, false);
    if (code == 0 && folderListComplete_) setupListRefreshed_ = true;
    if (code != 0 || setupComplete_ || !setupWaiters_ || folderListComplete_) return;
    if (again) {
        StartSetupFolderSync();
    } else if (looks_ == looksAtSetupSync_) {
        ArmLookAgain();
    }
}

void MailRoot::ArmTimer(int32_t MailRoot::*id, double delay, void (MailRoot::*fire)()) {
    CancelTimer(this->*id);
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    if (!timer) return;
    std::weak_ptr<MailRoot> weak = weak_from_this();
    this->*id = timer->CreateTimer(delay, false, [weak, id, fire] {
        runOnMain([weak, id, fire] {
            auto self = weak.lock();
            if (!self) return;
            (*self).*id = 0;
            ((*self).*fire)();
        });
    });
}

void MailRoot::CancelTimer(int32_t& id) {
    if (id <= 0) return;
    if (auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load()) timer->InvalidateTimer(id);
    id = 0;
}

void MailRoot::ArmLookAgain() {
    const double delay = lookAgainDelay_;
    // Each look of the timer in a row waits twice as long as the one before.
    lookAgainDelay_ = std::min(lookAgainCap_, lookAgainDelay_ * 2);
    ArmTimer(&MailRoot::lookAgainTimer_, delay, &MailRoot::OnLookAgainTimer);
}

void MailRoot::OnLookAgainTimer() {
    if (!setupWaiters_ || setupComplete_ || !setupLook_) return;
    if (auto cache = folderCache()) {
        lookByTimer_ = true;
        LookAtFolderList(cache, setupLook_);
    }
}

void MailRoot::CancelLookAgain() { CancelTimer(lookAgainTimer_); }

// ---- the folder-list look

void MailRoot::RefreshFolderCache(const Callback& callback) {
    auto cache = folderCache();
    if (!cache) {
        if (callback) callback->call(kNoAgentCode, "the account has no folder cache", Error::kDomain);
        return;
    }
    setupLook_ = callback;
    std::weak_ptr<FolderCache> weakCache = cache;
    std::weak_ptr<MailRoot> weak = weak_from_this();
    cache->setChangeCallback([weakCache, weak, callback] {
        auto list = weakCache.lock();
        auto self = weak.lock();
        if (list && self) self->LookAtFolderList(list, callback);
    });
}

void MailRoot::LookAtFolderList(const std::shared_ptr<FolderCache>& cache, const Callback& callback) {
    looks_++;
    CancelLookAgain();
    // A change of the list starts the timer's delays again from the first.
    if (!std::exchange(lookByTimer_, false)) lookAgainDelay_ = lookAgainFirst_;
    const bool hasInbox = cache->folderWithType(kLocalFolderInbox) != nullptr;
    const bool hasProfile = cache->folderWithType(kLocalFolderProfile) != nullptr;
    auto own = user_ ? user_->account() : nullptr;
    folderListComplete_ = hasInbox && ((own && own->emailProtocolType() != 0) || hasProfile);
    incompleteRefreshCount_ = folderListComplete_ ? 0 : incompleteRefreshCount_ + 1;
    LogInfo(kMailRootSetupModule, "RefreshFolderCache", "", "user(%s) folder_sync_complete = %d", email_.c_str(),
            folderListComplete_ ? 1 : 0);
    if (setupComplete_ || !setupWaiters_) return;
    if (incompleteRefreshCount_ < kLooksBeforeDiagnosis || folderListComplete_) {
        if (callback) callback->call(0, "", "");
    } else {
        Diagnose(callback);
    }
}

// ---- diagnosis

void MailRoot::Diagnose(const Callback& callback) {
    auto database = context_ ? context_->GetContext(email_) : nullptr;
    if (!database) {
        postToMain([callback] {
            if (callback) callback->call(kNoAgentCode, "the account's user database is not open", Error::kDomain);
        });
        return;
    }
    std::weak_ptr<MailRoot> weak = weak_from_this();
    std::weak_ptr<gem::Context> weakDatabase = database;
    auto own = user_ ? user_->account() : nullptr;
    const std::string email = own ? own->email() : email_;
    struct Finding {
        bool ran = false;
        bool inboxRowPresent = false;
    };
    auto finding = std::make_shared<Finding>();
    database->executeWrite(
        [weak, weakDatabase, own, email, finding](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                  bool& rollback, gem::TransactionCompletion&) {
            auto query = Folder::queryWithCondition("type = ?", connection);
            if (query) query->bind(int32_t{kLocalFolderInbox});
            for (const auto& row : Folder::objectsFromQuery(query)) {
                if (row && row->folderID() == kInboxFolderId) finding->inboxRowPresent = true;
            }
            if (weak.expired()) return;
            finding->ran = true;
            if (finding->inboxRowPresent) {
                LogError(kMailRootSetupModule, "Diagnose", "", "inbox not missing, but folder cache no inbox, what fuck!!");
                return;
            }
            LogError(kMailRootSetupModule, "Diagnose", "", "inbox missing, maybe should resync all folders");
            if (auto row = accountRow(email, connection)) {
                auto emptied = row->mutableCopy();
                emptied->setFolderSyncKey("");
                if (!emptied->updateObject(connection)) rollback = true;
            } else if (auto db = weakDatabase.lock(); db && own) {
                if (!accountCopy(db, *own)->insertObject(connection)) rollback = true;
            }
        },
        [weak, callback, finding](const gem::TransactionResult& result) {
            // A root gone before the job looked writes nothing and hears
            // nothing more.
            if (!finding->ran) return;
            postToMain([weak, callback, finding, committed = result.committed()] {
                if (auto self = weak.lock()) self->incompleteRefreshCount_ = 0;
                if (!callback) return;
                if (!committed) {
                    callback->call(kNoAgentCode, "the folder sync key could not be emptied", Error::kDomain);
                } else {
                    callback->call(finding->inboxRowPresent ? kInboxRowPresentCode : 0, "", "");
                }
            });
        });
}

// ---- folder-list sync

void MailRoot::SyncFolders(const Callback& callback) {
    if (callback) folderSyncWaiters_.push_back(callback);
    if (folderSyncRunning_) return;
    folderSyncRunning_ = true;
    auto account = user_ ? user_->account() : nullptr;
    for (const auto& listener : liveListeners()) listener->OnFoldersSyncBegin(account);
    auto provider = FolderSyncAgentProvider::GetInstance();
    auto agent = provider ? provider->GetSyncAgent(account) : nullptr;
    if (!agent) {
        LogError(kMailRootSetupModule, "SyncFolders", "", "sync agent not found for protocol(%d)",
                 account ? account->emailProtocolType() : -1);
        folderSyncRunning_ = false;
        AnswerFolderSyncWaiters(kNoAgentCode, kNoAgentMessage, "");
        return;
    }
    std::weak_ptr<MailRoot> weak = weak_from_this();
    agent->RefreshFolders(
        [weak, account] {
            runOnMain([weak, account] {
                if (auto self = weak.lock()) self->OnFolderSyncSucceeded(account);
            });
        },
        [weak](const ErrorPtr& error) {
            runOnMain([weak, error] {
                if (auto self = weak.lock()) self->OnFolderSyncFailed(error);
            });
        });
}

void MailRoot::OnFolderSyncSucceeded(const std::shared_ptr<Account>& account) {
    // The list was written again (a full one under new row ids): the folder
    // module reads the account's folders by type afresh, as after its own
    // refresh.
    if (auto folders = FolderModule::GetInstance()) folders->ForgetFoldersOf(email_);
    for (const auto& listener : liveListeners()) listener->OnFoldersSyncComplete(account);
    folderSyncRunning_ = false;
    AnswerFolderSyncWaiters(0, "", "");
}

void MailRoot::OnFolderSyncFailed(const ErrorPtr& error) {
    const int64_t code = error ? error->error_code() : kNoAgentCode;
    const std::string message = error ? error->error_msg() : std::string();
    const std::string domain = error ? error->domain() : std::string(Error::kDomain);
    LogWarning(kMailRootSetupModule, "SyncFolders", "", "user(%s) refresh all folders failed with error %s", email_.c_str(),
               LogSafeText(message).c_str());
    folderSyncRunning_ = false;
    if (!folderListComplete_) {
        incompleteRefreshCount_ = 0;
        auto waiters = std::move(setupWaiters_);
        setupWaiters_.reset();
        AnswerRun(waiters, code, message, domain);
    }
    AnswerFolderSyncWaiters(code, message, domain);
}

void MailRoot::AnswerFolderSyncWaiters(int64_t code, const std::string& message, const std::string& domain) {
    answerAll(std::exchange(folderSyncWaiters_, {}), code, message, domain);
}

// ---- end of set-up

void MailRoot::OnFoldersLoad() {
    if (user_ && user_->protocolType() == 0) {
        if (auto platform = Platform::GetInstance()) {
            if (auto push = platform->pushService()) push->StartPushService(user_->email());
        }
    }
    std::vector<std::shared_ptr<Folder>> rows;
    if (auto cache = folderCache()) {
        cache->enumerateFolders([&rows](const std::shared_ptr<FolderItem>& item) {
            const int32_t type = item->folder_type();
            if (type == kLocalFolderInbox || type == kLocalFolderDrafts || type == kLocalFolderSent ||
                type == kLocalFolderUserMail) {
                if (auto row = item->folder()) rows.push_back(std::move(row));
            }
        });
    }
    auto account = user_ ? user_->account() : nullptr;
    for (const auto& listener : liveListeners()) listener->OnFoldersLoaded(account, rows);
}

void MailRoot::OnProfileRefreshed(const json11::Json::object& payload) {
    auto member = [&payload](const char* key) {
        auto it = payload.find(key);
        return it == payload.end() ? json11::Json() : it->second;
    };
    if (member("account") != json11::Json(email_)) return;
    const int64_t code = member("code").longLong_value();
    const std::string message = member("msg").string_value();
    const bool askedFromKey = std::exchange(profileAskedFromKey_, false) && profileFolderSyncRequested_;
    std::weak_ptr<MailRoot> weak = weak_from_this();
    LoadUserProfile([weak, code, message, askedFromKey](bool found) {
        auto self = weak.lock();
        if (!self) return;
        // The ask is over once the stored profile is read: a look in between
        // would ask again before this answer is known. (A reset meanwhile
        // clears the flag itself, and drops this read.)
        self->profileFolderSyncRequested_ = false;
        self->profileAskAgain_ = false;
        LogInfo(kMailRootSetupModule, "ProfileRefreshNotification", "", "user(%s) load profile complete, found = %d",
                self->email_.c_str(), found ? 1 : 0);
        const bool was = self->setupComplete_;
        self->setupComplete_ = found;
        // Known codes answer with their built-in text.
        Error error(code, message, true);
        if (found) {
            self->EndSetupRun(error.error_code(), error.error_msg());
        } else {
            self->AnswerSetupWaiters(error.error_code(), error.error_msg());
            self->profileAnsweredMissing_ = self->setupWaiters_ != nullptr;
            const bool waiting = self->profileAnsweredMissing_;
            if (waiting && code != 0) {
                // A failed sync (an answer dropped because another sync of
                // the folder moved its point meanwhile, too) says nothing of
                // what is stored: ask again after a while.
                self->ArmProfileAgain();
            } else if (waiting && askedFromKey && !std::exchange(self->profileResynced_, true)) {
                // A sync that went through from a stored sync point and left
                // no profile: the row went while the point stayed, and every
                // later sync from there answers "nothing new", so set-up
                // would never end. Once per run the point is dropped and the
                // profile asked for from nothing.
                self->ResyncProfileFromNothing();
            }
        }
        if (self->setupComplete_ != was) self->OnFoldersLoad();
    });
}

// ---- reset

void MailRoot::ResetData(const Callback& callback) {
    SDKRoot* root = context_ ? context_->root() : nullptr;
    auto manager = root ? root->serviceManager() : nullptr;
    if (!manager) {
        if (callback) callback->call(kNoAgentCode, "the service registry is gone", Error::kDomain);
        return;
    }
    // Profile reads begun before the reset ends may see the rows before or
    // after it: counting the reset at its start and at its end drops both.
    ++resets_;
    std::weak_ptr<MailRoot> weak = weak_from_this();
    manager->ResetServiceDatabase(user_, [weak, callback](bool reset) {
        runOnMain([weak, callback, reset] {
            auto self = weak.lock();
            if (!self) {
                if (callback) callback->call(kErrorCanceled, "the account's mail root was released", Error::kDomain);
                return;
            }
            if (!reset) {
                // The tables stand as they were: so do the set-up and its state.
                if (callback) callback->call(kNoAgentCode, "the local data was not reset", Error::kDomain);
                return;
            }
            self->OnResetDone(callback);
        });
    });
}

void MailRoot::OnResetDone(const Callback& callback) {
    ++resets_;
    incompleteRefreshCount_ = 0;
    folderListComplete_ = false;
    setupComplete_ = false;
    profileFolderSyncRequested_ = false;
    profileAskedFromKey_ = false;
    folderSyncRunning_ = false;
    setupSyncInFlight_ = false;
    setupRoundWanted_ = false;
    CancelLookAgain();
    // (The profile's timer and flags start again with the new run.)
    // The callers of the earlier run wait on: the new run answers them.
    auto earlier = std::move(setupWaiters_);
    setupWaiters_.reset();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signatures_.reset();
        pushConfig_.reset();
    }
    if (auto cache = folderCache()) cache->Reset();
    BeginSetup(TakeSetupCall(callback), std::move(earlier));
}

}  // namespace wan
