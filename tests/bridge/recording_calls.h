// What a recording core was asked, in order, and a switch that makes every
// later call throw, as a core that fails under the bridge.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace quenrak::test {

struct RecordedCalls {
    std::vector<std::string> names;
    bool throwing = false;
    void note(const std::string& name) {
        if (throwing) throw std::runtime_error("core failed in " + name);
        names.push_back(name);
    }
};

}  // namespace quenrak::test
