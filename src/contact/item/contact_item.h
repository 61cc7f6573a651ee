// One personal contact as the user interface and the live contact lists see
// it. Its getters read the stored row it was made over (a snapshot: they
// never change); its setters fill a writable copy that `Save` hands to the
// contact module, which writes the change and queues its upload. The item
// itself never writes to the database. Its extension fields are read on
// first need and always handed over whole, so that a save keeps the fields
// of a contact whose fields were never opened.
//
// A new contact (made for a folder, or for none: then the folder of type
// 100 named "ungrouped") has no stored row until `SetupNewContact` makes
// its writable row the stored one, so that the getters show every edit.
//
// Threads: the setters, `Save` and `Delete` may be called from any thread
// (they take the item's lock; the module writes and uploads copies of the
// row); loading the extension fields waits for a read of the user's
// database. The callbacks of `Save` and `Delete` run where the contact
// module ends the change.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "acd/model_builder_ex.h"
#include "acd/values/iacd_kv.h"
#include "contact.h"
#include "src/contact/item/contact_exts.h"
#include "src/contact/zorvel_gen/contact_item.h"

namespace wan {

class Folder;
class FolderItem;
class User;

class ContactItem final : public zorvel_gen::ContactItem,
                          public acd::IACDKV,
                          public std::enable_shared_from_this<ContactItem> {
public:
    static constexpr const char* kDefaultFolderName = "ungrouped";
    static constexpr int32_t kNoDefaultFolderCode = 1;

    ContactItem(std::shared_ptr<User> user, std::shared_ptr<Contact> stored);
    ContactItem(std::shared_ptr<User> user, std::shared_ptr<zorvel_gen::FolderItem> folder);

    std::shared_ptr<zorvel_gen::FolderItem> folder() override;
    std::string itemId() override { return stored_ ? stored_->itemID() : ""; }
    std::string entryId() override { return std::to_string(rid()); }
    std::string avatarId() override { return stored_ ? stored_->avatarID() : ""; }
    // The display name when there is one, else the name.
    std::string name() override;
    void setName(const std::string& name) override;
    std::string email() override { return stored_ ? stored_->email() : ""; }
    void setEmail(const std::string& email) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        pending()->setEmail(email);
    }
    std::string firstName() override { return stored_ ? stored_->firstName() : ""; }
    void setFirstName(const std::string& name) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        pending()->setFirstName(name);
    }
    std::string middleName() override { return stored_ ? stored_->middleName() : ""; }
    void setMiddleName(const std::string& name) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        pending()->setMiddleName(name);
    }
    std::string lastName() override { return stored_ ? stored_->lastName() : ""; }
    void setLastName(const std::string& name) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        pending()->setLastName(name);
    }
    std::string mobile() override { return stored_ ? stored_->mobile() : ""; }
    void setMobile(const std::string& mobile) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        pending()->setMobile(mobile);
    }
    std::string phoneExt() override { return stored_ ? stored_->phoneExt() : ""; }
    std::string groupName() override { return stored_ ? stored_->groupName() : ""; }
    std::string remark() override { return stored_ ? stored_->remark() : ""; }
    int32_t type() override { return stored_ ? stored_->type() : 0; }
    std::string pinyin() override { return stored_ ? stored_->pinYinName() : ""; }
    std::string jianpin() override { return stored_ ? stored_->jianPinName() : ""; }
    std::set<std::string> aliases() override { return stored_ ? stored_->aliases() : std::set<std::string>(); }
    std::shared_ptr<zorvel_gen::ContactExts> extension() override { return extensions(); }
    // Asks the company directory for the stored row's address; an item
    // released meanwhile drops the answer.
    void LoadBusinessInfo(const std::shared_ptr<zorvel_gen::ContactBusinessInfoCallback>& callback,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) override;
    void Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    // acd::IACDKV: the stored row's columns; class name "ContactItem".
    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "ContactItem"; }

    // Builds the item of each row of a live contact list.
    class ContactItemBuilder final : public acd::ModelBuilderEx {
    public:
        explicit ContactItemBuilder(std::shared_ptr<User> user) : user_(std::move(user)) {}
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>&) override {
            auto contact = std::dynamic_pointer_cast<Contact>(row);
            return contact ? std::make_shared<ContactItem>(user_, contact) : nullptr;
        }

    private:
        const std::shared_ptr<User> user_;
    };

    uint64_t rid() const { return stored_ ? stored_->rid() : 0; }
    // The row the getters read (null for a new contact until
    // `SetupNewContact`, which replaces it), so that a caller that only
    // compares or converts the texts reads them without a copy each.
    const std::shared_ptr<Contact>& storedRow() const { return stored_; }
    // What `name()` answers for a stored row.
    static const std::string& shownName(const Contact& row) {
        const std::string& display = row.displayName();
        return display.empty() ? row.name() : display;
    }
    void SetupNewContact();
    // The user's folder of type 100 named "ungrouped" (the last one when
    // there are several), or null.
    std::shared_ptr<zorvel_gen::FolderItem> GetDefaultFolder();

private:
    const std::shared_ptr<MutableContact>& pending();
    std::shared_ptr<ContactExts> extensions();
    std::shared_ptr<Folder> storedFolderRow();

    const std::shared_ptr<User> user_;
    std::shared_ptr<Contact> stored_;
    std::shared_ptr<MutableContact> pending_;
    std::shared_ptr<ContactExts> extensions_;
    std::shared_ptr<zorvel_gen::FolderItem> folder_;
    // Guards the writable row, the extension fields and the folder: the
    // bridge may save one item from several threads.
    std::recursive_mutex lock_;
};

}  // namespace wan
