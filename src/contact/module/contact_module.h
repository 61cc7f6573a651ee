// The one contact facade of the process: live contact lists, the refresh of
// contact folders through the item sync, the add, update and delete of
// contacts (written locally, then queued for upload), the local look-ups
// and keyword query, the company directory's pages and cards, and the push
// entry of the contact kit. Every operation names the account it works for;
// the module keeps no per-account state and finds the account's database
// on each call.
//
// The module is made once per process when the contact kit loads
// (`Load`), sits in slot 11 of the SDK root's pool and installs itself into
// the contact kit's seams; `GetInstance` is null before that.
//
// Threads: operations may be called on any thread and return at once,
// except the find family, `isContactExistedInDefaultFolder`,
// `getLocalCompanyContactInfo` and `GetSyncParentsOnReceivedChanges`, which
// wait for a read connection of the account's database (never call them on
// a database queue). Modify-finished functions and keyword results run on
// "main"; the other continuations run where the work ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "acd/filter_sort_sql_model.h"
#include "bad_key_value.h"
#include "contact.h"
#include "driver/error/error.h"
#include "driver/queue/cancel_items.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/contact/zorvel_gen/search_contact_item.h"
#include "src/mail_common/push/auto_syncer.h"
#include "src/skeleton/pool/object_pool.h"

namespace gem {
class Context;
}  // namespace gem

namespace zorvel_gen {
class PlatformThread;
}  // namespace zorvel_gen

namespace wan {

class Account;
class CompanyContact;
class Folder;
class Organization;
class SDKContext;
class SDKRoot;

// No generated `zorvel_gen::ContactModule` or local-search interface stands
// above it: the bridge, the web container and the contact service hold this
// class, and the search engine takes its local half as a function with the
// query's arguments bound (searchContacts), so an interface of one
// implementation would add nothing. Continuations are functions, for the
// company card too: a function holds all a one-call callback object would.
class ContactModule final : public BaseObject,
                            public IAutoSyncBiz,
                            public std::enable_shared_from_this<ContactModule> {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const ErrorPtr&)>;
    using Contacts = std::vector<std::shared_ptr<Contact>>;
    using Fields = std::vector<std::shared_ptr<MutableBadKeyValue>>;
    using Folders = std::vector<std::shared_ptr<Folder>>;
    using CancelPtr = std::shared_ptr<zorvel_gen::ICancel>;
    using ContactModel = acd::FilterSortSQLModel<Contact, Contact>;

    static constexpr const char* kModule = "ContactModule";
    static constexpr const char* kSelfFolderRefreshed = "selfFolderRefreshedNotifiaction";
    static constexpr const char* kContactChanged = "contactChanged";
    // The sync key of a folder that was never synced.
    static constexpr const char* kInitialSyncKey = "{\"fixedCal\":false,\"incrementId\":0,\"ver\":1}";

    explicit ContactModule(std::shared_ptr<SDKContext> context);
    ~ContactModule() override;

    // Once per SDK root: makes the module, stores it in the root's slot 11,
    // adds it to the push modules and installs it into the contact kit's
    // seams. A second call for the same root does nothing.
    static void Load(SDKRoot* root);
    // Null until `Load`.
    static std::shared_ptr<ContactModule> GetInstance();

    int32_t GetObjectID() override { return kRootSlotContactModule; }

    // ---- live lists and refresh

    // Set up with the condition, sort term and group key, every matching
    // row, delivering on `thread` ("main" when null).
    std::shared_ptr<ContactModel> contactModel(const std::string& condition, const std::string& sort,
                                               const std::string& groupBy, const std::shared_ptr<Account>& account,
                                               const std::shared_ptr<zorvel_gen::PlatformThread>& thread = nullptr);
    // A null folder succeeds at once and answers null. Success posts the
    // folder's change notice first.
    CancelPtr refreshContactInFolder(const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                                     Success success, Failure failure);
    // Folders the service has no folder type for (105, 106) are left as
    // they are; with none left the refresh succeeds at once.
    // Blocked-address folders (type 102) still at the initial sync key lose
    // their contacts first, in one statement queued before the sync. Ends
    // once.
    CancelPtr refreshContactInFolders(const Folders& folders, const std::shared_ptr<Account>& account,
                                      Success success, Failure failure);
    // Also true for an address whose default-folder add has not reached
    // the table yet: "add to contacts" asks this before adding, and a second
    // press must not add the address again.
    bool isContactExistedInDefaultFolder(const std::shared_ptr<Contact>& contact,
                                         const std::shared_ptr<Account>& account);

