// The push service's subscription: a reply body that never ends on its own,
// carrying push frames. Tests script streams of their own (see
// push_script.h) through the route's fault scripts; without one, the route
// answers as the service does for a signed-in account: the notification
// lines queued for it (push_state.h) as they come.
#include <chrono>
#include <vector>

#include "tests/service/push_script.h"
#include "tests/service/push_state.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

// How often an open stream looks for queued lines.
constexpr std::chrono::milliseconds kLineSlice{5};

// Counts the account's open streams while one is written.
class OpenStream {
public:
    OpenStream(ServiceState& state, std::string account) : state_(state), account_(std::move(account)) {
        state_.with([&](StateData& data) { data.push.openStreams[account_]++; });
    }
    ~OpenStream() {
        state_.with([&](StateData& data) { data.push.openStreams[account_]--; });
    }
    OpenStream(const OpenStream&) = delete;
    OpenStream& operator=(const OpenStream&) = delete;

private:
    ServiceState& state_;
    const std::string account_;
};

std::vector<std::string> takeLines(ServiceState& state, const std::string& account) {
    return state.with([&](StateData& data) {
        std::vector<std::string> lines;
        auto& pending = data.push.pendingLines[account];
        lines.assign(pending.begin(), pending.end());
        pending.clear();
        return lines;
    });
}

// Lines a stream could not write go back to the front, for the next one.
void giveBack(ServiceState& state, const std::string& account, const std::vector<std::string>& lines) {
    state.with([&](StateData& data) {
        auto& pending = data.push.pendingLines[account];
        pending.insert(pending.begin(), lines.begin(), lines.end());
    });
}

Reply liveStream(ServiceState& state, const std::string& account) {
    Reply reply;
    reply.contentType = "application/octet-stream";
    reply.source = BodySource{std::nullopt, [&state, account](BodyChannel& channel) {
                                  OpenStream open(state, account);
                                  if (!channel.write(push::resultFrame(0))) return false;
                                  for (;;) {
                                      if (!channel.waitFor(kLineSlice)) return false;
                                      const auto lines = takeLines(state, account);
                                      if (lines.empty()) continue;
                                      if (!channel.write(push::dataFrame(lines))) {
                                          giveBack(state, account, lines);
                                          return false;
                                      }
                                  }
                              }};
    return reply;
}

}  // namespace

void addPushRoutes(Router& router) {
    // An account's token accepts the subscription (result frame, code 0) and
    // the stream stays open, carrying the lines queued for the account,
    // until the client leaves or the service stops. Any other token is
    // refused with return code 1 and the stream ends.
    router.add(Route{
        .name = "push_subscribe",
        .service = "push",
        .method = "POST",
        .pattern = "subscribe/v1",
        .policy = {.signature = SignaturePolicy::IfPresent,
                   .checkTimestamp = true,
                   .tokenRequired = false,
                   .tokenPlace = std::nullopt},
        .handler = [](const RouteRequest& request, ServiceState& state) {
            if (request.request.token.verdict == TokenVerdict::Accepted) {
                return liveStream(state, request.request.token.account);
            }
            push::StreamScript stream;
            stream.send(push::resultFrame(1)).close();
            return stream.reply();
        },
    });
}

}  // namespace quenrak::testservice
