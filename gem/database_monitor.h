// The measurement sink of a database, supplied by the owner of a context.
//
// This layer calls `commitCost` after every job (module "DB", point "DBRead"
// or "DBWrite", the job's execution time in milliseconds) and `count` for row
// cache lookups (module "DB", point "LRUHitRate", 1.0 for a hit, 0.0 for a
// miss). It relies on no result. Calls come from the database's queues.
#pragma once

#include <string>

namespace gem {

class IDatabaseMonitor {
public:
    virtual ~IDatabaseMonitor() = default;

    virtual void commitCost(const std::string& module, const std::string& point, double cost) = 0;
    virtual void beginCost(const std::string& module, const std::string& point) = 0;
    virtual void endCost(const std::string& module, const std::string& point) = 0;
    virtual void alarmFail(const std::string& module, const std::string& point, const std::string& code,
                           const std::string& message) = 0;
    virtual void alarmSlowRead(const std::string& name, const std::string& sql, double seconds) = 0;
    virtual void alarmSlowWrite(const std::string& name, const std::string& sql, double seconds) = 0;
    virtual void count(const std::string& module, const std::string& point, double value) = 0;
};

}  // namespace gem
