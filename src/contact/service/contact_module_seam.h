// What the contact data kit asks of the contact module, the process-wide
// contact facade that is built on top of this kit and installs itself here:
// the refresh of an account's contact folders through the item sync, and
// the add, update and delete of one contact (written locally, then queued
// for upload). Until the module has installed a function, a call answers
// at once with `kNoModuleCode`, on the calling thread.
//
// Threads: installing and calling may happen on any thread; the functions
// are copied out under a lock and called outside it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/error/error.h"
#include "driver/zorvel_gen/i_cancel.h"

namespace wan {

class Account;
class CompanyContact;
class Contact;
class Folder;
class MutableBadKeyValue;
class MutableContact;

class ContactModuleSeams final {
public:
    static constexpr int32_t kNoModuleCode = 300;

    using Success = std::function<void()>;
    using Failure = std::function<void(const ErrorPtr&)>;
    // Syncs the contact items of the folders; ends once, with one of the two.
    using RefreshFolders = std::function<void(const std::vector<std::shared_ptr<Folder>>&,
                                              const std::shared_ptr<Account>&, Success, Failure)>;

    // 1 add, 2 update, 3 delete: the contact with its complete extension
    // list, in the folder; ends once.
    using ChangeContact = std::function<void(int32_t action, const std::shared_ptr<MutableContact>&,
                                             const std::vector<std::shared_ptr<MutableBadKeyValue>>&,
                                             const std::shared_ptr<Folder>&, const std::shared_ptr<Account>&, Success,
                                             Failure)>;

    // The first stored contact of the folders with that item id, or with
    // that address (its extension addresses counted when `withExtensions`);
    // read while the caller waits.
    using FindWithItemID = std::function<std::shared_ptr<Contact>(
        const std::string& itemID, const std::vector<std::shared_ptr<Folder>>&, const std::shared_ptr<Account>&)>;
    using FindWithEmail = std::function<std::shared_ptr<Contact>(const std::string& email,
                                                                 const std::vector<std::shared_ptr<Folder>>&,
                                                                 bool withExtensions, const std::shared_ptr<Account>&)>;

    // The multi-domain contact search: one report per searched domain, then
    // the merged list; answers its cancel handle (null while no module).
    using ContactRows = std::vector<std::shared_ptr<Contact>>;
    using DomainResults = std::function<void(const std::string& keyword, int32_t domain, const ContactRows& results,
                                             const ContactRows& all)>;
    using FinalResults = std::function<void(const std::string& keyword, const ContactRows& all)>;
    using SearchContacts = std::function<std::shared_ptr<zorvel_gen::ICancel>(
        const std::string& keyword, int32_t domains, int32_t limit, bool mergeEqualAddresses, bool flat,
        const std::shared_ptr<Account>&, DomainResults, FinalResults)>;

    // The folder's contacts, one per address of a contact with `flat`; read
    // while the caller waits.
    using FindInFolder = std::function<ContactRows(const std::shared_ptr<Folder>&, bool flat,
                                                   const std::shared_ptr<Account>&)>;

