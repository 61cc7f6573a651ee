// What every generated proxy forwarder uses, whatever its kit.
#pragma once

namespace bridge {

// Whether every row argument is there (a wrapper over a core row).
template <class... Wrappers>
bool rowsPresent(const Wrappers&... wrappers) {
    return (!wrappers.isNull() && ...);
}

}  // namespace bridge
