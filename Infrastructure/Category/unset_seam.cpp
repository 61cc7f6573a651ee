#include "Infrastructure/Category/unset_seam.h"

#include <mutex>
#include <set>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace kvm {

namespace {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

std::set<std::string>& reported() {
    static std::set<std::string> names;
    return names;
}

}  // namespace

bool unsetSeamReported(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex());
    return reported().count(name) > 0;
}

void reportUnsetSeam(const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (!reported().insert(name).second) return;
    }
    zorvel::Logger::error("unset seam: " + name + " was never set by the program");
}

}  // namespace kvm
