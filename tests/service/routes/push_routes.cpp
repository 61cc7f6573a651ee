// The push service's subscription: a reply body that never ends on its own,
// carrying push frames. Tests script streams of their own (see
// push_script.h) through the route's fault scripts; without one, the route
// answers as the service does for an idle account.
#include "tests/service/push_script.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

void addPushRoutes(Router& router) {
    // An account's token accepts the subscription (result frame, code 0) and
    // the stream stays open, carrying nothing, until the client leaves or the
    // service stops. Any other token is refused with return code 1 and the
    // stream ends.
    router.add(Route{
        .name = "push_subscribe",
        .service = "push",
        .method = "POST",
        .pattern = "subscribe/v1",
        .policy = {.signature = SignaturePolicy::IfPresent,
                   .checkTimestamp = true,
                   .tokenRequired = false,
                   .tokenPlace = std::nullopt},
        .handler = [](const RouteRequest& request, ServiceState&) {
            push::StreamScript stream;
            if (request.request.token.verdict == TokenVerdict::Accepted) {
                stream.send(push::resultFrame(0)).hold();
            } else {
                stream.send(push::resultFrame(1)).close();
            }
            return stream.reply();
        },
    });
}

}  // namespace quenrak::testservice
