// 2,000 small signed requests at five at a time, through the platform RPC
// client and through plain libcurl (a multi handle with five reused easy
// handles), against the local test service on loopback, in one run. After
// the benchmarks the client's throughput is printed as a ratio to plain
// libcurl's, with the TCP connections each opened.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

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
#include "tests/service/test_service.h"

namespace {

constexpr int kRequests = 2000;
constexpr int kConcurrency = 5;
constexpr const char* kPath = "v1/system/switchconfig";

quenrak::testservice::TestService& service() {
    static quenrak::testservice::TestService* instance = [] {
        auto* s = new quenrak::testservice::TestService();
        const auto started = s->start();
        if (!started.ok) std::fprintf(stderr, "test service: %s\n", started.message.c_str());
        return s;
    }();
    return *instance;
}

// The parameters of one signed request, signed the way the service checks.
std::unordered_map<std::string, std::string> signedParams(int index) {
    static zorvel::platform::LinuxSecurityUtil util;
    std::unordered_map<std::string, std::string> params = {
        {"fp", "bench-" + std::to_string(index)},
        {"lang", "en"},
        {"clientId", service().clientId()},
        {"appName", "Quenrak"},
        {"appVer", "1.0"},
        {"nonce", std::to_string(index) + "0123456789abcdef0123456789abcdef"},
        {"sdkVer", "0.0.1"},
        {"signVer", "1"},
        {"timestamp", std::to_string(std::time(nullptr))},
    };
    std::string text;
    for (const char* key : {"accessToken", "appName", "appVer", "clientId", "data", "nonce", "sdkVer", "signVer",
                            "timestamp"}) {
        auto it = params.find(key);
        if (it != params.end() && !it->second.empty()) text += key + it->second;
    }
    params["sign"] = util.HMacSHA1(text, params["nonce"] + service().clientSecret() + params["timestamp"]);
    return params;
}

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
        if (body.find("\"resultCode\":200") == std::string::npos) failed_++;
        done_++;
    }
    void OnFailure(int32_t, const std::string&) override {
        failed_++;
        done_++;
    }
    void OnUpprogress(int64_t, int64_t) override {}
    void OnDownprogress(int64_t, int64_t) override {}

private:
    std::unordered_map<std::string, std::string> params_;
    std::atomic<int>& done_;
    std::atomic<int>& failed_;
};

