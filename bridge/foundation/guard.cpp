/*
 * Sends a caught error to the core's logger as one error-level line, after converting its message.
 */
#include "bridge/foundation/guard.h"

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "bridge/foundation/border.h"

namespace bridge {

void logException(const char* operation, const WANError& error) {
    zorvel::Logger::error(std::string("bridge: ") + operation + " threw: " + toStd(error.message()));
}

}  // namespace bridge