    // ---- changes: written locally in one transaction, then uploaded by a
    // queued task. Without account (or folder, where one is taken) they fail
    // at once with (1, "") and answer null. Modify-finished runs on "main"
    // once the local write has committed; success or failure follow when
    // the upload ends.

    CancelPtr addContact2DefaultFolder(const std::shared_ptr<MutableContact>& contact, const Fields& fields,
                                       const std::shared_ptr<Account>& account, Success success, Failure failure);
    // Without a personal folder named "ungrouped" it fails with
    // (1, "no default contact folder") and writes nothing.
    CancelPtr addContact2DefaultFolderEx(const std::shared_ptr<MutableContact>& contact, const Fields& fields,
                                         const std::shared_ptr<Account>& account, Success modifyFinished,
                                         Success success, Failure failure);
    CancelPtr addContact(const std::shared_ptr<MutableContact>& contact, const Fields& fields,
                         const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                         Success success, Failure failure);
    // The contact takes its row id at once, on the calling thread: a caller
    // that saves the same row again sees that it is stored (or on its way)
    // and updates it instead of adding it twice.
    CancelPtr addContactEx(const std::shared_ptr<MutableContact>& contact, const Fields& fields,
                           const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                           Success modifyFinished, Success success, Failure failure);
    CancelPtr updateContact(const std::shared_ptr<MutableContact>& contact, const Fields& fields,
                            const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                            Success success, Failure failure);
    // Posts "contactChanged" before modify-finished.
    CancelPtr updateContactEx(const std::shared_ptr<MutableContact>& contact, const Fields& fields,
                              const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                              Success modifyFinished, Success success, Failure failure);
    CancelPtr deleteContact(const std::shared_ptr<MutableContact>& contact, const Fields& fields,
                            const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                            Success success, Failure failure);
    CancelPtr deleteContactEx(const std::shared_ptr<MutableContact>& contact, const Fields& fields,
                              const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                              Success modifyFinished, Success success, Failure failure);

    // ---- changes the service refused: the upload marks the contact's row
    // with the change that waits (`unsentChange`, `unsentReason`,
    // update_contact_task.h) and the item sync leaves such a row alone.
    // Each successful refresh of contact folders sends the marked rows of
    // its folders again, quietly: a row whose change the service refuses
    // once more just keeps its mark, with the newer reason.

    // Sends the contact's waiting change again: the row as stored when the
    // upload runs, with its extension fields, as the create or update it
    // waits as. Success once
    // the service has taken it (the mark is cleared with the answer);
    // failure with the service's answer (the row stays marked). A row that
    // waits for nothing, or whose change is on its way already, succeeds at
    // once and sends nothing more.
    CancelPtr resendContactChange(const std::shared_ptr<Contact>& contact, const std::shared_ptr<Account>& account,
                                  Success success, Failure failure);
    // Lets go of the waiting change: a contact the service never had is
    // deleted here; an edit gives way to the service's copy, which a full
    // resync of the contact's folder brings back (success once that resync
    // has ended). A row that waits for nothing succeeds at once. A change
    // that is being sent meanwhile cannot be dropped: failure (1, "sending").
    CancelPtr dropContactChange(const std::shared_ptr<Contact>& contact, const std::shared_ptr<Account>& account,
                                Success success, Failure failure);
    // How many of the account's contacts hold a change the service has not
    // taken: what a sign-out, which deletes the account's rows here, loses.
    int64_t unsentChangeCount(const std::shared_ptr<Account>& account);

    // ---- company directory

    // The stored card of the address, or null; never asks the service.
    std::shared_ptr<CompanyContact> getLocalCompanyContactInfo(const std::string& email,
                                                               const std::shared_ptr<Account>& account);
    // Fetches the business card of `email` and refreshes its cached row.
    // Success gets the card; no card, or a task gone, fails with (0, "").
    CancelPtr getCompanyContactInfo(const std::string& email, const std::shared_ptr<Account>& account,
                                    std::function<void(const std::string&, const std::shared_ptr<CompanyContact>&)>
                                        success,
                                    std::function<void(const std::string&, const ErrorPtr&)> failure);
    // One page of the department's children as seen by `email`; the page is
    // a detached record. Both functions run where the request ends.
    CancelPtr getOrganization(const std::string& email, const std::string& departmentId, int32_t offset,
                              int32_t length, const std::shared_ptr<Account>& account,
                              std::function<void(const std::shared_ptr<Organization>&)> success, Failure failure);

