// `wan::DisplayNameHandler`: the display-name resolver of one account.
//
// A lookup answers at once from the memory caches and once more, on
// "main", with the name of the first source that knows one, in the order
// address book (1), contacts (2), service (4); otherwise with the caller's
// placeholder, or the address when that is empty. Contact names are
// searched again after an hour, the service's after a day (a failed lookup
// counts as asked); the address book is loaded whole, once. A lookup that
// finds the service already asked about its address waits for that answer
// rather than asking again or ending without it.
//
// Threads: the public operations are called on any thread (the user
// interface's as a rule). Every source step runs on the handler's own
// serial thread "displayName_thread"; answers after the first run on
// "main". The caches are split by address into shards, each with its own
// lock over its part of every cache and over those entries' fields; a lock
// is never held while another component is called, so the memory-cache
// answer costs one short lock and no I/O, and the resolver's thread filling
// the caches for other addresses seldom holds the lock it waits for.
// Durations, load state and cancel flags are atomic.
// Must be owned by a shared pointer (queued steps hold it weakly).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "assistant/displayname/zorvel_gen/display_name.h"

namespace zorvel_gen {
class PlatformThread;
}

namespace wan {

class Account;
class CancelItems;
class SDKContext;
class SDKEntrance;

enum class DisplayNameSource : int32_t {
    AddressBook = 1,
    Contacts = 2,
    Service = 4,
};

// One cached name; its fields are read and written under the lock of its
// address's shard only.
struct DisplayNameObj {
    std::string name;
    int64_t updateTime = -1;
};

class DisplayNameHandler final : public std::enable_shared_from_this<DisplayNameHandler> {
public:
    static constexpr const char* kThreadName = "displayName_thread";

    DisplayNameHandler(const std::shared_ptr<Account>& account, std::shared_ptr<SDKContext> sdkContext);
    ~DisplayNameHandler();

    std::string displayNameFromMemoryCache(const std::string& address, const std::string& placeholderName,
                                           int32_t matchDomain);
    std::shared_ptr<zorvel_gen::ICancel> matchDisplayName(
        const std::string& address, const std::string& placeholderName, int32_t matchDomain,
        const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::MatchDisplayNameCallback>& callback);
    std::shared_ptr<zorvel_gen::ICancel> matchDisplayNames(
        const zorvel_gen::DisplayNameMaps& addresses, int32_t matchDomain, const std::shared_ptr<Account>& account,
        const std::shared_ptr<zorvel_gen::MatchDisplayNamesCallback>& callback);
    void cancelAll();
    void setRefreshDataDuration(int32_t kind, int64_t seconds);
    void setExpired(int32_t kind);
    void clearCache(const std::vector<std::string>& addresses, int32_t kind);
    // The account's session ended: its running lookups are cancelled; the
    // cached names stay.
    void endSession();

private:
    using Entry = std::shared_ptr<DisplayNameObj>;
    using Deliver = std::function<void(const std::string& name)>;
    using Completion = std::function<void(const Entry& entry, int32_t remainingMask)>;

    // One running lookup: what its steps carry from source to source.
    struct Operation {
        std::string address;
        std::string placeholder;
        std::shared_ptr<zorvel_gen::ICancel> handle;
        std::shared_ptr<Account> account;
        Deliver deliver;  // called on "main" with the final name
    };
    using OperationPtr = std::shared_ptr<const Operation>;

    // Held for a few map operations at a time: a waiter spins briefly
    // before it sleeps, so that the GUI thread's memory-cache answer does
    // not wait for a wake-up while the resolver's thread fills the caches.
    class ShortLock {
    public:
        void lock() {
            for (int i = 0; i < 256; ++i) {
                if (mutex_.try_lock()) return;
            }
            mutex_.lock();
        }
        void unlock() { mutex_.unlock(); }

    private:
        std::mutex mutex_;
    };
    using Cache = std::unordered_map<std::string, Entry>;
    // The addresses of one shard in every cache, by cache name, and their
    // entries' fields, under `lock`. Each shard starts a cache line, so that
    // a thread working on one does not move its neighbours' between cores.
    struct alignas(64) Shard {
        ShortLock lock;
        std::unordered_map<std::string, Cache> caches;
    };
    // Enough that the addresses on screen and the ones the resolver's thread
    // is filling seldom share a shard (32 KiB of shards per account).
    static constexpr size_t kShards = 256;

    std::string language();
    static std::string cacheName(int32_t kind, const std::string& language);
    Shard& shardOf(const std::string& address);
    // The entry of the address in the kind's cache, made when absent; an
    // empty address gets an entry of its own that is not stored.
    Entry displayNameObj(const std::string& address, int32_t kind, const std::string& language);
    // With the address's shard locked.
    static Entry findOrInsertLocked(Shard& shard, const std::string& address, const std::string& cache);
    // An entry's fields, read and written under its address's shard lock.
    std::string nameOf(const std::string& address, const Entry& entry);
    int64_t updateTimeOf(const std::string& address, const Entry& entry);
    void fill(const std::string& address, const Entry& entry, const std::string& name, int64_t time);
    std::atomic<int64_t>& duration(int32_t kind);

    void post(std::function<void()> step);
    std::shared_ptr<zorvel_gen::ICancel> start(const std::string& address, const std::string& placeholder,
                                               int32_t mask, const std::shared_ptr<Account>& account,
                                               const std::shared_ptr<zorvel_gen::ICancel>& handle, Deliver deliver);
    void chainStep(const OperationPtr& operation, int32_t mask);
    Completion completionFor(const OperationPtr& operation);
    void matchInAddressBook(const std::string& address, int32_t mask, const Completion& completion);
    void matchInContacts(const std::string& address, int32_t mask, const std::shared_ptr<Account>& account,
                         const Completion& completion);
    void matchInService(const std::string& address, int32_t mask, const std::shared_ptr<Account>& account,
                        const Completion& completion);

    const std::shared_ptr<SDKContext> sdkContext_;
    std::shared_ptr<zorvel_gen::PlatformThread> thread_;
    const std::shared_ptr<CancelItems> cancelItems_;
    const std::weak_ptr<SDKEntrance> entrance_;
    std::atomic<int64_t> addressBookDuration_{-1};
    std::atomic<int64_t> contactsDuration_{3600};
    std::atomic<int64_t> serviceDuration_{86400};
    std::atomic<int64_t> unusedDuration_{0};
    std::atomic<bool> addressBookLoaded_{false};
    std::atomic<int64_t> addressBookLoadTime_{0};

    std::array<Shard, kShards> shards_;
    // The service questions under way, by service cache and address, with
    // the lookups that came for the same address meanwhile: each gets the
    // answer of the one question.
    std::mutex pendingMutex_;
    std::unordered_map<std::string, std::vector<std::function<void(const Entry&)>>> pendingService_;
};

}  // namespace wan
