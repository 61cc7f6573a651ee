/*
 * Puts an alarm's code, message and argument into one error line, such as "alarm 7: timeout
 * retry", under its module and monitor point.
 */
#include "platform/linux/linux_robot.h"

#include "driver/util/log_line.h"

namespace zorvel::platform {

void LinuxRobot::alarm(const std::string& module, const std::string& monitorPoint, int32_t errCode,
                       const std::string& errMsg, const std::string& arg) {
    wan::LogError(module, monitorPoint, "", "alarm %d: %s %s", errCode, errMsg.c_str(), arg.c_str());
}

}  // namespace zorvel::platform
