// The display-name kit's process-wide objects: `wan::DisplayNameModule`
// (slot 13 of the SDK root's pool) keeps one resolver per account, keyed
// by the account's userID, and forwards each operation to it;
// `wan::DisplayNameService` (slot 14) is the same per user. The module
// drops the addresses of changed contacts ("contactChanged") from every
// resolver's contacts cache. `wan::DisplayNameFactory` ("display_name")
// makes both when the SDK sets up its process-wide services.
//
// Threads: any thread; the resolver map and the observer's registration are
// guarded by the module's lock, which is never held while a resolver works.
// A null account or user is answered like an empty lookup (the placeholder
// at once, no handle) and changes nothing.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "assistant/displayname/zorvel_gen/display_name.h"
#include "driver/event/notification_center.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class DisplayNameHandler;
class SDKContext;
class WebDisplayNames;

class DisplayNameModule final : public zorvel_gen::DisplayNameModule,
                                public BaseObject,
                                public std::enable_shared_from_this<DisplayNameModule> {
public:
    explicit DisplayNameModule(std::shared_ptr<SDKContext> sdkContext);
    ~DisplayNameModule() override;

    int32_t GetObjectID() override { return kRootSlotDisplayNameModule; }

    // The account's resolver, made on first use; null for a null account.
    std::shared_ptr<DisplayNameHandler> handlerWithAccount(const std::shared_ptr<Account>& account);
    // The same, without a reference: the module keeps every resolver it
    // made for as long as it lives, so the pointer holds while the module
    // does.
    DisplayNameHandler* residentHandler(const std::shared_ptr<Account>& account);
    // The resolvers made so far (for the contact-change flush and tests).
    std::vector<std::shared_ptr<DisplayNameHandler>> handlers();
    // The web container's own resolvers, which the module keeps alive and
    // flushes on contact changes too.
    const std::shared_ptr<WebDisplayNames>& webDisplayNames() const { return webNames_; }

    std::string displayNameFromMemoryCache(const std::string& address, const std::string& placeholderName,
                                           int32_t matchDomain, const std::shared_ptr<Account>& account) override;
    std::shared_ptr<zorvel_gen::ICancel> matchDisplayName(
        const std::string& address, const std::string& placeholderName, int32_t matchDomain,
        const std::shared_ptr<Account>& account,
        const std::shared_ptr<zorvel_gen::MatchDisplayNameCallback>& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> matchDisplayNames(
        const zorvel_gen::DisplayNameMaps& addresses, int32_t matchDomain, const std::shared_ptr<Account>& account,
        const std::shared_ptr<zorvel_gen::MatchDisplayNamesCallback>& callback) override;
    void cancelMatchOperation(const std::shared_ptr<Account>& account) override;
    void cancelAllMatchOperation() override;
    void setRefreshDataDuration(int32_t kind, int64_t seconds, const std::shared_ptr<Account>& account) override;
    void setExpired(int32_t kind, const std::shared_ptr<Account>& account) override;
    void clearCache(const std::vector<std::string>& addresses, int32_t matchDomain,
                    const std::shared_ptr<Account>& account) override;

    // Registers the "contactChanged" observer once.
    void observeContactChanges();
    // The user with this id signed out: the lookups its resolvers (the
    // module's and the web container's) are running are cancelled.
    void endSession(const std::string& userID);

private:

    const std::shared_ptr<SDKContext> sdkContext_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<DisplayNameHandler>> resolvers_;
    NotificationCenter::RegistrationPtr contactObserver_;
    std::atomic<bool> observing_{false};
    const std::shared_ptr<WebDisplayNames> webNames_;
};

class DisplayNameService final : public zorvel_gen::DisplayNameService, public BaseObject {
public:
    int32_t GetObjectID() override { return kRootSlotDisplayNameService; }

    std::string displayNameFromMemoryCache(const std::string& address, const std::string& placeholderName,
                                           int32_t matchDomain, const std::shared_ptr<zorvel_gen::User>& user) override;
    std::shared_ptr<zorvel_gen::ICancel> matchDisplayName(
        const std::string& address, const std::string& placeholderName, int32_t matchDomain,
        const std::shared_ptr<zorvel_gen::User>& user,
        const std::shared_ptr<zorvel_gen::MatchDisplayNameCallback>& callback) override;
    void cancelMatchOperation(const std::shared_ptr<zorvel_gen::User>& user) override;
    void cancelAllMatchOperation() override;
    void setRefreshDataDuration(int32_t kind, int64_t seconds, const std::shared_ptr<zorvel_gen::User>& user) override;
    void setExpired(int32_t kind, const std::shared_ptr<zorvel_gen::User>& user) override;
    void clearCache(const std::vector<std::string>& addresses, int32_t matchDomain,
                    const std::shared_ptr<zorvel_gen::User>& user) override;
};

class DisplayNameFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "display_name";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return nullptr; }
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>&) override {}
    // A user's session ends (its sign-out, or the user leaves the SDK):
    // its running lookups are cancelled (`endSession`).
    void ReleaseService(User& user) override;
    void ResetService(const std::shared_ptr<User>&) override {}

private:
    std::mutex mutex_;
    std::weak_ptr<DisplayNameModule> module_;
};

}  // namespace wan
