#include "platform/linux/push_frame_parser.h"

#include <algorithm>
#include <cstring>

namespace zorvel::platform {

namespace {

constexpr uint64_t kSmallestBuffer = 4096;

}  // namespace

void splitPushLines(std::string_view payload, PushFrameParser::Sink& sink) {
    const char* at = payload.data();
    const char* const end = at + payload.size();
    const char* lineStart = at;
    while (at < end) {
        const void* found = std::memchr(at, '\r', static_cast<size_t>(end - at));
        if (!found) break;
        const char* cr = static_cast<const char*>(found);
        if (cr + 1 < end && cr[1] == '\n') {
            if (cr > lineStart) sink.onLine(std::string_view(lineStart, static_cast<size_t>(cr - lineStart)));
            at = cr + 2;
            lineStart = at;
        } else {
            // A lone CR is part of the line.
            at = cr + 1;
        }
    }
    if (end > lineStart) sink.onLine(std::string_view(lineStart, static_cast<size_t>(end - lineStart)));
}

PushFrameParser::PushFrameParser() = default;
PushFrameParser::~PushFrameParser() = default;

size_t PushFrameParser::feed(std::string_view chunk, Sink& sink) {
    const char* at = chunk.data();
    const char* const end = at + chunk.size();
    while (at < end) {
        switch (state_) {
            case State::kFinished:
                return static_cast<size_t>(at - chunk.data());

            case State::kHeader: {
                const auto header = static_cast<uint8_t>(*at++);
                kind_ = static_cast<uint8_t>(header >> 4);
                return_code_ = static_cast<uint8_t>(header & 0x0F);
                length_bytes_ = 0;
                length_sum_ = 0;
                state_ = State::kLength;
                break;
            }

            case State::kLength: {
                const auto byte = static_cast<uint8_t>(*at++);
                length_sum_ |= static_cast<uint64_t>(byte & 0x7F) << (7 * length_bytes_);
                ++length_bytes_;
                if (byte & 0x80) {
                    // Another length byte would follow the last one allowed.
                    if (length_bytes_ >= kMaxLengthBytes) finish(kBadInput);
                    break;
                }
                // Checked before a single payload byte is stored: the bound
                // is the size of the reassembly buffer.
                if (length_sum_ > kMaxPayloadBytes) {
                    finish(kBadInput);
                    break;
                }
                length_ = static_cast<uint32_t>(length_sum_);
                sink.onFrameHeader(kind_, return_code_, length_);
                startPayload(at, end, sink);
                break;
            }

            case State::kPayload: {
                const uint32_t missing = length_ - received_;
                const auto take = static_cast<uint32_t>(std::min<size_t>(missing, static_cast<size_t>(end - at)));
                // received_ + take <= length_ <= capacity_: inside the buffer.
                if (keep_payload_) std::memcpy(buffer_.get() + received_, at, take);
                at += take;
                received_ += take;
                if (keep_payload_) sink.onPayloadPart(take, false);
                if (received_ == length_) {
                    state_ = State::kHeader;
                    handleFrame(std::string_view(keep_payload_ ? buffer_.get() : nullptr, keep_payload_ ? length_ : 0),
                                sink);
                }
                break;
            }
        }
    }
    return static_cast<size_t>(at - chunk.data());
}

void PushFrameParser::startPayload(const char*& at, const char* end, Sink& sink) {
    const auto available = static_cast<size_t>(end - at);
    if (length_ <= available) {
        // The whole payload is here: read it where it lies.
        const std::string_view payload(at, length_);
        at += length_;
        state_ = State::kHeader;
        handleFrame(payload, sink);
        return;
    }
    keep_payload_ = kind_ == kKindData;
    received_ = static_cast<uint32_t>(available);
    if (keep_payload_) {
        if (length_ > capacity_) {
            // Grown geometrically, so that slowly rising sizes do not make a
            // new buffer every time. Nothing in it needs keeping: a payload
            // always starts at its beginning.
            const uint64_t doubled = static_cast<uint64_t>(capacity_) * 2;
            capacity_ = static_cast<uint32_t>(
                std::min<uint64_t>(kMaxPayloadBytes, std::max<uint64_t>({length_, doubled, kSmallestBuffer})));
            buffer_.reset(new char[capacity_]);
        }
        std::memcpy(buffer_.get(), at, available);
        sink.onPayloadPart(received_, true);
    }
    at = end;
    state_ = State::kPayload;
}

void PushFrameParser::handleFrame(std::string_view payload, Sink& sink) {
    switch (kind_) {
        case kKindResult:
            if (return_code_ == 0) return;
            finish(return_code_ == 1 ? kRefusedWithOne : return_code_ == 2 ? kRefusedWithTwo : kClosedByServer);
            return;
        case kKindServerEnd:
        case kKindServerEndToo:
            finish(kClosedByServer);
            return;
        case kKindData:
            splitPushLines(payload, sink);
            return;
        default:
            return;
    }
}

void PushFrameParser::finish(int32_t code) {
    state_ = State::kFinished;
    end_code_ = code;
}

}  // namespace zorvel::platform
