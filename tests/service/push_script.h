// Push streams of the local test service: the service's own encoder of the
// push frames, and scripted streams that write them with chosen flush points
// (anywhere, inside a frame's header or length too) and timings, hold the
// stream open, and end it normally or by dropping the connection.
//
//   frame        1 byte: kind in bits 7-4, return code in bits 3-0
//                length: unsigned base-128, lowest 7-bit group first, bit 7
//                set on every byte but the last
//                payload
//   kinds        1 result of the subscription (code 0 accepts it), 2 and 3
//                the server ends the stream, 10 data (lines joined by
//                "\r\n"), others carry nothing the client reads
//
// A script is a value; copies share its release gate, so a test keeps one
// and releases the holds of the replies made from it. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/service/reply.h"

namespace quenrak::testservice::push {

inline constexpr uint8_t kResult = 1;
inline constexpr uint8_t kServerEnd = 2;
inline constexpr uint8_t kServerEndToo = 3;
inline constexpr uint8_t kData = 10;

// The length field of a frame, in its shortest form.
std::string lengthField(uint64_t length);
// One frame; `returnCode` and `kind` keep their low four bits.
std::string frame(uint8_t kind, uint8_t returnCode, std::string_view payload = {});
// A data frame whose payload is `lines` joined by "\r\n".
std::string dataFrame(const std::vector<std::string>& lines);
// A result frame without payload: 0 accepts the subscription.
std::string resultFrame(uint8_t returnCode);

class StreamScript {
public:
    StreamScript();

    // Writes `bytes` in one chunk: a flush point after it.
    StreamScript& send(std::string bytes);
    // Writes `bytes` cut at each offset of `cuts` (ascending, inside the
    // bytes), waiting `pause` between the pieces.
    StreamScript& sendCut(std::string bytes, std::vector<size_t> cuts,
                          std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    StreamScript& pause(std::chrono::milliseconds wait);
    // Holds the stream open, writing nothing, until release() (each hold
    // takes one release, also one given before it was reached), the peer
    // leaving or the service stopping; the last two drop the connection.
    StreamScript& hold();
    // Writes `bytes` every `interval` until the peer leaves or the service
    // stops (then the connection drops).
    StreamScript& repeat(std::string bytes, std::chrono::milliseconds interval);
    // Ends the body normally (its last chunk). Also what happens when the
    // steps run out.
    StreamScript& close();
    // Drops the connection: the body ends without its last chunk.
    StreamScript& drop();

    // The reply that plays the script: `status`, a chunked body.
    Reply reply(int status = 200) const;
    // Lets one hold go on.
    void release();
    // How many holds the replies of this script have reached so far.
    uint64_t holdsReached() const;

    struct Step {
        enum class Action { kSend, kPause, kHold, kRepeat, kClose, kDrop };
        Action action = Action::kSend;
        std::string bytes;
        std::chrono::milliseconds wait{0};
    };
    struct Gate;

private:
    std::vector<Step> steps_;
    std::shared_ptr<Gate> gate_;
};

}  // namespace quenrak::testservice::push
