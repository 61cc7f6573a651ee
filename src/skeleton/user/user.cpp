/*
 * Answers questions about a person from the account row given at construction, with the nickname
 * taken from the profile once SetProfile has supplied one. Renewed tokens take another path: they
 * go into the table and then to the RPC client, while the row object held here stays unchanged.
 * Unload ends the user's working life by clearing the pool and telling the service manager, and it
 * is called from the destructor too, in case nobody did so earlier.
 */
#include "src/skeleton/user/user.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/cache/cache_center.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user_cache.h"
#include "src/skeleton/user/user_profile.h"

namespace wan {

User::User(std::shared_ptr<Account> account, std::shared_ptr<SDKContext> context, std::weak_ptr<SDKRoot> root)
    : context_(std::move(context)),
      account_(std::move(account)),
      root_(std::move(root)),
      pool_(std::make_shared<ObjectPool>(kUserPoolSize)) {}

// A missing root, entrance or account module ends the search with a null account. The address must
// match exactly, and the first match is taken.
User::User(const std::string& email, std::weak_ptr<SDKRoot> root)
    : context_(SDKContext::sharedInstance()), root_(std::move(root)), pool_(std::make_shared<ObjectPool>(kUserPoolSize)) {
    auto r = root_.lock();
    auto entrance = r ? r->entrance() : nullptr;
    auto module = entrance ? entrance->accountModule() : nullptr;
    if (!module) return;
    for (const auto& candidate : std::static_pointer_cast<AccountModule>(module)->getAllAccounts()) {
        if (candidate && candidate->email() == email) {
            account_ = candidate;
            break;
        }
    }
}

User::~User() { Unload(); }

std::string User::userId() { return account_->userID(); }

// The master account stands in for an empty address, so the answer is empty only when both are.
std::string User::email() { return account_->email().empty() ? account_->masterAccount() : account_->email(); }

// Tries the profile's nickname, the account's nickname, the part before '@' and last the whole
// address. For example "ann@host" gives "ann", while "@host" has nothing before the sign and is
// returned whole.
std::string User::name() {
    if (auto p = userProfile()) {
        std::string nick = p->nickName();
        if (!nick.empty()) return nick;
    }
    if (!account_->nickname().empty()) return account_->nickname();
    const std::string& address = account_->email();
    const size_t at = address.find('@');
    if (at != std::string::npos && at > 0) return address.substr(0, at);
    return address;
}

bool User::isRetrieval() { return account_->isRetrievalAccount(); }
bool User::isMirror() { return account_->isMirror(); }
int32_t User::type() { return account_->accountType(); }
int32_t User::protocolType() { return account_->emailProtocolType(); }
int32_t User::status() { return account_->retrievalStatus(); }

std::shared_ptr<zorvel_gen::SessionObserver> User::observer() { return shared_from_this(); }

// Uses the row's own address, without the master account fallback of email().
std::shared_ptr<zorvel_gen::LocalCache> User::localCache(const std::string& name) {
    return CacheCenter::sharedInstance()->GetCache(name, account_->email(), "");
}

std::vector<std::shared_ptr<zorvel_gen::LocalCache>> User::allLocalCaches() {
    std::vector<std::shared_ptr<zorvel_gen::LocalCache>> caches;
    for (auto& cache : CacheCenter::sharedInstance()->GetCachesMatching(account_->email())) caches.push_back(cache);
    return caches;
}

std::shared_ptr<zorvel_gen::UserProfile> User::profile() { return userProfile(); }

// Returns a counted reference, so a caller can go on using its profile after SetProfile has put
// another in place.
std::shared_ptr<UserProfile> User::userProfile() {
    std::lock_guard<std::mutex> lock(profileMutex_);
    return profile_;
}

void User::SetProfile(const std::shared_ptr<AccountProfile>& profile) {
    // The new profile is built before the lock is taken, which keeps the locked part down to a
    // pointer assignment.
    auto made = std::make_shared<UserProfile>(account_, profile);
    std::lock_guard<std::mutex> lock(profileMutex_);
    profile_ = std::move(made);
}

void User::OnRrefresh(const std::string& accessToken, const std::string& refreshToken) {
    auto context = context_ ? context_->rootContext() : nullptr;
    if (!context || !account_) return;
    // The transaction works on copies and captures no `this`, so it can finish even if the user is
    // destroyed meanwhile.
    const std::string email = account_->email();
    context->executeReadWrite2([email, accessToken, refreshToken](
                                   const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                   gem::TransactionCompletion& completion) {
        // The row is read again inside the transaction, so the tokens are set on its current
        // content and not on the older row object in account_.
        auto query = Account::queryWithCondition("email = ?", connection);
        if (!query) return;
        query->bind(email);
        auto rows = Account::objectsFromQuery(query);
        if (rows.empty() || !rows.front()) return;
        auto changed = rows.front()->mutableCopy();
        changed->setAccessToken(accessToken);
        changed->setRefreshToken(refreshToken);
        // Leaving here, or at one of the returns above, sets no completion, and the RPC client
        // then keeps its present token.
        if (!changed->updateObject(connection)) return;
        completion = [email, accessToken](const gem::TransactionResult& result) {
            // The client learns of the token only after the commit, so it does not run with one
            // that the table failed to keep.
            if (!result.committed()) return;
            auto post = [email, accessToken] {
                if (auto client = RPCClientFactory::sharedInstance()->get_client(email)) client->setToken(accessToken);
                LogInfo("User", "OnRrefresh", "", "token of %s renewed", email.c_str());
            };
            const auto& holder = zorvel::GlobalNativeImpHolder::sharedInstance();
            if (holder->main_thread) holder->main_thread->DispatchAsync(post);
        };
    });
}

acd::ACDVariant User::valueForKey(const std::string& key) const {
    return account_ ? account_->valueForKey(key) : acd::ACDVariant();
}

void User::Unload() {
    // exchange reads and sets the flag in one step, so of two threads arriving together just one
    // goes on.
    if (unloaded_.exchange(true)) return;
    // The pool is cleared even when the root is gone; only the service manager's part below needs
    // the root.
    pool_->Clear();
    auto root = root_.lock();
    auto manager = root ? root->serviceManager() : nullptr;
    // The user may be on its way out (destructor): the services get a
    // reference for the length of the call, never a pointer they could keep.
    if (manager) manager->UnloadServices(*this);
}

std::shared_ptr<SDKEntrance> User::entrance() {
    auto root = root_.lock();
    return root ? root->entrance() : nullptr;
}

// A row that is not an Account gives null, as does a missing root or cache. For an address already
// cached the existing user is returned with the row it was first built from, so rebuilding the
// list keeps user objects and their pools.
std::shared_ptr<acd::IACDKV> User::UserBuilder::build(const std::shared_ptr<acd::IACDKV>& row,
                                                      const std::shared_ptr<gem::ReadConnection>&) {
    auto account = std::dynamic_pointer_cast<Account>(row);
    if (!account) return nullptr;
    LogDebug("User::UserBuilder", "BuildModel", "", "account(%s)", account->email().c_str());
    auto root = SDKRoot::Process();
    auto cache = root ? root->userCache() : nullptr;
    if (!cache) return nullptr;
    return cache->AddUserIfNotExist(account, root);
}

}  // namespace wan
