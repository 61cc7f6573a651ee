// 2,000 small signed GET requests at one and at five at a time, through the
// platform RPC client and through plain libcurl (a multi handle with reused
// easy handles), against the local test service on loopback, in one run.
// After the benchmarks, for each concurrency, the client's throughput is
// printed as a ratio to plain libcurl's, and its CPU time per request as a
// ratio to plain libcurl's, with the TCP connections each opened.
//
// The service runs in a child process, so that the CPU time this process
// spends (every thread: the caller, the client's network thread, "main") is
// the client's alone and not the server's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/linux_rpc_client.h"
#include "platform/linux/linux_security_util.h"
#include "platform/linux/main_loop.h"
#include "bench/support/piped_child.h"
#include "tests/service/test_service.h"

namespace {

// Both benchmarks repeat one pattern: clear the service's counters with the clock stopped, note
// the process's CPU time, issue kRequests requests signed by `signedParams`, wait until they are
// done, then add up CPU time, failures and connections. `setCounters` turns the sums into named
// counters. `RatioReporter` reads those counters back and pairs the two sides by the concurrency
// and round it finds in each benchmark's name, so `benchName`, the counter names and the
// reporter's parsing must change together. `main` starts the child service first, because `start`
// has to come before any thread, and prints the ratios after the last run.
constexpr int kRequests = 2000;
constexpr int kConcurrencies[] = {1, 5};
constexpr const char* kPath = "v1/system/switchconfig";

// The test service in a child process, driven through two pipes: one
// command letter a line, one answer a line.
class ServiceProcess {
public:
    // Starts the child; call before any thread starts.
    bool start() {
        // The three reads follow the order in which `serve` prints its first lines. An empty base
        // URL is how the child reports that its service did not start.
        if (!child_.start(serve)) return false;
        baseUrl_ = child_.readLine();
        clientId_ = child_.readLine();
        clientSecret_ = child_.readLine();
        return !baseUrl_.empty();
    }

    void stop() { child_.stop(); }

    // The "ok" answer is read and dropped, so that it can't be taken for the answer to the next
    // command.
    void resetStats() { child_.ask('r'); }
    // `serve` answers any letter but 'r' with the count. An answer that isn't a number reads as 0.
    uint64_t connectionsOpened() { return std::strtoull(child_.ask('c').c_str(), nullptr, 10); }

    const std::string& baseUrl() const { return baseUrl_; }
    const std::string& clientId() const { return clientId_; }
    const std::string& clientSecret() const { return clientSecret_; }

private:
    // Runs in the child until the parent closes its end of the pipe, when `fgets` returns null.
    // The inner block destroys the service before the function returns.
    static void serve(FILE* in, FILE* out) {
        {
            quenrak::testservice::TestService service;
            const auto started = service.start();
            if (!started.ok) {
                std::fprintf(stderr, "test service: %s\n", started.message.c_str());
                // Three blank lines, one for each read in `start`, so that the parent isn't left
                // waiting for a line that never comes.
                std::fprintf(out, "\n\n\n");
            } else {
                std::fprintf(out, "%s\n%s\n%s\n", service.baseUrl("auth").c_str(),
                             service.clientId().c_str(), service.clientSecret().c_str());
            }
            // stdio buffers a pipe fully, so without this flush, and the one after each answer,
            // the parent would wait for text still held in the child.
            std::fflush(out);
            char line[16];
            // With a failed start the loop is skipped without reading, and the child goes straight
            // to `stop`.
            while (started.ok && std::fgets(line, sizeof line, in)) {
                if (line[0] == 'r') {
                    service.resetStats();
                    std::fprintf(out, "ok\n");
                } else {
                    std::fprintf(out, "%llu\n",
                                 static_cast<unsigned long long>(service.trafficStats().connectionsOpened));
                }
                std::fflush(out);
            }
            service.stop();
        }
    }

