// The per-account contact service: one per signed-in user, in slot 7 of the
// user's pool. It is the user's sync worker of type 1 (contact folders),
// handing each batch of contact folders to the contact module's refresh,
// and it starts the sync of every contact folder of the user's folder list.
// It hands contacts to the user interface (new items, live lists, look-ups)
// and is a source of the mail root's address suggestions.
//
// Threads: called on "main" (the dispatcher and the user interface call it
// there); `folderHasData` is touched only on "main". The count of
// `CheckFolderHasDataIfNeed` runs on a read connection; its result comes
// back to "main" through a step that holds the service weakly. The look-ups
// by address and item id read on the service's own serial thread, one after
// the other, and answer on "main"; later steps never hold the service
// strongly, so a released service is not touched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "acd/filter_sort_sql_model.h"
#include "contact.h"
#include "driver/zorvel_gen/callbacks.h"
#include "folder.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/pool/object_pool.h"

namespace zorvel_gen {
class AddressBook;
class AddressBookEntry;
class ContactBusinessInfo;
class ContactBusinessInfoCallback;
class ContactItem;
class FolderItem;
class MailingListsCallback;
class PlatformThread;

class ContactItemsCallback {
public:
    virtual ~ContactItemsCallback() = default;
    virtual void call(const std::vector<std::shared_ptr<ContactItem>>& contacts) = 0;
};
}  // namespace zorvel_gen

