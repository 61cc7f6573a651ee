/*
 * Builds the one error value from a core error, a caught exception or an unknown throw.
 */
#include "bridge/foundation/wan_error.h"

#include "bridge/foundation/border.h"

// Sets `valid_` whatever the arguments, so code 0 with empty texts still counts as an error and
// differs from a default-made value.
WANError::WANError(qint64 code, QString message, QString domain)
    : valid_(true), code_(code), message_(std::move(message)), domain_(std::move(domain)) {}

WANError WANError::fromCore(const std::shared_ptr<zorvel_gen::Error>& error) {
    if (!error) return {};
    return WANError(error->error_code(), bridge::toQString(error->error_msg()), bridge::toQString(error->domain()));
}

WANError WANError::fromException(const std::exception& exception) {
    return WANError(-1, bridge::toQString(exception.what()), QString::fromLatin1(bridge::kExceptionDomain));
}

WANError WANError::fromUnknownException() {
    return WANError(-1, QStringLiteral("unknown exception"), QString::fromLatin1(bridge::kExceptionDomain));
}
