// The standard-protocol kit's registration with the service registry:
// when the SDK sets up its process-wide services it makes the one login
// router, hands it the account module and puts it in slot 21 of the SDK
// root's pool. The kit has no tables and no per-user service.
//
// Installed by `zorvel_gen::LoginRouter::InstallIMAPSMTPSupport`; the
// registry keeps the first factory of a name, so installing twice changes
// nothing.
#pragma once

#include <string>

#include "src/skeleton/registry/service_factory.h"

namespace wan {

class StdProtocolServiceFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "std_protocol";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return nullptr; }
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>&) override {}
    void ReleaseService(User&) override {}
    void ResetService(const std::shared_ptr<User>&) override {}
};

}  // namespace wan
