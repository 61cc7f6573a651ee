/*
 * Creates the instance with plain new, because make_shared cannot reach the private constructor.
 */
#include "platform/linux/manual_network_reachability.h"

namespace zorvel::platform {

std::shared_ptr<ManualNetworkReachability> ManualNetworkReachability::create() {
    return std::shared_ptr<ManualNetworkReachability>(new ManualNetworkReachability());
}

}  // namespace zorvel::platform
