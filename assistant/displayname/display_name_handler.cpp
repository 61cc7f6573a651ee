/*
 * Resolves mail addresses to display names from up to three sources in a fixed order: system
 * address book, local contacts, service. A lookup answers at once from memory, then runs as a
 * chain of steps on one serial thread; each step asks one source and either delivers its name or
 * posts the next step, ending with the placeholder or the address. Results are delivered on
 * "main", where the cancel handle is checked once more. The lookups share sharded caches, each
 * shard under its own lock, and pendingService_, which joins lookups asking the service the same
 * question.
 */
#include "assistant/displayname/display_name_handler.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "assistant/displayname/display_name_sources.h"
#include "assistant/displayname/display_name_task.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/queue/cancel_items.h"
#include "driver/task/am_task_center.h"
#include "driver/util/clock.h"
#include "gem/context.h"
#include "src/contact/zorvel_gen/address_book.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr int32_t kDisplayNameLanguageSlot = 9;
// The sources are tested and cleared as bits of the mask (mask & kind, mask & ~kind), so each
// value must be a bit of its own.
constexpr int32_t kAddressBook = static_cast<int32_t>(DisplayNameSource::AddressBook);
constexpr int32_t kContacts = static_cast<int32_t>(DisplayNameSource::Contacts);
constexpr int32_t kService = static_cast<int32_t>(DisplayNameSource::Service);
// cacheName returns these same strings, so their direct use in displayNameFromMemoryCache reaches
// the entries that the steps fill.
const std::string kAddressBookCache = "addressbook";
const std::string kContactsCache = "contacts";
// The address-book and contacts caches are shared by every language, so
// their steps do not read it.
const std::string kNoLanguage;

std::weak_ptr<SDKEntrance> currentEntrance() {
    auto root = SDKRoot::Process();
    return root ? root->entrance() : nullptr;
}

// Returns a reference to one of its arguments, so a result that is to outlive them must be copied,
// as both callers do.
const std::string& fallbackName(const std::string& address, const std::string& placeholder) {
    return placeholder.empty() ? address : placeholder;
}

using AddressBookAnswer =
    _cbwrapper<zorvel_gen::AddressBookEntryCallback, void, const std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>&>;

}  // namespace

// The entrance is looked up once, here, and held weakly. The serial thread runs the steps of all
// lookups one after the other; without a thread factory there is no thread, and post runs each
// step inline.
DisplayNameHandler::DisplayNameHandler(const std::shared_ptr<Account>&, std::shared_ptr<SDKContext> sdkContext)
    : sdkContext_(std::move(sdkContext)), cancelItems_(std::make_shared<CancelItems>()), entrance_(currentEntrance()) {
    if (auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load()) {
        thread_ = factory->CreateThread(kThreadName, zorvel_gen::ThreadType::SERIAL);
    }
}

// Jobs already posted to "main" hold the operation and not the handler, so it is the cancelled
// handle that keeps them from delivering after the handler is gone.
DisplayNameHandler::~DisplayNameHandler() { cancelItems_->cancel(); }

// The configured value stands in once the entrance is gone. With neither, the language is empty
// and the service cache is named "service_".
std::string DisplayNameHandler::language() {
    if (auto entrance = entrance_.lock()) return entrance->currentLanguage();
    return sdkContext_ ? sdkContext_->GetConfigValue(kDisplayNameLanguageSlot) : std::string();
}

// Names from the service are kept per language: "en" uses "service_en", so a change of language
// moves to another cache instead of showing names of the old one.
std::string DisplayNameHandler::cacheName(int32_t kind, const std::string& language) {
    switch (kind) {
        case kAddressBook: return kAddressBookCache;
        case kContacts: return kContactsCache;
        case kService: return "service_" + language;
        default: return {};
    }
}

// The shard depends on the address alone, not on source or language, so one lock covers all
// entries of an address. nameOf, updateTimeOf and fill rely on this and must be given the address
// the entry was made under.
DisplayNameHandler::Shard& DisplayNameHandler::shardOf(const std::string& address) {
    return shards_[std::hash<std::string>{}(address) % kShards];
}

