// The users of the accounts loaded in this process, so that every part of
// the core finds the same user (with its per-user pool) for an account.
// A user is cached under its account's address and, when the account has
// one, also under its master account; adding never replaces an entry.
//
// Threads: every operation may be called from any thread and holds the
// cache's lock while it reads or changes the map, including the building of
// a new user. Users are unloaded (their services released) after the lock is
// let go, so a kit's release code may use the cache. The function given to
// ForEachUser runs under the lock and must not call the cache.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace wan {

class Account;
class SDKRoot;
class User;

class UserCache {
public:
    UserCache();

    std::shared_ptr<User> AddUserIfNotExist(const std::shared_ptr<Account>& account,
                                            const std::shared_ptr<SDKRoot>& root);
    // Exact key, or with `scan` the first user whose address is the key or
    // whose profile includes it.
    std::shared_ptr<User> GetUser(const std::string& key, bool scan);
    // Removes the user under the key (and its other key), then unloads it.
    void RemoveUser(const std::string& key);
    // Removes every user, then unloads each once.
    void Clear();
    void ForEachUser(const std::function<void(const std::shared_ptr<User>&)>& fn);

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<User>> users_;
};

}  // namespace wan
