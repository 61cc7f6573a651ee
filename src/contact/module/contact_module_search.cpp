// The module's keyword searches: the local query followed by the service's
// item search, the service's search alone, and the search of one keyword
// over the address book, the local contacts, the mail attendees and the
// service at once, merged on "main".
#include <atomic>
#include <map>
#include <set>
#include <utility>

#include "account.h"
#include "driver/platform/platform_imp_holder.h"
#include "src/contact/item/web_contact_conversion.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/module/contact_search_engine.h"
#include "driver/task/am_task_center.h"
#include "src/contact/search/search_contact_item_task.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

// Bits of the domain mask, one per source: 1 the address book, 2 the local contacts, 4 the mail
// attendees, 8 the service. Mask bits outside this list are ignored. A bit is also the key of its
// source's answer in a DomainSearch, so a new source needs its own bit here and its own case in
// searchContactsWithReq.
constexpr int32_t kContactDomains[] = {1, 2, 4, 8};

// One multi-domain search, shared by its domain tasks and merge steps. The
// maps and the counter are touched only on "main"; the cancel flags of the
// domains are atomic (set from any thread).
struct DomainSearch {
    std::string keyword;
    int32_t limit = 0;
    bool mergeSameEmail = false;
    // Number of domains that must answer before the search can end without reaching the limit. It
    // is complete before the first task starts, because merge compares the answers against it.
    size_t requested = 0;
    ContactModule::DomainResults perDomain;
    ContactModule::FinalResults final;
    std::shared_ptr<CancelItems> handle = std::make_shared<CancelItems>();
    // Answers by domain bit. A domain that found nothing still gets an entry, since the end of the
    // search is told by the number of entries, not by their contents.
    std::map<int32_t, ContactModule::Contacts> accepted;
    // Addresses already taken by some domain, filled only when mergeSameEmail is set. They are
    // compared exactly as email() returns them.
    std::set<std::string> addresses;
    // Contacts taken so far over the domains, counted only when limit is positive.
    int32_t count = 0;
    bool finished = false;

    // Joins the accepted lists in ascending order of their bits, because the map is sorted.
    // Address book contacts therefore come before service contacts even when the service answered
    // first.
    ContactModule::Contacts merged() const {
        ContactModule::Contacts all;
        for (const auto& [bit, list] : accepted) all.insert(all.end(), list.begin(), list.end());
        return all;
    }

    // Takes one domain's answer, reports it through perDomain, and ends the search once the limit
    // is full or the last domain has answered. Domains are served in order of arrival, so the
    // first to bring an address keeps it. With limit 10, a first answer of 7 and a second of 5 new
    // contacts, the second gives only 3 and final gets 10.
    void merge(int32_t bit, const ContactModule::Contacts& found) {
        if (limit > 0) {
            size_t sum = 0;
            for (const auto& [b, list] : accepted) sum += list.size();
            // An answer arriving after the limit was filled is dropped without a perDomain call.
            // The merge that filled the limit has already run final, so cancelling here only stops
            // the domains still outstanding.
            if (sum >= static_cast<size_t>(limit)) {
                handle->cancel();
                return;
            }
        }
        ContactModule::Contacts taken;
        bool limitReached = false;
        for (const auto& contact : found) {
            // The address is recorded before the limit check, and a duplicate is skipped before it
            // is counted, so duplicates never use up the limit.
            if (mergeSameEmail && !addresses.insert(contact->email()).second) continue;
            taken.push_back(contact);
            if (limit >= 1 && ++count >= limit) {
                limitReached = true;
                break;
            }
        }
        accepted.emplace(bit, std::move(taken));
        const auto all = merged();
        if (perDomain) perDomain(keyword, bit, accepted[bit], all);
        // Both conditions can hold in the same merge, when the last domain also fills the limit;
        // the flag keeps final to a single call. It follows perDomain, so the caller sees the
        // domain's own part first.
        if (!finished && (limitReached || accepted.size() == requested)) {
            finished = true;
            if (final) final(keyword, all);
        }
    }
};

}  // namespace

ContactModule::CancelPtr ContactModule::searchContactsWithDefaultReq(const std::string& keyword, bool, bool flat,
                                                                    const std::shared_ptr<Account>& account,
                                                                    DomainResults perDomain, FinalResults final) {
    // 0xFFFF contains the four domain bits, so every source is asked, with at most 10 contacts in
    // total and one contact per address.
    return searchContactsWithReq(keyword, 0xFFFF, 10, true, flat, account, std::move(perDomain), std::move(final));
}

