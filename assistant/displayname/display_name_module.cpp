/*
 * Carries a display-name request from a user, or straight from an account, to the one resolver
 * kept for that account's userID. The service half turns the user into an account and finds the
 * module through the SDK root; the module finds or makes the resolver under `mutex_` and calls it
 * once the lock is released. With no module, account or resolver, lookups fall back to the
 * placeholder or the address, and the other operations do nothing. The factory builds and
 * publishes both objects. Sign-outs and contact changes arrive from outside and reach the web
 * container's resolvers as well as the module's.
 */
#include "assistant/displayname/display_name_module.h"

#include <utility>

#include "account.h"
#include "assistant/displayname/display_name_handler.h"
#include "assistant/displayname/web_display_names.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/account/account_observers.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace zorvel_gen {

// Null while there is no root, and also when the slot is empty or holds an object of another type,
// so callers must test the result.
std::shared_ptr<DisplayNameModule> DisplayNameModule::GetInstance() {
    auto root = wan::SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<DisplayNameModule>(root->Get(wan::kRootSlotDisplayNameModule)) : nullptr;
}

std::shared_ptr<DisplayNameService> DisplayNameService::GetInstance() {
    auto root = wan::SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<DisplayNameService>(root->Get(wan::kRootSlotDisplayNameService)) : nullptr;
}

// Only the factory is registered here; the module and the service are made later, in
// `LoadAccountIndependentService`.
void DisplayNameService::Install() { wan::ServiceManager::RegistServiceFactory(new wan::DisplayNameFactory()); }

}  // namespace zorvel_gen

namespace wan {

namespace {

// Same value as `DisplayNameSource::Contacts`, so a contact change leaves the address book's and
// the service's cached names alone.
constexpr int32_t kContactsKind = 2;

// A null user, or one that is not a `wan::User`, gives a null account, which the module answers
// with the placeholder.
std::shared_ptr<Account> accountOfUser(const std::shared_ptr<zorvel_gen::User>& user) {
    auto wanUser = std::dynamic_pointer_cast<User>(user);
    return wanUser ? wanUser->account() : nullptr;
}

std::shared_ptr<DisplayNameModule> processModule() {
    return std::dynamic_pointer_cast<DisplayNameModule>(zorvel_gen::DisplayNameModule::GetInstance());
}

}  // namespace

namespace {

// Tells the module of each sign-out, so that the account's running lookups
// end with its session.
class DisplayNameLogoutObserver final : public ILoginObserver {
public:
    // Held weakly so that a registered observer does not keep the module alive; once the module is
    // gone, a sign-out is ignored.
    explicit DisplayNameLogoutObserver(std::weak_ptr<DisplayNameModule> module) : module_(std::move(module)) {}
    void OnLoginSuccess(const std::shared_ptr<Account>&) override {}
    void OnLogout(const std::shared_ptr<Account>& account) override {
        auto module = module_.lock();
        if (module && account) module->endSession(account->userID());
    }

private:
    const std::weak_ptr<DisplayNameModule> module_;
};

}  // namespace

// The module gets its web names and its contact observer before `root->Set` makes it reachable, so
// nobody fetching it from the root meets it half set up.
void DisplayNameFactory::LoadAccountIndependentService(SDKRoot* root) {
    if (!root) return;
    auto module = std::make_shared<DisplayNameModule>(SDKContext::sharedInstance());
    module->webDisplayNames()->Install();
    // Cannot move into the constructor: `weak_from_this` is empty until a shared pointer owns the
    // module, and the observer would then never reach it.
    module->observeContactChanges();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        module_ = module;
    }
    root->Set(module);
    root->Set(std::make_shared<DisplayNameService>());
    auto entrance = root->entrance();
    // Without an entrance or an account module no sign-out observer is added, and sessions then
    // end through `ReleaseService` alone.
    if (auto accounts = entrance ? std::dynamic_pointer_cast<AccountModule>(entrance->accountModule()) : nullptr) {
        accounts->AddLoginObserver(std::make_shared<DisplayNameLogoutObserver>(module));
    }
}

// One sign-out can arrive both here and through the observer, so `endSession` has to tolerate
// being called twice for the same user.
void DisplayNameFactory::ReleaseService(User& user) {
    std::shared_ptr<DisplayNameModule> module;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        module = module_.lock();
    }
    if (module) module->endSession(user.userId());
}

void DisplayNameModule::endSession(const std::string& userID) {
    std::shared_ptr<DisplayNameHandler> own;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Uses `find`, not `operator[]`, so that ending a session never makes a resolver. The one
        // found stays in the map and serves the same userID again at its next sign-in.
        if (const auto found = resolvers_.find(userID); found != resolvers_.end()) own = found->second;
    }
    if (own) own->endSession();
    if (auto web = webNames_->existingResolver(userID)) web->endSession();
}

