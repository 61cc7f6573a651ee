#include "bridge/foundation/error_closure.h"

#include "bridge/foundation/border.h"

namespace bridge {

std::shared_ptr<StatusClosure> statusClosure(QObject* receiver, StatusBlock block) {
    return StatusClosure::make(receiver, [block = std::move(block)](int64_t code, std::string message, std::string domain) {
        if (block) block(code, toQString(message), toQString(domain));
    });
}

void failWith(const std::shared_ptr<StatusClosure>& closure, const WANError& error) {
    closure->call(error.code(), toStd(error.message()), toStd(error.domain()));
}

std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> errorFunctionOf(
    const std::shared_ptr<StatusClosure>& closure) {
    return [closure](const std::shared_ptr<zorvel_gen::Error>& error) {
        if (error) {
            closure->call(error->error_code(), error->error_msg(), error->domain());
        } else {
            closure->call(-1, "", "");
        }
    };
}

}  // namespace bridge