    static void SetRefreshContactInFolders(RefreshFolders refresh);
    static void SetFindContactsInFolder(FindInFolder find);
    // Empty until the module has installed it.
    static ContactRows FindContactsWithFlatInFolder(const std::shared_ptr<Folder>& folder, bool flat,
                                                    const std::shared_ptr<Account>& account);
    static void SetSearchContacts(SearchContacts search);
    static std::shared_ptr<zorvel_gen::ICancel> SearchContactsWithReq(const std::string& keyword, int32_t domains,
                                                                      int32_t limit, bool mergeEqualAddresses,
                                                                      bool flat, const std::shared_ptr<Account>& account,
                                                                      DomainResults perDomain, FinalResults final);
    // The first stored contact with that item id in any folder; read while
    // the caller waits.
    using FindAnywhereWithItemID =
        std::function<std::shared_ptr<Contact>(const std::string& itemID, const std::shared_ptr<Account>&)>;
    static void SetFindContactWithItemID(FindAnywhereWithItemID find);
    // Null until the module has installed it.
    static std::shared_ptr<Contact> FindContactWithItemID(const std::string& itemID,
                                                          const std::shared_ptr<Account>& account);
    static void SetFinders(FindWithItemID byItemID, FindWithEmail byEmail);
    // Null until the module has installed its finders.
    static std::shared_ptr<Contact> FindContactWithItemIDInFolders(const std::string& itemID,
                                                                   const std::vector<std::shared_ptr<Folder>>& folders,
                                                                   const std::shared_ptr<Account>& account);
    static std::shared_ptr<Contact> FindContactWithEmailInFolders(const std::string& email,
                                                                  const std::vector<std::shared_ptr<Folder>>& folders,
                                                                  bool withExtensions,
                                                                  const std::shared_ptr<Account>& account);
    static void SetChangeContact(ChangeContact change);
    static void ChangeContactInFolder(int32_t action, const std::shared_ptr<MutableContact>& contact,
                                      const std::vector<std::shared_ptr<MutableBadKeyValue>>& extensions,
                                      const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                                      Success success, Failure failure);
    static void RefreshContactInFolders(const std::vector<std::shared_ptr<Folder>>& folders,
                                        const std::shared_ptr<Account>& account, Success success, Failure failure);
    // Every stored contact of the folders with that address (extension
    // addresses counted when `withExtensions`), at most `limit` (0: all);
    // read while the caller waits. Empty until the module has installed it.
    using FindAllWithEmail = std::function<ContactRows(const std::string& email,
                                                       const std::vector<std::shared_ptr<Folder>>&,
                                                       bool withExtensions, int32_t limit,
                                                       const std::shared_ptr<Account>&)>;
    static void SetFindContactsWithEmail(FindAllWithEmail find);
    static ContactRows FindContactsWithEmailInFolders(const std::string& email,
                                                      const std::vector<std::shared_ptr<Folder>>& folders,
                                                      bool withExtensions, int32_t limit,
                                                      const std::shared_ptr<Account>& account);

    // The keyword search over the scopes (a bit each; 255 all), the folder
    // types (none: every folder) and `length` server hits from `offset`:
    // `results` runs for each list it reports (the local contacts, then
    // those merged with the server's), then it ends once with success or
    // failure. Without a module it fails at once and answers null.
    using KeywordResults = std::function<void(const ContactRows&)>;
    using KeywordSearch = std::function<std::shared_ptr<zorvel_gen::ICancel>(
        const std::string& keyword, int32_t scope, const std::vector<int32_t>& folderTypes, int32_t offset,
        int32_t length, bool flat, const std::shared_ptr<Account>&, KeywordResults, Success, Failure)>;
    static void SetKeywordSearch(KeywordSearch search);
    static std::shared_ptr<zorvel_gen::ICancel> SearchContactsWithKeyword(
        const std::string& keyword, int32_t scope, const std::vector<int32_t>& folderTypes, int32_t offset,
        int32_t length, bool flat, const std::shared_ptr<Account>& account, KeywordResults results, Success success,
        Failure failure);

    // The company-directory record of an address; ends once. Without a
    // module it fails at once and answers null.
    using CompanyContactFound = std::function<void(const std::string& email, const std::shared_ptr<CompanyContact>&)>;
    using CompanyContactInfo = std::function<std::shared_ptr<zorvel_gen::ICancel>(
        const std::string& email, const std::shared_ptr<Account>&, CompanyContactFound, Failure)>;
    static void SetCompanyContactInfo(CompanyContactInfo info);
    static std::shared_ptr<zorvel_gen::ICancel> GetCompanyContactInfo(const std::string& email,
                                                                      const std::shared_ptr<Account>& account,
                                                                      CompanyContactFound found, Failure failure);
};

}  // namespace wan
