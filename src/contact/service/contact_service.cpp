#include "src/contact/service/contact_service.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "account.h"
#include "driver/platform/platform_imp_holder.h"
#include "src/contact/zorvel_gen/address_book.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/contact/item/contact_item.h"
#include "src/contact/search/contact_finder.h"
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
    // The serial thread of the look-ups that read through the contact
    // module while they wait, so that one account's never overlap.
    if (auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load()) {
        thread_ = factory->CreateThread("com.marovex.zorvelsdk.contact", zorvel_gen::ThreadType::SERIAL);
    }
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

void ContactService::setAddressBook(const std::shared_ptr<zorvel_gen::AddressBook>& book) {
    if (auto holder = PlatformImpHolder::sharedInstance()) holder->address_book.store(book);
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

namespace wan {

namespace {

std::shared_ptr<Folder> serviceFolderRowOf(const std::shared_ptr<zorvel_gen::FolderItem>& item) {
    auto folder = std::dynamic_pointer_cast<FolderItem>(item);
    return folder ? folder->folder() : nullptr;
}

// A one-shot callback of the folder sync the query waits for.
class SyncedThen final : public zorvel_gen::BaseErrorCallback {
public:
    explicit SyncedThen(std::function<void()> then) : then_(std::move(then)) {}
    void call(int64_t, const std::string&, const std::string&) override {
        if (auto then = std::exchange(then_, nullptr)) then();
    }

private:
    std::function<void()> then_;
};

}  // namespace

std::shared_ptr<zorvel_gen::ContactItem> ContactService::CreateContact() {
    return std::make_shared<ContactItem>(user(), std::shared_ptr<zorvel_gen::FolderItem>());
}

std::shared_ptr<zorvel_gen::ContactItem> ContactService::CreateContactInFolder(
    const std::shared_ptr<zorvel_gen::FolderItem>& folder) {
    auto item = std::make_shared<ContactItem>(user(), folder);
    item->SetupNewContact();
    return item;
}

std::shared_ptr<ContactFinder> ContactService::CreateFinder() { return std::make_shared<ContactFinder>(user()); }

std::shared_ptr<ContactService::FolderModel> ContactService::GetContactFolderModel() {
    auto database = sdkContext_ ? sdkContext_->GetContext(email_) : nullptr;
    auto model = std::make_shared<FolderModel>(database, std::make_shared<FolderItem::FolderItemBuilder>(user(), false));
    model->setup(database, "type = ? OR type = ?", "", "", -1,
                 [](const std::shared_ptr<gem::SQLQuery>& q) {
                     q->bind(int32_t{104});
                     q->bind(int32_t{100});
                 },
                 nullptr, false, nullptr, acd::ACDVariant(), true);
    return model;
}

std::shared_ptr<ContactService::ContactModel> ContactService::makeContactModel(
    const std::string& condition, const std::string& sort, const std::string& groupBy,
    std::function<void(const std::shared_ptr<gem::SQLQuery>&)> bind) {
    auto database = sdkContext_ ? sdkContext_->GetContext(email_) : nullptr;
    auto model = std::make_shared<ContactModel>(database, std::make_shared<ContactItem::ContactItemBuilder>(user()));
    model->setup(database, condition, sort, groupBy, -1, std::move(bind), nullptr, false, nullptr, acd::ACDVariant(),
                 true);
    return model;
}

std::shared_ptr<ContactService::ContactModel> ContactService::GetContactSQLModel(const std::string& condition,
                                                                                 const std::string& sort,
                                                                                 const std::string& groupBy) {
    return makeContactModel(condition, sort, groupBy, nullptr);
}

std::pair<std::string, std::vector<uint64_t>> ContactService::FolderCondition(const std::vector<int32_t>& types) {
    std::string condition = "1!=1";
    std::vector<uint64_t> rids;
    if (auto cache = FolderCache::GetInstance(user())) {
        cache->enumerateFolders([&](const FolderCache::ItemPtr& item) {
            if (!item || std::find(types.begin(), types.end(), item->folder_type()) == types.end()) return;
            condition += " OR folderRID = ?";
            rids.push_back(static_cast<uint64_t>(item->folderRid()));
        });
    }
    return {condition, rids};
}

std::shared_ptr<ContactService::ContactModel> ContactService::GetContactSQLModelWithTypes(
    const std::vector<int32_t>& types, const std::string& sort, const std::string& groupBy) {
    auto [condition, rids] = FolderCondition(types);
    return makeContactModel(condition, sort, groupBy, [rids = rids](const std::shared_ptr<gem::SQLQuery>& q) {
        for (uint64_t rid : rids) q->bind(rid);
    });
}

std::shared_ptr<ContactService::ContactModel> ContactService::cachedFolderModel(int32_t type,
                                                                                std::shared_ptr<ContactModel>& field) {
    if (field) return field;
    auto cache = FolderCache::GetInstance(user());
    auto folder = cache ? cache->folderWithType(type) : nullptr;
    if (!folder) return field;
    folder->Sync(nullptr);
    const uint64_t rid = static_cast<uint64_t>(folder->folderRid());
    field = makeContactModel("folderRID = ?", "pinYinName", "",
                             [rid](const std::shared_ptr<gem::SQLQuery>& q) { q->bind(rid); });
    return field;
}

void ContactService::answerFolder(const std::shared_ptr<Folder>& folder, bool flat,
                                  const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback) {
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> items;
    for (const auto& row : ContactModuleSeams::FindContactsWithFlatInFolder(folder, flat, account_)) {
        items.push_back(std::make_shared<ContactItem>(user(), row));
    }
    if (callback) callback->call(items);
}

void ContactService::QueryContactsInFolder(const std::shared_ptr<zorvel_gen::FolderItem>& item, bool flat,
                                           const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback) {
    auto folder = serviceFolderRowOf(item);
    if (!folder) {
        if (callback) callback->call({});
        return;
    }
    std::weak_ptr<ContactService> weak = weak_from_this();
    CheckFolderHasDataIfNeed(folder, [weak, folder, item, flat, callback] {
        auto self = weak.lock();
        if (!self) return;
        if (self->FolderHasData(folder->rid())) return self->answerFolder(folder, flat, callback);
        // Later queries answer from the local rows at once, also while this
        // first sync runs.
        self->MarkFolderHasData(folder->rid());
        item->Sync(std::make_shared<SyncedThen>([weak, folder, flat, callback] {
            if (auto service = weak.lock()) service->answerFolder(folder, flat, callback);
        }));
    });
}

namespace {

// Hands each folder's answer on, then asks for the next folder: the caller
// hears the folders in the order given, one answer each.
class NextFolderThen final : public zorvel_gen::ContactItemsCallback {
public:
    NextFolderThen(std::shared_ptr<zorvel_gen::ContactItemsCallback> callback, std::function<void()> next)
        : callback_(std::move(callback)), next_(std::move(next)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& contacts) override {
        if (callback_) callback_->call(contacts);
        if (auto next = std::exchange(next_, nullptr)) next();
    }

private:
    std::shared_ptr<zorvel_gen::ContactItemsCallback> callback_;
    std::function<void()> next_;
};

}  // namespace

void ContactService::QueryContactsInFolders(const std::vector<std::shared_ptr<zorvel_gen::FolderItem>>& folders,
                                            bool flat, const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback) {
    queryFoldersFrom(std::make_shared<std::vector<std::shared_ptr<zorvel_gen::FolderItem>>>(folders), 0, flat, callback);
}

void ContactService::queryFoldersFrom(const std::shared_ptr<std::vector<std::shared_ptr<zorvel_gen::FolderItem>>>& folders,
                                      size_t index, bool flat,
                                      const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback) {
    if (index >= folders->size()) return;
    std::weak_ptr<ContactService> weak = weak_from_this();
    QueryContactsInFolder((*folders)[index], flat,
                          std::make_shared<NextFolderThen>(callback, [weak, folders, index, flat, callback] {
                              if (auto self = weak.lock()) self->queryFoldersFrom(folders, index + 1, flat, callback);
                          }));
}

void ContactService::QueryContactWithItemIdOrEmail(const std::string& itemID, const std::string& email,
                                                   const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback) {
    auto database = sdkContext_ ? sdkContext_->GetContext(email_) : nullptr;
    auto owner = user();
    auto answer = [callback](std::vector<std::shared_ptr<zorvel_gen::ContactItem>> items) {
        postToMain([callback, items = std::move(items)] {
            if (callback) callback->call(items);
        });
    };
    const bool queued = database && database->executeRead([=](const std::shared_ptr<gem::ReadConnection>& c) {
        std::vector<std::shared_ptr<zorvel_gen::ContactItem>> items;
        // An empty item id names no contact: contacts saved here and not
        // uploaded yet have one too.
        auto query = Contact::queryWithCondition("(itemID = ? AND itemID != '') or email = ?", c);
        if (query) {
            query->bind(itemID);
            query->bind(email);
            for (const auto& row : Contact::objectsFromQuery(query)) {
                if (row->email() != email) {
                    LogWarning(kContactServiceModule, "QueryContactWithItemIdOrEmail", "",
                               "contact with item_id(%s) email is not %s", LogSafeText(itemID).c_str(),
                               LogSafeText(email).c_str());
                }
                items.push_back(std::make_shared<ContactItem>(owner, row));
            }
        }
        answer(std::move(items));
    });
    if (!queued) answer({});
}

}  // namespace wan
