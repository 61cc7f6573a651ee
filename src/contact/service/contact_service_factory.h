// The contacts kit's service factory ("contact"): the kit's tables in every
// user database, the "contact" sync entities once per process, and for
// every account that loads its contact service, in slot 7 of the user's
// pool and registered with the sync dispatcher as the user's worker of
// type 1 (unregistered when the account unloads).
//
// Threads: the registry calls it where the SDK and the accounts are set up.
#pragma once

#include <memory>
#include <string>

#include "src/contact/service/contact_persistent_service.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class ContactServiceFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "contact";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return &persistentService_; }
    // Registers the contact sync entity factory under "contact".
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>& user) override;
    void ReleaseService(User& user) override;
    void ResetService(const std::shared_ptr<User>&) override {}

private:
    ContactPersistentService persistentService_;
};

}  // namespace wan