void BM_SignedRequests_OurClient(benchmark::State& state) {
    zorvel::platform::LinuxRpcClient client;
    client.setCocurrentOperationCount(kConcurrency);
    const std::string base = service().baseUrl("auth");
    uint64_t connections = 0;
    int failures = 0;
    for (auto _ : state) {
        service().resetStats();
        std::atomic<int> done{0};
        std::atomic<int> failed{0};
        for (int i = 0; i < kRequests; ++i) {
            client.send(std::make_shared<BenchRequest>(signedParams(i), done, failed), base, nullptr);
        }
        zorvel::platform::MainLoop::instance()->runUntil([&] { return done.load() == kRequests; },
                                                         std::chrono::seconds(120));
        failures += failed.load();
        connections += service().trafficStats().connectionsOpened;
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["connections"] = static_cast<double>(connections) / static_cast<double>(state.iterations());
    state.counters["failures"] = failures;
}

size_t collect(char* data, size_t size, size_t items, void* out) {
    static_cast<std::string*>(out)->append(data, size * items);
    return size * items;
}

void BM_SignedRequests_PlainCurl(benchmark::State& state) {
    CURLM* multi = curl_multi_init();
    struct Slot {
        CURL* easy = nullptr;
        std::string body;
    };
    std::vector<Slot> slots(kConcurrency);
    for (Slot& slot : slots) {
        slot.easy = curl_easy_init();
        curl_easy_setopt(slot.easy, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(slot.easy, CURLOPT_WRITEDATA, &slot.body);
        curl_easy_setopt(slot.easy, CURLOPT_PRIVATE, &slot);
    }
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    const std::string base = service().baseUrl("auth") + "/" + kPath;
    uint64_t connections = 0;
    int failures = 0;
    for (auto _ : state) {
        service().resetStats();
        int next = 0;
        int done = 0;
        std::vector<std::string> urls(kConcurrency);
        auto start = [&](Slot& slot, size_t index) {
            std::string query;
            for (const auto& [key, value] : signedParams(next)) {
                char* k = curl_easy_escape(slot.easy, key.data(), static_cast<int>(key.size()));
                char* v = curl_easy_escape(slot.easy, value.data(), static_cast<int>(value.size()));
                query += (query.empty() ? "" : "&") + std::string(k) + "=" + v;
                curl_free(k);
                curl_free(v);
            }
            urls[index] = base + "?" + query;
            slot.body.clear();
            curl_easy_setopt(slot.easy, CURLOPT_URL, urls[index].c_str());
            curl_easy_setopt(slot.easy, CURLOPT_HTTPHEADER, headers);
            curl_multi_add_handle(multi, slot.easy);
            ++next;
        };
        for (size_t i = 0; i < slots.size(); ++i) start(slots[i], i);
        while (done < kRequests) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                Slot* slot = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &slot);
                long status = 0;
                curl_easy_getinfo(slot->easy, CURLINFO_RESPONSE_CODE, &status);
                if (message->data.result != CURLE_OK || status != 200 ||
                    slot->body.find("\"resultCode\":200") == std::string::npos) {
                    ++failures;
                }
                curl_multi_remove_handle(multi, slot->easy);
                ++done;
                if (next < kRequests) start(*slot, static_cast<size_t>(slot - slots.data()));
            }
            if (done < kRequests) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        connections += service().trafficStats().connectionsOpened;
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["connections"] = static_cast<double>(connections) / static_cast<double>(state.iterations());
    state.counters["failures"] = failures;
    for (Slot& slot : slots) curl_easy_cleanup(slot.easy);
    curl_slist_free_all(headers);
    curl_multi_cleanup(multi);
}

// The machine's load changes while the benchmark runs, so the two are
// measured in alternating rounds and each round gives one ratio.
constexpr int kRounds = 5;

void registerRounds() {
    for (int round = 0; round < kRounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("BM_SignedRequests_PlainCurl" + suffix).c_str(), BM_SignedRequests_PlainCurl)
            ->Iterations(2)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SignedRequests_OurClient" + suffix).c_str(), BM_SignedRequests_OurClient)
            ->Iterations(2)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            const bool ours = name.rfind("BM_SignedRequests_OurClient", 0) == 0;
            const size_t at = name.find("/round:");
            if (at == std::string::npos) continue;
            const int round = std::atoi(name.c_str() + at + 7);
            (ours ? ours_ : plain_)[round] = run.GetAdjustedRealTime();
            auto it = run.counters.find("connections");
            if (it != run.counters.end()) (ours ? oursConnections_ : plainConnections_) = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio() const {
        std::vector<double> ratios;
        for (const auto& [round, plain] : plain_) {
            auto it = ours_.find(round);
            if (it != ours_.end() && it->second > 0) ratios.push_back(plain / it->second);
        }
        if (ratios.empty()) return;
        std::sort(ratios.begin(), ratios.end());
        std::printf("\nour client / plain libcurl, throughput of %d signed requests at %d at a time\n", kRequests,
                    kConcurrency);
        std::printf("  median of %zu rounds: %.3f (rounds:", ratios.size(), ratios[ratios.size() / 2]);
        for (double ratio : ratios) std::printf(" %.3f", ratio);
        std::printf(")\n  TCP connections opened per %d requests: our client %.0f, plain libcurl %.0f\n", kRequests,
                    oursConnections_, plainConnections_);
    }

private:
    std::map<int, double> ours_;
    std::map<int, double> plain_;
    double oursConnections_ = 0;
    double plainConnections_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    registerRounds();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    service().stop();
    return 0;
}
