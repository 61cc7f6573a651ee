/*
 * Lets one contact be read, edited, saved and deleted over two rows: getters read the stored row,
 * setters write to the row that pending() supplies. Save and Delete gather that writable row, the
 * extension fields and a folder row and pass them to ChangeContactInFolder, whose two handlers
 * turn the outcome into a call of the caller's callback. LoadBusinessInfo runs apart from this: it
 * looks up the company row by address, then loads the department before it answers.
 */
#include "src/contact/item/contact_item.h"

#include <utility>

#include "account.h"
#include "bad_key_value.h"
#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "driver/util/pinyin.h"
#include "src/contact/item/contact_name_forms.h"
#include "folder.h"
#include "gem/context.h"
#include "src/contact/item/contact_business_info.h"
#include "src/contact/service/contact_module_seam.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kContactItemModule = "ContactItem";
constexpr int32_t kItemPersonalFolderType = 100;
constexpr int32_t kItemNoFolderCode = 1;

// Null when the item is null or is another implementation of the interface; callers treat both as
// having no folder.
std::shared_ptr<Folder> itemFolderRowOf(const std::shared_ptr<zorvel_gen::FolderItem>& item) {
    auto folder = std::dynamic_pointer_cast<FolderItem>(item);
    return folder ? folder->folder() : nullptr;
}

// The callback hears the change's end once: (0, "", "") or the error.
ContactModuleSeams::Success itemSuccessOf(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    return [callback] {
        if (callback) callback->call(0, "", "");
    };
}

// A failure that comes without an error object is still reported, as code -1 with empty texts.
ContactModuleSeams::Failure itemFailureOf(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    return [callback](const ErrorPtr& error) {
        if (!callback) return;
        if (error) {
            callback->call(error->error_code(), error->error_msg(), error->domain());
        } else {
            callback->call(-1, "", "");
        }
    };
}

void itemFail(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, int32_t code, const std::string& message) {
    if (callback) callback->call(code, message, Error::kDomain);
}

}  // namespace

ContactItem::ContactItem(std::shared_ptr<User> user, std::shared_ptr<Contact> stored)
    : user_(std::move(user)), stored_(std::move(stored)) {}

// The writable row exists from the start and the stored one stays null, so the getters answer
// empty texts at first.
ContactItem::ContactItem(std::shared_ptr<User> user, std::shared_ptr<zorvel_gen::FolderItem> folder)
    : user_(std::move(user)), pending_(std::make_shared<MutableContact>()), folder_(std::move(folder)) {}

// The copy is made once and kept, so edits from several setters add up in the same row and reach
// Save together. Callers hold lock_ before they come here, since two threads could otherwise each
// make a row and lose an edit.
const std::shared_ptr<MutableContact>& ContactItem::pending() {
    if (!pending_) pending_ = stored_ ? stored_->mutableCopy() : std::make_shared<MutableContact>();
    return pending_;
}

// A folder given to the item or chosen by an earlier save wins over the one the stored row names.
// Null when there is neither, or when the cache does not know the rid.
std::shared_ptr<zorvel_gen::FolderItem> ContactItem::folder() {
    if (folder_) return folder_;
    if (!stored_) return nullptr;
    auto cache = FolderCache::GetInstance(user_);
    return cache ? cache->folderWithRid(static_cast<int64_t>(stored_->folderRID())) : nullptr;
}

std::string ContactItem::name() {
    return stored_ ? shownName(*stored_) : "";
}

void ContactItem::setName(const std::string& name) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const auto& row = pending();
    row->setName(name);
    // Both forms follow the name in the same locked step, so the writable row does not hold a new
    // name with old forms.
    row->setPinYinName(ContactPinyinOf(name));
    row->setJianPinName(ContactJianpinOf(name));
}

acd::ACDVariant ContactItem::valueForKey(const std::string& key) const {
    return stored_ ? stored_->valueForKey(key) : acd::ACDVariant();
}

void ContactItem::SetupNewContact() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // From here both pointers share one row. That is what makes later setters visible through the
    // getters, and it also sends Save down the branch that uses folder_.
    stored_ = pending();
    if (!folder_) folder_ = GetDefaultFolder();
}

std::shared_ptr<zorvel_gen::FolderItem> ContactItem::GetDefaultFolder() {
    std::shared_ptr<zorvel_gen::FolderItem> found;
    if (auto cache = FolderCache::GetInstance(user_)) {
        cache->enumerateFolders([&](const FolderCache::ItemPtr& item) {
            if (item && item->folder_type() == kItemPersonalFolderType && item->name() == kDefaultFolderName) found = item;
        });
    }
    if (!found) LogError(kContactItemModule, "Save", "", "what fuck! ungrouped folder not found");
    return found;
}

