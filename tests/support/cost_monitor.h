// An application monitor that keeps the costs reported to it, as
// "module/point", in order, and ignores every other figure.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "driver/platform/platform_imp_holder.h"

namespace quenrak::test {

class CostMonitor final : public wan::DummyAppMonitor {
public:
    void commitCost(const std::string& module, const std::string& point, double) override {
        std::lock_guard<std::mutex> lock(mutex_);
        costs_.push_back(module + "/" + point);
    }
    std::vector<std::string> costs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return costs_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> costs_;
};

}  // namespace quenrak::test