// `webNames_` is built from the member because the parameter has already been moved from. This
// relies on `sdkContext_` being declared before `webNames_` in the class.
DisplayNameModule::DisplayNameModule(std::shared_ptr<SDKContext> sdkContext)
    : sdkContext_(std::move(sdkContext)), webNames_(std::make_shared<WebDisplayNames>(sdkContext_)) {}

DisplayNameModule::~DisplayNameModule() {
    if (contactObserver_) {
        if (auto center = NotificationCenter::defaultCenter()) center->removeObserver(contactObserver_);
    }
}

void DisplayNameModule::observeContactChanges() {
    // Every call asks this first: the memory-cache answer must not take the
    // notification centre's process-wide lock each time.
    if (observing_.load(std::memory_order_acquire)) return;
    std::weak_ptr<DisplayNameModule> weak = weak_from_this();
    auto center = NotificationCenter::defaultCenter();
    // `observing_` stays false here, so the next call that needs a resolver tries to register
    // again.
    if (!center) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Two threads can both pass the atomic check above; this second check, under the lock, leaves
    // a single registration.
    if (contactObserver_) return;
    // The callback captures a weak pointer because the centre keeps it: a strong one would hold
    // the module alive and its destructor, which removes the observer, would not run.
    contactObserver_ = center->addObserver("contactChanged", [weak](const std::shared_ptr<Notification>& notice) {
        auto self = weak.lock();
        if (!self || !notice) return;
        std::vector<std::string> addresses;
        auto data = notice->userInfo.find("data");
        if (data != notice->userInfo.end()) {
            for (const auto& element : data->second.array_items()) addresses.push_back(element["email"].string_value());
        }
        // `handlers()` returns a copy, so `mutex_` is free while the caches are flushed. A notice
        // without "data" still gets here, with an empty list.
        for (const auto& handler : self->handlers()) handler->clearCache(addresses, kContactsKind);
        for (const auto& handler : self->webNames_->resolvers()) handler->clearCache(addresses, kContactsKind);
    });
    // Set last, so a thread that reads true with acquire also sees the finished registration.
    observing_.store(true, std::memory_order_release);
}

// Takes a counted reference for callers that start or steer lookups. `shared_from_this` works
// because `residentHandler` makes every resolver with `make_shared`.
std::shared_ptr<DisplayNameHandler> DisplayNameModule::handlerWithAccount(const std::shared_ptr<Account>& account) {
    auto* handler = residentHandler(account);
    return handler ? handler->shared_from_this() : nullptr;
}

DisplayNameHandler* DisplayNameModule::residentHandler(const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    // Must come before the lock below: it locks `mutex_` itself, and a `std::mutex` cannot be
    // taken twice by one thread.
    observeContactChanges();
    const std::string& key = account->userID();
    std::lock_guard<std::mutex> lock(mutex_);
    // The empty slot is filled under the same lock, so two first calls for one userID share one
    // resolver. Its constructor runs with `mutex_` held and must not call back into the module.
    auto& handler = resolvers_[key];
    if (!handler) handler = std::make_shared<DisplayNameHandler>(account, sdkContext_);
    // Stays valid when the map rehashes, since that moves the shared pointers and not the
    // resolvers, and no entry is ever erased.
    return handler.get();
}

// A snapshot: resolvers made after the copy are not in it.
std::vector<std::shared_ptr<DisplayNameHandler>> DisplayNameModule::handlers() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<DisplayNameHandler>> all;
    for (const auto& [key, handler] : resolvers_) all.push_back(handler);
    return all;
}

std::string DisplayNameModule::displayNameFromMemoryCache(const std::string& address, const std::string& placeholder,
                                                          int32_t mask, const std::shared_ptr<Account>& account) {
    // No reference is taken: the resolver's thread takes and drops its own
    // on every step, and the count they share would move between the two
    // cores on every answer.
    auto* handler = residentHandler(account);
    // A placeholder "Ann" gives "Ann"; an empty one gives the address itself.
    if (!handler) return placeholder.empty() ? address : placeholder;
    return handler->displayNameFromMemoryCache(address, placeholder, mask);
}

std::shared_ptr<zorvel_gen::ICancel> DisplayNameModule::matchDisplayName(
    const std::string& address, const std::string& placeholder, int32_t mask, const std::shared_ptr<Account>& account,
    const std::shared_ptr<zorvel_gen::MatchDisplayNameCallback>& callback) {
    auto handler = handlerWithAccount(account);
    if (handler) return handler->matchDisplayName(address, placeholder, mask, account, callback);
    // Runs on the caller's thread before this method returns, so the caller must not hold a lock
    // its callback takes. The null handle means there is nothing left to cancel.
    if (callback) callback->call(address, placeholder.empty() ? address : placeholder);
    return nullptr;
}