std::shared_ptr<ContactExts> ContactItem::extensions() {
    // Save and Delete call this while they already hold the lock, which is why the mutex has to be
    // recursive.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (extensions_) return extensions_;
    extensions_ = std::make_shared<ContactExts>();
    // A new contact has no stored fields to read.
    if (!stored_ || stored_->rid() == 0 || !user_) return extensions_;
    auto database = SDKContext::sharedInstance()->GetContext(user_->email());
    if (!database) return extensions_;
    std::vector<std::shared_ptr<BadKeyValue>> rows;
    const uint64_t rid = stored_->rid();
    // The call waits for the read to end, so the block can fill the local rows by reference.
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = BadKeyValue::queryWithCondition("belongToRID = ?", c);
        if (!query) return;
        query->bind(rid);
        rows = BadKeyValue::objectsFromQuery(query);
    });
    extensions_->LoadFromBadKeyValues(rows);
    return extensions_;
}

// Looks only at the folder the stored row names, not at folder_. Null without a cache, without a
// stored row, or when the cache has no such folder.
std::shared_ptr<Folder> ContactItem::storedFolderRow() {
    auto cache = FolderCache::GetInstance(user_);
    return cache && stored_ ? itemFolderRowOf(cache->folderWithRid(static_cast<int64_t>(stored_->folderRID()))) : nullptr;
}

void ContactItem::Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const auto& row = pending();
    const std::string name = row->name();
    std::string pinyin = ContactPinyinOf(name);
    // The forms are worked out again from the name, because a copied row can carry forms made
    // elsewhere. Equal ones are left as they are.
    if (pinyin != row->pinYinName()) row->setPinYinName(std::move(pinyin));
    std::string jianpin = ContactJianpinOf(name);
    if (jianpin != row->jianPinName()) row->setJianPinName(std::move(jianpin));
    auto fields = extensions()->ToBadKeyValues();
    auto account = user_ ? user_->account() : nullptr;
    // An edited copy of a stored contact: a row with rid 42 stored in folder 7 goes out with
    // change code 2 and the row of folder 7, whatever folder_ holds. When SetupNewContact has made
    // both pointers equal, this test fails and folder_ decides instead.
    if (row->rid() != 0 && stored_ && stored_ != pending_) {
        auto folder = storedFolderRow();
        // This failure reaches the callback before Save returns, on the caller's thread and with
        // the item's lock held.
        if (!folder) return itemFail(callback, kItemNoFolderCode, "the contact's folder is not known");
        ContactModuleSeams::ChangeContactInFolder(2, row, fields, folder, account, itemSuccessOf(callback),
                                                  itemFailureOf(callback));
        return;
    }
    // The default folder is kept once found, so folder() and later saves use it without another
    // search.
    if (!folder_) folder_ = GetDefaultFolder();
    auto folder = itemFolderRowOf(folder_);
    // Nothing is saved without a folder to save into; the caller hears so.
    if (!folder) return itemFail(callback, kNoDefaultFolderCode, "no default contact folder");
    // A row with rid 0 goes out with change code 1, any other with 2.
    ContactModuleSeams::ChangeContactInFolder(row->rid() == 0 ? 1 : 2, row, fields, folder, account,
                                              itemSuccessOf(callback), itemFailureOf(callback));
}

void ContactItem::Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const auto& row = pending();
    auto fields = extensions()->ToBadKeyValues();
    auto folder = storedFolderRow();
    // A contact that was never stored, or whose stored folder is not in the cache, falls back to
    // the item's own folder. Unlike Save, this does not look for the default one.
    if (!folder) folder = itemFolderRowOf(folder_);
    if (!folder) return itemFail(callback, kItemNoFolderCode, "the contact's folder is not known");
    ContactModuleSeams::ChangeContactInFolder(3, row, fields, folder, user_ ? user_->account() : nullptr,
                                              itemSuccessOf(callback), itemFailureOf(callback));
}

void ContactItem::LoadBusinessInfo(const std::shared_ptr<zorvel_gen::ContactBusinessInfoCallback>& callback,
                                   const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) {
    std::weak_ptr<ContactItem> weak = weak_from_this();
    const std::string email = stored_ ? stored_->email() : std::string();
    auto account = user_ ? user_->account() : nullptr;
    ContactModuleSeams::GetCompanyContactInfo(
        email, account,
        [weak, account, email, callback](const std::string&, const std::shared_ptr<CompanyContact>& row) {
            // Only checks that the item still exists. The code below works on the captured account
            // and address, not on the item.
            if (!weak.lock()) return;
            auto info = std::make_shared<ContactBusinessInfo>(account, row);
            // The completion holds the info on purpose: the info refers to itself only weakly
            // during the load, so without this capture it would be gone before the department
            // arrived. The completion also runs when the department request fails, so the callback
            // then gets an info without a department, and the failure callback hears only of a
            // failed company lookup.
            info->LoadDepartmentDetail(email, [info, callback] {
                if (callback) callback->call(info);
            });
        },
        [failure](const ErrorPtr& error) {
            if (!failure) return;
            if (error) {
                failure->call(error->error_code(), error->error_msg(), error->domain());
            } else {
                failure->call(-1, "", "");
            }
        });
}

}  // namespace wan
