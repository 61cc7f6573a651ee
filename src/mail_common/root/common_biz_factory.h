// The service factory of the mail-common kit ("common").
//
// At SDK set-up it registers the notification names the core forwards to
// the user interface and makes the kit's process-wide objects in the SDK
// root's pool: the mailbox data source (slot 24), the folder kit's agent
// provider (20), module (9) and data trigger (15), the file module (10,
// through its seam), the push channel's module container (16), the
// increment producer (23) and the sync dispatcher (1); it adds the folder
// module to the account module's login observers and registers the item
// entities "folder", "signature" (through its seam) and "profile". When an
// account loads it makes the user's mail root (user slot 1) and registers
// it with the mailbox data source; when a user is unloaded the root leaves
// the data source, the user's item sync service is dropped and its push
// channel stopped. Its persistent service is the kit's table step.
//
// The mail, calendar and contact kits each install the kit
// (`InstallMailCommonKit`) before their own factories; the registry keeps
// the first factory of a name, so exactly one of each is active.
//
// Threads: as every service factory (service_factory.h). The seams may be
// set on any thread (they are locked).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "src/mail_common/root/common_biz_persistent_service.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class BaseObject;
class ISyncEntityFactory;
class SDKContext;

class CommonBizFactory : public ServiceFactory {
public:
    static constexpr const char* kName = "common";

    // The names forwarded to the platform's notification observer, in the
    // order they are registered.
    static const std::vector<std::string>& ForwardedNotifications();

    // Seams the attachments and signatures kit fills: what makes the file
    // module (slot 10) and the entities of "signature" items. That kit is
    // built above this one, which never includes it. Unset, slot 10 stays
    // empty and no "signature" entity is registered.
    using FileModuleMaker = std::function<std::shared_ptr<BaseObject>(const std::shared_ptr<SDKContext>& context)>;
    static void SetFileModuleMaker(FileModuleMaker maker);
    static void SetSignatureEntityFactory(ISyncEntityFactory* factory);

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return &persistentService_; }
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>& user) override;
    void ReleaseService(User& user) override;
    void ResetService(const std::shared_ptr<User>& user) override;

private:
    CommonBizPersistentService persistentService_;
};

// Registers the kit's factories with the service registry: "common", then
// "profile" (the account profile kit). A later call registers nothing new.
void InstallMailCommonKit();

}  // namespace wan
