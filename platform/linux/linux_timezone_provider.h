#pragma once

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timezone_provider.h"

namespace zorvel::platform {

// The system zone from $TZ, then /etc/timezone, then the /etc/localtime link.
class ZORVEL_EXPORT LinuxTimezoneProvider final : public zorvel_gen::PlatformTimezoneProvider {
public:
    std::string CurrentSystemTimeZoneID() override;
};

}  // namespace zorvel::platform