std::shared_ptr<zorvel_gen::ICancel> DisplayNameModule::matchDisplayNames(
    const zorvel_gen::DisplayNameMaps& addresses, int32_t mask, const std::shared_ptr<Account>& account,
    const std::shared_ptr<zorvel_gen::MatchDisplayNamesCallback>& callback) {
    auto handler = handlerWithAccount(account);
    if (handler) return handler->matchDisplayNames(addresses, mask, account, callback);
    if (callback) {
        zorvel_gen::DisplayNameMaps answers;
        // Answers keep the positions of the questions, so an empty element still gets an empty
        // answer: [{a: ""}, {}, {b: "Bo"}] becomes [{a: "a"}, {}, {b: "Bo"}].
        for (const auto& element : addresses) {
            auto& answer = answers.emplace_back();
            if (!element.empty()) {
                const auto& [address, placeholder] = *element.begin();
                answer[address] = placeholder.empty() ? address : placeholder;
            }
        }
        callback->call(answers);
    }
    return nullptr;
}

void DisplayNameModule::cancelMatchOperation(const std::shared_ptr<Account>& account) {
    if (auto handler = handlerWithAccount(account)) handler->cancelAll();
}

// Covers the resolvers in `resolvers_`; those of the web container are not reached from here,
// unlike in `endSession`.
void DisplayNameModule::cancelAllMatchOperation() {
    for (const auto& handler : handlers()) handler->cancelAll();
}

void DisplayNameModule::setRefreshDataDuration(int32_t kind, int64_t seconds, const std::shared_ptr<Account>& account) {
    // Makes the resolver when there is none yet, so a duration set before the account's first
    // lookup is kept for it.
    if (auto handler = handlerWithAccount(account)) handler->setRefreshDataDuration(kind, seconds);
}

void DisplayNameModule::setExpired(int32_t kind, const std::shared_ptr<Account>& account) {
    if (auto handler = handlerWithAccount(account)) handler->setExpired(kind);
}

void DisplayNameModule::clearCache(const std::vector<std::string>& addresses, int32_t kind,
                                   const std::shared_ptr<Account>& account) {
    if (auto handler = handlerWithAccount(account)) handler->clearCache(addresses, kind);
}

std::string DisplayNameService::displayNameFromMemoryCache(const std::string& address, const std::string& placeholder,
                                                           int32_t mask, const std::shared_ptr<zorvel_gen::User>& user) {
    auto module = processModule();
    // Covers a missing module only; a null account is passed on and gets the same fallback inside
    // the module.
    if (!module) return placeholder.empty() ? address : placeholder;
    return module->displayNameFromMemoryCache(address, placeholder, mask, accountOfUser(user));
}

std::shared_ptr<zorvel_gen::ICancel> DisplayNameService::matchDisplayName(
    const std::string& address, const std::string& placeholder, int32_t mask,
    const std::shared_ptr<zorvel_gen::User>& user,
    const std::shared_ptr<zorvel_gen::MatchDisplayNameCallback>& callback) {
    auto module = processModule();
    if (module) return module->matchDisplayName(address, placeholder, mask, accountOfUser(user), callback);
    if (callback) callback->call(address, placeholder.empty() ? address : placeholder);
    return nullptr;
}

void DisplayNameService::cancelMatchOperation(const std::shared_ptr<zorvel_gen::User>& user) {
    if (auto module = processModule()) module->cancelMatchOperation(accountOfUser(user));
}

void DisplayNameService::cancelAllMatchOperation() {
    if (auto module = processModule()) module->cancelAllMatchOperation();
}

void DisplayNameService::setRefreshDataDuration(int32_t kind, int64_t seconds,
                                                const std::shared_ptr<zorvel_gen::User>& user) {
    // With no module the setting is dropped, not remembered for one made later.
    if (auto module = processModule()) module->setRefreshDataDuration(kind, seconds, accountOfUser(user));
}

void DisplayNameService::setExpired(int32_t kind, const std::shared_ptr<zorvel_gen::User>& user) {
    if (auto module = processModule()) module->setExpired(kind, accountOfUser(user));
}

void DisplayNameService::clearCache(const std::vector<std::string>& addresses, int32_t kind,
                                    const std::shared_ptr<zorvel_gen::User>& user) {
    if (auto module = processModule()) module->clearCache(addresses, kind, accountOfUser(user));
}

}  // namespace wan
