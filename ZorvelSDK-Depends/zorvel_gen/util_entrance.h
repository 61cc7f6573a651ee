#pragma once

#include <memory>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_file_manager.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread_factory.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timer.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timezone_provider.h"

namespace zorvel_gen {

class ZORVEL_EXPORT UtilEntrance {
public:
    virtual ~UtilEntrance() = default;

    // Fills the process-wide holder and makes the platform thread "main"
    // (type MAIN) through the new factory. Runs while the framework loads.
    static void InjectPlatformImp(const std::shared_ptr<PlatformThreadFactory>& thread_factory,
                                  const std::shared_ptr<PlatformFileManager>& file_manager,
                                  const std::shared_ptr<PlatformTimer>& timer,
                                  const std::shared_ptr<PlatformTimezoneProvider>& timezone_provider);
};

}  // namespace zorvel_gen
