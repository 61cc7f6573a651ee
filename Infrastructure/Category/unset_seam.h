// A process-wide slot that the program should have set and did not is a
// fault of the program's wiring, not a state to work around: a call through
// it reports the slot by name, once per name, as an error in the log (the
// line says "unset seam"), and the caller answers failure.
// Any thread.
#pragma once

#include <string>

namespace kvm {

void reportUnsetSeam(const std::string& name);
// Whether a call has gone through the named slot unset in this process.
bool unsetSeamReported(const std::string& name);

}  // namespace kvm
