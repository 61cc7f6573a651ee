// The bridge's form of the core's one-shot status callback: a function of
// (code, message, domain), code 0 with empty texts for success, delivered
// once to its receiver on the GUI thread. `failWith` answers a throw of the
// core through it; `runStatus` runs an operation answered by one, and
// `runStatusCancel` one that also hands back its cancel handle.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/wan_error.h"
#include "driver/zorvel_gen/callbacks.h"

namespace bridge {

// A (code, message, domain) callback of the core in closure form
// (closure.h).
using StatusBlock = std::function<void(qint64 code, const QString& message, const QString& domain)>;
using StatusClosure =
    Closure<zorvel_gen::BaseErrorCallback, Shots::Once, int64_t, const std::string&, const std::string&>;

std::shared_ptr<StatusClosure> statusClosure(QObject* receiver, StatusBlock block);
void failWith(const std::shared_ptr<StatusClosure>& closure, const WANError& error);
// The core's failure function over a status closure; a null error answers
// (-1, "", "").
std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> errorFunctionOf(
    const std::shared_ptr<StatusClosure>& closure);

// What a status operation answers when it is refused before the core is
// called (a missing row or object).
inline WANError invalidArgumentStatus() { return WANError(300, QStringLiteral("invalid argument"), QString()); }

// Runs `call(closure)` with the closure over `done`: refused (`valid`
// false) it answers `refusal` without calling the core (nothing for the
// invalid error: there was nothing to do), and a throw of the core answers
// its error; the closure answers once, whichever comes first.
template <class Call>
void runStatus(const char* operation, QObject* receiver, StatusBlock done, bool valid, Call&& call,
               const WANError& refusal = invalidArgumentStatus()) {
    auto closure = statusClosure(receiver, std::move(done));
    if (!valid) {
        if (refusal.isValid()) failWith(closure, refusal);
        return;
    }
    guardedAsync(operation, [&] { call(closure); }, [&](const WANError& error) { failWith(closure, error); });
}

// As `runStatus`, for an operation that also hands back the core's handle
// of the work it queued: the handle's `Wrapper` (`Wrapper::fromCore`), null
// when refused or thrown.
template <class Wrapper, class Call>
std::shared_ptr<Wrapper> runStatusCancel(const char* operation, QObject* receiver, StatusBlock done, bool valid,
                                         Call&& call, const WANError& refusal = invalidArgumentStatus()) {
    std::shared_ptr<Wrapper> handle;
    runStatus(
        operation, receiver, std::move(done), valid,
        [&](const std::shared_ptr<StatusClosure>& closure) { handle = Wrapper::fromCore(call(closure)); }, refusal);
    return handle;
}

}  // namespace bridge
