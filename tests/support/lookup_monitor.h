// A database monitor that keeps the row-cache lookups a context reports
// (1 for a hit, 0 for a miss, in order) and ignores every other figure.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "gem/database_monitor.h"

namespace quenrak::test {

class LookupMonitor : public gem::IDatabaseMonitor {
public:
    void commitCost(const std::string&, const std::string&, double) override {}
    void beginCost(const std::string&, const std::string&) override {}
    void endCost(const std::string&, const std::string&) override {}
    void alarmFail(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void alarmSlowRead(const std::string&, const std::string&, double) override {}
    void alarmSlowWrite(const std::string&, const std::string&, double) override {}
    void count(const std::string& module, const std::string& point, double value) override {
        if (module != "DB" || point != "LRUHitRate") return;
        std::lock_guard<std::mutex> lock(mutex_);
        values_.push_back(value);
    }
    std::vector<double> seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }

private:
    std::mutex mutex_;
    std::vector<double> values_;
};

}  // namespace quenrak::test