    // ---- local queries (the caller waits for a read connection)

    Contacts findContactsWithEmailInFolders(const std::string& email, const Folders& folders, bool includeExtendEmail,
                                            int32_t limit, const std::shared_ptr<Account>& account);
    std::shared_ptr<Contact> findContactWithEmailInFolders(const std::string& email, const Folders& folders,
                                                           bool includeExtendEmail,
                                                           const std::shared_ptr<Account>& account);
    std::shared_ptr<Contact> findContactWithEmailInFolder(const std::string& email,
                                                          const std::shared_ptr<Folder>& folder,
                                                          bool includeExtendEmail,
                                                          const std::shared_ptr<Account>& account);
    std::shared_ptr<Contact> findContactWithItemIDInFolders(const std::string& itemID, const Folders& folders,
                                                            const std::shared_ptr<Account>& account);
    std::shared_ptr<Contact> findContactWithItemIDInFolder(const std::string& itemID,
                                                           const std::shared_ptr<Folder>& folder,
                                                           const std::shared_ptr<Account>& account);
    std::shared_ptr<Contact> findContactWithItemID(const std::string& itemID, const std::shared_ptr<Account>& account);
    std::shared_ptr<Contact> findContactWithRid(int64_t rid, const std::shared_ptr<Account>& account);
    Contacts findContactsInFolder(const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account);
    Contacts findContactsWithFlatInFolder(const std::shared_ptr<Folder>& folder, bool flat,
                                          const std::shared_ptr<Account>& account);
    Contacts findContactsInFolders(const Folders& folders, const std::shared_ptr<Account>& account);
    // With `flat` each contact comes after one copy of it per further
    // address (same rid), each copy carrying that address as its e-mail.
    Contacts findContactsWithFlatInFolders(const Folders& folders, bool flat, const std::shared_ptr<Account>& account);
    std::vector<std::shared_ptr<BadKeyValue>> findExtendList(const std::shared_ptr<Contact>& contact,
                                                             const std::shared_ptr<Account>& account);
    // New, unsaved contacts made from the mail attendees' address cache, one
    // per distinct address.
    Contacts findContactsInAttendees(const std::string& keyword, const std::shared_ptr<Account>& account);
    Contacts findContactsInAttendeesWithLimit(const std::string& keyword, int32_t limit,
                                              const std::shared_ptr<Account>& account);
    Contacts findContactsInAttendeesWithCompareOption(const std::string& keyword, int32_t compareOption, int32_t limit,
                                                      const std::shared_ptr<Account>& account);

    // The local keyword query over the fields the scope bits choose, in the
    // folders of the given types (none: every folder); answers on "main"
    // unless cancelled first, and reports its time to the platform's
    // monitor ("SearchLocalMail") as the search engine does for its half.
    CancelPtr searchLocalContacts(const std::string& keyword, int32_t scope, const std::vector<int32_t>& folderTypes,
                                  int32_t offset, int32_t length, bool flat, const std::shared_ptr<Account>& account,
                                  std::function<void(const Contacts&)> success, Failure failure);
    CancelPtr searchLocalContactsWithCompareOption(const std::string& keyword, int32_t compareOption, int32_t scope,
                                                   const std::vector<int32_t>& folderTypes, int32_t offset,
                                                   int32_t length, bool flat, const std::shared_ptr<Account>& account,
                                                   std::function<void(const Contacts&)> success, Failure failure);

    // ---- searches

    // One search of the keyword in the domains 1 (address book), 2 (local
    // contacts), 4 (mail attendees) and 8 (the service): each domain's
    // answer is merged on "main" (by address when `mergeSameEmail`, up to
    // `limit` in all when above 0) and reported, in domain-bit order, then
    // once the merged list. A request naming none of the four domains
    // answers one empty final at once. Cancelling silences it.
    using DomainResults = std::function<void(const std::string& keyword, int32_t domain, const Contacts& results,
                                             const Contacts& all)>;
    using FinalResults = std::function<void(const std::string& keyword, const Contacts& all)>;
    CancelPtr searchContactsWithReq(const std::string& keyword, int32_t domain, int32_t limit, bool mergeSameEmail,
                                    bool flat, const std::shared_ptr<Account>& account, DomainResults perDomain,
                                    FinalResults final);
    // All four domains, limit 10, merged by address.
    CancelPtr searchContactsWithDefaultReq(const std::string& keyword, bool mergeSameEmail, bool flat,
                                           const std::shared_ptr<Account>& account, DomainResults perDomain,
                                           FinalResults final);
    // The local list, then (when the service answers) it merged with the
    // service's hits, then success; a failed request gives failure after the
    // local list.
    CancelPtr searchContacts(const std::string& keyword, int32_t scope, const std::vector<int32_t>& folderTypes,
                             const std::unordered_map<std::string, std::string>& extend, int32_t offset,
                             int32_t length, bool flat, const std::shared_ptr<Account>& account,
                             std::function<void(const Contacts&)> results, Success success, Failure failure);
    CancelPtr searchServiceContacts(const std::string& keyword,
                                    const std::unordered_map<std::string, std::string>& extend, int32_t offset,
                                    int32_t length, const std::shared_ptr<Account>& account,
                                    std::function<void(const Contacts&)> success, Failure failure);

