// The alarm robot on Linux: alarms are written to the log at error level and
// go nowhere else.
#pragma once

#include "driver/zorvel_gen/robot.h"

namespace zorvel::platform {

class LinuxRobot final : public zorvel_gen::Robot {
public:
    void alarm(const std::string& module, const std::string& monitorPoint, int32_t errCode, const std::string& errMsg,
               const std::string& arg) override;
};

}  // namespace zorvel::platform
