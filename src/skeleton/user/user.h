// A signed-in user: the core's view of one account of the account database
// as a person. It answers what the user interface asks about the person,
// owns the per-user object pool into which the kits put their per-user
// services, names the user's local caches, carries the profile and receives
// renewed tokens.
//
// Users are made and kept by the user cache of the SDK root, at most one per
// account address. Getters read the account row the user was built with and
// may be called from any thread; the profile pointer is guarded by a lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acd/model_builder_ex.h"
#include "acd/values/iacd_kv.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/zorvel_gen/user.h"

namespace wan {

class Account;
class AccountProfile;
class SDKContext;
class SDKEntrance;
class SDKRoot;
class UserProfile;

class User final : public zorvel_gen::User,
                   public zorvel_gen::SessionObserver,
                   public acd::IACDKV,
                   public std::enable_shared_from_this<User> {
public:
    // Turns the rows of the account table into users for the live user list;
    // every row shown gets a user in the process cache.
    class UserBuilder final : public acd::ModelBuilderEx {
    public:
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;
    };

    User(std::shared_ptr<Account> account, std::shared_ptr<SDKContext> context, std::weak_ptr<SDKRoot> root);
    // The account of the address among the account module's accounts; null
    // when there is none (such a user must not be asked account values).
    User(const std::string& email, std::weak_ptr<SDKRoot> root);
    ~User() override;

    // zorvel_gen::User
    std::string userId() override;
    std::string email() override;
    std::string name() override;
    bool isRetrieval() override;
    bool isMirror() override;
    int32_t type() override;
    int32_t protocolType() override;
    int32_t status() override;
    std::shared_ptr<zorvel_gen::SessionObserver> observer() override;
    std::shared_ptr<zorvel_gen::LocalCache> localCache(const std::string& name) override;
    std::vector<std::shared_ptr<zorvel_gen::LocalCache>> allLocalCaches() override;
    std::shared_ptr<zorvel_gen::UserProfile> profile() override;

    // zorvel_gen::SessionObserver: stores the renewed tokens in the account
    // row and, after the commit, hands the access token to the account's RPC
    // client on "main". Tokens are never logged.
    void OnRrefresh(const std::string& accessToken, const std::string& refreshToken) override;

    // acd::IACDKV: the account row's columns; class name "User".
    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "User"; }

    void SetProfile(const std::shared_ptr<AccountProfile>& profile);
    std::shared_ptr<UserProfile> userProfile();
    // Releases the per-user services once; later calls do nothing.
    void Unload();
    bool unloaded() const { return unloaded_.load(); }

    const std::shared_ptr<Account>& account() const { return account_; }
    const std::shared_ptr<ObjectPool>& pool() const { return pool_; }
    std::shared_ptr<SDKEntrance> entrance();
    // The SDK root the user was made under; null once it is gone.
    std::shared_ptr<SDKRoot> root() const { return root_.lock(); }

private:
    const std::shared_ptr<SDKContext> context_;
    std::shared_ptr<Account> account_;
    std::mutex profileMutex_;
    std::shared_ptr<UserProfile> profile_;
    const std::weak_ptr<SDKRoot> root_;
    const std::shared_ptr<ObjectPool> pool_;
    std::atomic<bool> unloaded_{false};
};

}  // namespace wan
