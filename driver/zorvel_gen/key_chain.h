// Small secrets kept by the platform (the device identifier under "deviceId").
// Safe to call from any thread.
#pragma once

#include <string>

namespace zorvel_gen {

class KeyChain {
public:
    virtual ~KeyChain() = default;

    virtual void put(const std::string& key, const std::string& value) = 0;
    // The stored value, or "" when there is none.
    virtual std::string get(const std::string& key) = 0;
};

}  // namespace zorvel_gen