    quenrak::bench::PipedChild child_;
    std::string baseUrl_;
    std::string clientId_;
    std::string clientSecret_;
};

// Shared by `signedParams`, both benchmarks and `main`; its URL and credentials are set once, by
// `start`.
ServiceProcess service;

// CPU time of the whole process (every thread), in microseconds.
double processCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // 2 s and 500,000 ns give 2,000,000 + 500 = 2,000,500 microseconds.
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The parameters of one signed request, signed the way the service checks.
std::unordered_map<std::string, std::string> signedParams(int index) {
    // Built on the first call and kept, so that requests don't each pay for making it.
    static zorvel::platform::LinuxSecurityUtil util;
    std::unordered_map<std::string, std::string> params = {
        {"fp", "bench-" + std::to_string(index)},
        {"lang", "en"},
        {"clientId", service.clientId()},
        {"appName", "Quenrak"},
        {"appVer", "1.0"},
        {"nonce", std::to_string(index) + "0123456789abcdef0123456789abcdef"},
        {"sdkVer", "0.0.1"},
        {"signVer", "1"},
        {"timestamp", std::to_string(std::time(nullptr))},
    };
    // The text to sign is each key followed directly by its value, in this fixed alphabetical
    // order, as in "appNameQuenrakappVer1.0clientId...". Keys that are missing or empty are left
    // out, here `accessToken` and `data`. `fp` and `lang` are sent but are not part of the
    // signature.
    std::string text;
    for (const char* key : {"accessToken", "appName", "appVer", "clientId", "data", "nonce", "sdkVer", "signVer",
                            "timestamp"}) {
        auto it = params.find(key);
        if (it != params.end() && !it->second.empty()) text += key + it->second;
    }
    // The HMAC key joins the nonce, the client secret and the timestamp, so the nonce and
    // timestamp sent must be the very ones used here. `sign` is added last and is not part of its
    // own input.
    params["sign"] = util.HMacSHA1(text, params["nonce"] + service.clientSecret() + params["timestamp"]);
    return params;
}

// One GET for the client under test, with its parameters already signed. It holds references to
// the iteration's two counters, which must therefore outlive it.
class BenchRequest final : public zorvel_gen::RpcRequest {
public:
    BenchRequest(std::unordered_map<std::string, std::string> params, std::atomic<int>& done, std::atomic<int>& failed)
        : params_(std::move(params)), done_(done), failed_(failed) {}
    void setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>&) override {}
    std::string getPath() override { return kPath; }
    std::unordered_map<std::string, std::string> getParam() override { return params_; }
    std::string getServiceHost() override { return "auth"; }
    std::string getHttpMethod() override { return "GET"; }
    std::unordered_map<std::string, std::string> getHttpHeader() override { return {}; }
    std::shared_ptr<zorvel_gen::FileRange> getFileRange() override { return nullptr; }
    std::string getUploadFileUrl() override { return ""; }
    std::string getUploadFileName() override { return ""; }
    std::string getUploadKey() override { return ""; }
    std::string getOutputPath() override { return ""; }
    bool isBinaryResponse() override { return false; }
    bool isForcePayloadInUrlParam() override { return false; }
    bool isTransparentRequest() override { return false; }
    int64_t timeout() override { return 30; }
    void OnSuccess(const std::string& body) override {
        // An answer that arrives but lacks this exact text, with no space after the colon, counts
        // as a failure. `failed_` is raised before `done_`, so whoever sees the final `done_` also
        // sees all the failures.
        if (body.find("\"resultCode\":200") == std::string::npos) failed_++;
        done_++;
    }
    void OnFailure(int32_t, const std::string&) override {
        failed_++;
        // A failed request is also a finished one; otherwise the count would never reach
        // kRequests.
        done_++;
    }
    void OnUpprogress(int64_t, int64_t) override {}
    void OnDownprogress(int64_t, int64_t) override {}

private:
    std::unordered_map<std::string, std::string> params_;
    std::atomic<int>& done_;
    std::atomic<int>& failed_;
};

// Connections and CPU time are averaged, while failures stay a total over the iterations. With 2
// iterations, 10 connections give 5, and 400,000 us of CPU give 400,000 / (2 * 2000) = 100 us per
// request.
void setCounters(benchmark::State& state, uint64_t connections, int failures, double cpuMicros) {
    const double iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["connections"] = static_cast<double>(connections) / iterations;
    state.counters["failures"] = failures;
    state.counters["cpu_us_per_request"] = cpuMicros / (iterations * kRequests);
}

