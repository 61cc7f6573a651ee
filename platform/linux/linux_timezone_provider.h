#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timezone_provider.h"

namespace zorvel::platform {

// The system zone from $TZ, then /etc/timezone, then the /etc/localtime link.
// Dates ask for it on every construction in the local zone, so what the
// files say is remembered for a second rather than read each time.
class ZORVEL_EXPORT LinuxTimezoneProvider final : public zorvel_gen::PlatformTimezoneProvider {
public:
    std::string CurrentSystemTimeZoneID() override;

private:
    std::mutex mutex_;
    std::string cached_;
    std::chrono::steady_clock::time_point read_at_{};
    bool has_cached_ = false;
};

}  // namespace zorvel::platform
