// The push frame reader over a 50 MB synthetic stream fed in random chunk
// sizes, against a plain memcpy of the same chunks measured in the same run;
// after the benchmarks the reader's throughput is printed as a ratio to the
// copy. The reader's allocations per frame are counted (after a warm-up pass)
// with a replaced global operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/linux/push_frame_parser.h"
#include "bench/support/recording_reporter.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Every allocation of the program is counted. GCC sees malloc behind new and
// free behind delete once they are inlined and takes them for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using zorvel::platform::PushFrameParser;

constexpr size_t kStreamBytes = 50u * 1024 * 1024;

std::string lengthField(uint64_t length) {
    std::string out;
    do {
        uint8_t group = static_cast<uint8_t>(length & 0x7F);
        length >>= 7;
        if (length) group |= 0x80;
        out.push_back(static_cast<char>(group));
    } while (length);
    return out;
}

void appendFrame(std::string& out, uint8_t kind, const std::string& payload) {
    out.push_back(static_cast<char>(kind << 4));
    out += lengthField(payload.size());
    out += payload;
}

// Data frames of one to four JSON lines of 40 to 600 bytes (the size of a
// push message), a 64 KB line now and then, an ignored kind and an accepted result among them; no frame
// ends the stream, so it can be read again and again by one reader.
struct Synthetic {
    std::string bytes;
    std::vector<size_t> chunkEnds;
    size_t frames = 0;
};

const Synthetic& synthetic() {
    static const Synthetic stream = [] {
        Synthetic s;
        std::mt19937 random(2024);
        s.bytes.reserve(kStreamBytes + (1 << 17));
        while (s.bytes.size() < kStreamBytes) {
            const size_t n = s.frames++;
            if (n % 100 == 0) {
                appendFrame(s.bytes, 1, "");
                continue;
            }
            if (n % 20 == 0) {
                appendFrame(s.bytes, 5, std::string(100, 'i'));
                continue;
            }
            std::string payload;
            const int lines = 1 + static_cast<int>(random() % 4);
            for (int l = 0; l < lines; ++l) {
                if (l) payload += "\r\n";
                const size_t size = n % 500 == 1 ? 65536 : 40 + random() % 561;
                std::string line = "{\"resultCode\":200,\"data\":\"";
                line.append(size > line.size() + 2 ? size - line.size() - 2 : 0, static_cast<char>('a' + n % 26));
                payload += line + "\"}";
            }
            appendFrame(s.bytes, 10, payload);
        }
        // Reads of 1 byte to 32 KB, as a socket hands them over.
        for (size_t at = 0; at < s.bytes.size();) {
            at = std::min(s.bytes.size(), at + 1 + random() % 32768);
            s.chunkEnds.push_back(at);
        }
        return s;
    }();
    return stream;
}

struct CountingSink final : PushFrameParser::Sink {
    void onLine(std::string_view line) override {
        ++lines;
        bytes += line.size();
    }
    uint64_t lines = 0;
    uint64_t bytes = 0;
};

void readAll(PushFrameParser& parser, CountingSink& sink, const Synthetic& s) {
    size_t from = 0;
    for (const size_t end : s.chunkEnds) {
        parser.feed(std::string_view(s.bytes.data() + from, end - from), sink);
        from = end;
    }
}

void BM_PushParser(benchmark::State& state) {
    const Synthetic& s = synthetic();
    PushFrameParser parser;
    CountingSink sink;
    // Warm-up: the reassembly buffer reaches its size.
    readAll(parser, sink, s);
    const uint64_t before = g_allocations.load();
    for (auto _ : state) readAll(parser, sink, s);
    const uint64_t allocations = g_allocations.load() - before;
    if (parser.finished()) state.SkipWithError("the synthetic stream ended the reader");
    benchmark::DoNotOptimize(sink.bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
    state.counters["frames"] = static_cast<double>(s.frames);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * s.frames);
}

// The baseline: the same chunks copied into one reused buffer.
void BM_Memcpy(benchmark::State& state) {
    const Synthetic& s = synthetic();
    std::vector<char> scratch(32768);
    for (auto _ : state) {
        size_t from = 0;
        for (const size_t end : s.chunkEnds) {
            std::memcpy(scratch.data(), s.bytes.data() + from, end - from);
            // The buffer escapes, or the compiler drops copies nobody reads.
            benchmark::DoNotOptimize(scratch.data());
            benchmark::ClobberMemory();
            from = end;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushParser)->Unit(benchmark::kMillisecond);

// Reader and memcpy throughput of the same chunks, and their ratio.
void printRatio(const quenrak::bench::RecordingReporter& reporter) {
    const auto parser = reporter.realTime("BM_PushParser");
    const auto copy = reporter.realTime("BM_Memcpy");
    if (!parser || !copy || *parser <= 0) return;
    const double mb = static_cast<double>(synthetic().bytes.size()) / (1024.0 * 1024.0);
    std::printf("\npush reader: %.0f MB/s, memcpy of the same chunks: %.0f MB/s, reader / memcpy: %.3f\n",
                mb / (*parser / 1000.0), mb / (*copy / 1000.0), *copy / *parser);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter);
    benchmark::Shutdown();
    return 0;
}
