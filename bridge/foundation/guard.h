// The exception guard of every bridge entry. The core reports failures as
// values, but code under it may still throw; nothing may escape into Qt's
// event loop. A synchronous entry logs the exception and returns the empty
// value of its operation; an asynchronous one answers the exception once,
// as `WANError`(-1, what(), "exception"), through its failure path (which
// is the operation's one-shot closure, so a core that had already answered
// is not answered again).
#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "bridge/foundation/wan_error.h"

namespace bridge {

// Writes "bridge: <operation> threw: <what>" to the core's log.
void logException(const char* operation, const WANError& error);

// A value default-made over no core object answers every operation with
// its empty value, and an asynchronous one with a failure, without a log
// line: `need(core_)` in a guarded call stops it here.
class NullCoreObject final : public std::exception {
public:
    const char* what() const noexcept override { return "null object"; }
};
inline WANError nullCoreError() { return WANError(-1, QStringLiteral("null object"), QStringLiteral("bridge")); }

template <class T>
T* need(const std::shared_ptr<T>& core) {
    if (!core) throw NullCoreObject();
    return core.get();
}
template <class T>
T* need(T* core) {
    if (!core) throw NullCoreObject();
    return core;
}

// The empty value of a result: default-made, or over no core object for a
// wrapper that has no default (`WANBody`, `WANRecipients`).
template <class Result>
Result emptyValue() {
    if constexpr (std::is_default_constructible_v<Result>) {
        return Result();
    } else {
        return Result(nullptr);
    }
}

template <class Call, class Result = std::invoke_result_t<Call>>
Result guarded(const char* operation, Call&& call, Result empty = emptyValue<Result>()) {
    try {
        return std::forward<Call>(call)();
    } catch (const NullCoreObject&) {
        return empty;
    } catch (const std::exception& exception) {
        logException(operation, WANError::fromException(exception));
    } catch (...) {
        logException(operation, WANError::fromUnknownException());
    }
    return empty;
}

template <class Call>
void guardedVoid(const char* operation, Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const NullCoreObject&) {
        return;
    } catch (const std::exception& exception) {
        logException(operation, WANError::fromException(exception));
    } catch (...) {
        logException(operation, WANError::fromUnknownException());
    }
}

// `fail(const WANError&)` is called once if `call` throws.
template <class Call, class Fail>
void guardedAsync(const char* operation, Call&& call, Fail&& fail) {
    WANError error;
    try {
        std::forward<Call>(call)();
        return;
    } catch (const NullCoreObject&) {
        std::forward<Fail>(fail)(nullCoreError());
        return;
    } catch (const std::exception& exception) {
        error = WANError::fromException(exception);
    } catch (...) {
        error = WANError::fromUnknownException();
    }
    logException(operation, error);
    std::forward<Fail>(fail)(error);
}

}  // namespace bridge
