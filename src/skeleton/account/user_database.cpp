// The set-up of each signed-in user's database: at start-up for every
// stored account that is logged in, and after every saved login. The
// database is tested for integrity on a queue of its own (the check reads
// the whole file; "main" is not held meanwhile; a broken file is moved aside
// and the account's sync keys are reset so that its data is fetched anew),
// opened with the installation's key, migrated, given a copy of the account
// row and registered; then the observers are told. A database without a
// key, or one that cannot be opened or migrated, fails the set-up and the
// login that asked for it, and no kit hears of it.
#include <atomic>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/event/notification_center.h"
#include "driver/monitor/db_monitor_impl.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/task/am_task_center.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/skeleton/account/account_module_internal.h"
#include "src/skeleton/account/token/api_token_refresher.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/upgrade/database_migrate_helper.h"
#include "src/skeleton/upgrade/sdk_upgrade_manager.h"

namespace wan {

using namespace account_internal;

namespace {

constexpr const char* kMemoryFolder = ":memory:";
constexpr const char* kAccountInit = "ACCOUNT_INIT_NOTIFICATION";
constexpr const char* kAllAccountsInit = "ALL_ACCOUNT_INIT_NOTIFICATION";

std::shared_ptr<zorvel_gen::AppMonitor> appMonitor() { return PlatformImpHolder::sharedInstance()->app_monitor; }

std::shared_ptr<zorvel_gen::PlatformFileManager> fileManager() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
}

// Moves a damaged database and its journal files aside, under a name
// stamped with the time, so that a new one starts in its place. A journal
// that cannot be moved is removed: it belongs to the damaged file and must
// not stand beside the new one. A main file that cannot be moved stays for
// the database's own open, which repairs or moves aside a damaged file.
void MoveBrokenDatabaseAside(const std::string& path) {
    auto files = fileManager();
    if (!files) return;
    const std::string stamp = std::to_string(NowSeconds());
    if (files->IsFileExist(path) && !files->MoveTheFile(path, path + stamp)) {
        LogError(kModule, "SetupUserData", "", "the damaged database %s could not be moved aside", path.c_str());
    }
    for (const std::string& file : {path + "-shm", path + "-wal"}) {
        if (!files->IsFileExist(file) || files->MoveTheFile(file, file + stamp)) continue;
        if (!files->DeleteTheFile(file) && files->IsFileExist(file)) {
            LogError(kModule, "SetupUserData", "", "the journal %s could be neither moved aside nor removed",
                     file.c_str());
        }
    }
}

void post(const std::string& name, const json11::Json::object& payload) {
    if (auto center = NotificationCenter::defaultCenter()) center->postNotification(name, payload);
}

// The folder of an address's user database and the file's stem: named
// after the address (its MD5), or after the user id when no folder of the
// address exists yet. An MD5 in hexadecimal is always one safe component.
void userDatabaseLocation(const std::string& databaseFolder, const AccountModule::AccountPtr& account,
                          std::string& folder, std::string& stem) {
    const std::string base = databaseFolder + "/" + SDKContext::kDatabaseFolder + "/";
    stem = zorvel::StringUtils::md5(account->email());
    folder = base + stem + "/";
    auto files = fileManager();
    if (files && !files->IsFileExist(folder) && !account->userID().empty()) {
        stem = zorvel::StringUtils::md5(account->userID());
        folder = base + stem + "/";
    }
}

}  // namespace

std::function<std::string()> AccountModuleImpl::userDatabaseKey() const {
    std::weak_ptr<zorvel_gen::DatabaseEncryptCallback> callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!databaseEncryptCallback_) return nullptr;
        callback = databaseEncryptCallback_;
    }
    // Asked each time the database layer needs it; kept nowhere else.
    return [callback]() -> std::string {
        auto cb = callback.lock();
        return cb ? cb->call(0) : std::string();
    };
}

void AccountModuleImpl::SetupUserData(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (accountsLoaded_) {
        if (callback) callback->call(0, "", "");
        return;
    }
    SetupLoginAccountData(callback);
}

