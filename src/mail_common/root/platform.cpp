#include "src/mail_common/root/platform.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "src/mail_common/push/push_service.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/root/mail_root.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "src/skeleton/user/user_profile.h"

namespace wan {

namespace {

std::mutex& instanceMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

}  // namespace

std::shared_ptr<Platform> Platform::GetInstance() {
    auto root = SDKRoot::Process();
    if (!root) return nullptr;
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (auto platform = std::dynamic_pointer_cast<Platform>(root->Get(kRootSlotPlatform))) return platform;
    auto platform = std::make_shared<Platform>(root);
    root->Set(platform);
    return platform;
}

Platform::Platform(std::weak_ptr<SDKRoot> root) : root_(std::move(root)) {}

std::shared_ptr<MailRoot> Platform::RootOf(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return nullptr;
    return std::dynamic_pointer_cast<MailRoot>(user->pool()->Get(kUserSlotMailRoot));
}

std::shared_ptr<zorvel_gen::MailRoot> Platform::GetRoot(const std::shared_ptr<zorvel_gen::User>& user) {
    auto own = std::dynamic_pointer_cast<User>(user);
    if (!own) return nullptr;
    if (own->unloaded()) return GetRootByEmail(own->email());
    return RootOf(own);
}

std::shared_ptr<zorvel_gen::MailRoot> Platform::GetRootByEmail(const std::string& email) {
    auto root = root_.lock();
    auto cache = root ? root->userCache() : nullptr;
    if (!cache) return nullptr;
    return RootOf(cache->GetUser(email, false));
}

std::vector<std::shared_ptr<zorvel_gen::AddressEntry>> Platform::AddressEntriesForSend() {
    std::vector<std::shared_ptr<zorvel_gen::AddressEntry>> entries;
    auto root = root_.lock();
    auto cache = root ? root->userCache() : nullptr;
    if (!cache) return entries;
    // The cache lists a user under each of its keys; each is visited once,
    // in a fixed order, and no profile is read under the cache's lock.
    std::vector<std::shared_ptr<User>> users;
    cache->ForEachUser([&users](const std::shared_ptr<User>& user) {
        if (user) users.push_back(user);
    });
    std::sort(users.begin(), users.end(), [](const std::shared_ptr<User>& a, const std::shared_ptr<User>& b) {
        return a->email() != b->email() ? a->email() < b->email() : a.get() < b.get();
    });
    users.erase(std::unique(users.begin(), users.end()), users.end());

    std::unordered_set<std::string> taken;
    auto add = [&](const std::string& email, const std::string& name, const std::shared_ptr<User>& user) {
        if (!taken.insert(email).second) return;
        entries.push_back(std::make_shared<AddressEntry>(email, name, user));
    };
    for (const auto& user : users) {
        auto profile = user->profile();
        if (!profile) {
            add(user->email(), user->name(), user);
            continue;
        }
        const auto aliases = profile->aliases();
        if (aliases.empty()) {
            add(user->email(), user->name(), user);
        } else {
            for (const auto& alias : aliases) add(alias, "", user);
        }
        for (const auto& address : profile->popAccounts()) add(address, "", user);
        for (const auto& address : profile->smtpAccounts()) add(address, "", user);
    }
    return entries;
}

std::shared_ptr<PushService> Platform::push() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pushService_) pushService_ = PushService::Create(root_);
    return pushService_;
}

std::shared_ptr<zorvel_gen::PushService> Platform::pushService() { return push(); }

}  // namespace wan
