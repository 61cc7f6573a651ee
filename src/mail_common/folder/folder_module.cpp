#include "src/mail_common/folder/folder_module.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/error/error.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "gem/sql_query.h"
#include "space.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kModule = "FolderModule";

void failWith(const zorvel_gen::FolderModule::FailureCallback& failure, int64_t code, const std::string& message) {
    if (failure) failure(std::make_shared<Error>(code, message, false));
}

std::string currentZone() {
    auto provider = zorvel::GlobalNativeImpHolder::sharedInstance()->timezone_provider.load();
    return provider ? provider->CurrentSystemTimeZoneID() : std::string();
}

}  // namespace

std::shared_ptr<FolderModule> FolderModule::GetInstance(ObjectPool* pool) {
    std::shared_ptr<SDKRoot> root;
    if (!pool) {
        root = SDKRoot::Process();
        pool = root.get();
    }
    if (!pool) return nullptr;
    return std::dynamic_pointer_cast<FolderModule>(pool->Get(kRootSlotFolderModule));
}

FolderModule::FolderModule(std::shared_ptr<SDKContext> context) : context_(std::move(context)) {}

FolderModule::~FolderModule() = default;

std::shared_ptr<gem::Context> FolderModule::databaseOf(const AccountPtr& account) const {
    if (!account || !context_) return nullptr;
    return context_->GetContext(account->email());
}

bool FolderModule::readAndWait(const AccountPtr& account,
                               const std::function<void(const std::shared_ptr<gem::Connection>&)>& read) const {
    auto database = databaseOf(account);
    if (!database) {
        LogWarning(kModule, "read", "", "no database for the account");
        return false;
    }
    return database->executeReadAndWait([&read](const std::shared_ptr<gem::ReadConnection>& c) { read(c); });
}

void FolderModule::AddFolderListener(const std::weak_ptr<IFolderListener>& listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(listener);
}

std::vector<std::shared_ptr<IFolderListener>> FolderModule::liveListeners() {
    std::vector<std::shared_ptr<IFolderListener>> live;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& weak : listeners_) {
        if (auto listener = weak.lock()) live.push_back(std::move(listener));
    }
    return live;
}

void FolderModule::OnRefreshSucceeded(const AccountPtr& account) {
    for (const auto& listener : liveListeners()) listener->OnFoldersSyncComplete(account);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        typeCache_.erase(account->email());
    }
    if (auto center = NotificationCenter::defaultCenter()) {
        center->postNotification(kFolderUnreadCountChanged, json11::Json::object());
    }
}

std::shared_ptr<zorvel_gen::ICancel> FolderModule::refreshAllFolders(const AccountPtr& account,
                                                                     SuccessCallback success,
                                                                     FailureCallback failure) {
    LogInfo(kModule, "refreshAllFolders", "", "%s", "");
    failWith(failure, kNoAgentErrorCode, "sync agent not found");
    (void)account;
    (void)success;
    return nullptr;
}

void FolderModule::refreshFoldersForBizType(const AccountPtr& account, const std::string& bizType,
                                            SuccessCallback success, FailureCallback failure) {
    (void)account;
    (void)bizType;
    (void)success;
    failWith(failure, kNoAgentErrorCode, "space sync not available");
}

void FolderModule::createFolder(const AccountPtr&, const std::string&, int64_t, const FolderPtr&, SuccessCallback,
                                FailureCallback failure) {
    failWith(failure, kNoAgentErrorCode, "sync agent not found");
}

void FolderModule::renameFolder(const AccountPtr&, const FolderPtr&, const std::string&, SuccessCallback,
                                FailureCallback failure) {
    failWith(failure, kNoAgentErrorCode, "sync agent not found");
}

void FolderModule::deleteFolder(const AccountPtr&, const FolderPtr&, SuccessCallback, FailureCallback failure) {
    failWith(failure, kNoAgentErrorCode, "sync agent not found");
}

FolderModule::FolderPtr FolderModule::getFolderWithType(const AccountPtr& account, int32_t folderType) {
    if (!account) return nullptr;
    const std::string email = account->email();
    std::shared_ptr<TypeMap> map;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& entry = typeCache_[email];
        if (!entry) entry = std::make_shared<TypeMap>();
        map = entry;
        auto it = map->find(folderType);
        if (it != map->end()) return it->second;
    }
    FolderPtr found;
    (void)readAndWait(account, [&](const std::shared_ptr<gem::Connection>&) {});
    if (!found) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    // A refresh that dropped the account's entry meanwhile leaves this map
    // unreachable, so a row read before the refresh is not kept.
    auto [it, inserted] = map->emplace(folderType, found);
    return it->second;
}

std::shared_ptr<FolderModule::FolderModel> FolderModule::mailFolderModel(const AccountPtr& account) {
    auto model = std::make_shared<FolderModel>(nullptr);
    model->setup(databaseOf(account), "type <= 8 and type >= 0 or type = 11", "CalculatedOrder", "", -1, nullptr,
                 nullptr, false, nullptr, acd::ACDVariant(std::string("mailFolderModel")), false);
    return model;
}