// The caller must hold shard.lock. A miss inserts an empty entry, so the result is never null.
// Entries are shared, so a lookup can go on using one that setExpired or clearCache has dropped
// from the map.
DisplayNameHandler::Entry DisplayNameHandler::findOrInsertLocked(Shard& shard, const std::string& address,
                                                                 const std::string& cache) {
    auto& entry = shard.caches[cache][address];
    if (!entry) entry = std::make_shared<DisplayNameObj>();
    return entry;
}

DisplayNameHandler::Entry DisplayNameHandler::displayNameObj(const std::string& address, int32_t kind,
                                                             const std::string& language) {
    // Kept out of the caches, but still not null, so callers need no check.
    if (address.empty()) return std::make_shared<DisplayNameObj>();
    const std::string cache = cacheName(kind, language);
    Shard& shard = shardOf(address);
    std::lock_guard<ShortLock> lock(shard.lock);
    return findOrInsertLocked(shard, address, cache);
}

std::string DisplayNameHandler::nameOf(const std::string& address, const Entry& entry) {
    std::lock_guard<ShortLock> lock(shardOf(address).lock);
    return entry->name;
}

int64_t DisplayNameHandler::updateTimeOf(const std::string& address, const Entry& entry) {
    std::lock_guard<ShortLock> lock(shardOf(address).lock);
    return entry->updateTime;
}

// Takes the shard's lock itself, as the two readers above do; code that already holds it writes
// the fields directly.
void DisplayNameHandler::fill(const std::string& address, const Entry& entry, const std::string& name, int64_t time) {
    std::lock_guard<ShortLock> lock(shardOf(address).lock);
    entry->name = name;
    entry->updateTime = time;
}

// An unknown kind gets unusedDuration_, so the reference always names a real member.
std::atomic<int64_t>& DisplayNameHandler::duration(int32_t kind) {
    switch (kind) {
        case kAddressBook: return addressBookDuration_;
        case kContacts: return contactsDuration_;
        case kService: return serviceDuration_;
        default: return unusedDuration_;
    }
}

// Reads memory only and starts no search, so it can answer on the caller's thread. The order is
// that of the chain: if contacts and service both hold a name, the contacts' name is returned. A
// miss leaves an empty entry behind for a later step to fill.
std::string DisplayNameHandler::displayNameFromMemoryCache(const std::string& address, const std::string& placeholder,
                                                           int32_t mask) {
    if (address.empty()) return placeholder;
    // The cache names are made before the lock is taken.
    const std::string service = (mask & kService) ? cacheName(kService, language()) : std::string();
    std::string name;
    {
        Shard& shard = shardOf(address);
        std::lock_guard<ShortLock> lock(shard.lock);
        if (mask & kAddressBook) name = findOrInsertLocked(shard, address, kAddressBookCache)->name;
        if ((mask & kContacts) && name.empty()) name = findOrInsertLocked(shard, address, kContactsCache)->name;
        if ((mask & kService) && name.empty()) name = findOrInsertLocked(shard, address, service)->name;
    }
    return name.empty() ? fallbackName(address, placeholder) : name;
}

// Without a thread the step runs before post returns, and a whole chain can nest inside the first
// call. A caller must therefore hold no lock that a step takes.
void DisplayNameHandler::post(std::function<void()> step) {
    if (thread_) {
        thread_->DispatchAsync(std::move(step));
    } else {
        step();
    }
}

// The callback is called at once with the best name in memory and again on "main" when the chain
// ends, even if the name is the same. An empty address gets only the first answer and a null
// handle.
std::shared_ptr<zorvel_gen::ICancel> DisplayNameHandler::matchDisplayName(
    const std::string& address, const std::string& placeholder, int32_t mask, const std::shared_ptr<Account>& account,
    const std::shared_ptr<zorvel_gen::MatchDisplayNameCallback>& callback) {
    if (callback) callback->call(address, displayNameFromMemoryCache(address, placeholder, mask));
    if (address.empty()) return nullptr;
    auto handle = std::make_shared<Cancelable>();
    // Added before the first step is posted, so cancelAll also reaches a lookup that has only just
    // begun.
    cancelItems_->Add(handle);
    return start(address, placeholder, mask, account, handle, [callback, address](const std::string& name) {
        if (callback) callback->call(address, name);
    });
}

