// 2,000 small signed requests at one and at five at a time against the
// local test service: through the core's RPC client (signing, serialising,
// the libcurl platform client, the answer on "main") and, as the baseline in
// the same run, the same requests through plain libcurl (a multi handle with
// as many reused easy handles), and once more through libcurl set up with
// the options the client sets on its transfers. After the benchmarks, for
// each concurrency,
// the client's throughput is printed as a ratio to the baseline's, and its
// CPU time per request as a ratio to the baseline's, with the TCP
// connections each side opened. The client keeps its connections from one
// round to the next (the service closes one after 1,000 requests), so its
// new connections a round are fewer than the connections it uses; the most
// open at once shows those.
//
// The service runs in a child process, so that the CPU time this process
// spends (every thread: the caller, the client's network thread, "main") is
// the client's alone and not the server's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "platform/linux/linux_rpc_client.h"
#include "platform/linux/linux_security_util.h"
#include "platform/linux/main_loop.h"
#include "bench/support/piped_child.h"
#include "tests/service/test_service.h"

namespace {

constexpr int kRequests = 2000;
constexpr int kConcurrencies[] = {1, 5};
constexpr const char* kPath = "v1/bench";

// The test service in a child process, driven through two pipes: one
// command letter a line, one answer a line.
class ServiceProcess {
public:
    struct Traffic {
        uint64_t connectionsOpened = 0;
        uint32_t maxRequestsInFlight = 0;
        uint32_t maxConnectionsOpen = 0;
    };

    // Starts the child; call before any thread starts.
    bool start() {
        if (!child_.start(serve)) return false;
        clientId_ = child_.readLine();
        clientSecret_ = child_.readLine();
        // "key url" lines up to an empty one.
        for (std::string line = child_.readLine(); !line.empty(); line = child_.readLine()) {
            const size_t space = line.find(' ');
            if (space != std::string::npos) baseUrls_[line.substr(0, space)] = line.substr(space + 1);
        }
        return !clientId_.empty() && baseUrls_.count("api") == 1;
    }

    void stop() { child_.stop(); }

    void resetStats() { child_.ask('r'); }
    Traffic traffic() {
        Traffic traffic;
        unsigned long long opened = 0;
        unsigned inFlight = 0;
        unsigned open = 0;
        if (std::sscanf(child_.ask('s').c_str(), "%llu %u %u", &opened, &inFlight, &open) == 3) {
            traffic = Traffic{opened, inFlight, open};
        }
        return traffic;
    }
    // The body of the last request the service received.
    std::string lastBody() { return child_.ask('b'); }

    const std::map<std::string, std::string>& baseUrls() const { return baseUrls_; }
    const std::string& clientId() const { return clientId_; }
    const std::string& clientSecret() const { return clientSecret_; }

private:
    static void serve(FILE* in, FILE* out) {
        {
            quenrak::testservice::TestService service;
            service.router().add(quenrak::testservice::Route{
                .name = "bench",
                .service = "api",
                .method = "POST",
                .pattern = kPath,
                .policy = {.signature = quenrak::testservice::SignaturePolicy::Required,
                           .checkTimestamp = false,
                           .tokenRequired = false,
                           .tokenPlace = std::nullopt},
                .handler = [](const quenrak::testservice::RouteRequest&, quenrak::testservice::ServiceState&) {
                    return quenrak::testservice::Reply::success({{"ok", true}});
                },
            });
            const auto started = service.start();
            if (!started.ok) {
                std::fprintf(stderr, "test service: %s\n", started.message.c_str());
                std::fprintf(out, "\n\n\n");
            } else {
                std::fprintf(out, "%s\n%s\n", service.clientId().c_str(), service.clientSecret().c_str());
                for (const auto& [key, url] : service.baseUrls()) std::fprintf(out, "%s %s\n", key.c_str(), url.c_str());
                std::fprintf(out, "\n");
            }
            std::fflush(out);
            char line[16];
            while (started.ok && std::fgets(line, sizeof line, in)) {
                if (line[0] == 'r') {
                    service.resetStats();
                    std::fprintf(out, "ok\n");
                } else if (line[0] == 'b') {
                    const auto recorded = service.requests();
                    const bool known = !recorded.empty() && recorded.back().body;
                    std::fprintf(out, "%s\n", known ? recorded.back().body->c_str() : "");
                } else {
                    const auto traffic = service.trafficStats();
                    std::fprintf(out, "%llu %u %u\n", static_cast<unsigned long long>(traffic.connectionsOpened),
                                 traffic.maxRequestsInFlight, traffic.maxConnectionsOpen);
                }
                std::fflush(out);
            }
            service.stop();
        }
    }

