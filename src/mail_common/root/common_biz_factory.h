// The service factory of the mail-common kit ("common").
//
// Its account-independent set-up makes the kit's process-wide objects into
// the SDK root's pool: the sync dispatcher (slot 1) and the increment
// producer (slot 23); the push side adds its own there; the folder kit's
// module (slot 9), data trigger (slot 15) and agent provider (slot 20), the
// "folder" item entities and the push channel's folder-list refresh. Its persistent
// service is the kit's table step.
//
// Threads: as every service factory (service_factory.h).
#pragma once

#include <memory>
#include <string>

#include "src/mail_common/root/common_biz_persistent_service.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class CommonBizFactory : public ServiceFactory {
public:
    static constexpr const char* kName = "common";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return &persistentService_; }
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>& user) override;
    void ReleaseService(User& user) override;
    void ResetService(const std::shared_ptr<User>& user) override;

private:
    CommonBizPersistentService persistentService_;
};

}  // namespace wan