std::shared_ptr<zorvel_gen::ICancel> DisplayNameHandler::matchDisplayNames(
    const zorvel_gen::DisplayNameMaps& addresses, int32_t mask, const std::shared_ptr<Account>& account,
    const std::shared_ptr<zorvel_gen::MatchDisplayNamesCallback>& callback) {
    // Touched on "main" only once the immediate answer has been given.
    struct Batch {
        // results[i] belongs to addresses[i], so the input order holds although the answers may
        // come in any order.
        zorvel_gen::DisplayNameMaps results;
        size_t answered = 0;
    };
    auto batch = std::make_shared<Batch>();
    batch->results.resize(addresses.size());
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < addresses.size(); ++i) {
        std::pair<std::string, std::string> pair;
        // Only the first pair of each map is used, its key as the address and its value as the
        // placeholder. An empty map leaves both empty.
        if (!addresses[i].empty()) pair = *addresses[i].begin();
        batch->results[i][pair.first] = displayNameFromMemoryCache(pair.first, pair.second, mask);
        pairs.push_back(std::move(pair));
    }
    if (callback) callback->call(batch->results);
    auto handle = std::make_shared<Cancelable>();
    cancelItems_->Add(handle);
    const size_t count = pairs.size();
    // Every address's first step goes to the resolver's thread in one job,
    // in input order, rather than one hand-over (and wake-up) per address.
    std::vector<OperationPtr> operations;
    operations.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string address = pairs[i].first;
        const std::string placeholder = pairs[i].second;
        // The second callback waits for the last answer: with three addresses, answered goes 1, 2,
        // 3 and the full list goes out at 3. An empty input gets the immediate answer only, as
        // nothing is counted.
        Deliver deliver = [batch, i, count, address, handle, callback](const std::string& name) {
            batch->results[i][address] = name;
            if (++batch->answered == count && !handle->isCancel() && callback) callback->call(batch->results);
        };
        // There is nothing to look up, but the answer must be counted or the batch would never
        // reach count. It goes through "main" because the batch is changed there without a lock.
        if (address.empty()) {
            postToMain([deliver, placeholder, handle] {
                if (!handle->isCancel()) deliver(placeholder);
            });
            continue;
        }
        operations.push_back(
            std::make_shared<const Operation>(Operation{address, placeholder, handle, account, std::move(deliver)}));
    }
    if (!operations.empty()) {
        std::weak_ptr<DisplayNameHandler> weak = weak_from_this();
        post([weak, operations = std::move(operations), mask] {
            auto self = weak.lock();
            if (!self) return;
            for (const auto& operation : operations) {
                // The handle is shared by the whole batch, so a cancel in the middle of this loop
                // stops the addresses that are left.
                if (!operation->handle->isCancel()) self->chainStep(operation, mask);
            }
        });
    }
    return handle;
}

std::shared_ptr<zorvel_gen::ICancel> DisplayNameHandler::start(const std::string& address,
                                                               const std::string& placeholder, int32_t mask,
                                                               const std::shared_ptr<Account>& account,
                                                               const std::shared_ptr<zorvel_gen::ICancel>& handle,
                                                               Deliver deliver) {
    // Const and shared, so the steps, the completions and the job on "main" can read it from
    // different threads without a lock.
    auto operation = std::make_shared<const Operation>(Operation{address, placeholder, handle, account, std::move(deliver)});
    std::weak_ptr<DisplayNameHandler> weak = weak_from_this();
    post([weak, operation, mask] {
        auto self = weak.lock();
        if (self && !operation->handle->isCancel()) self->chainStep(operation, mask);
    });
    return handle;
}

// Takes the first source whose bit is still set. Each source hands on the mask without its own
// bit, so the chain must end. With contacts and service set and no name found, matchInContacts
// leaves the service bit, matchInService leaves none, and the last branch delivers the
// placeholder, or the address if that is empty.
void DisplayNameHandler::chainStep(const OperationPtr& operation, int32_t mask) {
    if (operation->handle->isCancel()) return;
    if (mask & kAddressBook) {
        matchInAddressBook(operation->address, mask, completionFor(operation));
    } else if (mask & kContacts) {
        matchInContacts(operation->address, mask, operation->account, completionFor(operation));
    } else if (mask & kService) {
        matchInService(operation->address, mask, operation->account, completionFor(operation));
    } else {
        const std::string name = fallbackName(operation->address, operation->placeholder);
        postToMain([operation, name] {
            // Asked again here, as the handle may be cancelled between the posting and the run.
            if (!operation->handle->isCancel()) operation->deliver(name);
        });
    }
}

