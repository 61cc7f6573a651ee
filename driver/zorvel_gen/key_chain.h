// Small secrets kept by the platform (the device identifier under "deviceId").
// Safe to call from any thread.
#pragma once

#include <string>

namespace zorvel_gen {

// What a read of the key chain found. "No entry" and "could not read" are
// different answers: a caller may make a new secret only when there is no
// entry, never when the store did not answer (a locked collection, no
// Secret Service, an unreadable file), or the old secret would be lost.
enum class KeyChainReadStatus {
    kFound,
    kNoEntry,
    kUnreadable,
};

struct KeyChainRead {
    KeyChainReadStatus status = KeyChainReadStatus::kNoEntry;
    std::string value;
};

class KeyChain {
public:
    virtual ~KeyChain() = default;

    virtual void put(const std::string& key, const std::string& value) = 0;
    // The stored value, or "" when there is none.
    virtual std::string get(const std::string& key) = 0;
    // The stored value with what the read found. A key chain that cannot
    // tell a failed read from a missing entry answers from `get`.
    virtual KeyChainRead read(const std::string& key) {
        KeyChainRead answer;
        answer.value = get(key);
        answer.status = answer.value.empty() ? KeyChainReadStatus::kNoEntry : KeyChainReadStatus::kFound;
        return answer;
    }
};

}  // namespace zorvel_gen
