#include "netdisk/service/cfile_service_factory.h"

#include "netdisk/presenter/cfile_selection.h"
#include "netdisk/queue/cfile_message_queue.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "netdisk/service/cfile_service_imp.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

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

void CFileServiceFactory::CreateService(const std::shared_ptr<User>& user) {
    if (!user || !user->pool() || !user->account()) return;
    auto service = std::make_shared<CFileServiceImp>(SDKContext::sharedInstance(), user->account(), user->email());
    service->Setup();
    user->pool()->Set(service);
}

// The shared selection holds files of the user's drive: it does not carry
// them over to whoever signs in next.
void CFileServiceFactory::ReleaseService(User&) { runOnMain(ClearFileSelection); }

void CFileServiceFactory::ResetService(const std::shared_ptr<User>&) {}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<CFileService> CFileService::GetInstance(const std::shared_ptr<User>& user) {
    auto owner = std::dynamic_pointer_cast<wan::User>(user);
    if (!owner || !owner->pool()) return nullptr;
    return std::dynamic_pointer_cast<CFileService>(owner->pool()->Get(wan::kUserSlotCFileServiceImp));
}

void CFileService::Install() { wan::CFileServiceFactory::Install(); }

}  // namespace zorvel_gen
