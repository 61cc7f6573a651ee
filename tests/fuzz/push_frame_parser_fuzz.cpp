// libFuzzer target of the push frame reader. The first 8 bytes of an input
// choose how the rest, the stream, is cut into chunks; the reader must yield
// the same lines, the same end and the same count of consumed bytes whether
// it is fed the stream whole or in those chunks, and keep its invariants:
// lines are non-empty and hold no "\r\n", nothing is consumed past the end,
// and nothing at all once it has ended.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/push_frame_parser.h"

namespace {

using zorvel::platform::PushFrameParser;

struct Collect final : PushFrameParser::Sink {
    void onLine(std::string_view line) override {
        if (line.empty() || line.find("\r\n") != std::string_view::npos ||
            line.size() > PushFrameParser::kMaxPayloadBytes) {
            __builtin_trap();
        }
        lines.emplace_back(line);
    }
    std::vector<std::string> lines;
};

struct Outcome {
    std::vector<std::string> lines;
    bool finished = false;
    int32_t endCode = 0;
    size_t consumed = 0;
};

Outcome readCut(std::string_view stream, uint64_t seed) {
    PushFrameParser parser;
    Collect sink;
    Outcome outcome;
    size_t at = 0;
    while (at < stream.size()) {
        // xorshift: chunk sizes from 1 to 64 bytes, sometimes up to 4 KB.
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        size_t size = (seed & 0x100) ? 1 + (seed >> 20) % 4096 : 1 + (seed >> 20) % 64;
        if (seed == 0) size = stream.size();
        size = std::min(size, stream.size() - at);
        const bool endedBefore = parser.finished();
        const size_t used = parser.feed(stream.substr(at, size), sink);
        if (used > size) __builtin_trap();
        if (endedBefore && used != 0) __builtin_trap();
        if (!parser.finished() && used != size) __builtin_trap();
        outcome.consumed += used;
        at += size;
    }
    outcome.lines = std::move(sink.lines);
    outcome.finished = parser.finished();
    outcome.endCode = parser.endCode();
    if (outcome.finished != (outcome.endCode != 0)) __builtin_trap();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    if (size >= 8) {
        uint64_t chosen = 0;
        std::memcpy(&chosen, data, 8);
        seed ^= chosen;
        data += 8;
        size -= 8;
    }
    const std::string_view stream(reinterpret_cast<const char*>(data), size);

    Outcome whole;
    {
        PushFrameParser parser;
        Collect sink;
        whole.consumed = parser.feed(stream, sink);
        whole.lines = std::move(sink.lines);
        whole.finished = parser.finished();
        whole.endCode = parser.endCode();
    }
    const Outcome cut = readCut(stream, seed | 1);
    if (cut.lines != whole.lines || cut.finished != whole.finished || cut.endCode != whole.endCode ||
        cut.consumed != whole.consumed) {
        __builtin_trap();
    }
    return 0;
}