ContactModule::CancelPtr ContactModule::searchContactsWithReq(const std::string& keyword, int32_t domain,
                                                             int32_t limit, bool mergeSameEmail, bool flat,
                                                             const std::shared_ptr<Account>& account,
                                                             DomainResults perDomain, FinalResults final) {
    auto search = std::make_shared<DomainSearch>();
    search->keyword = keyword;
    search->limit = limit;
    search->mergeSameEmail = mergeSameEmail;
    search->perDomain = std::move(perDomain);
    search->final = std::move(final);
    // Counts known bits only: domain 5 gives 2 (bits 1 and 4), domain 16 gives 0.
    for (int32_t bit : kContactDomains) search->requested += (domain & bit) ? 1 : 0;
    if (search->requested == 0) {
        // Nothing to search still ends the search, with one empty final at
        // once: a caller waiting for its final would otherwise wait forever.
        if (search->final) search->final(keyword, {});
        return search->handle;
    }
    std::weak_ptr<ContactModule> weak = weak_from_this();
    for (int32_t bit : kContactDomains) {
        if (!(domain & bit)) continue;
        // Each domain has its own flag, registered with the shared handle, so that one cancel on
        // the handle reaches every domain.
        auto flag = std::make_shared<Cancelable>();
        search->handle->Add(flag);
        // Brings an answer to "main", where merges run one after another and need no lock. The
        // flag is read there, just before merging, so a cancel made after the domain found its
        // contacts still drops them. A cancelled domain adds no entry, so it cannot bring about
        // final.
        auto post = [search, flag, bit](Contacts found) {
            postToMain([search, flag, bit, found = std::move(found)] {
                if (!flag->isCancel()) search->merge(bit, found);
            });
        };
        // Holds the module weakly, so a queued search does not keep it alive; the locked pointer
        // keeps it valid while the task body runs.
        auto task = [weak, flag, bit, keyword, limit, flat, account, post]() {
            auto self = weak.lock();
            if (!self || flag->isCancel()) return;
            switch (bit) {
                case 1: {
                    Contacts found;
                    auto holder = PlatformImpHolder::sharedInstance();
                    // Without a platform holder or address book the domain still posts an empty
                    // list, which counts as its answer. The limit is not passed to this source;
                    // merge cuts its contacts.
                    if (auto book = holder ? holder->address_book.load() : nullptr) {
                        for (const auto& entry : book->searchContacts(keyword, 0xFFFF, 0, flat)) {
                            if (entry) found.push_back(ContactFromAddressBookEntry(*entry));
                        }
                    }
                    post(std::move(found));
                    break;
                }
                case 2:
                    // A failure is turned into an empty answer, here and for the service below.
                    // Otherwise accepted would never reach requested and one failing source would
                    // hold back final for the others.
                    self->searchLocalContactsWithCompareOption(
                        keyword, 1, 0xFF, {100, 105, 101, 104}, 0, limit, flat, account,
                        [post](const Contacts& found) { post(found); }, [post](const ErrorPtr&) { post({}); });
                    break;
                case 4: post(self->findContactsInAttendeesWithCompareOption(keyword, 1, limit, account)); break;
                default:
                    self->searchServiceContacts(
                        keyword, {}, 0, limit, account, [post](const Contacts& found) { post(found); },
                        [post](const ErrorPtr&) { post({}); });
                    break;
            }
        };
        if (searchThread_) {
            searchThread_->DispatchAsync(std::move(task));
        } else {
            // Without a search thread the domains run in turn on the calling thread before the
            // handle is returned. Their answers still go through postToMain.
            task();
        }
    }
    return search->handle;
}

ContactModule::CancelPtr ContactModule::searchContacts(const std::string& keyword, int32_t scope,
                                                      const std::vector<int32_t>& folderTypes,
                                                      const std::unordered_map<std::string, std::string>& extend,
                                                      int32_t offset, int32_t length, bool,
                                                      const std::shared_ptr<Account>& account,
                                                      std::function<void(const Contacts&)> results, Success success,
                                                      Failure failure) {
    auto database = databaseOf(account);
    if (!database) {
        // With no database for the account, failure runs on the calling thread before this
        // returns, and there is no handle to cancel.
        if (failure) failure(std::make_shared<Error>(1, "", false));
        return nullptr;
    }
    std::weak_ptr<ContactModule> weak = weak_from_this();
    // Local query handed to the engine, which supplies the callback for its contacts. It holds the
    // module weakly and returns null if the module is gone by the time it is called.
    auto local = [weak, keyword, scope, folderTypes,
                  account](std::function<void(const Contacts&)> answer) -> CancelPtr {
        auto self = weak.lock();
        if (!self) return nullptr;
        return self->queryLocalContacts(keyword, 1, scope, folderTypes, account, std::move(answer), nullptr);
    };
    return ContactSearchEngine::ForAccount(account->email(), database)
        ->Search(keyword, offset, length, extend, std::move(local), std::move(results),
                 [success = std::move(success), failure = std::move(failure)](int32_t code,
                                                                              const std::string& message) {
                     // Code 0 is the successful end; any other code becomes an Error for failure.
                     // The contacts themselves travel separately, through results.
                     if (code == 0) {
                         if (success) success();
                     } else if (failure) {
                         failure(std::make_shared<Error>(code, message, true));
                     }
                 });
}