void BM_SignedRequests_OurClient(benchmark::State& state) {
    const int concurrency = static_cast<int>(state.range(0));
    zorvel::platform::LinuxRpcClient client;
    // The loop below hands over all requests at once, so this limit is what matches the number of
    // slots in the plain libcurl loop.
    client.setCocurrentOperationCount(concurrency);
    const std::string& base = service.baseUrl();
    uint64_t connections = 0;
    int failures = 0;
    double cpu = 0;
    for (auto _ : state) {
        // The reset is a round trip through the pipes to the child, so the clock is stopped for
        // it. The CPU reading is taken after it for the same reason.
        state.PauseTiming();
        service.resetStats();
        state.ResumeTiming();
        const double cpuAtStart = processCpuMicros();
        std::atomic<int> done{0};
        std::atomic<int> failed{0};
        for (int i = 0; i < kRequests; ++i) {
            // Signing happens inside the timed part, as it does in the plain loop's `start`, so
            // both sides carry its cost.
            client.send(std::make_shared<BenchRequest>(signedParams(i), done, failed), base, nullptr);
        }
        zorvel::platform::MainLoop::instance()->runUntil([&] { return done.load() == kRequests; },
                                                         std::chrono::seconds(120));
        cpu += processCpuMicros() - cpuAtStart;
        failures += failed.load();
        state.PauseTiming();
        // Added up per iteration, since each one begins with a reset. The client outlives the
        // iterations, so connections it keeps open can serve the next one.
        connections += service.connectionsOpened();
        state.ResumeTiming();
    }
    setCounters(state, connections, failures, cpu);
}

// libcurl's write callback. A body may come in several pieces, hence the append, and returning
// anything but the full byte count would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t items, void* out) {
    static_cast<std::string*>(out)->append(data, size * items);
    return size * items;
}

void BM_SignedRequests_PlainCurl(benchmark::State& state) {
    const int concurrency = static_cast<int>(state.range(0));
    CURLM* multi = curl_multi_init();
    struct Slot {
        CURL* easy = nullptr;
        std::string body;
        std::string url;
    };
    // Sized once and never grown: libcurl keeps pointers to each slot and its body, which a
    // reallocation would leave dangling.
    std::vector<Slot> slots(static_cast<size_t>(concurrency));
    for (Slot& slot : slots) {
        slot.easy = curl_easy_init();
        curl_easy_setopt(slot.easy, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(slot.easy, CURLOPT_WRITEDATA, &slot.body);
        // Leads from a finished transfer's handle back to its slot in the loop below.
        curl_easy_setopt(slot.easy, CURLOPT_PRIVATE, &slot);
    }
    // One list shared by all handles. libcurl doesn't copy it, so it is freed only after the
    // handles are cleaned up.
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    const std::string base = service.baseUrl() + "/" + kPath;
    uint64_t connections = 0;
    int failures = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        service.resetStats();
        state.ResumeTiming();
        const double cpuAtStart = processCpuMicros();
        int next = 0;
        int done = 0;
        // Signs request number `next`, points the slot's handle at it and adds the handle to the
        // multi handle. The handle must not be in the multi handle at that moment, so a finished
        // one is removed before its slot is started again.
        auto start = [&](Slot& slot) {
            std::string query;
            // The map yields the pairs in no set order, which doesn't affect the signature, as
            // that was made over a fixed key order.
            for (const auto& [key, value] : signedParams(next)) {
                char* k = curl_easy_escape(slot.easy, key.data(), static_cast<int>(key.size()));
                char* v = curl_easy_escape(slot.easy, value.data(), static_cast<int>(value.size()));
                query += (query.empty() ? "" : "&") + std::string(k) + "=" + v;
                curl_free(k);
                curl_free(v);
            }
            slot.url = base + "?" + query;
            // `collect` only appends, so an old body left here could make a later failed request
            // look like a success.
            slot.body.clear();
            curl_easy_setopt(slot.easy, CURLOPT_URL, slot.url.c_str());
            curl_easy_setopt(slot.easy, CURLOPT_HTTPHEADER, headers);
            curl_multi_add_handle(multi, slot.easy);
            ++next;
        };
        // Fills every slot once. This needs at least as many requests as slots, here 2,000 against
        // at most 5.
        for (Slot& slot : slots) start(slot);
        while (done < kRequests) {
            int running = 0;
            // Moves all transfers on as far as they can go without blocking; the waiting is done
            // by the poll at the end of the loop.
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                Slot* slot = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &slot);
                long status = 0;
                curl_easy_getinfo(slot->easy, CURLINFO_RESPONSE_CODE, &status);
                // Read before the handle is removed, because the message doesn't survive
                // `curl_multi_remove_handle`.
                if (message->data.result != CURLE_OK || status != 200 ||
                    slot->body.find("\"resultCode\":200") == std::string::npos) {
                    ++failures;
                }
                curl_multi_remove_handle(multi, slot->easy);
                ++done;
                // Refilling at once keeps the concurrency constant. With five slots, `next`
                // reaches 2,000 when `done` is 1,995, and the last five finish without a
                // successor.
                if (next < kRequests) start(*slot);
            }
            // Sleeps until a socket is ready or a second has passed. Spinning instead would add to
            // the CPU time being measured.
            if (done < kRequests) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        cpu += processCpuMicros() - cpuAtStart;
        state.PauseTiming();
        connections += service.connectionsOpened();
        state.ResumeTiming();
    }
    setCounters(state, connections, failures, cpu);
    // All handles have left the multi handle by now. They go first, then the header list they
    // point to, then the multi handle.
    for (Slot& slot : slots) curl_easy_cleanup(slot.easy);
    curl_slist_free_all(headers);
    curl_multi_cleanup(multi);
}

