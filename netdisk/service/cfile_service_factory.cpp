#include "netdisk/service/cfile_service_factory.h"

#include "netdisk/queue/cfile_message_queue.h"
#include "src/skeleton/registry/service_manager.h"

namespace wan {

void CFileServiceFactory::Install() {
    // The registry keeps factories for the whole process and never owns them.
    static const bool installed = [] {
        ServiceManager::RegistServiceFactory(new CFileServiceFactory());
        return true;
    }();
    (void)installed;
}

void CFileServiceFactory::LoadAccountIndependentService(SDKRoot*) { InstallDriveQueueRegistries(); }

void CFileServiceFactory::CreateService(const std::shared_ptr<User>&) {}

void CFileServiceFactory::ReleaseService(User&) {}

void CFileServiceFactory::ResetService(const std::shared_ptr<User>&) {}

}  // namespace wan
