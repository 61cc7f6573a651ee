/*
 * Keeps one process-wide slot per contact operation and forwards calls to whatever function has
 * been installed in it. A setter moves a function into its slot under the shared mutex; the
 * matching call copies it out under the same mutex, releases it, and runs the copy on the caller's
 * thread. A call that finds its slot empty is neither queued nor retried: the finders answer null
 * or an empty list, the operations with a failure callback report kNoModuleCode through it, and
 * the multi-domain search just returns null. Installation therefore has to come before the first
 * call that matters.
 */
#include "src/contact/service/contact_module_seam.h"

#include <mutex>
#include <utility>

namespace wan {

namespace {

// One mutex guards every slot, those of the second group below included. It is created on first
// use, which C++ makes thread-safe, and never deleted, so code running during static
// initialization or process exit can still lock it.
std::mutex& seamLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

// Hands out a bare reference without locking, as the other slot accessors do: the caller must hold
// seamLock() for as long as it uses the reference. The slot starts as an empty std::function,
// which tests false until a setter fills it.
ContactModuleSeams::RefreshFolders& refreshSeam() {
    static auto* refresh = new ContactModuleSeams::RefreshFolders();
    return *refresh;
}

ContactModuleSeams::ChangeContact& changeSeam() {
    static auto* change = new ContactModuleSeams::ChangeContact();
    return *change;
}

// The two folder finders share a slot because they are installed together.
struct Finders {
    ContactModuleSeams::FindWithItemID byItemID;
    ContactModuleSeams::FindWithEmail byEmail;
};

Finders& findersSeam() {
    static auto* finders = new Finders();
    return *finders;
}

ContactModuleSeams::FindAnywhereWithItemID& findAnywhereSeam() {
    static auto* find = new ContactModuleSeams::FindAnywhereWithItemID();
    return *find;
}

ContactModuleSeams::SearchContacts& searchSeam() {
    static auto* search = new ContactModuleSeams::SearchContacts();
    return *search;
}

ContactModuleSeams::FindInFolder& findInFolderSeam() {
    static auto* find = new ContactModuleSeams::FindInFolder();
    return *find;
}

}  // namespace

void ContactModuleSeams::SetFindContactsInFolder(FindInFolder find) {
    std::lock_guard<std::mutex> lock(seamLock());
    // Replaces any earlier function; an empty one puts the slot back to its state before
    // installation. A call that has already copied the former function still finishes with it.
    findInFolderSeam() = std::move(find);
}

ContactModuleSeams::ContactRows ContactModuleSeams::FindContactsWithFlatInFolder(const std::shared_ptr<Folder>& folder,
                                                                                 bool flat,
                                                                                 const std::shared_ptr<Account>& account) {
    // Declared outside the block so that the copy outlives the lock. Calling under the lock would
    // block every other seam for the length of the search, and would deadlock if the function came
    // back to this class, since std::mutex is not recursive.
    FindInFolder find;
    {
        std::lock_guard<std::mutex> lock(seamLock());
        find = findInFolderSeam();
    }
    // An empty list can mean no contacts or no installed function; the caller cannot tell the two
    // apart.
    return find ? find(folder, flat, account) : ContactRows();
}

void ContactModuleSeams::SetSearchContacts(SearchContacts search) {
    std::lock_guard<std::mutex> lock(seamLock());
    searchSeam() = std::move(search);
}

std::shared_ptr<zorvel_gen::ICancel> ContactModuleSeams::SearchContactsWithReq(
    const std::string& keyword, int32_t domains, int32_t limit, bool mergeEqualAddresses, bool flat,
    const std::shared_ptr<Account>& account, DomainResults perDomain, FinalResults final) {
    SearchContacts search;
    {
        std::lock_guard<std::mutex> lock(seamLock());
        search = searchSeam();
    }
    // Neither callback runs in this case, so a caller waiting for the final results has to check
    // for the null handle.
    if (!search) return nullptr;
    return search(keyword, domains, limit, mergeEqualAddresses, flat, account, std::move(perDomain), std::move(final));
}

void ContactModuleSeams::SetFindContactWithItemID(FindAnywhereWithItemID find) {
    std::lock_guard<std::mutex> lock(seamLock());
    findAnywhereSeam() = std::move(find);
}

std::shared_ptr<Contact> ContactModuleSeams::FindContactWithItemID(const std::string& itemID,
                                                                   const std::shared_ptr<Account>& account) {
    FindAnywhereWithItemID find;
    {
        std::lock_guard<std::mutex> lock(seamLock());
        find = findAnywhereSeam();
    }
    return find ? find(itemID, account) : nullptr;
}

void ContactModuleSeams::SetFinders(FindWithItemID byItemID, FindWithEmail byEmail) {
    std::lock_guard<std::mutex> lock(seamLock());
    // Both finders change under one lock, so no lookup sees a new one beside an old one. An empty
    // argument clears that finder even if one was installed before.
    findersSeam() = Finders{std::move(byItemID), std::move(byEmail)};
}

std::shared_ptr<Contact> ContactModuleSeams::FindContactWithItemIDInFolders(
    const std::string& itemID, const std::vector<std::shared_ptr<Folder>>& folders,
    const std::shared_ptr<Account>& account) {
    FindWithItemID find;
    {
        std::lock_guard<std::mutex> lock(seamLock());
        find = findersSeam().byItemID;
    }
    return find ? find(itemID, folders, account) : nullptr;
}

std::shared_ptr<Contact> ContactModuleSeams::FindContactWithEmailInFolders(
    const std::string& email, const std::vector<std::shared_ptr<Folder>>& folders, bool withExtensions,
    const std::shared_ptr<Account>& account) {
    FindWithEmail find;
    {
        std::lock_guard<std::mutex> lock(seamLock());
        find = findersSeam().byEmail;
    }
    return find ? find(email, folders, withExtensions, account) : nullptr;
}

void ContactModuleSeams::SetChangeContact(ChangeContact change) {
    std::lock_guard<std::mutex> lock(seamLock());
    changeSeam() = std::move(change);
}

void ContactModuleSeams::ChangeContactInFolder(int32_t action, const std::shared_ptr<MutableContact>& contact,
                                               const std::vector<std::shared_ptr<MutableBadKeyValue>>& extensions,
                                               const std::shared_ptr<Folder>& folder,
                                               const std::shared_ptr<Account>& account, Success success,
                                               Failure failure) {
    ChangeContact change;
    {
        std::lock_guard<std::mutex> lock(seamLock());
        change = changeSeam();
    }
    // `failure` is moved from only on this returning path, so the line below still holds it intact
    // when nothing is installed.
    if (change) return change(action, contact, extensions, folder, account, std::move(success), std::move(failure));
    // Runs before this method returns, so the caller must be ready for a failure during the call
    // itself. The test matters because invoking an empty std::function throws
    // std::bad_function_call.
    if (failure) failure(std::make_shared<Error>(kNoModuleCode, "no contact module", false));
}

void ContactModuleSeams::SetRefreshContactInFolders(RefreshFolders refresh) {
    std::lock_guard<std::mutex> lock(seamLock());
    refreshSeam() = std::move(refresh);
}

void ContactModuleSeams::RefreshContactInFolders(const std::vector<std::shared_ptr<Folder>>& folders,
                                                 const std::shared_ptr<Account>& account, Success success,
                                                 Failure failure) {
    RefreshFolders refresh;
    {
        std::lock_guard<std::mutex> lock(seamLock());
        refresh = refreshSeam();
    }
    if (refresh) return refresh(folders, account, std::move(success), std::move(failure));
    if (failure) failure(std::make_shared<Error>(kNoModuleCode, "no contact module", false));
}

namespace {

// The slots of the remaining operations, kept in one struct so that copyLater can pick any of them
// by member pointer.
struct LaterSeams {
    ContactModuleSeams::FindAllWithEmail findAllWithEmail;
    ContactModuleSeams::KeywordSearch keywordSearch;
    ContactModuleSeams::CompanyContactInfo companyContactInfo;
};

LaterSeams& laterSeams() {
    static auto* seams = new LaterSeams();
    return *seams;
}

// Does the locked copy for any slot of LaterSeams: `&LaterSeams::keywordSearch` makes F
// KeywordSearch. Returning by value is essential, as the copy is made before the guard unlocks; a
// reference would let the caller read the slot unguarded.
template <class F>
F copyLater(F LaterSeams::*member) {
    std::lock_guard<std::mutex> lock(seamLock());
    return laterSeams().*member;
}

// Builds a new error for each call, so no two callers share one. It takes no lock and runs after
// copyLater has released it.
ErrorPtr noModule() { return std::make_shared<Error>(ContactModuleSeams::kNoModuleCode, "no contact module", false); }

}  // namespace

void ContactModuleSeams::SetFindContactsWithEmail(FindAllWithEmail find) {
    std::lock_guard<std::mutex> lock(seamLock());
    laterSeams().findAllWithEmail = std::move(find);
}

ContactModuleSeams::ContactRows ContactModuleSeams::FindContactsWithEmailInFolders(
    const std::string& email, const std::vector<std::shared_ptr<Folder>>& folders, bool withExtensions, int32_t limit,
    const std::shared_ptr<Account>& account) {
    auto find = copyLater(&LaterSeams::findAllWithEmail);
    return find ? find(email, folders, withExtensions, limit, account) : ContactRows();
}

void ContactModuleSeams::SetKeywordSearch(KeywordSearch search) {
    std::lock_guard<std::mutex> lock(seamLock());
    laterSeams().keywordSearch = std::move(search);
}

std::shared_ptr<zorvel_gen::ICancel> ContactModuleSeams::SearchContactsWithKeyword(
    const std::string& keyword, int32_t scope, const std::vector<int32_t>& folderTypes, int32_t offset, int32_t length,
    bool flat, const std::shared_ptr<Account>& account, KeywordResults results, Success success, Failure failure) {
    auto search = copyLater(&LaterSeams::keywordSearch);
    if (search) {
        return search(keyword, scope, folderTypes, offset, length, flat, account, std::move(results),
                      std::move(success), std::move(failure));
    }
    // The failure arrives before the caller has received the null handle, and neither `results`
    // nor `success` runs.
    if (failure) failure(noModule());
    return nullptr;
}

void ContactModuleSeams::SetCompanyContactInfo(CompanyContactInfo info) {
    std::lock_guard<std::mutex> lock(seamLock());
    laterSeams().companyContactInfo = std::move(info);
}

std::shared_ptr<zorvel_gen::ICancel> ContactModuleSeams::GetCompanyContactInfo(const std::string& email,
                                                                               const std::shared_ptr<Account>& account,
                                                                               CompanyContactFound found,
                                                                               Failure failure) {
    auto info = copyLater(&LaterSeams::companyContactInfo);
    // `found` and `failure` pass to the installed function, which from here on is responsible for
    // ending the request with one of them.
    if (info) return info(email, account, std::move(found), std::move(failure));
    if (failure) failure(noModule());
    return nullptr;
}

}  // namespace wan
