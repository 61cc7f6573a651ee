// The bridge's form of the core's one-shot status callback: a function of
// (code, message, domain), code 0 with empty texts for success, delivered
// once to its receiver on the GUI thread. `failWith` answers a throw of the
// core through it.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "bridge/foundation/closure.h"
#include "bridge/foundation/wan_error.h"
#include "driver/zorvel_gen/callbacks.h"

namespace bridge {

using StatusBlock = std::function<void(qint64 code, const QString& message, const QString& domain)>;
using StatusClosure =
    Closure<zorvel_gen::BaseErrorCallback, Shots::Once, int64_t, const std::string&, const std::string&>;

std::shared_ptr<StatusClosure> statusClosure(QObject* receiver, StatusBlock block);
void failWith(const std::shared_ptr<StatusClosure>& closure, const WANError& error);

}  // namespace bridge
