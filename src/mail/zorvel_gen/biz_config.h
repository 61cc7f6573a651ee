// The six switches the mail module hands to sync, detail and send work:
// whether each ends at once when the network is unreachable, and whether it
// is retried.
#pragma once

namespace zorvel_gen {

struct BizConfig {
    bool syncCancelOnUnreachable = false;
    bool syncRetry = false;
    bool loadDetailCancelOnUnreachable = false;
    bool loadDetailRetry = false;
    bool sendCancelOnUnreachable = false;
    bool sendRetry = false;
};

}  // namespace zorvel_gen
