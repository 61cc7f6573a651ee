// The reader of the push stream's frames.
//
// The reply body of a push subscription never ends on its own: the server
// keeps writing frames into it, with nothing between them.
//
//   1 byte       bits 7-4 frame kind, bits 3-0 return code
//   1 to 5 bytes payload length: unsigned base-128, lowest 7-bit group
//                first, bit 7 set on every length byte but the last
//   length bytes payload
//
//   kind 1      result of the subscription: code 0 accepts it and the stream
//               goes on; any other code refuses it and ends the stream
//   kind 2, 3   the server ends the stream
//   kind 10     data: UTF-8 text cut at every "\r\n"; each non-empty piece is
//               one line (one JSON reply)
//   other kinds ignored
//
// The parser is fed the body in chunks of any size, cut anywhere (after a
// header byte, inside a length, inside a payload); it keeps its place across
// chunks and consumes every byte until the stream must end. Input from the
// server is bounded: a payload longer than kMaxPayloadBytes, or a length
// longer than kMaxLengthBytes bytes, ends the stream with kBadInput, and
// nothing is ever written past the reassembly buffer.
//
// Payloads that arrive whole inside one chunk are read where they lie; one
// that arrives in parts is gathered in one reassembly buffer, reused for
// every later payload. The buffer grows to the largest such payload seen
// (never past kMaxPayloadBytes), so once the stream's payload sizes have
// been met parsing allocates nothing. No I/O. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zorvel::platform {

class PushFrameParser final {
public:
    static constexpr uint32_t kMaxPayloadBytes = 1048576;
    static constexpr int kMaxLengthBytes = 5;

    static constexpr uint8_t kKindResult = 1;
    static constexpr uint8_t kKindServerEnd = 2;
    static constexpr uint8_t kKindServerEndToo = 3;
    static constexpr uint8_t kKindData = 10;

    // Why the stream must end (the code it ends with).
    static constexpr int32_t kClosedByServer = 4;    // kinds 2 and 3; a refusal with a code other than 1 and 2
    static constexpr int32_t kRefusedWithOne = 5;    // a result frame with return code 1
    static constexpr int32_t kRefusedWithTwo = 6;    // a result frame with return code 2
    static constexpr int32_t kBadInput = 7;          // an oversized payload or length

    // What a fed chunk yields, in stream order, during feed().
    class Sink {
    public:
        virtual ~Sink() = default;
        // One non-empty line of a data frame; the text is valid only for the
        // duration of the call.
        virtual void onLine(std::string_view line) = 0;
        // A frame's header and length have been read.
        virtual void onFrameHeader(uint8_t kind, uint8_t returnCode, uint32_t length) {
            (void)kind;
            (void)returnCode;
            (void)length;
        }
        // `bytes` more of a payload that arrives in parts were gathered;
        // `first` for its first part.
        virtual void onPayloadPart(uint32_t bytes, bool first) {
            (void)bytes;
            (void)first;
        }
    };

    PushFrameParser();
    ~PushFrameParser();
    PushFrameParser(const PushFrameParser&) = delete;
    PushFrameParser& operator=(const PushFrameParser&) = delete;

    // Reads `chunk` and returns how many of its bytes were consumed: all of
    // them, unless the stream ended inside it (the bytes after the frame that
    // ended it are left alone). Once finished, nothing more is consumed.
    size_t feed(std::string_view chunk, Sink& sink);

    bool finished() const { return state_ == State::kFinished; }
    // The code the stream ends with once finished(), 0 before.
    int32_t endCode() const { return end_code_; }

private:
    enum class State : uint8_t { kHeader, kLength, kPayload, kFinished };

    void startPayload(const char*& at, const char* end, Sink& sink);
    void handleFrame(std::string_view payload, Sink& sink);
    void finish(int32_t code);

    State state_ = State::kHeader;
    uint8_t kind_ = 0;
    uint8_t return_code_ = 0;
    int length_bytes_ = 0;
    // The length is summed in 64 bits so that five groups cannot overflow
    // before the bound is checked.
    uint64_t length_sum_ = 0;
    uint32_t length_ = 0;
    uint32_t received_ = 0;
    // Only data frames are gathered; the payload of other kinds is skipped.
    bool keep_payload_ = false;
    std::unique_ptr<char[]> buffer_;
    uint32_t capacity_ = 0;
    int32_t end_code_ = 0;
};

// Cuts `payload` at every "\r\n" and hands each non-empty piece to `sink`.
void splitPushLines(std::string_view payload, PushFrameParser::Sink& sink);

}  // namespace zorvel::platform