void AccountModuleImpl::SetupLoginAccountData(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    AccountPtr next;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& account : allAccounts_) {
            if (account && account->retrievalStatus() == 0 && !migratedAddresses_.count(account->email())) {
                next = account;
                break;
            }
        }
    }
    if (next) {
        if (!next->isRetrievalAccount()) setupStartTime_ = NowMillis();
        std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
        SetupUserData(next, false, [weak, callback](const ErrorPtr& error) {
            if (error) {
                // The set-up stops at the database that is not usable; asked
                // again, it goes on from there.
                if (callback) callback->call(error->error_code(), error->error_msg(), Error::kDomain);
                return;
            }
            if (auto self = weak.lock()) self->SetupLoginAccountData(callback);
        });
        return;
    }
    if (accountsLoaded_.exchange(true)) {
        if (callback) callback->call(0, "", "");
        return;
    }
    // getAllAccounts answers the loaded list from now on.
    accountsChanged();
    auto finish = [callback] {
        post(kAllAccountsInit, json11::Json::object{});
        if (callback) callback->call(0, "", "");
    };
    auto upgrades = sdkRoot_ ? sdkRoot_->upgradeManager() : SDKRoot::GetUpgradeManager();
    if (upgrades) {
        upgrades->Upgrade(finish);
    } else {
        finish();
    }
}

void AccountModuleImpl::SetupUserData(const AccountPtr& account, bool notifyLogin, SetupDone done) {
    if (!account) {
        if (done) done(nullptr);
        return;
    }
    const std::string email = account->email();
    LogInfo(kModule, "SetupUserData", "", "init account(%s) db", email.c_str());

    auto factory = RPCClientFactory::sharedInstance();
    auto client = factory->get_client(email);
    client->setToken(account->accessToken());
    client->setLanguage(sdkContext_->GetConfigValue(kConfigLanguage));
    factory->LoadAccountConfig(sdkContext_->GetConfigValue(kConfigDocPath), email);

    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    if (sdkContext_->HasDataContext(email)) {
        bool migrated = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            migrated = migratedAddresses_.count(email) != 0;
        }
        if (migrated) {
            AfterMigrateAccount(account, notifyLogin, std::move(done));
        } else {
            AfterAccountDBIntegrateCheck(account, notifyLogin, std::move(done));
        }
        return;
    }
    {
        // One set-up of an address at a time: a second one waits for the
        // first and then finds its database registered.
        std::lock_guard<std::mutex> lock(mutex_);
        auto running = settingUp_.find(email);
        if (running != settingUp_.end()) {
            running->second.push_back([weak, account, notifyLogin, done] {
                if (auto self = weak.lock()) self->SetupUserData(account, notifyLogin, done);
            });
            return;
        }
        settingUp_[email];
    }
    // Every end of this set-up lets the waiting ones go on.
    SetupDone finish = [weak, email, done](const ErrorPtr& error) {
        std::vector<std::function<void()>> waiting;
        if (auto self = weak.lock()) {
            std::lock_guard<std::mutex> lock(self->mutex_);
            auto it = self->settingUp_.find(email);
            if (it != self->settingUp_.end()) {
                waiting = std::move(it->second);
                self->settingUp_.erase(it);
            }
        }
        if (done) done(error);
        for (auto& next : waiting) next();
    };
    if (auto monitor = appMonitor()) monitor->updateUserID(email);

    const std::string databaseFolder = sdkContext_->GetConfigValue(kConfigDbPath);
    if (databaseFolder == kMemoryFolder) {
        // The address stays out of the name: a "?" or "&" in it would change
        // what the name opens.
        OpenUserDatabase(account, notifyLogin,
                         "file:" + zorvel::StringUtils::md5(email) + "-data?mode=memory&cache=shared", nullptr, true,
                         std::move(finish));
        return;
    }
    // A user database holds the user's mail: it is never opened without the
    // installation's key.
    const auto key = userDatabaseKey();
    if (!key) {
        LogError(kModule, "SetupUserData", "", "no database key callback; the database of %s stays closed",
                 email.c_str());
        finish(localError(kErrorUserDatabase, "The user database cannot be opened: no database key callback."));
        return;
    }
    if (key().empty()) {
        LogError(kModule, "SetupUserData", "", "no database key; the database of %s stays closed", email.c_str());
        finish(localError(kErrorUserDatabase, "The user database cannot be opened: no database key available."));
        return;
    }
    std::string folder;
    std::string stem;
    userDatabaseLocation(databaseFolder, account, folder, stem);
    auto files = fileManager();
    if (files && !files->IsFileExist(folder)) files->MakeDir(folder);
    const std::string path = folder + stem + ".sqlite";

    // The check reads every page of the file, which takes seconds for a
    // large one: it runs on a queue of this database, and "main" goes on.
    const int64_t started = NowMillis();
    zorvel::Logger::info("<Database> checkIntegrity begin");
    auto healthy = std::make_shared<std::atomic<bool>>(true);
    sdkContext_->RunDatabaseJob(
        email, [path, key, healthy] { *healthy = gem::Database::checkIntegrity(path, key); },
        [weak, account, notifyLogin, path, key, healthy, started, finish = std::move(finish)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            zorvel::Logger::info("<Database> checkIntegrity end");
            if (auto monitor = appMonitor()) {
                monitor->commitCost("DB", "PointCheckIntegrity",
                                    static_cast<double>(NowMillis() - started) / 1000.0);
            }
            if (!healthy->load()) {
                MoveBrokenDatabaseAside(path);
                zorvel::Logger::warning(zorvel::GenerateLogPrefix("DB", "IntegrateCheck", "Failed", path));
                if (auto monitor = appMonitor()) {
                    monitor->alarmFail("DB", "PointCheckIntegrity", "", "integrity check failed");
                }
            }
            self->OpenUserDatabase(account, notifyLogin, path, key, healthy->load(), std::move(finish));
        });
}

