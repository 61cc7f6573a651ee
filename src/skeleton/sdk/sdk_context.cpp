#include "src/skeleton/sdk/sdk_context.h"

#include <mutex>
#include <vector>
#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/monitor/db_monitor_impl.h"
#include "driver/util/log_line.h"
#include "src/skeleton/sdk/database_key.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "src/skeleton/upgrade/database_migrate_helper.h"

namespace wan {

namespace {

constexpr const char* kSdkContextModule = "SDKContext";
constexpr const char* kSdkMemoryFolder = ":memory:";
constexpr const char* kMemoryDatabase = "file:account?mode=memory&cache=shared";

constexpr const char* kBuiltInFolderNames =
    "{\"folderNameConfig\":{\"INBOX\":[\"INBOX\"],\"SENT\": [\"SENT\", \"Sent Messages\", \"Sent Items\"],"
    "\"Deleted Messages\": [\"Deleted Messages\", \"Deleted\", \"Trash\"],\"DRAFTS\": [\"DRAFTS\" ,\"Draft\"],"
    "\"SPAM\": [\"SPAM\", \"Junk\", \"Bulk Mail\", \"Junkmail\"]}}";

void sdkContextPostToMain(std::function<void()> fn) {
    if (!fn) return;
    const auto& holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    if (holder && holder->main_thread) {
        holder->main_thread->DispatchAsync(std::move(fn));
    } else {
        fn();
    }
}

}  // namespace

std::shared_ptr<SDKContext> SDKContext::sharedInstance() {
    static std::once_flag once;
    static std::shared_ptr<SDKContext>* instance = nullptr;
    std::call_once(once, [] { instance = new std::shared_ptr<SDKContext>(std::make_shared<SDKContext>()); });
    return *instance;
}

SDKContext::SDKContext() {
    contexts_.max_load_factor(1.0f);
    configValues_.max_load_factor(1.0f);
}

std::string SDKContext::GetConfigValue(int32_t slot) {
    if (slot < 0 || slot > kMaxConfigSlot) return "";
    std::shared_lock<std::shared_mutex> lock(mapsMutex_);
    auto it = configValues_.find(slot);
    return it == configValues_.end() ? std::string() : it->second;
}

void SDKContext::SetConfigValue(int32_t slot, const std::string& value) {
    if (slot < 0 || slot > kMaxConfigSlot) return;
    std::unique_lock<std::shared_mutex> lock(mapsMutex_);
    configValues_[slot] = value;
}

std::shared_ptr<gem::Context> SDKContext::GetContext(const std::string& name) {
    std::shared_lock<std::shared_mutex> lock(mapsMutex_);
    auto it = contexts_.find(name);
    return it == contexts_.end() ? nullptr : it->second;
}

bool SDKContext::HasDataContext(const std::string& name) {
    std::shared_lock<std::shared_mutex> lock(mapsMutex_);
    return contexts_.count(name) != 0;
}

void SDKContext::SetDataContext(const std::string& name, const std::shared_ptr<gem::Context>& context) {
    bool duplicate = false;
    {
        std::unique_lock<std::shared_mutex> lock(mapsMutex_);
        duplicate = !contexts_.emplace(name, context).second;
    }
    if (duplicate) {
        LogError(kSdkContextModule, "SetDataContext", "", "duplicate creat data context for %s", name.c_str());
    } else {
        LogInfo(kSdkContextModule, "SetDataContext", "", "add data context(%s)", name.c_str());
    }
}

void SDKContext::RemoveDataContext(const std::string& name) {
    std::shared_ptr<gem::Context> removed;
    {
        std::unique_lock<std::shared_mutex> lock(mapsMutex_);
        auto it = contexts_.find(name);
        if (it == contexts_.end()) return;
        removed = std::move(it->second);
        contexts_.erase(it);
    }
    // The context is released outside the lock: closing it may take time.
}

std::string SDKContext::AccountDatabasePath(const std::string& folder) {
    return folder + "/" + kDatabaseFolder + "/" + zorvel::StringUtils::md5(kAccountDatabaseName) + ".sqlite";
}

ErrorPtr SDKContext::InitializeRootContext(const std::string& folder,
                                           const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback>& callback,
                                           bool& created) {
    CloseRootContext();

    auto closed = [](const std::string& why) -> ErrorPtr {
        LogError(kSdkContextModule, "InitializeRootContext", "", "the account database stays closed: %s", why.c_str());
        return std::make_shared<Error>(kAccountDatabaseClosed, "The account database cannot be opened: " + why + ".",
                                       false);
    };
    auto context = std::make_shared<gem::Context>();
    context->setName(kAccountDatabaseName);
    if (folder == kSdkMemoryFolder) {
        context->setDBPath(kMemoryDatabase, nullptr);
    } else {
        const std::string directory = folder + "/" + kDatabaseFolder + "/";
        const auto& files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
        if (files && !files->IsFileExist(directory)) {
            if (!files->MakeDir(directory)) {
                LogError(kSdkContextModule, "InitializeRootContext", "", "cannot create the database folder");
            }
            created = true;
        }
        if (!callback) return closed("no database key callback");
        // The key is asked for each time the database layer needs it and is
        // kept nowhere else.
        std::weak_ptr<zorvel_gen::DatabaseEncryptCallback> weakCallback = callback;
        gem::KeyProvider key = [weakCallback]() -> std::string {
            auto cb = weakCallback.lock();
            return cb ? cb->call(0) : std::string();
        };
        if (key().empty()) {
            auto installation = std::dynamic_pointer_cast<InstallationKeyCallback>(callback);
            const std::string why = installation ? installation->failure() : std::string();
            return closed(why.empty() ? "no database key available" : why);
        }
        context->setMonitor(std::make_shared<DBMonitorImpl>());
        const gem::OpenResult opened = context->setDBPath(AccountDatabasePath(folder), key);
        if (!opened.usable()) {
            return closed("the file does not open (code " + std::to_string(opened.code) + ")");
        }
    }
    const bool migrated = DatabaseMigrateHelper::MigrateMasterDB(context);
    std::lock_guard<std::mutex> lock(rootContextMutex_);
    rootContext_ = std::move(context);
    rootMigrated_ = migrated;
    return nullptr;
}

void SDKContext::CloseRootContext() {
    std::shared_ptr<gem::Context> closed;
    {
        std::lock_guard<std::mutex> lock(rootContextMutex_);
        closed = std::move(rootContext_);
        rootMigrated_ = false;
    }
    // Released outside the lock: closing it may take time.
}

std::shared_ptr<gem::Context> SDKContext::rootContext() {
    std::lock_guard<std::mutex> lock(rootContextMutex_);
    return rootContext_;
}

void SDKContext::DropAllTables(const std::string& name, std::function<void(bool)> completion) {
    auto context = GetContext(name);
    if (!context) {
        sdkContextPostToMain([completion = std::move(completion)] {
            if (completion) completion(true);
        });
        return;
    }
    context->dropAllTables([completion = std::move(completion), name](const gem::TransactionResult& result) {
        if (!result.committed()) {
            LogError(kSdkContextModule, "DropAllTables", "", "dropping the tables of %s failed (code %d)", name.c_str(),
                     result.code);
        }
        sdkContextPostToMain([completion, dropped = result.committed()] {
            if (completion) completion(dropped);
        });
    });
}

void SDKContext::RunDatabaseJob(const std::string& name, std::function<void()> job,
                                std::function<void()> completion) {
    const auto& factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory;
    auto queue = factory ? factory->CreateThread("open_database_check_thread_" + name, zorvel_gen::ThreadType::SERIAL)
                         : nullptr;
    if (!queue) {
        LogError(kSdkContextModule, "RunDatabaseJob", "", "no queue for a job of %s; it runs on the caller's thread",
                 name.c_str());
        if (job) job();
        sdkContextPostToMain(std::move(completion));
        return;
    }
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        id = nextJob_++;
        jobQueues_.emplace(id, queue);
    }
    std::weak_ptr<SDKContext> weak = weak_from_this();
    queue->DispatchAsync([weak, id, job = std::move(job), completion = std::move(completion)] {
        if (job) job();
        sdkContextPostToMain(completion);
        if (auto self = weak.lock()) {
            std::lock_guard<std::mutex> lock(self->jobsMutex_);
            self->jobQueues_.erase(id);
        }
    });
}

