// The cloud drive's service factory, named "netdisk": its process-wide step
// installs the drive's message-queue registries, its per-user step puts the
// user's drive service into slot 9 of the user's pool; its persistent service owns
// the drive's table in each user database.
//
// Threads: called by the service registry on "main".
#pragma once

#include <memory>
#include <string>

#include "netdisk/service/cfile_persistent_service.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class CFileServiceFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "netdisk";

    // Registers one factory for the process; later calls do nothing.
    static void Install();

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return &persistent_; }
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>& user) override;
    void ReleaseService(User& user) override;
    void ResetService(const std::shared_ptr<User>& user) override;

private:
    CFilePersistentService persistent_;
};

}  // namespace wan