void AccountModuleImpl::OpenUserDatabase(const AccountPtr& account, bool notifyLogin, const std::string& path,
                                         const std::function<std::string()>& key, bool healthy, SetupDone done) {
    const std::string email = account->email();
    auto context = std::make_shared<gem::Context>();
    context->setName(email);
    context->setMonitor(std::make_shared<DBMonitorImpl>());
    if (key) {
        LogInfo("DB", "Open User DB", "", "open db at %s", path.c_str());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            userDatabasePaths_.emplace(email, path);
        }
    }
    const gem::OpenResult opened = context->setDBPath(path, key);
    if (!opened.usable()) {
        LogError(kModule, "SetupUserData", "", "the database of %s cannot be opened (code %d)", email.c_str(),
                 opened.code);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            userDatabasePaths_.erase(email);
        }
        if (done) {
            done(localError(kErrorUserDatabase, "The user database cannot be opened (code " +
                                                    std::to_string(opened.code) + ")."));
        }
        return;
    }
    sdkContext_->SetDataContext(email, context);

    std::shared_ptr<zorvel_gen::AuthProxy> proxy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        proxy = authProxy_;
    }
    // The refresher outlives this module (one per address for the process):
    // it gets this module's proxy, or none, so that it never refreshes
    // through the proxy of a module that is gone.
    ApiTokenRefresher::GetInstance(email, sdkContext_)->SetAuthProxy(proxy);

    if (healthy) {
        AfterAccountDBIntegrateCheck(account, notifyLogin, std::move(done));
        return;
    }
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    OnAccountDBIntegrateCheckFail(account, [weak, done = std::move(done)](const AccountPtr& reset) mutable {
        // Local data was dropped: the observers hear of it as of a login.
        if (auto self = weak.lock()) self->AfterAccountDBIntegrateCheck(reset, true, std::move(done));
    });
}