std::shared_ptr<FolderModule::FolderModel> FolderModule::calendarFolderModel(const AccountPtr& account) {
    auto model = std::make_shared<FolderModel>(nullptr);
    model->setup(
        databaseOf(account), "type = ? OR type = ?", "type", "type", -1,
        [](const std::shared_ptr<gem::SQLQuery>& query) {
            query->bind(int32_t{200});
            query->bind(int32_t{203});
        },
        nullptr, false, nullptr, acd::ACDVariant(), true);
    return model;
}

std::shared_ptr<FolderModule::FolderModel> FolderModule::contactFolderModel(const AccountPtr& account) {
    auto model = std::make_shared<FolderModel>(nullptr);
    model->setup(
        databaseOf(account), "type = ? OR type = ?", "", "", -1,
        [](const std::shared_ptr<gem::SQLQuery>& query) {
            query->bind(int32_t{104});
            query->bind(int32_t{100});
        },
        nullptr, false, nullptr, acd::ACDVariant(), true);
    return model;
}

std::unordered_set<FolderModule::FolderPtr> FolderModule::mailFolders(const AccountPtr& account) {
    std::unordered_set<FolderPtr> folders;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        auto query = Folder::queryWithCondition("type <= ? and type >= ?", connection, false);
        if (!query) return;
        query->bind(int32_t{8});
        query->bind(int32_t{0});
        while (query->next()) {
            if (auto row = Folder::objectFromQuery(query, 0, false)) folders.insert(std::move(row));
        }
    });
    return folders;
}

FolderModule::FolderList FolderModule::contactFolders(const AccountPtr& account) {
    FolderList folders;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        auto query = Folder::queryWithCondition("type >= ? and type <= ?", connection, false);
        if (!query) return;
        query->bind(int32_t{100});
        query->bind(int32_t{104});
        while (query->next()) {
            if (auto row = Folder::objectFromQuery(query, 0, true)) folders.push_back(std::move(row));
        }
    });
    return folders;
}

FolderModule::FolderList FolderModule::calendarFolders(const AccountPtr& account) {
    FolderList folders;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        auto query = Folder::queryWithCondition("type = ? OR type = ? ORDER BY type", connection, false);
        if (!query) return;
        query->bind(int32_t{200});
        query->bind(int32_t{203});
        folders = Folder::objectsFromQuery(query);
    });
    return folders;
}

FolderModule::FolderPtr FolderModule::readFolder(const AccountPtr&, const std::string&) { return nullptr; }

FolderModule::FolderList FolderModule::foldersWithType(const AccountPtr&, int32_t) { return {}; }

FolderModule::FolderList FolderModule::foldersWithTypes(const AccountPtr&, const std::vector<int32_t>&) { return {}; }

FolderModule::FolderList FolderModule::foldersWithFolderIds(const AccountPtr&, const std::vector<std::string>&) {
    return {};
}

FolderModule::FolderPtr FolderModule::folderWithFolderIdAndType(const AccountPtr& account, const std::string& folderId,
                                                                int32_t type) {
    FolderPtr folder;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        folder = GetFolderWithFolderIdAndType(connection, folderId, type);
    });
    return folder;
}

FolderModule::FolderPtr FolderModule::folderWithFolderRid(const AccountPtr& account, int64_t folderRid) {
    FolderPtr folder;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        auto query = Folder::queryWithCondition("rid = ?", connection, false);
        if (!query) return;
        query->bind(folderRid);
        if (query->next()) folder = Folder::objectFromQuery(query, 0, true);
    });
    return folder;
}

void FolderModule::changeFolderOrder(const AccountPtr&, const FolderPtr&, const std::string&, const std::string&) {}

void FolderModule::updateLastVisitDate(const AccountPtr&, const FolderPtr& folder, int64_t date) {
    if (!folder) return;
    const int32_t type = folder->type();
    if (type != 0 && type != 5 && type != 1 && type != 8) return;
    const std::string zone = currentZone();
    LogInfo("FolderItem", "set_last_visited_date", "", "folder name: %s, last visited %s, new visited: %s",
            LogSafeText(folder->name()).c_str(), zorvel::DateTime(folder->lastVisitDate(), zone).description().c_str(),
            zorvel::DateTime(date, zone).description().c_str());
    if (auto center = NotificationCenter::defaultCenter()) {
        center->postNotification(kFolderLastVisitUpdated,
                                 {{"rid", json11::Json(static_cast<long long>(folder->rid()))},
                                  {"lastVisited", json11::Json(static_cast<long long>(date))}});
    }
}

void FolderModule::OnLoginSuccess(const std::shared_ptr<Account>&) {}

void FolderModule::OnLogout(const std::shared_ptr<Account>&) {}

}  // namespace wan
