// Parse, dump and comparison throughput of json11::Json on a sync-like
// response of about 2 MB. The baselines of the same run: a plain copy of the
// text, and other parsers reading the same document into their own trees
// (RapidJSON, nlohmann-json, and simdjson when it is installed).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#if QUENRAK_BENCH_SIMDJSON
#include <simdjson.h>
#endif

#include "ZorvelSDK-Depends/json11/json11.h"

namespace {

using json11::Json;

// An object with an array of mail-like items: 64-bit ids, subjects with
// escapes and non-ASCII text, flags, nested attendee lists.
const std::string& document() {
    // Built once, on the first call, and shared by reference for the rest of the run. main calls
    // this before any benchmark starts, so the cost of building the text falls outside every timed
    // loop.
    static const std::string text = [] {
        // The fixed seed makes the document the same in each run. The values come from the raw
        // engine output with %, since the standard leaves the algorithms of its distributions to
        // the library. The draws sit inside braced lists, which are evaluated left to right; moved
        // into plain function arguments, their order would no longer be fixed.
        std::mt19937_64 rng(42);
        // A hex escape swallows every hex digit that follows it, so a name with a letter from a to
        // f straight after an escaped byte must be split into two literals.
        const char* names[] = {"Ana P\xC3\xA9rez", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", "J\"o\" Smith",
                               "M\xC3\xBCller, Kai", "O'Brien"};
        Json::array items;
        for (int i = 0; i < 2600; ++i) {
            Json::array attendees;
            // Gives 2 to 6 attendees: i = 4 gives 6, with the roles from, to, to, cc, to, to. Over
            // the 2600 items that makes 10400 attendees.
            for (int k = 0; k < 2 + i % 5; ++k) {
                // The modulus makes the address numbers repeat across items: i = 200, k = 1 gives
                // 1401 % 997 = 404, so user404.
                attendees.push_back(Json::object{
                    {"name", names[(i + k) % 5]},
                    {"email", "user" + std::to_string((i * 7 + k) % 997) + "@example.com"},
                    {"role", k == 0 ? "from" : (k % 3 ? "to" : "cc")},
                    {"status", static_cast<int>(rng() % 4)},
                });
            }
            // The ids lie between 10^17 and 9 * 10^17: within int64_t, but beyond 2^53, where a
            // double no longer holds every integer. The division by 997.0 gives most scores a long
            // fraction, so number parsing and printing get work beyond short integers.
            items.push_back(Json::object{
                {"id", static_cast<int64_t>(100000000000000000LL + static_cast<int64_t>(rng() % 800000000000000000LL))},
                {"threadId", static_cast<int64_t>(1000000000000LL + static_cast<int64_t>(rng() % 9000000000000LL))},
                {"folderId", static_cast<int>(rng() % 40)},
                {"subject", "Re: \"Quarterly review\" \xE2\x80\x93 r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC "
                            "\\\\server\\share\t#" + std::to_string(i)},
                {"snippet", "Hello team,\nplease find the figures attached. Les chiffres sont pr\xC3\xAAts; "
                            "\xE8\xAF\xB7\xE6\x9F\xA5\xE6\x94\xB6\xE3\x80\x82 Regards, \xE2\x80\x94 A."},
                {"date", static_cast<int64_t>(1700000000000LL + static_cast<int64_t>(rng() % 100000000000LL))},
                {"size", static_cast<int>(rng() % 5000000)},
                {"score", static_cast<double>(rng() % 1000000) / 997.0},
                {"flags", Json::object{{"read", rng() % 2 == 0}, {"flagged", rng() % 7 == 0}, {"answered", false}}},
                {"labels", Json::array{"inbox", i % 3 ? "work" : "personal"}},
                {"attendees", std::move(attendees)},
            });
        }
        // Only the text outlives the lambda. It is written by json11's own dump, and every parser
        // here reads these same bytes.
        return Json(Json::object{{"syncKey", "k-20240611-0007"}, {"hasMore", false}, {"items", std::move(items)}})
            .dump();
    }();
    return text;
}

void BM_CopyText(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        std::string copy = text;
        // The pointer escapes and the clobber then makes the compiler treat the copied bytes as
        // read. Without the two it could drop the copy. The allocation and release of the string
        // are part of the time.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    // This call creates the bytes_per_second counter that RatioReporter collects; a benchmark
    // without it would have no rate in the closing ratios.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CopyText)->Unit(benchmark::kMicrosecond);

void BM_Parse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        std::string err;
        // Declared inside the loop, so freeing the tree is timed along with building it.
        Json value = Json::parse(text, err);
        benchmark::DoNotOptimize(value);
        if (!err.empty()) {
            // SkipWithError only marks the run as failed and does not leave the loop, hence the
            // break.
            state.SkipWithError(err.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

// Each baseline builds and frees a whole tree per iteration, as json11 does.
void BM_ParseRapidJson(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        rapidjson::Document value;
        // Parse with a pointer and a length leaves the shared text untouched, where in-situ
        // parsing would overwrite it for the benchmarks that follow.
        value.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(value);
        if (value.HasParseError()) {
            state.SkipWithError(rapidjson::GetParseError_En(value.GetParseError()));
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseRapidJson)->Unit(benchmark::kMillisecond);

void BM_ParseNlohmann(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // With exceptions off, bad input comes back as a discarded value, which is tested below in
        // the same way as the error results of the other parsers.
        nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        benchmark::DoNotOptimize(value);
        if (value.is_discarded()) {
            state.SkipWithError("nlohmann: parse error");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond);

#if QUENRAK_BENCH_SIMDJSON
// One parser reused across iterations, which is how simdjson is meant to be
// used: after the first document it allocates nothing.
void BM_ParseSimdjson(benchmark::State& state) {
    // simdjson may read past the end of its input, so it needs a padded copy, made once outside
    // the timed loop. size() leaves the padding out, so the byte count below matches the other
    // parsers'.
    const simdjson::padded_string text(document());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        // An element is a view into memory the parser owns, valid only until the next parse with
        // that parser.
        simdjson::dom::element value;
        const auto error = parser.parse(text).get(value);
        benchmark::DoNotOptimize(value);
        if (error) {
            state.SkipWithError(simdjson::error_message(error));
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseSimdjson)->Unit(benchmark::kMillisecond);
#endif

void BM_Dump(benchmark::State& state) {
    const std::string& text = document();
    std::string err;
    // Parsed before the loop, so only the writing is timed.
    const Json value = Json::parse(text, err);
    for (auto _ : state) {
        std::string out = value.dump();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Dump)->Unit(benchmark::kMillisecond);

// The same text appended to a string whose storage is reused: the writer's
// own cost, without growing a fresh 2 MB string each time.
void BM_DumpIntoReusedString(benchmark::State& state) {
    const std::string& text = document();
    std::string err;
    const Json value = Json::parse(text, err);
    std::string out;
    for (auto _ : state) {
        // dump(out) appends, so without clear() the string would grow by a whole document in each
        // pass. Clearing keeps the capacity, so later passes need not allocate it again.
        out.clear();
        value.dump(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DumpIntoReusedString)->Unit(benchmark::kMillisecond);

// Two equal documents parsed apart (so that they share no node), compared as
// a whole: every pair of children is visited. nlohmann's == on the same
// document is the baseline.
void BM_Equal(benchmark::State& state) {
    const std::string& text = document();
    std::string err;
    const Json a = Json::parse(text, err);
    const Json b = Json::parse(text, err);
    for (auto _ : state) {
        const bool same = a == b;
        benchmark::DoNotOptimize(same);
        // A comparison that found a difference could stop early and show too high a rate, so the
        // run fails instead.
        if (!same) {
            state.SkipWithError("documents differ");
            break;
        }
    }
    // Counts the text once, although two trees are walked. BM_Less and BM_EqualNlohmann count the
    // same way, which keeps their ratios valid.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Equal)->Unit(benchmark::kMillisecond);

// With equal documents no pair of children settles the order, so the comparison cannot finish
// early, and the right answer is false.
void BM_Less(benchmark::State& state) {
    const std::string& text = document();
    std::string err;
    const Json a = Json::parse(text, err);
    const Json b = Json::parse(text, err);
    for (auto _ : state) {
        const bool less = a < b;
        benchmark::DoNotOptimize(less);
        if (less) {
            state.SkipWithError("documents differ");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Less)->Unit(benchmark::kMillisecond);

void BM_EqualNlohmann(benchmark::State& state) {
    const std::string& text = document();
    // This overload throws on bad input, so no error check is needed before the loop.
    const nlohmann::json a = nlohmann::json::parse(text);
    const nlohmann::json b = nlohmann::json::parse(text);
    for (auto _ : state) {
        const bool same = a == b;
        benchmark::DoNotOptimize(same);
        if (!same) {
            state.SkipWithError("documents differ");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EqualNlohmann)->Unit(benchmark::kMillisecond);

// Shows the usual table and keeps each benchmark's bytes per second (the
// median when repetitions are asked for) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            // With repetitions the aggregates are reported after the single runs, so the median
            // replaces the values stored by those. Mean, deviation and the like are skipped, or
            // they would overwrite it in turn.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const auto it = run.counters.find("bytes_per_second");
            // The key is the bare function name, as main looks it up. Variants of one function
            // with different arguments would share a key, and the last one reported would win.
            if (it != run.counters.end()) rates_[run.run_name.function_name] = it->second.value;
        }
    }
    const std::map<std::string, double>& rates() const { return rates_; }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows; anything left over ends the program before the
    // document is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("document: %zu bytes\n", document().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& rates = reporter.rates();
    // Returns 0 for a benchmark that was filtered out, not built in or left without a rate.
    // Callers must test for that before dividing.
    auto rate = [&](const char* name) {
        const auto it = rates.find(name);
        return it == rates.end() ? 0.0 : it->second;
    };

    const double parse = rate("BM_Parse");
    if (parse > 0) {
        std::printf("\nparse (MB/s, 1 MB = 10^6 bytes)\n");
        std::printf("  %-10s %8.1f\n", "json11", parse / 1e6);
        // simdjson is listed even in builds without it; its rate is then 0 and its row reads n/a.
        const std::pair<const char*, const char*> baselines[] = {
            {"RapidJSON", "BM_ParseRapidJson"}, {"simdjson", "BM_ParseSimdjson"}, {"nlohmann", "BM_ParseNlohmann"}};
        for (const auto& [label, name] : baselines) {
            const double other = rate(name);
            if (other <= 0) {
                std::printf("  %-10s      n/a\n", label);
                continue;
            }
            // Above 1 means json11 is faster: 300 MB/s against 600 MB/s prints 0.50.
            std::printf("  %-10s %8.1f   json11/%s: %.2f\n", label, other / 1e6, label, parse / other);
        }
    }

    const double equal_baseline = rate("BM_EqualNlohmann");
    if (equal_baseline > 0) {
        std::printf("\ncompare two equal documents (MB/s of one document)\n");
        std::printf("  %-18s %8.1f\n", "nlohmann ==", equal_baseline / 1e6);
        // std::pair deduces const char* for both members whatever the length of the literals, so
        // the two elements have one type, as the braced list requires.
        for (const auto& [label, name] : {std::pair{"json11 ==", "BM_Equal"}, std::pair{"json11 <", "BM_Less"}}) {
            const double value = rate(name);
            if (value > 0) {
                std::printf("  %-18s %8.1f   ratio to nlohmann ==: %.2f\n", label, value / 1e6, value / equal_baseline);
            }
        }
    }

    const double copy = rate("BM_CopyText");
    // Everything below is relative to the copy, so without its rate the program ends here,
    // successfully; the sections above have their own baselines.
    if (copy <= 0) return 0;
    std::printf("\nbaseline (std::string copy): %.1f MB/s\n", copy / 1e6);
    for (const char* name : {"BM_Parse", "BM_Dump", "BM_DumpIntoReusedString"}) {
        const double value = rate(name);
        if (value <= 0) continue;
        // Shows one relation both ways: 500 MB/s against a copy at 10000 MB/s prints 0.0500 and
        // 20x.
        std::printf("%-24s %8.1f MB/s   ratio to copy: %.4f (copy is %.0fx faster)\n", name, value / 1e6,
                    value / copy, copy / value);
    }
    return 0;
}