void AccountModuleImpl::OnAccountDBIntegrateCheckFail(const AccountPtr& account,
                                                      std::function<void(const AccountPtr&)> then) {
    const std::string email = account->email();
    LogInfo(kModule, "OnAccountDBIntegrateCheck", "", "accout %s db is broken, try to reset data", email.c_str());
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    // The set-up goes on with a row whose sync keys are empty: it is the row
    // copied into the new user database, where the folder and tag syncs read
    // their keys, and an old key there would ask the service only for what
    // changed since, so the empty database would never get the rest.
    auto cleared = account->mutableCopy();
    cleared->setFolderSyncKey("");
    cleared->setTagSyncKey("");
    auto reset = std::make_shared<std::shared_ptr<Account>>();
    auto finish = [weak, email, reset, cleared, then](const gem::TransactionResult& result) {
        postToMain([weak, email, reset, cleared, then, committed = result.committed()] {
            auto self = weak.lock();
            if (!self) return;
            if (const auto row = committed ? *reset : nullptr) {
                std::lock_guard<std::mutex> lock(self->mutex_);
                auto& list = self->loadedAccounts_;
                for (auto it = list.begin(); it != list.end(); ++it) {
                    if (*it && (*it)->email() == email) {
                        list.erase(it);
                        list.push_back(row);
                        self->accountsChanged();
                        break;
                    }
                }
            }
            if (then) then(committed && *reset ? *reset : cleared);
        });
    };
    auto accounts = accountDatabase();
    if (!accounts) {
        finish(gem::TransactionResult::notRun("no account database"));
        return;
    }
    accounts->executeWrite(
        [email, reset](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&,
                       gem::TransactionCompletion&) {
            auto row = accountWithEmail(connection, email);
            if (!row) return;
            auto changed = row->mutableCopy();
            changed->setFolderSyncKey("");
            changed->setTagSyncKey("");
            if (changed->updateObject(connection)) *reset = changed;
        },
        std::move(finish));
}

void AccountModuleImpl::AfterAccountDBIntegrateCheck(const AccountPtr& account, bool notifyLogin, SetupDone done) {
    const std::string email = account->email();
    LogInfo(kModule, "AfterAccountDBIntegrateCheck", "", "user(%s) db open & check integrate complete, start try migrate",
            email.c_str());
    std::weak_ptr<AccountModuleImpl> weak = weak_from_this();
    DatabaseMigrateHelper::migrate(
        sdkContext_->GetContext(email), sdkRoot_,
        [weak, account, notifyLogin, done = std::move(done)](bool committed) mutable {
            postToMain([weak, account, notifyLogin, committed, done]() mutable {
                auto self = weak.lock();
                if (!self) return;
                if (!committed) {
                    // No kit may use tables that were not set up: the database
                    // is let go, and a later set-up opens it again.
                    const std::string email = account->email();
                    LogError(kModule, "AfterAccountDBIntegrateCheck", "", "the database of %s cannot be set up",
                             email.c_str());
                    self->sdkContext_->RemoveDataContext(email);
                    {
                        std::lock_guard<std::mutex> lock(self->mutex_);
                        self->userDatabasePaths_.erase(email);
                    }
                    if (done) done(localError(kErrorUserDatabase, "The user database cannot be set up."));
                    return;
                }
                self->AfterMigrateAccount(account, notifyLogin, std::move(done));
            });
        });
}

void AccountModuleImpl::AfterMigrateAccount(const AccountPtr& account, bool notifyLogin, SetupDone done) {
    const std::string email = account->email();
    LogInfo(kModule, "AfterMigrateAccount", "", "user(%s) migrate complete", email.c_str());
    auto userContext = sdkContext_->GetContext(email);
    SyncAccount2DataContext(account, userContext);

    const auto databaseObservers = accountDBObserverList();
    for (const auto& observer : databaseObservers) {
        if (observer) observer->OnAccountDBReady(account);
    }
    if (notifyLogin) NotifyLoginObservers(account);
    for (const auto& observer : databaseObservers) {
        if (observer) observer->OnAccountLoad(account);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        migratedAddresses_.insert(email);
    }
    // A master's logout stopped the task centre; this account's work may
    // be queued again.
    auto center = sdkRoot_ ? sdkRoot_->taskCenter() : SDKRoot::GetTaskCenter();
    if (center) center->reset();
    post(kAccountInit, json11::Json::object{{"account", email}});

    if (!account->isRetrievalAccount()) {
        if (auto monitor = appMonitor()) {
            const std::string path = UserDatabasePath(email);
            auto files = fileManager();
            const int64_t size = path.empty() || !files ? 0 : files->GetFileSize(path);
            const bool upgraded = userContext && userContext->versionChanged();
            monitor->state("APP", "UpgradeSDK", {{"SDKUpgrade", upgraded ? "1" : "0"}},
                           {{"FreeDisk", static_cast<double>(sdkContext_->GetSystemParam().freeDiskSize)},
                            {"DBSize", static_cast<double>(size)},
                            {"Cost", static_cast<double>(NowMillis() - setupStartTime_.load())}});
        }
    }
    if (done) done(nullptr);
}

}  // namespace wan