    quenrak::bench::PipedChild child_;
    std::map<std::string, std::string> baseUrls_;
    std::string clientId_;
    std::string clientSecret_;
};

ServiceProcess service;
std::shared_ptr<zorvel::platform::LinuxRpcClient> platformClient;
std::string benchUrl;
// The form body of one request as the client sends it, for the baseline.
std::string capturedBody;

// CPU time of the whole process (every thread), in microseconds.
double processCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

class BenchRequest : public wan::ApiBaseRequest {
public:
    std::string name() override { return "bench_echo"; }
    void serialize(const std::shared_ptr<wan::ISerializer>& serializer) override {
        ApiBaseRequest::serialize(serializer);
        serializer->setString("folderId", "inbox");
        serializer->setInt("limit", 20);
        serializer->setLong("since", 1700000000000LL);
    }
};

const wan::ApiDefinition& benchDefinition() {
    static const auto* definition =
        new wan::ApiDefinition("bench_echo", kPath, "POST", "api", {}, {}, "data", "", false, false, "");
    return *definition;
}

int runClient(int count, int concurrency) {
    platformClient->setCocurrentOperationCount(concurrency);
    auto client = wan::RPCClientFactory::sharedInstance()->get_client("bench@quenrak.test");
    int answered = 0;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        auto request = std::make_shared<BenchRequest>();
        request->onSuccess = [&answered](const std::shared_ptr<wan::ApiBaseResponse>&) { ++answered; };
        request->onFailure = [&answered, &failed](const std::shared_ptr<wan::ApiBaseResponse>&) {
            ++answered;
            ++failed;
        };
        client->send(request, nullptr);
    }
    zorvel::platform::MainLoop::instance()->runUntil([&] { return answered == count; }, std::chrono::seconds(120));
    return failed;
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

int noProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return 0; }

// How the baseline's handles are set up.
enum class CurlSetup {
    // libcurl's defaults but for what the request needs.
    kDefaults,
    // Also the options the client sets on each of its transfers that change
    // what libcurl itself does per request: no signals, keep-alive, the
    // cookie engine on a share, redirects, the low-speed check, and the
    // header and progress callbacks.
    kClientsOptions,
};

int runPlainCurl(int count, int concurrency, CurlSetup setup) {
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(concurrency));
    std::vector<CURL*> handles;
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    headers = curl_slist_append(headers, "Expect:");
    CURLSH* share = nullptr;
    char errors[CURL_ERROR_SIZE];
    if (setup == CurlSetup::kClientsOptions) {
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    auto setUpHandle = [&](CURL* easy) {
        if (setup != CurlSetup::kClientsOptions) return;
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errors);
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 32L);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, discard);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, noProgress);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    };
    auto start = [&](CURL* easy) {
        curl_easy_setopt(easy, CURLOPT_URL, benchUrl.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, capturedBody.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(capturedBody.size()));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        curl_multi_add_handle(multi, easy);
    };
    int started = 0;
    int finished = 0;
    int failed = 0;
    for (int i = 0; i < concurrency && started < count; ++i, ++started) {
        handles.push_back(curl_easy_init());
        setUpHandle(handles.back());
        start(handles.back());
    }
    while (finished < count) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (message->data.result != CURLE_OK || status != 200) ++failed;
            ++finished;
            curl_multi_remove_handle(multi, easy);
            if (started < count) {
                ++started;
                start(easy);
            }
        }
        if (finished < count) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (CURL* easy : handles) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_multi_cleanup(multi);
    if (share) curl_share_cleanup(share);
    return failed;
}

void BM_SignedRequests2000(benchmark::State& state) {
    // 0: plain libcurl, 1: the client, 2: libcurl with the client's options.
    const int64_t side = state.range(0);
    const int concurrency = static_cast<int>(state.range(1));
    uint64_t connections = 0;
    uint32_t maxInFlight = 0;
    uint32_t mostOpen = 0;
    int failures = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        service.resetStats();
        state.ResumeTiming();
        const double cpuAtStart = processCpuMicros();
        failures += side == 1 ? runClient(kRequests, concurrency)
                              : runPlainCurl(kRequests, concurrency,
                                             side == 2 ? CurlSetup::kClientsOptions : CurlSetup::kDefaults);
        cpu += processCpuMicros() - cpuAtStart;
        state.PauseTiming();
        const auto traffic = service.traffic();
        state.ResumeTiming();
        connections += traffic.connectionsOpened;
        maxInFlight = std::max(maxInFlight, traffic.maxRequestsInFlight);
        mostOpen = std::max(mostOpen, traffic.maxConnectionsOpen);
    }
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(kRequests) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_request"] = cpu / (iterations * kRequests);
    state.counters["tcp_connections"] = static_cast<double>(connections) / iterations;
    state.counters["max_in_flight"] = maxInFlight;
    // New connections alone undercount a client that keeps its connections
    // from one round to the next: the most open at once shows how many it
    // uses.
    state.counters["most_open"] = mostOpen;
    state.counters["failures"] = failures;
}

