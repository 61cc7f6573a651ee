// `wan::_cbwrapper`: a callback interface implemented by a function object,
// so that a closure can be handed to an operation that expects the
// interface. Every argument of `call` goes unchanged, in order, to the
// function.
#pragma once

#include <functional>
#include <utility>

namespace wan {

template <class Interface, class Result, class... Args>
class _cbwrapper final : public Interface {
public:
    explicit _cbwrapper(std::function<Result(Args...)> function) : function_(std::move(function)) {}

    Result call(Args... args) override {
        // An empty function answers the default value rather than throwing:
        // the call comes on a platform thread, where a throw ends the program.
        if (!function_) return Result();
        return function_(args...);
    }

private:
    const std::function<Result(Args...)> function_;
};

}  // namespace wan
