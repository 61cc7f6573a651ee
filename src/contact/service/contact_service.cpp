#include "src/contact/service/contact_service.h"

#include <utility>

#include "account.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/contact/service/contact_module_seam.h"
#include "src/contact/service/contact_service_factory.h"
#include "src/contact/task/update_contact_task.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/profile/account_profile_service.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kContactServiceModule = "ContactService";

}  // namespace

ContactService::ContactService(std::shared_ptr<SDKContext> context, const std::shared_ptr<User>& user)
    : sdkContext_(std::move(context)),
      user_(user),
      account_(user ? user->account() : nullptr),
      email_(user ? user->email() : std::string()) {
    folderHasData_.max_load_factor(1.0f);
}

std::shared_ptr<ContactService> ContactService::GetInstance(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return nullptr;
    return std::dynamic_pointer_cast<ContactService>(user->pool()->Get(kUserSlotContactService));
}

void ContactService::Install() {
    ServiceManager::RegistServiceFactory(new CommonBizFactory());
    ServiceManager::RegistServiceFactory(new AccountProfileServiceFactory());
    ServiceManager::RegistServiceFactory(new ContactServiceFactory());
    UpdateContactTaskCreator::Install();
}

void ContactService::DoSync(const std::vector<std::shared_ptr<Folder>>& folders,
                            const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    ContactModuleSeams::RefreshContactInFolders(
        folders, account_,
        [callback] {
            if (callback) callback->call(0, "", "");
        },
        [callback](const ErrorPtr& error) {
            if (!callback) return;
            if (error) {
                callback->call(error->error_code(), error->error_msg(), error->domain());
            } else {
                callback->call(-1, "", "");
            }
        });
}

void ContactService::SyncAllContactFolders(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    LogInfo(kContactServiceModule, "SyncAllContactFolders", "", "Sync Contacts in All Contact Folders");
    auto cache = FolderCache::GetInstance(user());
    std::vector<FolderCache::ItemPtr> folders;
    if (cache) {
        cache->enumerateFolders([&](const FolderCache::ItemPtr& item) {
            if (item && IsSyncedContactFolderType(item->folder_type())) folders.push_back(item);
        });
    }
    if (folders.empty()) {
        if (callback) callback->call(0, "", "");
        return;
    }
    bool handedOn = false;
    for (const auto& folder : folders) {
        folder->Sync(handedOn ? nullptr : callback);
        handedOn = true;
    }
}

bool ContactService::FolderHasData(uint64_t rid) const {
    auto it = folderHasData_.find(rid);
    return it != folderHasData_.end() && it->second;
}

void ContactService::CheckFolderHasDataIfNeed(const std::shared_ptr<Folder>& folder, std::function<void()> continuation) {
    if (!folder) {
        if (continuation) continuation();
        return;
    }
    const uint64_t rid = folder->rid();
    if (folderHasData_.count(rid) != 0) {
        if (continuation) continuation();
        return;
    }
    std::weak_ptr<ContactService> weak = weak_from_this();
    auto answer = [weak, rid, continuation](bool hasData) {
        postToMain([weak, rid, hasData, continuation] {
            auto self = weak.lock();
            if (!self) return;
            self->folderHasData_.emplace(rid, hasData);
            if (continuation) continuation();
        });
    };
    auto database = sdkContext_ ? sdkContext_->GetContext(email_) : nullptr;
    const bool queued = database && database->executeRead([rid, answer](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = gem::SQLQuery::prepare(c, "SELECT count(*) FROM Contact WHERE folderRID = ?", false);
        int64_t count = 0;
        if (query) {
            query->bind(rid);
            if (query->next()) count = query->int64ValueAtIndex(0);
        }
        answer(count > 0);
    });
    // Without the user's database the folder counts as empty.
    if (!queued) answer(false);
}

}  // namespace wan
