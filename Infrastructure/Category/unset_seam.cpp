#include "Infrastructure/Category/unset_seam.h"

#include <cstdio>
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
    const std::string line = "unset seam: " + name + " was never set by the program";
    // On the console too: a call made before the log is set up would leave
    // no line anywhere, and this one is reported only once.
    std::fprintf(stderr, "%s\n", line.c_str());
    zorvel::Logger::error(line);
}

}  // namespace kvm