// A source calls the result when it is done, with or without a name. It must have written the name
// into the entry by then and released the shard's lock, which nameOf takes.
DisplayNameHandler::Completion DisplayNameHandler::completionFor(const OperationPtr& operation) {
    std::weak_ptr<DisplayNameHandler> weak = weak_from_this();
    return [weak, operation](const Entry& entry, int32_t remaining) {
        auto self = weak.lock();
        if (!self || operation->handle->isCancel()) return;
        const std::string name = self->nameOf(operation->address, entry);
        if (!name.empty()) {
            // The first source with a name ends the lookup.
            postToMain([operation, name] {
                if (!operation->handle->isCancel()) operation->deliver(name);
            });
            return;
        }
        // Holds the handler itself: the lookup must reach its answer.
        self->post([self, operation, remaining] { self->chainStep(operation, remaining); });
    };
}

// The book is loaded whole, so its age is kept once and not per address. A negative duration keeps
// a loaded book until setExpired or clearCache marks it. With 600 s and a load at 1000, a lookup
// at 1599 uses the cache and one at 1600 loads again.
void DisplayNameHandler::matchInAddressBook(const std::string& address, int32_t mask, const Completion& completion) {
    const int64_t now = NowSeconds();
    const int64_t refresh = addressBookDuration_.load();
    const int32_t remaining = mask & ~kAddressBook;
    if (addressBookLoaded_.load() && (refresh < 0 || now - addressBookLoadTime_.load() < refresh)) {
        completion(displayNameObj(address, kAddressBook, kNoLanguage), remaining);
        return;
    }
    // Stamped before the book answers, so lookups arriving meanwhile do not start a second load;
    // they go by what the cache holds at that moment.
    addressBookLoadTime_.store(now);
    addressBookLoaded_.store(true);
    auto book = PlatformImpHolder::sharedInstance()->address_book.load();
    if (!book) {
        // No system address book on this desktop: an empty book, at once.
        completion(displayNameObj(address, kAddressBook, kNoLanguage), remaining);
        return;
    }
    std::weak_ptr<DisplayNameHandler> weak = weak_from_this();
    book->asyncAllContacts(
        0, true,
        std::make_shared<AddressBookAnswer>(
            [weak, address, remaining, completion, now](
                const std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>& entries) {
                auto self = weak.lock();
                if (!self) return;
                // The entries are merged on the resolver's thread, whichever thread the book
                // answers on. Merging adds and overwrites names but removes none; of two entries
                // with the same email the later one wins.
                self->post([weak, entries, address, remaining, completion, now] {
                    auto handler = weak.lock();
                    if (!handler) return;
                    for (const auto& entry : entries) {
                        if (!entry) continue;
                        const std::string email = entry->email();
                        const std::string name = entry->name();
                        if (email.empty() || name.empty()) continue;
                        Shard& shard = handler->shardOf(email);
                        std::lock_guard<ShortLock> lock(shard.lock);
                        auto obj = findOrInsertLocked(shard, email, kAddressBookCache);
                        obj->name = name;
                        obj->updateTime = now;
                    }
                    completion(handler->displayNameObj(address, kAddressBook, kNoLanguage), remaining);
                });
            }));
}

