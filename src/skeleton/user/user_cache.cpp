/*
 * Keeps users alive in one locked map until RemoveUser or Clear takes them out. Callers receive
 * counted references, so a user they still hold outlives its removal but has been unloaded by
 * then. Lookups go by key, or by a scan that also asks each user's profile.
 */
#include "src/skeleton/user/user_cache.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "account.h"
#include "driver/util/log_line.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_profile.h"

namespace wan {

namespace {
constexpr const char* kUserCacheModule = "UserCache";
}

// 1.0 is also the standard default: the table grows before it would hold more entries than
// buckets.
UserCache::UserCache() { users_.max_load_factor(1.0f); }

std::shared_ptr<User> UserCache::AddUserIfNotExist(const std::shared_ptr<Account>& account,
                                                   const std::shared_ptr<SDKRoot>& root) {
    if (!account) return nullptr;
    const std::string email = account->email();
    // Held from lookup to insertion; otherwise two threads adding the same account could each
    // build a user.
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = users_.find(email);
    if (found != users_.end()) return found->second;
    auto user = std::make_shared<User>(account, SDKContext::sharedInstance(), root);
    const std::string master = account->masterAccount();
    // emplace leaves an existing entry alone. If master account and address are equal, the second
    // emplace does nothing and the user has one entry.
    if (!master.empty()) users_.emplace(master, user);
    users_.emplace(email, user);
    LogInfo(kUserCacheModule, "AddUserIfNotExist", "", "email = %s, user(%x)", email.c_str(),
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(user.get())));
    return user;
}

std::shared_ptr<User> UserCache::GetUser(const std::string& key, bool scan) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!scan) {
        auto it = users_.find(key);
        return it == users_.end() ? nullptr : it->second;
    }
    // The map has no defined order, so if several users match, which one is returned is not fixed.
    for (const auto& [name, user] : users_) {
        if (!user || !user->account()) continue;
        if (user->account()->email() == key) return user;
        // Takes the profile locks while the cache lock is held. Code holding a profile lock must
        // therefore not call the cache.
        auto profile = user->userProfile();
        if (profile && profile->IncludeEmail(key)) return user;
    }
    return nullptr;
}

void UserCache::RemoveUser(const std::string& key) {
    std::shared_ptr<User> user;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = users_.find(key);
        if (it == users_.end()) return;
        // This reference keeps the user alive past the erasures, so its destructor cannot run
        // under the lock.
        user = it->second;
        LogInfo(kUserCacheModule, "RemoveUser", "", "email = %s", key.c_str());
        if (user && user->account()) {
            const std::string email = user->account()->email();
            const std::string master = user->account()->masterAccount();
            // With address "a" and master account "m", removing "a" also drops "m", and removing
            // "m" also drops "a".
            if (key == email && master != email) users_.erase(master);
            if (key == master && email != master) users_.erase(email);
        }
        users_.erase(key);
    }
    // Unloaded outside the lock: the kits' release code may look users up.
    if (user) user->Unload();
}

void UserCache::Clear() {
    LogInfo(kUserCacheModule, "Clear", "", "%s", "");
    std::unordered_map<std::string, std::shared_ptr<User>> users;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // After the swap the cache is already empty for other threads while the old users are
        // being unloaded.
        users.swap(users_);
    }
    // Unloaded outside the lock, as in RemoveUser.
    for (auto& [key, user] : users) {
        if (user) user->Unload();  // a user under two keys unloads once
    }
}

void UserCache::ForEachUser(const std::function<void(const std::shared_ptr<User>&)>& fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Goes by entries: a user cached under two keys is passed to the function twice.
    for (const auto& [key, user] : users_) fn(user);
}

}  // namespace wan
