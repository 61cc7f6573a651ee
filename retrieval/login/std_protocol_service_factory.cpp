#include "retrieval/login/std_protocol_service_factory.h"

#include <memory>

#include "retrieval/login/login_router_impl.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace zorvel_gen {

void LoginRouter::InstallIMAPSMTPSupport() {
    wan::ServiceManager::RegistServiceFactory(new wan::StdProtocolServiceFactory());
}

}  // namespace zorvel_gen

namespace wan {

void StdProtocolServiceFactory::LoadAccountIndependentService(SDKRoot* root) {
    if (!root) return;
    auto router = std::make_shared<LoginRouterImpl>();
    auto entrance = root->entrance();
    router->SetAccountModule(entrance ? entrance->GetAccountModule() : nullptr);
    root->Set(router);
}

}  // namespace wan