// Repetitions of the four are interleaved at random (see main), so that a
// change of load on a shared machine falls on both sides; the ratios are
// taken of the medians.
BENCHMARK(BM_SignedRequests2000)
    ->ArgNames({"client", "concurrency"})
    ->ArgsProduct({{0, 1, 2}, {1, 5}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            const std::string name = run.run_name.str();
            const size_t clientAt = name.find("/client:");
            const size_t concurrencyAt = name.find("/concurrency:");
            if (clientAt == std::string::npos || concurrencyAt == std::string::npos) continue;
            const int side = std::atoi(name.c_str() + clientAt + 8);
            const int concurrency = std::atoi(name.c_str() + concurrencyAt + 13);
            Figures& figures = (side == 1 ? ours_ : side == 2 ? configured_ : plain_)[concurrency];
            figures.realTime = run.GetAdjustedRealTime();
            auto counter = [&](const char* key) {
                auto it = run.counters.find(key);
                return it == run.counters.end() ? 0.0 : it->second.value;
            };
            figures.cpuMicrosPerRequest = counter("cpu_us_per_request");
            figures.connections = counter("tcp_connections");
            figures.mostOpen = counter("most_open");
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nRPC client / plain libcurl, %d signed requests (medians; baseline measured in the same run):\n",
                    kRequests);
        for (int concurrency : kConcurrencies) {
            auto ours = ours_.find(concurrency);
            auto plain = plain_.find(concurrency);
            if (ours == ours_.end() || plain == plain_.end() || ours->second.realTime <= 0 ||
                plain->second.cpuMicrosPerRequest <= 0) {
                std::printf("  concurrency %d: no ratio, a run is missing\n", concurrency);
                continue;
            }
            const Figures& mine = ours->second;
            const Figures& base = plain->second;
            // The goals: throughput at five at a time, CPU at one at a time.
            const char* throughputGoal = concurrency == 5 ? " (goal >= 1.0)" : "";
            const char* cpuGoal = concurrency == 1 ? " (goal <= 1.1)" : "";
            std::printf("  concurrency %d\n", concurrency);
            std::printf("    throughput ratio       %.3f%s   client %.0f/s, plain libcurl %.0f/s\n",
                        base.realTime / mine.realTime, throughputGoal, kRequests * 1000.0 / mine.realTime,
                        kRequests * 1000.0 / base.realTime);
            std::printf("    CPU per request ratio  %.3f%s   client %.1f us, plain libcurl %.1f us\n",
                        mine.cpuMicrosPerRequest / base.cpuMicrosPerRequest, cpuGoal, mine.cpuMicrosPerRequest,
                        base.cpuMicrosPerRequest);
            std::printf("    TCP connections opened a round: client %.0f, plain libcurl %.0f\n", mine.connections,
                        base.connections);
            std::printf("    most open at once: client %.0f, plain libcurl %.0f\n", mine.mostOpen, base.mostOpen);
            // The goals are against plain libcurl; this baseline also pays
            // for what the client asks of libcurl, so the rest of the
            // difference is the client's own.
            auto configured = configured_.find(concurrency);
            if (configured != configured_.end() && configured->second.realTime > 0 &&
                configured->second.cpuMicrosPerRequest > 0) {
                const Figures& same = configured->second;
                std::printf("    against libcurl with the client's options: throughput ratio %.3f (%.0f/s), "
                            "CPU per request ratio %.3f (%.1f us)\n",
                            same.realTime / mine.realTime, kRequests * 1000.0 / same.realTime,
                            mine.cpuMicrosPerRequest / same.cpuMicrosPerRequest, same.cpuMicrosPerRequest);
            }
        }
    }

private:
    struct Figures {
        double realTime = 0;
        double cpuMicrosPerRequest = 0;
        double connections = 0;
        double mostOpen = 0;
    };
    std::map<int, Figures> ours_;
    std::map<int, Figures> plain_;
    std::map<int, Figures> configured_;
};

bool setUp() {
    benchDefinition();
    benchUrl = service.baseUrls().at("api") + "/" + kPath;

    auto holder = wan::PlatformImpHolder::sharedInstance();
    platformClient = std::make_shared<zorvel::platform::LinuxRpcClient>();
    holder->rpc_client = platformClient;
    holder->security_util = std::make_shared<zorvel::platform::LinuxSecurityUtil>();
    holder->app_monitor = std::make_shared<wan::DummyAppMonitor>();

    wan::RPCStringMap urls;
    for (const auto& [key, url] : service.baseUrls()) urls[key] = url;
    wan::RPCConfig::SetEnvironmentTable(1, urls, {}, "", true);
    wan::RPCConfig::SetEnvironment(1);
    auto factory = wan::RPCClientFactory::sharedInstance();
    factory->SetAuthInfo(service.clientId(), service.clientSecret());
    factory->SetAppInfo("Quenrak", "bench-key", "1.0.0");
    factory->get_client("bench@quenrak.test")->setToken("bench-token");

    // One request through the client gives the body the baseline sends.
    if (runClient(1, 1) != 0) {
        std::fprintf(stderr, "bench_rpc: the first request failed\n");
        return false;
    }
    capturedBody = service.lastBody();
    return !capturedBody.empty();
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread exists: the child gets a copy of one thread only.
    if (!service.start()) {
        std::fprintf(stderr, "bench_rpc: the test service did not start\n");
        service.stop();
        return 1;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Defaults that the command line may override (later flags win).
    std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_repetitions=9"),
                            const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (!setUp()) {
        service.stop();
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    wan::PlatformImpHolder::sharedInstance()->rpc_client = nullptr;
    platformClient.reset();
    service.stop();
    return 0;
}
