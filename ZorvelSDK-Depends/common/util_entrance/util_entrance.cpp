/*
 * Puts the injected platform services into the process-wide holder slot by slot, each under its
 * own lock, so a concurrent reader may briefly see new services beside old ones.
 */
#include "ZorvelSDK-Depends/zorvel_gen/util_entrance.h"

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace zorvel_gen {

void UtilEntrance::InjectPlatformImp(const std::shared_ptr<PlatformThreadFactory>& thread_factory,
                                     const std::shared_ptr<PlatformFileManager>& file_manager,
                                     const std::shared_ptr<PlatformTimer>& timer,
                                     const std::shared_ptr<PlatformTimezoneProvider>& timezone_provider) {
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    holder->thread_factory = thread_factory;
    holder->timer = timer;
    holder->file_manager = file_manager;
    holder->timezone_provider = timezone_provider;
    // Made from the argument; with a null factory the slot is cleared.
    holder->main_thread = thread_factory ? thread_factory->CreateThread("main", ThreadType::MAIN) : nullptr;
}

}  // namespace zorvel_gen