void SDKContext::WaitForDatabaseWork() {
    // A job may queue another one on a queue already passed; a second round
    // catches those.
    for (int round = 0; round < 2; ++round) {
        std::vector<std::shared_ptr<zorvel_gen::PlatformThread>> queues;
        {
            std::lock_guard<std::mutex> lock(jobsMutex_);
            for (const auto& [id, queue] : jobQueues_) queues.push_back(queue);
        }
        std::vector<std::shared_ptr<gem::Context>> contexts;
        if (auto accounts = rootContext()) contexts.push_back(accounts);
        {
            std::shared_lock<std::shared_mutex> lock(mapsMutex_);
            for (const auto& [name, context] : contexts_) contexts.push_back(context);
        }
        // Blocking on "main" is sound here: database queues never wait on it.
        for (const auto& queue : queues) queue->DispatchSync([] {});
        for (const auto& context : contexts) {
            if (auto database = context ? context->database() : nullptr) database->drainQueues();
        }
    }
}

void SDKContext::LoadFolderNameConfig(const std::string& path) {
    std::string error;
    json11::Json config = json11::Json::parse(kBuiltInFolderNames, error);
    const auto& files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
    if (!path.empty() && files && files->IsFileExist(path)) {
        char* buffer = nullptr;
        const int64_t length = zorvel::FileUtils::readFile(path, &buffer);
        if (buffer) {
            std::string fileError;
            json11::Json fromFile = json11::Json::parse(std::string(buffer, static_cast<size_t>(length)), fileError);
            delete[] buffer;
            if (fileError.empty()) {
                config = std::move(fromFile);
            } else {
                LogWarning(kSdkContextModule, "LoadFolderNameConfig", "", "folder-name file does not parse; built-in kept");
            }
        }
    }
    std::lock_guard<std::mutex> lock(valuesMutex_);
    for (const auto& [type, names] : config["folderNameConfig"].object_items()) {
        std::unordered_set<std::string> set;
        set.max_load_factor(1.0f);
        for (const auto& item : names.array_items()) set.insert(item.is_string() ? item.string_value() : "");
        folderNames_.emplace(type, std::move(set));
    }
}