// Age is kept per address here. An entry without a time has not been found yet and is searched
// for; a duration of zero or less searches every time.
void DisplayNameHandler::matchInContacts(const std::string& address, int32_t mask,
                                         const std::shared_ptr<Account>& account, const Completion& completion) {
    const int64_t now = NowSeconds();
    const int64_t refresh = contactsDuration_.load();
    const int32_t remaining = mask & ~kContacts;
    auto entry = displayNameObj(address, kContacts, kNoLanguage);
    const int64_t updated = updateTimeOf(address, entry);
    if (updated > 0 && now - updated < refresh) {
        completion(entry, remaining);
        return;
    }
    std::weak_ptr<DisplayNameHandler> weak = weak_from_this();
    DisplayNameContactSeam::SearchLocalContact(
        address, account,
        [weak, address, entry, remaining, completion, now](const std::vector<ContactDisplayName>& contacts) {
            auto self = weak.lock();
            if (!self) return;
            if (!contacts.empty()) {
                const auto& first = contacts.front();
                // Only the first contact counts, its displayName before its name.
                const std::string name = first.displayName.empty() ? first.name : first.displayName;
                // Released at the end of this block, before completion takes it again. A search
                // without any contact skips the block, and the entry keeps the name it had.
                std::lock_guard<ShortLock> lock(self->shardOf(address).lock);
                entry->name = name;
                // A miss is not stamped, so that the next lookup searches again.
                if (!name.empty()) entry->updateTime = now;
            }
            completion(entry, remaining);
        },
        [weak, entry, remaining, completion] {
            // A failed search still has to move the chain on: a name already in the entry is
            // delivered, otherwise the next source is asked.
            if (weak.lock()) completion(entry, remaining);
        });
}

// Joins a question already out for the same address and language, else reads the stored row if the
// entry has no time yet, then asks the service if the entry is due. Lookups that join share one
// task, but each goes on with its own remaining mask.
void DisplayNameHandler::matchInService(const std::string& address, int32_t mask,
                                        const std::shared_ptr<Account>& account, const Completion& completion) {
    const int64_t now = NowSeconds();
    const int64_t refresh = serviceDuration_.load();
    const int32_t remaining = mask & ~kService;
    const std::string lang = language();
    const std::string pendingKey = cacheName(kService, lang) + '\n' + address;
    {
        // The service is being asked for this address already: this lookup
        // waits for that answer. The entry was stamped when the question
        // went out, so without waiting it would end at once with no name.
        std::lock_guard<std::mutex> lock(pendingMutex_);
        if (auto waiting = pendingService_.find(pendingKey); waiting != pendingService_.end()) {
            waiting->second.push_back([completion, remaining](const Entry& answered) { completion(answered, remaining); });
            return;
        }
    }
    auto entry = displayNameObj(address, kService, lang);
    const int64_t updated = updateTimeOf(address, entry);
    // Judged before the stored row is read, so a first lookup asks the service even if a row is
    // found; the row's name serves when the question fails or is not sent. With 3600 s and an
    // update at 1000, the entry is due from 4600 on.
    const bool due = updated <= 0 || now - updated >= refresh;
    if (updated <= 0) {
        // The stored row is read once per address, language and handler.
        CompanyNameRow row;
        bool found = false;
        auto database = (sdkContext_ && account) ? sdkContext_->GetContext(account->email()) : nullptr;
        if (database) {
            // The lambda writes to locals by reference, so the read must have ended when this call
            // returns.
            database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
                found = ReadCompanyName(connection, address, lang, row);
            });
        }
        if (found) {
            fill(address, entry, row.name, row.updateTime);
        } else {
            // The stamp marks the database as read for this entry, although no name was found.
            std::lock_guard<ShortLock> lock(shardOf(address).lock);
            entry->updateTime = now;
        }
    }
    // From here on account is not null. An account whose protocol type is not 0 ends with the name
    // the entry holds, if there is one.
    if (!due || !account || account->emailProtocolType() != 0) {
        completion(entry, remaining);
        return;
    }
    auto task = std::make_shared<DisplayNameTask>(std::vector<std::string>{address}, sdkContext_, account);
    task->language = lang;
    std::weak_ptr<DisplayNameHandler> weak = weak_from_this();
    // The task stores finish in its callbacks, so a strong reference to the task would keep it
    // alive for good.
    std::weak_ptr<DisplayNameTask> weakTask = task;
    // Serves success and failure alike. Both stamp the entry with the time of the question, so a
    // failed one is not repeated until the duration has passed, and an earlier name stays if the
    // results lack the address.
    auto finish = [weak, weakTask, address, lang, pendingKey, remaining, completion, now] {
        auto self = weak.lock();
        if (!self) return;
        std::vector<std::function<void(const Entry&)>> waiters;
        {
            std::lock_guard<std::mutex> lock(self->pendingMutex_);
            if (auto waiting = self->pendingService_.find(pendingKey); waiting != self->pendingService_.end()) {
                // Moved out under the lock but called after it, since a waiter takes a shard's
                // lock and may start the next step.
                waiters = std::move(waiting->second);
                self->pendingService_.erase(waiting);
            }
        }
        // Looked up anew, because the cache may have been dropped while the question was out; the
        // answer then lands in the current one.
        auto obj = self->displayNameObj(address, kService, lang);
        auto lookup = weakTask.lock();
        {
            std::lock_guard<ShortLock> lock(self->shardOf(address).lock);
            if (lookup) {
                if (auto it = lookup->results.find(address); it != lookup->results.end()) obj->name = it->second;
            }
            obj->updateTime = now;
        }
        completion(obj, remaining);
        for (const auto& waiter : waiters) waiter(obj);
    };
    task->successCallback = finish;
    task->failureCallback = [finish](const ErrorPtr&) { finish(); };
    // The centre is held only for the adding: once the SDK is torn down a
    // reference kept here (through the next steps of the chain, say) could
    // be its last, and the centre must end on "main", where its queues'
    // timers stop.
    if (auto center = SDKRoot::GetTaskCenter()) {
        {
            std::lock_guard<std::mutex> lock(pendingMutex_);
            // Creates an empty list, which marks the question as out. This must come before
            // addTask: a task that ended first would find no key to erase, and later lookups would
            // wait on the one left behind. This lookup is not in the list, as finish calls its
            // completion directly.
            pendingService_[pendingKey];
        }
        center->addTask(task, account->userID());
    } else {
        // Without a centre nothing would call finish, so the chain goes on with what the entry
        // holds, and no key is left pending.
        completion(entry, remaining);
    }
}

