// An optional observer of the platform RPC client's costs and failures (an
// analytics hook); none is attached unless the application sets one. Called
// on "main", just before the request hears its outcome.
#pragma once

#include <string>

namespace zorvel::platform {

class RpcNetworkMonitor {
public:
    virtual ~RpcNetworkMonitor() = default;

    // `costMillis` from queueing to the reply; `dimension` is "By Vemb",
    // "By Host" or "By IP".
    virtual void trackCostWithModule(const std::string& module, const std::string& monitorPoint, double costMillis,
                                     const std::string& dimension) = 0;
    // `errorCode` is the failure code as decimal text.
    virtual void trackFailWithModule(const std::string& module, const std::string& monitorPoint,
                                     const std::string& errorCode, const std::string& errorMsg) = 0;
};

}  // namespace zorvel::platform
