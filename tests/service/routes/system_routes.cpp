// The service's own system endpoints: the switch configuration a client reads
// at start-up and the clock it corrects its signing timestamps by.
#include "tests/service/router.h"

namespace quenrak::testservice {

void addSystemRoutes(Router& router) {
    // Sent at start-up before the client knows its signing identity, so it may
    // arrive unsigned; once signed, the signature must hold.
    router.add(Route{
        .name = "switch_config",
        .service = "auth",
        .method = "GET",
        .pattern = "v1/system/switchconfig",
        .policy = {.signature = SignaturePolicy::IfPresent,
                   .checkTimestamp = true,
                   .tokenRequired = false,
                   .tokenPlace = std::nullopt},
        .handler = [](const RouteRequest&, ServiceState& state) {
            const int np = state.with([](const StateData& data) { return data.switchConfigNp; });
            return Reply::success({{"np", np}});
        },
    });

    // A client asks for the time because its timestamps were rejected, so its
    // own timestamp is expected to be off: the signature must hold, the
    // timestamp window does not apply.
    router.add(Route{
        .name = "timeproofread",
        .service = "auth",
        .method = "GET",
        .pattern = "v1/system/timeproofread",
        .policy = {.signature = SignaturePolicy::Required,
                   .checkTimestamp = false,
                   .tokenRequired = false,
                   .tokenPlace = std::nullopt},
        .handler = [](const RouteRequest& request, ServiceState&) {
            return Reply::success({{"timestamp", request.serviceNowMs}});
        },
    });
}

}  // namespace quenrak::testservice