void DisplayNameHandler::cancelAll() { cancelItems_->cancel(); }

// The kind is compared as a whole, so a mask of several sources changes nothing.
void DisplayNameHandler::setRefreshDataDuration(int32_t kind, int64_t seconds) {
    if (kind == kAddressBook || kind == kContacts || kind == kService) duration(kind).store(seconds);
}

// The address book is only marked for loading again, and its names stay readable. The other caches
// are dropped with their names and times, for the service only that of the current language.
void DisplayNameHandler::setExpired(int32_t kind) {
    if (kind == kAddressBook) {
        addressBookLoaded_.store(false);
        return;
    }
    if (kind != kContacts && kind != kService) return;
    const std::string name = cacheName(kind, kind == kService ? language() : kNoLanguage);
    for (Shard& shard : shards_) {
        std::lock_guard<ShortLock> lock(shard.lock);
        shard.caches.erase(name);
    }
}

// The book is loaded whole, so its branch does not look at the addresses. The other kinds forget
// only the addresses given.
void DisplayNameHandler::clearCache(const std::vector<std::string>& addresses, int32_t kind) {
    if (kind == kAddressBook) {
        addressBookLoaded_.store(false);
        return;
    }
    if (kind != kContacts && kind != kService) return;
    const std::string name = cacheName(kind, kind == kService ? language() : kNoLanguage);
    for (const auto& address : addresses) {
        Shard& shard = shardOf(address);
        std::lock_guard<ShortLock> lock(shard.lock);
        // Uses find, as indexing with [] would create an empty cache just to erase from it.
        if (auto it = shard.caches.find(name); it != shard.caches.end()) it->second.erase(address);
    }
}

void DisplayNameHandler::endSession() {
    // Cancelled, the lookups stop before they search the signed-out
    // account's contacts and database or ask the service with its ended
    // session; the names they found stay, as the resolver lives on.
    cancelAll();
    {
        // A question of the ended session may never be answered: a lookup
        // of the next session asks afresh instead of waiting for it.
        std::lock_guard<std::mutex> lock(pendingMutex_);
        // The waiters dropped here belong to lookups cancelled above, so no caller loses an answer
        // it still expects.
        pendingService_.clear();
    }
}

}  // namespace wan