namespace wan {

class Account;
class ContactBusinessInfo;
class ContactItem;
class ContactFinder;
class FolderItem;
class SDKContext;
class User;

// No generated `zorvel_gen::ContactService` stands above it: its callers
// (the bridge, the module's sync) hold this class, and an interface of one
// implementation would add nothing.
class ContactService final : public ISyncWorker,
                             public BaseObject,
                             public AddressEntrySearchSource,
                             public std::enable_shared_from_this<ContactService> {
public:
    // The contact folders the service syncs: types 100 to 106 but the
    // account's profile folder (103), which has a worker of its own.
    static bool IsSyncedContactFolderType(int32_t type) { return type >= 100 && type <= 106 && type != 103; }

    ContactService(std::shared_ptr<SDKContext> context, const std::shared_ptr<User>& user);

    // The service in slot 7 of the user's pool, or null.
    static std::shared_ptr<ContactService> GetInstance(const std::shared_ptr<User>& user);
    // Registers the common, profile and contact service factories (the
    // first registration of a name stays, so calling again adds nothing)
    // and the creator of stored contact uploads.
    static void Install();
    // Keeps the platform's address book for the contact kit (null clears it).
    static void setAddressBook(const std::shared_ptr<zorvel_gen::AddressBook>& book);

    // ISyncWorker: the user's e-mail address; the refresh of the folders
    // through the contact module, answered once (0, "", "" on success).
    std::string GetName() override { return email_; }
    void DoSync(const std::vector<std::shared_ptr<Folder>>& folders,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    // Contact folders have no older items to page.
    void LoadMore(const std::vector<std::shared_ptr<Folder>>&,
                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    int32_t GetObjectID() override { return kUserSlotContactService; }

    // Syncs every contact folder of the user's folder list; the first one
    // carries the callback. With no contact folder the callback hears
    // (0, "", "") at once.
    void SyncAllContactFolders(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    // Records once per folder whether it has contacts, then runs the
    // continuation (at once when recorded already, else on "main").
    void CheckFolderHasDataIfNeed(const std::shared_ptr<Folder>& folder, std::function<void()> continuation);
    // Whether the folder was recorded, and as having data.
    bool FolderRecorded(uint64_t rid) const { return folderHasData_.count(rid) != 0; }
    bool FolderHasData(uint64_t rid) const;
    void MarkFolderHasData(uint64_t rid) { folderHasData_[rid] = true; }

    // ---- new contacts, finders and live lists (changes reach the lists'
    // delegates on "main"; every list holds all matching rows)
    using ContactModel = acd::FilterSortSQLModel<ContactItem, Contact>;
    using FolderModel = acd::FilterSortSQLModel<FolderItem, Folder>;

    // A new contact without folder (the default one is taken at its save).
    std::shared_ptr<zorvel_gen::ContactItem> CreateContact();
    // A new contact in the folder (the default one for none), shown by its
    // getters at once.
    std::shared_ptr<zorvel_gen::ContactItem> CreateContactInFolder(const std::shared_ptr<zorvel_gen::FolderItem>& folder);
    std::shared_ptr<ContactFinder> CreateFinder();
    // The contact folders of types 104 and 100.
    std::shared_ptr<FolderModel> GetContactFolderModel();
    std::shared_ptr<ContactModel> GetContactSQLModel(const std::string& condition, const std::string& sort,
                                                     const std::string& groupBy);
    // The contacts of the user's folders of those types.
    std::shared_ptr<ContactModel> GetContactSQLModelWithTypes(const std::vector<int32_t>& types,
                                                              const std::string& sort, const std::string& groupBy);
    // The condition of that list ("1!=1", then " OR folderRID = ?" per
    // folder) and the rids it binds, in the folder cache's order.
    std::pair<std::string, std::vector<uint64_t>> FolderCondition(const std::vector<int32_t>& types);
    // The recent (101) and followed (105) contacts, sorted by pinyin: made
    // and kept at the first call that finds the folder, which also starts
    // one sync of it; null while there is no such folder.
    std::shared_ptr<ContactModel> GetRecentContactSQLModel() { return cachedFolderModel(101, recentModel_); }
    std::shared_ptr<ContactModel> GetFollowedContactSQLModel() { return cachedFolderModel(105, followedModel_); }

    // ---- one-shot queries
    // The folder's contacts (one per address with `flat`); a folder that had
    // no rows when first asked is synced once first, and later queries
    // answer from the local rows at once.
    void QueryContactsInFolder(const std::shared_ptr<zorvel_gen::FolderItem>& folder, bool flat,
                               const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback);
    // Each folder answered in order, as by `QueryContactsInFolder`.
    void QueryContactsInFolders(const std::vector<std::shared_ptr<zorvel_gen::FolderItem>>& folders, bool flat,
                                const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback);
    // The contacts with the item id or the address, answered on "main".
    void QueryContactWithItemIdOrEmail(const std::string& itemID, const std::string& email,
                                       const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback);

    // The system address book's entries as directory contact items, in
    // its order, on the thread it answers on; with no address book
    // installed, an empty list at once.
    void QueryContactsFromAddressBook(int32_t prerequisite, bool shouldFlatForEmail,
                                      const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback);
    // The contacts of the user's contact folders with the entry's address
    // (extension addresses counted), read on the service's thread and
    // answered on "main"; none gives the one directory item of an unsaved
    // member with the entry's address and name.
    void QueryContactWithABEntry(const std::shared_ptr<zorvel_gen::AddressBookEntry>& entry,
                                 const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback);
    void QueryContactWithEmail(const std::string& email,
                               const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback);
    // The contact with the server item id (none: an empty list), read on
    // the service's thread and answered on "main".
    void QueryContactWithItemId(const std::string& itemID,
                                const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback);
    // The user's own company information with the department loaded; the
    // first success is kept and answers later calls at once. A failed
    // request answers null. A new call cancels the previous request.
    void QuerySelfBusinessInfo(const std::shared_ptr<zorvel_gen::ContactBusinessInfoCallback>& callback);
    // A page of the company's mailing lists (all, or the user's own). The
    // answer is the task's, on its thread; a success reaching a released
    // service answers an empty list.
    std::shared_ptr<zorvel_gen::ICancel> QueryAllMailingList(
        int32_t offset, int32_t pageSize, const std::shared_ptr<zorvel_gen::MailingListsCallback>& callback,
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) {
        return queryMailingLists(0, offset, pageSize, callback, failure);
    }
    std::shared_ptr<zorvel_gen::ICancel> QueryMyMailingList(
        int32_t offset, int32_t pageSize, const std::shared_ptr<zorvel_gen::MailingListsCallback>& callback,
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) {
        return queryMailingLists(1, offset, pageSize, callback, failure);
    }
    // Address suggestions for the mail root: each list the keyword search
    // reports (the local contacts, then merged with the server's), without
    // the excluded addresses; a failed search answers an empty list.
    // As a source of the mail root's suggestions it is asked before the
    // mail service (10).
    int32_t GetPriority() override { return 1; }
    std::shared_ptr<zorvel_gen::ICancel> SearchAddressEntries(
        const std::string& keyword, const AddressExcludeSet& exclude,
        const std::shared_ptr<zorvel_gen::AddressEntryCallback>& callback) override;

    const std::shared_ptr<Account>& account() const { return account_; }
    std::shared_ptr<User> user() const { return user_.lock(); }

private:
    std::shared_ptr<zorvel_gen::ICancel> queryMailingLists(
        int32_t kind, int32_t offset, int32_t pageSize,
        const std::shared_ptr<zorvel_gen::MailingListsCallback>& callback,
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure);
    // Runs the step on the service's serial thread (at once without one).
    void onThread(std::function<void()> step);
    std::shared_ptr<ContactModel> makeContactModel(const std::string& condition, const std::string& sort,
                                                   const std::string& groupBy,
                                                   std::function<void(const std::shared_ptr<gem::SQLQuery>&)> bind);
    std::shared_ptr<ContactModel> cachedFolderModel(int32_t type, std::shared_ptr<ContactModel>& field);
    void queryFoldersFrom(const std::shared_ptr<std::vector<std::shared_ptr<zorvel_gen::FolderItem>>>& folders,
                          size_t index, bool flat, const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback);
    void answerFolder(const std::shared_ptr<Folder>& folder, bool flat,
                      const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback);

    const std::shared_ptr<SDKContext> sdkContext_;
    // Weak: the user's pool holds this service, and a strong reference back
    // would keep both alive after the user is released.
    const std::weak_ptr<User> user_;
    const std::shared_ptr<Account> account_;
    const std::string email_;
    std::unordered_map<uint64_t, bool> folderHasData_;
    std::shared_ptr<ContactModel> recentModel_;
    std::shared_ptr<ContactModel> followedModel_;
    std::shared_ptr<zorvel_gen::ICancel> selfBusinessInfoRequest_;
    // Written by the directory's answer, on whichever thread it arrives.
    std::mutex selfBusinessInfoLock_;
    std::shared_ptr<ContactBusinessInfo> selfBusinessInfo_;
    std::shared_ptr<zorvel_gen::PlatformThread> thread_;
};

}  // namespace wan