ContactModule::CancelPtr ContactModule::searchServiceContacts(
    const std::string& keyword, const std::unordered_map<std::string, std::string>& extend, int32_t offset,
    int32_t length, const std::shared_ptr<Account>& account, std::function<void(const Contacts&)> success,
    Failure failure) {
    auto database = databaseOf(account);
    if (!database) {
        if (failure) failure(std::make_shared<Error>(1, "", false));
        return nullptr;
    }
    // The null argument stands where searchContacts passes its local query, so this search has no
    // local part. A successful end is not reported separately, as the contacts already reach the
    // caller through success.
    return ContactSearchEngine::ForAccount(account->email(), database)
        ->Search(keyword, offset, length, extend, nullptr, std::move(success),
                 [failure = std::move(failure)](int32_t code, const std::string& message) {
                     if (code != 0 && failure) failure(std::make_shared<Error>(code, message, true));
                 });
}

ContactModule::CancelPtr ContactModule::searchContactsEx(const std::string& keyword, bool onlyOrganizationContact,
                                                        int32_t length, const std::shared_ptr<Account>& account,
                                                        std::function<void(const SearchHits&)> hits,
                                                        Failure failure) {
    auto handle = std::make_shared<CancelItems>();
    // A null account is accepted here and passed on as an empty address.
    auto task = std::make_shared<SearchContactItemTask>(context_, account ? account->email() : std::string(), keyword,
                                                        onlyOrganizationContact, length);
    // The task owns its callbacks and the handle is given the task, so strong captures of either
    // would form a cycle and keep them from being freed.
    std::weak_ptr<SearchContactItemTask> weak = task;
    std::weak_ptr<CancelItems> weakHandle = handle;
    task->successCallback = [weak, weakHandle, hits] {
        auto self = weak.lock();
        auto cancel = weakHandle.lock();
        // A handle the caller has already released counts as not cancelled, so ignoring the return
        // value still delivers the hits.
        if (!self || (cancel && cancel->isCancel()) || !hits) return;
        // Kept in a local so that begin() and end() below belong to the same container.
        const auto results = self->getResults();
        SearchHits found(results.begin(), results.end());
        hits(found);
    };
    task->failureCallback = [weakHandle, failure](const ErrorPtr& error) {
        auto cancel = weakHandle.lock();
        if ((cancel && cancel->isCancel()) || !failure) return;
        failure(error);
    };
    handle->Add(task);
    // Queued only after both callbacks are set and the task is in the handle. The lambda owns the
    // task until "main" passes it to the task center.
    postToMain([task] {
        if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, "normal_queue_id");
    });
    return handle;
}

ContactModule::CancelPtr ContactModule::searchContactsExCompatible(const std::string& keyword,
                                                                  bool onlyOrganizationContact, int32_t length,
                                                                  const std::shared_ptr<Account>& account,
                                                                  std::function<void(const Contacts&)> results,
                                                                  Failure failure) {
    // Runs searchContactsEx and rebuilds each hit as a new contact for callers that expect
    // Contacts. Only the fields set below are carried over; cancelling and failures work as in the
    // wrapped search.
    return searchContactsEx(
        keyword, onlyOrganizationContact, length, account,
        [results](const SearchHits& hits) {
            if (!results) return;
            Contacts contacts;
            for (const auto& hit : hits) {
                auto contact = std::make_shared<MutableContact>();
                contact->setAvatarID(hit->getAvatarId());
                contact->setDepartmentId(hit->getDepartmentId());
                contact->setDisplayName(hit->getDisplayName());
                contact->setName(hit->getName());
                contact->setEmail(hit->getEmail());
                contact->setDepartmentName(hit->getDepartmentName());
                const int32_t type = hit->getType();
                // Hit types 0 and 1 both become 1, type 2 stays 2, and any other value becomes 3,
                // so a hit of type 7 gives a contact of type 3.
                contact->setType(type == 0 || type == 1 ? 1 : type == 2 ? 2 : 3);
                contacts.push_back(contact);
            }
            results(contacts);
        },
        std::move(failure));
}

}  // namespace wan