// The machine's load changes while the benchmark runs, so the two are
// measured in alternating rounds and each round gives one ratio per
// concurrency.
constexpr int kRounds = 7;

// Gives, for example, "BM_SignedRequests_OurClient/concurrency:5/round:3", the form that
// `RatioReporter` takes apart.
std::string benchName(bool ours, int concurrency, int round) {
    return std::string(ours ? "BM_SignedRequests_OurClient" : "BM_SignedRequests_PlainCurl") +
           "/concurrency:" + std::to_string(concurrency) + "/round:" + std::to_string(round);
}

void registerRounds() {
    // With the round outermost and the side innermost, the two runs that form a ratio are
    // registered next to each other. That makes 7 * 2 * 2 = 28 benchmarks.
    for (int round = 0; round < kRounds; ++round) {
        for (int concurrency : kConcurrencies) {
            for (bool ours : {false, true}) {
                // The argument reaches the benchmark as `state.range(0)`. Real time is used
                // because much of the work is waiting or happens on other threads.
                benchmark::RegisterBenchmark(benchName(ours, concurrency, round).c_str(),
                                             ours ? BM_SignedRequests_OurClient : BM_SignedRequests_PlainCurl)
                    ->Arg(concurrency)
                    ->Iterations(2)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// Sorts its own copy, so the caller's values stay in round order for printing. {1.1, 0.9, 1.0}
// gives 1.0, and {0.8, 0.9, 1.0, 1.1} gives 0.95.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Keeps the figures of each run as it is reported, while the usual console output goes on;
// `printRatios` needs them all and comes last.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips aggregates such as means, which the library reports when repetitions are asked
            // for.
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            const size_t concurrencyAt = name.find("/concurrency:");
            const size_t roundAt = name.find("/round:");
            if (concurrencyAt == std::string::npos || roundAt == std::string::npos) continue;
            // `rfind` with position 0 can match only at the start, so this is a prefix test.
            Side& side = name.rfind("BM_SignedRequests_OurClient", 0) == 0 ? ours_ : plain_;
            // 13 and 7 are the lengths of "/concurrency:" and "/round:". `atoi` stops at the next
            // slash, so "/concurrency:5/round:3/5" gives 5 and 3.
            const int concurrency = std::atoi(name.c_str() + concurrencyAt + 13);
            const int round = std::atoi(name.c_str() + roundAt + 7);
            Figures& figures = side[concurrency][round];
            // Time per iteration in the unit the run was registered with, so it is milliseconds
            // only as long as `registerRounds` says so.
            figures.realMillis = run.GetAdjustedRealTime();
            auto counter = [&](const char* key) {
                auto it = run.counters.find(key);
                return it == run.counters.end() ? 0.0 : it->second.value;
            };
            figures.cpuMicrosPerRequest = counter("cpu_us_per_request");
            figures.connections = counter("connections");
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nRPC client / plain libcurl, %d signed GET requests, medians of the rounds "
                    "(baseline measured in the same run):\n",
                    kRequests);
        for (int concurrency : kConcurrencies) {
            auto ours = ours_.find(concurrency);
            auto plain = plain_.find(concurrency);
            // A filter on the command line can leave one side without runs, and then there is
            // nothing to compare.
            if (ours == ours_.end() || plain == plain_.end()) continue;
            std::vector<double> throughputRatios;
            std::vector<double> cpuRatios;
            std::vector<double> oursRate, plainRate, oursCpu, plainCpu;
            double oursConnections = 0;
            double plainConnections = 0;
            for (const auto& [round, base] : plain->second) {
                auto it = ours->second.find(round);
                // Drops rounds without a partner and those whose ratio would divide by zero.
                if (it == ours->second.end() || it->second.realMillis <= 0 || base.cpuMicrosPerRequest <= 0) continue;
                const Figures& mine = it->second;
                // Both sides do the same number of requests, so the throughput ratio is the
                // inverse of the time ratio: 100 ms plain and 125 ms for the client give 0.8.
                // Higher is better here, lower for the CPU ratio.
                throughputRatios.push_back(base.realMillis / mine.realMillis);
                cpuRatios.push_back(mine.cpuMicrosPerRequest / base.cpuMicrosPerRequest);
                // 2,000 requests in 400 ms are 5,000 a second.
                oursRate.push_back(kRequests * 1000.0 / mine.realMillis);
                plainRate.push_back(kRequests * 1000.0 / base.realMillis);
                oursCpu.push_back(mine.cpuMicrosPerRequest);
                plainCpu.push_back(base.cpuMicrosPerRequest);
                // Overwritten each time, so the last paired round's connections are printed, not a
                // median.
                oursConnections = mine.connections;
                plainConnections = base.connections;
            }
            if (throughputRatios.empty()) continue;
            std::printf("  concurrency %d (%zu rounds)\n", concurrency, throughputRatios.size());
            std::printf("    throughput ratio       %.3f (goal >= 0.9)   client %.0f/s, plain libcurl %.0f/s\n",
                        median(throughputRatios), median(oursRate), median(plainRate));
            std::printf("    CPU per request ratio  %.3f (goal <= 1.3)   client %.1f us, plain libcurl %.1f us\n",
                        median(cpuRatios), median(oursCpu), median(plainCpu));
            std::printf("    throughput ratios by round:");
            for (double ratio : throughputRatios) std::printf(" %.3f", ratio);
            std::printf("\n    CPU ratios by round:       ");
            for (double ratio : cpuRatios) std::printf(" %.3f", ratio);
            std::printf("\n    TCP connections opened per %d requests: client %.0f, plain libcurl %.0f\n", kRequests,
                        oursConnections, plainConnections);
        }
    }

private:
    struct Figures {
        double realMillis = 0;
        double cpuMicrosPerRequest = 0;
        double connections = 0;
    };
    using Side = std::map<int, std::map<int, Figures>>;  // concurrency, round
    Side ours_;
    Side plain_;
};

}  // namespace

int main(int argc, char** argv) {
    // Before any thread exists: the child gets a copy of one thread only.
    if (!service.start()) {
        std::fprintf(stderr, "bench_rpc_client: the test service did not start\n");
        // The child may be running even though its service failed to start, so it is stopped here
        // too.
        service.stop();
        return 1;
    }
    // Must run before any other thread uses libcurl, hence ahead of the benchmarks that create
    // clients.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    registerRounds();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    service.stop();
    return 0;
}
