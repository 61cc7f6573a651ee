// Runs the steps of a kit's table set-up one after another, whatever the
// ones before did, and names those that failed.
//
// A table an older or damaged file cannot migrate must not leave the
// tables after it unmigrated, with no column positions and no row-id
// seeding (their new rows would then take ids from 1 and collide with the
// stored ones). The failed statement still fails the whole set-up: the
// database layer rolls it back and the sign-in gives the database up.
//
// Threads: inside the set-up job, on the write queue.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gem {
class Context;
class ReadWriteConnection;
}  // namespace gem

namespace wan {

using TableSetupStep = bool (*)(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&);

// True when every step was done; the names of the others go to `failed`
// when given.
inline bool RunTableSetupSteps(const std::vector<std::pair<const char*, TableSetupStep>>& steps,
                               const std::shared_ptr<gem::Context>& context,
                               const std::shared_ptr<gem::ReadWriteConnection>& connection,
                               std::vector<std::string>* failed) {
    bool all = true;
    for (const auto& [name, step] : steps) {
        if (step(context, connection)) continue;
        all = false;
        if (failed) failed->emplace_back(name);
    }
    return all;
}

// The names as one text for a log line: "Attendee, Folder".
inline std::string TableSetupStepNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

}  // namespace wan
