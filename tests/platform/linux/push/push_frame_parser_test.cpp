// The push frame reader on its own: what each frame yields, the bounds on
// what the server may send, and that cutting the stream anywhere changes
// nothing.
#include "platform/linux/push_frame_parser.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/service/push_script.h"

namespace quenrak::test {
namespace {

using zorvel::platform::PushFrameParser;
namespace push = testservice::push;

std::string frameBytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out.push_back(static_cast<char>(v));
    return out;
}

struct Recorder final : PushFrameParser::Sink {
    void onLine(std::string_view line) override { lines.emplace_back(line); }
    void onFrameHeader(uint8_t kind, uint8_t code, uint32_t length) override {
        headers.push_back({kind, code, length});
    }
    void onPayloadPart(uint32_t size, bool first) override { parts.push_back({size, first}); }

    struct Header {
        uint8_t kind;
        uint8_t code;
        uint32_t length;
    };
    struct Part {
        uint32_t size;
        bool first;
    };
    std::vector<std::string> lines;
    std::vector<Header> headers;
    std::vector<Part> parts;
};

struct Result {
    std::vector<std::string> lines;
    bool finished = false;
    int32_t endCode = 0;
    size_t consumed = 0;
};

// Feeds `stream` in the chunks that `cuts` (ascending offsets) make.
Result feedCut(const std::string& stream, const std::vector<size_t>& cuts) {
    PushFrameParser parser;
    Recorder sink;
    Result result;
    size_t from = 0;
    auto feedTo = [&](size_t to) {
        result.consumed += parser.feed(std::string_view(stream).substr(from, to - from), sink);
        from = to;
    };
    for (const size_t cut : cuts) feedTo(cut);
    feedTo(stream.size());
    result.lines = std::move(sink.lines);
    result.finished = parser.finished();
    result.endCode = parser.endCode();
    return result;
}

Result feedWhole(const std::string& stream) { return feedCut(stream, {}); }

using Lines = std::vector<std::string>;

TEST(PushFrameParser, EachKindOfFrameHasItsEffect) {
    const std::string y200(200, 'y');
    const std::string z16384(16384, 'z');
    const struct {
        const char* what;
        std::string stream;
        Lines lines;
        int32_t endCode;  // 0: the stream goes on
    } cases[] = {
        {"lines cut at CRLF, empty pieces skipped", frameBytes({0xA0, 0x09}) + "a\r\n\r\nb\r\nc", {"a", "b", "c"}, 0},
        {"a lone CR or LF stays in its line", frameBytes({0xA0, 0x07}) + "a\rb\nc\r\n", {"a\rb\nc"}, 0},
        {"a CR at the payload's end stays", frameBytes({0xA0, 0x03}) + "ab\r", {"ab\r"}, 0},
        {"only line ends", frameBytes({0xA0, 0x04}) + "\r\n\r\n", {}, 0},
        {"empty data frame", frameBytes({0xA0, 0x00}), {}, 0},
        {"length 200 in two bytes", frameBytes({0xA0, 0xC8, 0x01}) + y200, {y200}, 0},
        {"length 16384 in three bytes", frameBytes({0xA0, 0x80, 0x80, 0x01}) + z16384, {z16384}, 0},
        {"a longer length form than needed", frameBytes({0xA0, 0x81, 0x80, 0x80, 0x00}) + "x", {"x"}, 0},
        {"subscription accepted", frameBytes({0x10, 0x00}), {}, 0},
        {"accepted, with a payload that is skipped", frameBytes({0x10, 0x02}) + "zz" + frameBytes({0xA0, 0x01}) + "x", {"x"}, 0},
        {"refused with code 1", frameBytes({0x11, 0x00}), {}, PushFrameParser::kRefusedWithOne},
        {"refused with code 2", frameBytes({0x12, 0x00}), {}, PushFrameParser::kRefusedWithTwo},
        {"refused with code 3", frameBytes({0x13, 0x00}), {}, PushFrameParser::kClosedByServer},
        {"refused with code 15", frameBytes({0x1F, 0x00}), {}, PushFrameParser::kClosedByServer},
        {"server ends (kind 2)", frameBytes({0x20, 0x00}), {}, PushFrameParser::kClosedByServer},
        {"server ends (kind 3, any code)", frameBytes({0x37, 0x00}), {}, PushFrameParser::kClosedByServer},
        {"kind 5 is ignored", frameBytes({0x50, 0x03}) + "abc" + frameBytes({0xA0, 0x01}) + "x", {"x"}, 0},
        {"kinds 0 and 15 are ignored", frameBytes({0x00, 0x01, 'a', 0xF0, 0x00, 0xA0, 0x01}) + "x", {"x"}, 0},
        {"data before an end is handed on, nothing after it",
         frameBytes({0xA0, 0x01}) + "x" + frameBytes({0x20, 0x00, 0xA0, 0x01}) + "y", {"x"}, PushFrameParser::kClosedByServer},
    };
    for (const auto& c : cases) {
        const Result result = feedWhole(c.stream);
        EXPECT_EQ(result.lines, c.lines) << c.what;
        EXPECT_EQ(result.finished, c.endCode != 0) << c.what;
        EXPECT_EQ(result.endCode, c.endCode) << c.what;
    }
}

TEST(PushFrameParser, BytesAfterTheEndAreLeftAlone) {
    PushFrameParser parser;
    Recorder sink;
    const std::string stream = frameBytes({0xA0, 0x01, 'x', 0x11, 0x00, 0xA0, 0x01, 'y'});
    EXPECT_EQ(parser.feed(stream, sink), 5u);
    EXPECT_TRUE(parser.finished());
    EXPECT_EQ(parser.endCode(), PushFrameParser::kRefusedWithOne);
    EXPECT_EQ(parser.feed(frameBytes({0xA0, 0x01, 'z'}), sink), 0u);
    EXPECT_EQ(sink.lines, Lines{"x"});
}

TEST(PushFrameParser, ServerInputIsBounded) {
    const uint32_t kMax = PushFrameParser::kMaxPayloadBytes;
    const std::string fullLine(kMax, 'm');
    const struct {
        const char* what;
        std::string stream;
        int32_t endCode;
        // Bytes read before it ended (the whole stream when it goes on).
        size_t consumed;
    } cases[] = {
        {"a payload of exactly the buffer's size", push::frame(push::kData, 0, fullLine), 0, kMax + 4},
        {"one byte more, refused before any payload byte",
         frameBytes({0xA0, 0x81, 0x80, 0x40}) + std::string(4096, 'm'), PushFrameParser::kBadInput, 4},
        {"one byte more for an ignored kind", frameBytes({0x50, 0x81, 0x80, 0x40}) + "m", PushFrameParser::kBadInput, 4},
        {"a length whose fifth byte ends it", frameBytes({0xA0, 0x80, 0x80, 0x80, 0x80, 0x00, 0xA0, 0x01, 'x'}), 0, 9},
        {"a sixth length byte", frameBytes({0xA0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), PushFrameParser::kBadInput, 6},
        {"the largest 32-bit length", frameBytes({0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), PushFrameParser::kBadInput, 6},
        {"a length past 32 bits", frameBytes({0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), PushFrameParser::kBadInput, 6},
    };
    for (const auto& c : cases) {
        // Whole, and with the payload arriving in parts (into the buffer).
        for (const bool inParts : {false, true}) {
            const std::vector<size_t> cuts =
                inParts ? std::vector<size_t>{1, 3, c.stream.size() / 2, c.stream.size() - 1} : std::vector<size_t>{};
            const Result result = feedCut(c.stream, cuts);
            EXPECT_EQ(result.endCode, c.endCode) << c.what << (inParts ? " (in parts)" : "");
            EXPECT_EQ(result.consumed, c.consumed) << c.what << (inParts ? " (in parts)" : "");
        }
    }
    const Result full = feedCut(push::frame(push::kData, 0, fullLine), {5, kMax / 3, kMax});
    ASSERT_EQ(full.lines.size(), 1u);
    EXPECT_EQ(full.lines[0], fullLine);
}

TEST(PushFrameParser, APayloadInThreeReadsIsHandedOnOnceAfterTheThird) {
    const std::string stream = push::dataFrame({"first", "second"});
    PushFrameParser parser;
    Recorder sink;
    parser.feed(std::string_view(stream).substr(0, 4), sink);
    EXPECT_TRUE(sink.lines.empty());
    parser.feed(std::string_view(stream).substr(4, 5), sink);
    EXPECT_TRUE(sink.lines.empty());
    parser.feed(std::string_view(stream).substr(9), sink);
    EXPECT_EQ(sink.lines, (Lines{"first", "second"}));
    ASSERT_EQ(sink.parts.size(), 3u);
    EXPECT_TRUE(sink.parts[0].first);
    EXPECT_EQ(sink.parts[0].size, 2u);
    EXPECT_FALSE(sink.parts[1].first);
    EXPECT_EQ(sink.parts[2].size, stream.size() - 9);
    ASSERT_EQ(sink.headers.size(), 1u);
    EXPECT_EQ(sink.headers[0].kind, push::kData);
    EXPECT_EQ(sink.headers[0].length, 13u);
}

// 50 frames of every shape (lengths of one, two, three and four bytes, empty
// pieces, ignored kinds with payloads, a payload larger than a typical read)
// ending with the server's end frame; trailing bytes must not be read.
struct CannedStream {
    std::string bytes;
    Lines lines;
    size_t endsAt = 0;
};

CannedStream cannedStream() {
    CannedStream canned;
    std::mt19937 random(7);
    canned.bytes += push::resultFrame(0);
    // 1 + 47 + 2 frames.
    for (int i = 0; i < 47; ++i) {
        switch (i % 6) {
            case 0:
            case 1: {
                Lines lines;
                const int count = 1 + static_cast<int>(random() % 4);
                for (int n = 0; n < count; ++n) {
                    lines.push_back("{\"resultCode\":200,\"seq\":" + std::to_string(i * 10 + n) + ",\"pad\":\"" +
                                    std::string(random() % 180, 'p') + "\"}");
                }
                canned.bytes += push::dataFrame(lines);
                canned.lines.insert(canned.lines.end(), lines.begin(), lines.end());
                break;
            }
            case 2:
                // Empty pieces between and after lines.
                canned.bytes += push::frame(push::kData, 0, "e" + std::to_string(i) + "\r\n\r\n\r\n");
                canned.lines.push_back("e" + std::to_string(i));
                break;
            case 3:
                canned.bytes += push::frame(static_cast<uint8_t>(4 + i % 5), 0, std::string(random() % 300, 'i'));
                break;
            case 4:
                canned.bytes += i % 4 == 0 ? push::frame(push::kData, 0, "") : push::resultFrame(0);
                break;
            case 5:
                // A length written in four bytes.
                canned.bytes += frameBytes({0xA0, 0x85, 0x80, 0x80, 0x00}) + "l" + std::to_string(i % 10) + "\r\nq";
                canned.lines.push_back("l" + std::to_string(i % 10));
                canned.lines.push_back("q");
                break;
        }
    }
    const std::string large(17000, 'L');
    canned.bytes += push::frame(push::kData, 0, large);
    canned.lines.push_back(large);
    canned.bytes += push::frame(push::kServerEnd, 0);
    canned.endsAt = canned.bytes.size();
    canned.bytes += push::dataFrame({"after the end"});
    return canned;
}

TEST(PushFrameParser, CuttingTheStreamAnywhereChangesNothing) {
    const CannedStream canned = cannedStream();
    int frames = 0;
    {
        PushFrameParser parser;
        struct Counter final : PushFrameParser::Sink {
            void onLine(std::string_view) override {}
            void onFrameHeader(uint8_t, uint8_t, uint32_t) override { ++*frames; }
            int* frames;
        } counter;
        counter.frames = &frames;
        parser.feed(canned.bytes, counter);
    }
    ASSERT_EQ(frames, 50);

    auto check = [&](const Result& result, const std::string& how) {
        ASSERT_EQ(result.lines, canned.lines) << how;
        ASSERT_EQ(result.endCode, PushFrameParser::kClosedByServer) << how;
        ASSERT_EQ(result.consumed, canned.endsAt) << how;
    };
    check(feedWhole(canned.bytes), "whole");
    for (size_t cut = 1; cut < canned.bytes.size(); ++cut) {
        check(feedCut(canned.bytes, {cut}), "cut at " + std::to_string(cut));
    }

    std::vector<size_t> everyByte;
    for (size_t at = 1; at < canned.bytes.size(); ++at) everyByte.push_back(at);
    check(feedCut(canned.bytes, everyByte), "byte by byte");

    for (uint32_t seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        // Mostly small reads, now and then one larger than the big frame.
        std::vector<size_t> cuts;
        for (size_t at = 0;;) {
            at += 1 + (random() % 8 == 0 ? random() % 20000 : random() % 64);
            if (at >= canned.bytes.size()) break;
            cuts.push_back(at);
        }
        check(feedCut(canned.bytes, cuts), "random chunks, seed " + std::to_string(seed));
    }
}

}  // namespace
}  // namespace quenrak::test
