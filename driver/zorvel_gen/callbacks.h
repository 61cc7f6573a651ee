// One-shot callback interfaces that the user interface implements and the
// core calls, on the core thread that finished the work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvel_gen {

class BaseCallback {
public:
    virtual ~BaseCallback() = default;
    virtual void call() = 0;
};

// Success is reported as code 0 with an empty message and domain.
class BaseErrorCallback {
public:
    virtual ~BaseErrorCallback() = default;
    virtual void call(int64_t code, const std::string& msg, const std::string& domain) = 0;
};

class DataCallback {
public:
    virtual ~DataCallback() = default;
    virtual void call(const std::vector<uint8_t>& data, const std::string& mimeType) = 0;
};

class ProgressCallback {
public:
    virtual ~ProgressCallback() = default;
    virtual void call(int64_t current, int64_t total) = 0;
};

// The core's generic callback (over a function object), handed to the user
// interface through the authentication hooks.
class UnivseralCallback {
public:
    virtual ~UnivseralCallback() = default;
    virtual void call(int64_t code, const std::string& msg, const std::string& domain) = 0;
};

}  // namespace zorvel_gen
