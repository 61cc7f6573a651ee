// The process-wide holder of the injected platform services.
//
// Filled once while the framework loads (before any application code runs)
// and only read afterwards, from any thread, without a lock.
#pragma once

#include <memory>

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

    std::shared_ptr<zorvel_gen::PlatformThreadFactory> thread_factory;
    std::shared_ptr<zorvel_gen::PlatformTimer> timer;
    std::shared_ptr<zorvel_gen::PlatformFileManager> file_manager;
    std::shared_ptr<zorvel_gen::PlatformTimezoneProvider> timezone_provider;
    // The platform thread "main" (type MAIN), made at injection.
    std::shared_ptr<zorvel_gen::PlatformThread> main_thread;
};

}  // namespace zorvel