std::unordered_set<std::string> SDKContext::FolderNames(const std::string& folderType) {
    std::lock_guard<std::mutex> lock(valuesMutex_);
    auto it = folderNames_.find(folderType);
    return it == folderNames_.end() ? std::unordered_set<std::string>() : it->second;
}

std::unordered_map<std::string, std::unordered_set<std::string>> SDKContext::folderNames() {
    std::lock_guard<std::mutex> lock(valuesMutex_);
    return folderNames_;
}

void SDKContext::SetSystemParam(const zorvel_gen::SystemParam& param) {
    std::lock_guard<std::mutex> lock(valuesMutex_);
    systemParam_ = param;
}

zorvel_gen::SystemParam SDKContext::GetSystemParam() {
    std::lock_guard<std::mutex> lock(valuesMutex_);
    return systemParam_;
}

std::string SDKContext::MakeTaskIdentifier() {
    return zorvel::StringUtils::string_format("%s_%s.dizu%s", GetConfigValue(kConfigAppName).c_str(),
                                              GetConfigValue(kConfigAppVersion).c_str(),
                                              zorvel::StringUtils::generateUUID().c_str());
}

void SDKContext::Clear() {
    ISyncEntityFactory::Clear();
    std::unordered_map<std::string, std::shared_ptr<gem::Context>> contexts;
    {
        std::unique_lock<std::shared_mutex> lock(mapsMutex_);
        contexts.swap(contexts_);
        contexts_.max_load_factor(1.0f);
        configValues_.clear();
    }
    root_.store(nullptr);
}

}  // namespace wan
