// The contact service's look-ups by address, address-book entry and item
// id, the address book's entries, the user's own company information, the
// mailing lists and the address suggestions.
#include <utility>

#include "account.h"
#include "driver/platform/platform_imp_holder.h"
#include "src/contact/item/contact_business_info.h"
#include "src/contact/item/contact_item.h"
#include "src/contact/item/simple_address_book_entry.h"
#include "src/contact/item/web_contact_conversion.h"
#include "src/contact/service/contact_module_seam.h"
#include "src/contact/service/contact_service.h"
#include "src/contact/service/directory_seam.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/user/user.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"

namespace wan {

namespace {

using ContactItemList = std::vector<std::shared_ptr<zorvel_gen::ContactItem>>;

// The folder rows of the user's synced contact folders, in cache order.
std::vector<std::shared_ptr<Folder>> contactFolderRowsOf(const std::shared_ptr<User>& user) {
    // Collects the rows into a list of its own, so a caller can take them to another thread
    // without touching the cache there. A null cache gives an empty list, and a cached item
    // without a folder row is left out.
    std::vector<std::shared_ptr<Folder>> rows;
    if (auto cache = FolderCache::GetInstance(user)) {
        cache->enumerateFolders([&](const FolderCache::ItemPtr& item) {
            if (!item || !ContactService::IsSyncedContactFolderType(item->folder_type())) return;
            if (auto row = item->folder()) rows.push_back(row);
        });
    }
    return rows;
}

// The items are moved into the posted closure, so they outlive the thread step that found them.
// Without a callback nothing is posted.
void answerOnMain(const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback, ContactItemList items) {
    if (!callback) return;
    postToMain([callback, items = std::move(items)] { callback->call(items); });
}

// Turns the address book's entries into contact items for the caller's callback. It holds the
// account and the callback itself, so it does not depend on the service still being there when the
// book answers.
class AddressBookAnswer final : public zorvel_gen::AddressBookEntryCallback {
public:
    AddressBookAnswer(std::shared_ptr<Account> account, std::shared_ptr<zorvel_gen::ContactItemsCallback> callback)
        : account_(std::move(account)), callback_(std::move(callback)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>& entries) override {
        ContactItemList items;
        for (const auto& entry : entries) {
            // An entry for which no item can be made is dropped, so the answer can be shorter than
            // the book. While no item maker is installed, 20 entries give an empty list.
            if (auto item = DirectorySeams::ItemForEntry(account_, entry)) items.push_back(std::move(item));
        }
        if (callback_) callback_->call(items);
    }

private:
    const std::shared_ptr<Account> account_;
    const std::shared_ptr<zorvel_gen::ContactItemsCallback> callback_;
};

}  // namespace

// With a thread the step is queued and may run after the caller has returned. Without one it runs
// here, before this returns. Steps must therefore capture what they need by value, and callers
// must not count on either order.
void ContactService::onThread(std::function<void()> step) {
    if (thread_) {
        thread_->DispatchAsync(std::move(step));
    } else {
        step();
    }
}

void ContactService::QueryContactsFromAddressBook(int32_t prerequisite, bool shouldFlatForEmail,
                                                  const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback) {
    auto holder = PlatformImpHolder::sharedInstance();
    auto book = holder ? holder->address_book.load() : nullptr;
    // Without a platform address book the callback still gets its one answer, an empty list,
    // directly on the calling thread.
    if (!book) {
        if (callback) callback->call({});
        return;
    }
    book->asyncAllContacts(prerequisite, shouldFlatForEmail, std::make_shared<AddressBookAnswer>(account_, callback));
}

// Wraps the bare address in an entry so that both kinds of look-up share one path, the fallback to
// the directory included.
void ContactService::QueryContactWithEmail(const std::string& email,
                                           const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback) {
    QueryContactWithABEntry(std::make_shared<SimpleAddressBookEntry>(email), callback);
}

// Stored contacts come first, and the company directory is asked only when no synced folder holds
// the address. If two rows match, the answer has two items and no directory member; if none
// matches, it has one member at most. The answer is posted to the main thread.
void ContactService::QueryContactWithABEntry(const std::shared_ptr<zorvel_gen::AddressBookEntry>& entry,
                                             const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback) {
    auto owner = user();
    // The folder cache is read before the switch to the service's thread; the step works on this
    // list only.
    auto folders = contactFolderRowsOf(owner);
    // The step captures the user, the account and the folders instead of the service, so it stays
    // valid if the service is released while the step is queued.
    onThread([owner, folders = std::move(folders), account = account_, entry, callback] {
        // A null entry is looked up as an empty address; it is not rejected.
        const std::string email = entry ? entry->email() : std::string();
        ContactItemList items;
        for (const auto& row : ContactModuleSeams::FindContactsWithEmailInFolders(email, folders, true, 0, account)) {
            items.push_back(std::make_shared<ContactItem>(owner, row));
        }
        if (items.empty()) {
            auto member = DirectorySeams::ItemForMember(account, email, entry ? entry->name() : std::string());
            if (member) items.push_back(std::move(member));
        }
        answerOnMain(callback, std::move(items));
    });
}

// The answer holds one item or none. An unknown id gives an empty list on the main thread, not an
// error.
void ContactService::QueryContactWithItemId(const std::string& itemID,
                                            const std::shared_ptr<zorvel_gen::ContactItemsCallback>& callback) {
    auto owner = user();
    // In the whole table, the profile folder's row and a folder the cache
    // lacks included: the item id names one contact wherever it is filed.
    onThread([owner, account = account_, itemID, callback] {
        ContactItemList items;
        if (auto row = ContactModuleSeams::FindContactWithItemID(itemID, account)) {
            items.push_back(std::make_shared<ContactItem>(owner, row));
        }
        answerOnMain(callback, std::move(items));
    });
}

// Answers from the cached information when there is some, otherwise asks for the company contact
// and keeps the result for later calls. A new call cancels the request of the one before it, even
// when the answer then comes from the cache.
void ContactService::QuerySelfBusinessInfo(const std::shared_ptr<zorvel_gen::ContactBusinessInfoCallback>& callback) {
    // The member is emptied before the cancel, so the same request is not cancelled a second time
    // by the next call.
    if (auto request = std::exchange(selfBusinessInfoRequest_, nullptr)) request->cancel();
    std::shared_ptr<ContactBusinessInfo> cached;
    {
        // The lock covers only the copy. The callback runs after it is released, because a
        // callback that asks again would otherwise block on this mutex.
        std::lock_guard<std::mutex> lock(selfBusinessInfoLock_);
        cached = selfBusinessInfo_;
    }
    if (cached) {
        if (callback) callback->call(cached);
        return;
    }
    // The service holds the request, so the request's closures hold the service only weakly; a
    // strong pointer could keep both alive.
    std::weak_ptr<ContactService> weak = weak_from_this();
    auto account = account_;
    // The department is looked up with the account's address where there is an account, while the
    // request below goes out with the service's own address.
    const std::string email = account_ ? account_->email() : email_;
    selfBusinessInfoRequest_ = ContactModuleSeams::GetCompanyContactInfo(
        email_, account_,
        [weak, account, email, callback](const std::string&, const std::shared_ptr<CompanyContact>& row) {
            auto info = std::make_shared<ContactBusinessInfo>(account, row);
            // Only the caching needs the service. If it is gone, the information is still
            // completed and handed to the callback.
            if (auto self = weak.lock()) {
                std::lock_guard<std::mutex> lock(self->selfBusinessInfoLock_);
                self->selfBusinessInfo_ = info;
            }
            // The completion closure captures the information, which keeps it alive during the
            // load. The callback waits for the department detail.
            info->LoadDepartmentDetail(email, [info, callback] {
                if (callback) callback->call(info);
            });
        },
        [callback](const ErrorPtr&) {
            // A failed request answers null and leaves the cache empty, so the next call asks
            // again.
            if (callback) callback->call(nullptr);
        });
}

// When no directory is installed, the failure callback has already run with the seam's code before
// this returns null. Callers must be ready for an answer that comes before they have the cancel
// handle.
std::shared_ptr<zorvel_gen::ICancel> ContactService::queryMailingLists(
    int32_t kind, int32_t offset, int32_t pageSize, const std::shared_ptr<zorvel_gen::MailingListsCallback>& callback,
    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) {
    std::weak_ptr<ContactService> weak = weak_from_this();
    return DirectorySeams::MailingListsOf(
        kind, offset, pageSize, user(), thread_,
        [weak, callback](const DirectorySeams::MailingLists& lists) {
            if (!callback) return;
            // If the service is gone by now, the caller gets an empty list, so it is not left
            // waiting.
            callback->call(weak.lock() ? lists : DirectorySeams::MailingLists());
        },
        [failure](const ErrorPtr& error) {
            if (!failure) return;
            if (error) {
                failure->call(error->error_code(), error->error_msg(), error->domain());
            } else {
                // A failure without an error object is reported as -1 with empty texts, so the
                // caller still learns that the request has ended.
                failure->call(-1, "", "");
            }
        });
}

// Each answer carries the keyword it belongs to, so a caller that searches while the user types
// can discard answers to an earlier text. A failed search answers an empty list.
std::shared_ptr<zorvel_gen::ICancel> ContactService::SearchAddressEntries(
    const std::string& keyword, const AddressExcludeSet& exclude,
    const std::shared_ptr<zorvel_gen::AddressEntryCallback>& callback) {
    std::weak_ptr<ContactService> weak = weak_from_this();
    return ContactModuleSeams::SearchContactsWithKeyword(
        keyword, 255, {}, 0, 50, true, account_,
        [weak, keyword, exclude, callback](const ContactModuleSeams::ContactRows& rows) {
            // Unlike the mailing lists, a search whose service is gone ends without an answer.
            if (!weak.lock() || !callback) return;
            AddressEntryList entries;
            for (const auto& row : rows) {
                // Exclusion happens after the search has returned its rows, so excluded addresses
                // use up places in the result: of 10 rows with 3 excluded, 7 are answered and no
                // more are fetched.
                if (!row || exclude.count(row->email()) != 0) continue;
                entries.push_back(AddressEntryFromContact(*row));
            }
            callback->call(keyword, entries);
        },
        [] {},
        [keyword, callback](const ErrorPtr&) {
            if (callback) callback->call(keyword, {});
        });
}

}  // namespace wan