    // The service's recipient search: every hit (unless cancelled first);
    // the compatible form gives each hit as a new, unsaved contact.
    using SearchHits = std::vector<std::shared_ptr<zorvel_gen::SearchContactItem>>;
    CancelPtr searchContactsEx(const std::string& keyword, bool onlyOrganizationContact, int32_t length,
                               const std::shared_ptr<Account>& account, std::function<void(const SearchHits&)> hits,
                               Failure failure);
    CancelPtr searchContactsExCompatible(const std::string& keyword, bool onlyOrganizationContact, int32_t length,
                                         const std::shared_ptr<Account>& account,
                                         std::function<void(const Contacts&)> results, Failure failure);

    // ---- push entries

    const std::string& BizName() override;
    std::vector<std::shared_ptr<ISerializable>> GetShouldPushFolders(const std::string& email) override;
    // Pushed folders of server types 9 and 14 that are stored here, each as
    // a parent whose copy carries the push's "dataType" as its
    // modification status.
    SyncParentList GetSyncParentsOnReceivedChanges(const std::vector<json11::Json>& folders,
                                                   const std::string& email) override;
    SyncParentList GetPushableParents(const std::string&) override { return {}; }
    void OnPushSyncComplete(const SyncEntityList&, const std::string&, bool) override {}
    std::shared_ptr<PushPayloadHandler> GetPushPayloadHandler() override { return nullptr; }
    std::vector<int32_t> GetPushTypes() override { return {800}; }
    void HandleOtherPushType(int32_t, const std::shared_ptr<User>&) override {}

    const std::shared_ptr<zorvel_gen::PlatformThread>& searchThread() const { return searchThread_; }
    std::shared_ptr<gem::Context> databaseOf(const std::shared_ptr<Account>& account) const;

private:
    void installSeams();
    // The local query without the monitor's report: the search engine's
    // local half, which reports it itself. Its arguments are the query's
    // own, bound where it is called, rather than a search request record's
    // "compareOption" and "flat" (which, like the window, change no row).
    CancelPtr queryLocalContacts(const std::string& keyword, int32_t compareOption, int32_t scope,
                                 const std::vector<int32_t>& folderTypes, const std::shared_ptr<Account>& account,
                                 std::function<void(const Contacts&)> success, Failure failure);
    // A resend is queued only while no upload of the row is on its way
    // (false, and nothing queued, otherwise), and sends the row as it stands
    // when it runs.
    bool queueUpdateTask(int32_t action, const std::shared_ptr<MutableContact>& contact, const Fields& fields,
                         const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                         Success success, Failure failure, const std::shared_ptr<CancelItems>& handle,
                         bool resend = false);
    // Sends the marked rows of the folders again (after their refresh).
    void resendUnsentChanges(const Folders& folders, const std::shared_ptr<Account>& account);
    // Marks the address as being added to the account's default folder for
    // as long as the answered token lives.
    std::shared_ptr<void> holdDefaultFolderAdd(const std::string& account, const std::string& email);
    bool isDefaultFolderAddHeld(const std::string& account, const std::string& email);

    const std::shared_ptr<SDKContext> context_;
    std::shared_ptr<zorvel_gen::PlatformThread> searchThread_;
    // (account, address) of the default-folder adds not yet written.
    std::mutex addsLock_;
    std::multiset<std::pair<std::string, std::string>> defaultFolderAdds_;
};

// The local query's conditions for the scope bits (pinyin name, name,
// initials, address, further addresses, in that order) under the compare
// option, each with one "?"; and the value each is bound to.
std::vector<std::string> ContactSearchConditions(int32_t scope, int32_t compareOption);
std::string ContactSearchValue(const std::string& keyword, int32_t compareOption);

}  // namespace wan
