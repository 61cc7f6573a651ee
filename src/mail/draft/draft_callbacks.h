// Function objects as the generated callback interfaces, for the draft's
// own listeners (signature list, quoted source body) and for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "driver/zorvel_gen/callbacks.h"

namespace wan {

class FunctionCallback final : public zorvel_gen::BaseCallback {
public:
    explicit FunctionCallback(std::function<void()> function) : function_(std::move(function)) {}
    void call() override {
        if (function_) function_();
    }

private:
    const std::function<void()> function_;
};

class ErrorFunctionCallback final : public zorvel_gen::BaseErrorCallback {
public:
    using Function = std::function<void(int64_t code, const std::string& message, const std::string& domain)>;
    explicit ErrorFunctionCallback(Function function) : function_(std::move(function)) {}
    void call(int64_t code, const std::string& message, const std::string& domain) override {
        if (function_) function_(code, message, domain);
    }

private:
    const Function function_;
};

}  // namespace wan
