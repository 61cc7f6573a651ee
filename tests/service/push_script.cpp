/*
 * Encodes push frames and records a stream as a list of steps that a reply plays back later. The
 * builder calls only append to steps_ and return the script, so they chain; nothing is written
 * until the body writer that reply() puts into the Reply is run. That writer walks the steps in
 * order on its BodyChannel, and its bool result decides between a normal end and a dropped
 * connection. The test and the running replies meet only in the shared Gate, where holds are
 * counted against releases.
 */
#include "tests/service/push_script.h"

#include <algorithm>
#include <mutex>

namespace quenrak::testservice::push {

namespace {

// How often a hold looks at its gate; waitFor also notices the peer leaving
// and the service stopping.
constexpr std::chrono::milliseconds kHoldSlice{10};

}  // namespace

// Emits seven bits per turn and sets bit 7 while more remain: 300 gives 0xAC 0x02. Testing at the
// end of the loop makes length 0 still produce one byte, 0x00, so a frame without payload keeps
// its length field.
std::string lengthField(uint64_t length) {
    std::string out;
    do {
        uint8_t group = static_cast<uint8_t>(length & 0x7F);
        length >>= 7;
        if (length != 0) group |= 0x80;
        out.push_back(static_cast<char>(group));
    } while (length != 0);
    return out;
}

// The masks keep an oversized kind or code out of the other half of the byte; kind 10 with code 0
// starts the frame with 0xA0.
std::string frame(uint8_t kind, uint8_t returnCode, std::string_view payload) {
    std::string out(1, static_cast<char>(((kind & 0x0F) << 4) | (returnCode & 0x0F)));
    out += lengthField(payload.size());
    out.append(payload.data(), payload.size());
    return out;
}

std::string dataFrame(const std::vector<std::string>& lines) {
    std::string payload;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) payload += "\r\n";
        payload += lines[i];
    }
    return frame(kData, 0, payload);
}

std::string resultFrame(uint8_t returnCode) { return frame(kResult, returnCode); }

// Both counters only grow, and the replies of a script and of its copies draw their hold numbers
// from the same one. Two streams that each hold once therefore need two releases, and the first to
// arrive goes on first.
struct StreamScript::Gate {
    std::mutex mutex;
    uint64_t releases = 0;
    uint64_t holds = 0;

    // Holds are numbered from 1 in the order reached; hold n goes on once n
    // releases were given.
    bool pass(uint64_t hold) {
        std::lock_guard lock(mutex);
        return releases >= hold;
    }
    uint64_t reach() {
        std::lock_guard lock(mutex);
        return ++holds;
    }
};

StreamScript::StreamScript() : gate_(std::make_shared<Gate>()) {}

StreamScript& StreamScript::send(std::string bytes) {
    steps_.push_back(Step{Step::Action::kSend, std::move(bytes), std::chrono::milliseconds(0)});
    return *this;
}

StreamScript& StreamScript::sendCut(std::string bytes, std::vector<size_t> cuts, std::chrono::milliseconds pause) {
    std::sort(cuts.begin(), cuts.end());
    size_t from = 0;
    for (const size_t cut : cuts) {
        // Skips duplicates and cuts at or past either end, so no empty piece is sent between cuts:
        // ten bytes with cuts 7, 3, 3 and 12 become 0-3, 3-7 and 7-10.
        if (cut <= from || cut >= bytes.size()) continue;
        send(bytes.substr(from, cut - from));
        // The parameter hides the method of the same name, hence this->. The last piece has no
        // pause after it.
        if (pause.count() > 0) this->pause(pause);
        from = cut;
    }
    return send(bytes.substr(from));
}

StreamScript& StreamScript::pause(std::chrono::milliseconds wait) {
    steps_.push_back(Step{Step::Action::kPause, {}, wait});
    return *this;
}

StreamScript& StreamScript::hold() {
    steps_.push_back(Step{Step::Action::kHold, {}, std::chrono::milliseconds(0)});
    return *this;
}

// An interval of zero or less becomes 1 ms, so the endless loop in reply() waits between writes.
// Steps added after this one are not reached.
StreamScript& StreamScript::repeat(std::string bytes, std::chrono::milliseconds interval) {
    steps_.push_back(Step{Step::Action::kRepeat, std::move(bytes), std::max(interval, std::chrono::milliseconds(1))});
    return *this;
}

StreamScript& StreamScript::close() {
    steps_.push_back(Step{Step::Action::kClose, {}, std::chrono::milliseconds(0)});
    return *this;
}

StreamScript& StreamScript::drop() {
    steps_.push_back(Step{Step::Action::kDrop, {}, std::chrono::milliseconds(0)});
    return *this;
}

void StreamScript::release() {
    std::lock_guard lock(gate_->mutex);
    ++gate_->releases;
}

uint64_t StreamScript::holdsReached() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->holds;
}

// The writer takes its own copy of the steps, so steps added to the script later do not change
// this reply. It shares the gate, so release() still reaches it.
Reply StreamScript::reply(int status) const {
    Reply reply;
    reply.status = status;
    reply.contentType = "application/octet-stream";
    // A body written while it is sent, without a declared length: chunked,
    // one chunk per write.
    reply.source = BodySource{std::nullopt, [steps = steps_, gate = gate_](BodyChannel& channel) {
                                  for (const Step& step : steps) {
                                      switch (step.action) {
                                          case Step::Action::kSend:
                                              if (!channel.write(step.bytes)) return false;
                                              break;
                                          case Step::Action::kPause:
                                              if (!channel.waitFor(step.wait)) return false;
                                              break;
                                          case Step::Action::kHold: {
                                              const uint64_t hold = gate->reach();
                                              // The gate's mutex is held only inside pass(), not
                                              // during the wait, so release() can get in. A
                                              // release given earlier lets the hold through
                                              // without waiting.
                                              while (!gate->pass(hold)) {
                                                  if (!channel.waitFor(kHoldSlice)) return false;
                                              }
                                              break;
                                          }
                                          case Step::Action::kRepeat:
                                              for (;;) {
                                                  if (!channel.write(step.bytes) || !channel.waitFor(step.wait)) {
                                                      return false;
                                                  }
                                              }
                                          case Step::Action::kClose:
                                              return true;
                                          case Step::Action::kDrop:
                                              return false;
                                      }
                                  }
                                  return true;
                              }};
    return reply;
}

}  // namespace quenrak::testservice::push
