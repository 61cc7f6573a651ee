// The process-wide holder of the injected platform services.
//
// Filled while the framework loads (before any application code runs) and
// read afterwards from any thread. Each field may be read from any thread
// while it is injected again or cleared (InjectedService).
#pragma once

#include <memory>

#include "ZorvelSDK-Depends/common/util_entrance/injected_service.h"
#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_file_manager.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread_factory.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timer.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timezone_provider.h"

namespace zorvel {

class ZORVEL_EXPORT GlobalNativeImpHolder {
public:
    // Creates the holder on the first call (once, even under concurrent first
    // calls) and returns the same object ever after. Returned by reference:
    // callers on hot paths need not touch its reference count.
    static const std::shared_ptr<GlobalNativeImpHolder>& sharedInstance();

    InjectedService<zorvel_gen::PlatformThreadFactory> thread_factory;
    InjectedService<zorvel_gen::PlatformTimer> timer;
    InjectedService<zorvel_gen::PlatformFileManager> file_manager;
    InjectedService<zorvel_gen::PlatformTimezoneProvider> timezone_provider;
    // The platform thread "main" (type MAIN), made at injection.
    InjectedService<zorvel_gen::PlatformThread> main_thread;
};

}  // namespace zorvel
