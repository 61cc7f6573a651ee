// 2,000 small signed requests at concurrency 5 against the local test
// service: through the core's RPC client (signing, serialising, the libcurl
// platform client) and, as the baseline in the same run, the same requests
// through plain libcurl (a multi handle with five reused easy handles). After
// the benchmarks the client's throughput is printed as a ratio to the
// baseline's, with the TCP connections each side opened. The client keeps its
// connections from one round to the next (the service closes one after 1,000
// requests), so its new connections a round are fewer than the connections
// it uses; the most open at once shows those.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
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
#include "tests/service/test_service.h"

namespace {

constexpr int kRequests = 2000;
constexpr int kConcurrency = 5;
constexpr const char* kPath = "v1/bench";

quenrak::testservice::TestService* service = nullptr;
std::string benchUrl;
// The form body of one request as the client sends it, for the baseline.
std::string capturedBody;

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

int runClient(int count) {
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

int runPlainCurl(int count) {
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(kConcurrency));
    std::vector<CURL*> handles;
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    headers = curl_slist_append(headers, "Expect:");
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
    for (int i = 0; i < kConcurrency && started < count; ++i, ++started) {
        handles.push_back(curl_easy_init());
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
    return failed;
}

void BM_SignedRequests2000(benchmark::State& state) {
    const bool throughClient = state.range(0) == 1;
    uint64_t connections = 0;
    uint32_t maxInFlight = 0;
    uint32_t mostOpen = 0;
    int failures = 0;
    for (auto _ : state) {
        service->resetStats();
        failures += throughClient ? runClient(kRequests) : runPlainCurl(kRequests);
        const auto traffic = service->trafficStats();
        connections += traffic.connectionsOpened;
        maxInFlight = std::max(maxInFlight, traffic.maxRequestsInFlight);
        mostOpen = std::max(mostOpen, traffic.maxConnectionsOpen);
    }
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(kRequests) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["tcp_connections"] =
        static_cast<double>(connections) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["max_in_flight"] = maxInFlight;
    // New connections alone undercount a client that keeps its connections
    // from one round to the next: the most open at once shows how many it
    // uses.
    state.counters["most_open"] = mostOpen;
    state.counters["failures"] = failures;
}

// Repetitions of the two sides are interleaved at random (see main), so that
// a change of load on a shared machine falls on both; the ratio is taken of
// the medians.
BENCHMARK(BM_SignedRequests2000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            Figures& figures = figures_[run.run_name.str()];
            figures.realTime = run.GetAdjustedRealTime();
            auto connections = run.counters.find("tcp_connections");
            if (connections != run.counters.end()) figures.connections = connections->second.value;
            auto open = run.counters.find("most_open");
            if (open != run.counters.end()) figures.mostOpen = open->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        auto plain = figures_.find("BM_SignedRequests2000/0/min_time:0.500/real_time");
        auto ours = figures_.find("BM_SignedRequests2000/1/min_time:0.500/real_time");
        if (plain == figures_.end() || ours == figures_.end() || ours->second.realTime <= 0) {
            std::printf("\n(no ratio: a run is missing)\n");
            return;
        }
        std::printf("\nRPC client / plain libcurl, %d signed requests at concurrency %d (medians):\n", kRequests,
                    kConcurrency);
        std::printf("  throughput ratio %.3f (goal >= 0.9)\n", plain->second.realTime / ours->second.realTime);
        std::printf("  TCP connections opened a round: client %.0f, plain libcurl %.0f\n", ours->second.connections,
                    plain->second.connections);
        std::printf("  most open at once: client %.0f, plain libcurl %.0f\n", ours->second.mostOpen,
                    plain->second.mostOpen);
    }

private:
    struct Figures {
        double realTime = 0;
        double connections = 0;
        double mostOpen = 0;
    };
    std::map<std::string, Figures> figures_;
};

bool setUp() {
    benchDefinition();
    service->router().add(quenrak::testservice::Route{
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
    const auto started = service->start();
    if (!started.ok) {
        std::fprintf(stderr, "bench_rpc: %s\n", started.message.c_str());
        return false;
    }
    benchUrl = service->baseUrl("api") + "/" + kPath;

    auto holder = wan::PlatformImpHolder::sharedInstance();
    auto rpc = std::make_shared<zorvel::platform::LinuxRpcClient>();
    rpc->setCocurrentOperationCount(kConcurrency);
    holder->rpc_client = rpc;
    holder->security_util = std::make_shared<zorvel::platform::LinuxSecurityUtil>();
    holder->app_monitor = std::make_shared<wan::DummyAppMonitor>();

    wan::RPCStringMap urls;
    for (const auto& [key, url] : service->baseUrls()) urls[key] = url;
    wan::RPCConfig::SetEnvironmentTable(1, urls, {}, "", true);
    wan::RPCConfig::SetEnvironment(1);
    auto factory = wan::RPCClientFactory::sharedInstance();
    factory->SetAuthInfo(service->clientId(), service->clientSecret());
    factory->SetAppInfo("Quenrak", "bench-key", "1.0.0");
    factory->get_client("bench@quenrak.test")->setToken("bench-token");

    // One request through the client gives the body the baseline sends.
    if (runClient(1) != 0) {
        std::fprintf(stderr, "bench_rpc: the first request failed\n");
        return false;
    }
    const auto recorded = service->requests();
    if (recorded.empty() || !recorded.back().body) return false;
    capturedBody = *recorded.back().body;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Defaults that the command line may override (later flags win).
    std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_repetitions=9"),
                            const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    quenrak::testservice::TestService testService;
    service = &testService;
    if (!setUp()) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    wan::PlatformImpHolder::sharedInstance()->rpc_client = nullptr;
    testService.stop();
    return 0;
}
