// The database layer's monitor: passes its timing and failure reports on to
// the injected app monitor, read anew at every call so that a monitor
// injected later is used from then on. Called from the database queues.
#pragma once

#include "gem/database_monitor.h"

namespace wan {

class DBMonitorImpl : public gem::IDatabaseMonitor {
public:
    void commitCost(const std::string& module, const std::string& point, double cost) override;
    void beginCost(const std::string& module, const std::string& point) override;
    void endCost(const std::string& module, const std::string& point) override;
    void alarmFail(const std::string& module, const std::string& point, const std::string& code,
                   const std::string& message) override;
    // An alarm "(name sql:...) cost 0.1235 sec" of module "DB", point
    // "DBRead" (or "DBWrite"), code "sql".
    void alarmSlowRead(const std::string& name, const std::string& sql, double seconds) override;
    void alarmSlowWrite(const std::string& name, const std::string& sql, double seconds) override;
    void count(const std::string& module, const std::string& point, double value) override;
};

}  // namespace wan
