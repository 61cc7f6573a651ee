/*
 * Creates the holder on first use and raises alarms through its robot.
 */
#include "driver/platform/platform_imp_holder.h"

#include "driver/util/log_line.h"

namespace wan {

std::shared_ptr<PlatformImpHolder> PlatformImpHolder::sharedInstance() {
    // Never deleted, so threads still running at process exit can go on using it.
    static auto* instance = new std::shared_ptr<PlatformImpHolder>(std::make_shared<PlatformImpHolder>());
    return *instance;
}

void ReportAlarm(const std::string& account, const std::string& module, const std::string& point, int32_t code,
                 const std::string& message, const std::string& fp) {
    // Passed as an argument, so a percent sign in the message is not read as a format.
    LogError(module, point, fp, "%s", message.c_str());
    auto robot = PlatformImpHolder::sharedInstance()->robot.load();
    if (!robot) return;
    robot->alarm(module, point, code, message, "{account:" + account + ",fp:" + fp + "}");
}

}  // namespace wan
