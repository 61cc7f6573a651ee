// Performance and failure reports of the core, passed to whatever analytics
// the application has. Module, point, dimension and measure names are the
// constants of monitor_names.h. Called from any core thread.
#pragma once

#include <string>
#include <unordered_map>

namespace zorvel_gen {

class AppMonitor {
public:
    virtual ~AppMonitor() = default;

    virtual void updateUserID(const std::string& userId) = 0;
    virtual void commitCost(const std::string& module, const std::string& monitorPoint, double cost) = 0;
    virtual void beginCost(const std::string& module, const std::string& monitorPoint) = 0;
    virtual void endCost(const std::string& module, const std::string& monitorPoint) = 0;
    virtual void state(const std::string& module, const std::string& monitorPoint,
                       const std::unordered_map<std::string, std::string>& dimensionValues,
                       const std::unordered_map<std::string, double>& measureValues) = 0;
    virtual void alarmFail(const std::string& module, const std::string& monitorPoint, const std::string& errorCode,
                           const std::string& errorMsg) = 0;
    virtual void count(const std::string& module, const std::string& monitorPoint, double value) = 0;
    virtual void countWithArg(const std::string& module, const std::string& monitorPoint, double value,
                              const std::string& arg) = 0;
};

}  // namespace zorvel_gen
