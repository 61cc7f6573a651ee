#pragma once

#include <string>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel_gen {

class ZORVEL_EXPORT PlatformTimezoneProvider {
public:
    virtual ~PlatformTimezoneProvider() = default;

    // The system's zone in the time-zone database's form ("Asia/Shanghai").
    virtual std::string CurrentSystemTimeZoneID() = 0;
};

}  // namespace zorvel_gen
