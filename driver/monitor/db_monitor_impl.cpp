/*
 * Forwards reports unchanged to the app monitor, except slow statements, which are first turned
 * into one alarm text; with no monitor injected the report is dropped.
 */
#include "driver/monitor/db_monitor_impl.h"

#include "driver/platform/platform_imp_holder.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/monitor_names.h"

namespace wan {

namespace {

// Returns a shared pointer of its own, so the monitor stays alive through the caller's call even
// when the injected one is cleared meanwhile.
std::shared_ptr<zorvel_gen::AppMonitor> appMonitor() { return PlatformImpHolder::sharedInstance()->app_monitor; }

// The statement's name goes into the text, not into the alarm's point, which tells only read from
// write. For name "user", sql "SELECT 1" and 1.5 seconds the text is "(user sql:SELECT 1) cost
// 1.5000 sec".
void slowStatement(const char* point, const std::string& name, const std::string& sql, double seconds) {
    if (auto monitor = appMonitor()) {
        monitor->alarmFail(zorvel_gen::MonitorPoint::kDB, point, "sql",
                           FormatText("(%s sql:%s) cost %.4f sec", name.c_str(), sql.c_str(), seconds));
    }
}

}  // namespace

void DBMonitorImpl::commitCost(const std::string& module, const std::string& point, double cost) {
    if (auto monitor = appMonitor()) monitor->commitCost(module, point, cost);
}

void DBMonitorImpl::beginCost(const std::string& module, const std::string& point) {
    if (auto monitor = appMonitor()) monitor->beginCost(module, point);
}

void DBMonitorImpl::endCost(const std::string& module, const std::string& point) {
    if (auto monitor = appMonitor()) monitor->endCost(module, point);
}

void DBMonitorImpl::alarmFail(const std::string& module, const std::string& point, const std::string& code,
                              const std::string& message) {
    if (auto monitor = appMonitor()) monitor->alarmFail(module, point, code, message);
}

void DBMonitorImpl::alarmSlowRead(const std::string& name, const std::string& sql, double seconds) {
    slowStatement(zorvel_gen::MonitorPoint::kDBRead, name, sql, seconds);
}

void DBMonitorImpl::alarmSlowWrite(const std::string& name, const std::string& sql, double seconds) {
    slowStatement(zorvel_gen::MonitorPoint::kDBWrite, name, sql, seconds);
}

void DBMonitorImpl::count(const std::string& module, const std::string& point, double value) {
    if (auto monitor = appMonitor()) monitor->count(module, point, value);
}

}  // namespace wan
