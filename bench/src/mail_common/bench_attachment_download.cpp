// A 100 MB attachment downloaded to its row's path through the download task
// (file module, native agent, platform RPC client writing a temporary file
// beside the target and renaming it), next to a plain libcurl download of the
// same answer of the same local test service to a file, in one run.
//
// Twice each: a first download (no file at the path; the task writes and
// renames, the plain download writes), and one replacing an older copy (the
// task also flushes the file to the disk before the rename, and the plain
// download does the same).
//
// Each run also records the growth of the resident memory over its start
// (sampled every millisecond by a thread of its own). After the benchmarks
// the task's time is printed as a ratio to each plain libcurl download's,
// with the peak memories.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/recording_reporter.h"
#include "tests/src/mail_common/attachment/attachment_world.h"

namespace {

using namespace std::chrono_literals;
using attachmenttest::residentBytes;

constexpr uint64_t kSize = 100ull << 20;
constexpr const char* kMailId = "bench-mail";
constexpr const char* kFileId = "bench-file";

// The highest resident memory above the level at its start, while it lives.
class PeakGrowth {
public:
    PeakGrowth() : start_(residentBytes()) {
        thread_ = std::thread([this] {
            while (!stop_) {
                const int64_t growth = residentBytes() - start_;
                if (growth > peak_) peak_ = growth;
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ~PeakGrowth() { finish(); }
    int64_t finish() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
        return std::max<int64_t>(peak_.load(), residentBytes() - start_);
    }

private:
    const int64_t start_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> peak_{0};
    std::thread thread_;
};

struct World {
    World() {
        row = world.storeRow(kFileId, "big.bin");
        world.serveGenerated(kMailId, kFileId, kSize);
        path = wan::DownloadAttachmentTask::LocalPathOf(*row);
    }

    // One download through the task; false when it did not succeed.
    bool downloadThroughTask() {
        attachmenttest::Outcome outcome;
        auto handle = world.files()->downloadAttachment(row, kMailId, "", world.account, outcome.success(),
                                                        outcome.failure(), nullptr);
        if (!handle) return false;
        attachmenttest::runMainUntil([&] { return outcome.calls > 0; }, 300s);
        if (outcome.succeeded && address.empty()) {
            // The very request the task sent (address and headers, the
            // token's too), for the plain download.
            const auto requests = world.service().requestsTo("content", "v1/attachment");
            if (!requests.empty()) {
                const std::string base = world.service().baseUrl("content");
                const size_t hostEnd = base.find('/', base.find("//") + 2);
                address = base.substr(0, hostEnd) + requests.back().target;
                for (const auto& [name, value] : requests.back().headers) {
                    std::string lower = name;
                    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                    if (lower == "host" || lower == "content-length" || lower == "connection") continue;
                    headers.push_back(name + ": " + value);
                }
            }
        }
        return outcome.succeeded;
    }

    attachmenttest::AttachmentWorld world;
    std::shared_ptr<wan::Attachment> row;
    std::string path;
    std::string address;
    std::vector<std::string> headers;
};

// The peak growth of each benchmark, for the summary: index 0 for a first
// download, 1 for one that replaces an older copy.
int64_t taskPeak[2] = {0, 0};
int64_t curlPeak[2] = {0, 0};

// An older copy at `path`, or nothing there.
void prepareTarget(const std::string& path, bool olderCopy) {
    if (!olderCopy) {
        std::filesystem::remove(path);
    } else if (!std::filesystem::exists(path)) {
        std::ofstream(path) << "an older copy";
    }
}

World& world() {
    static auto* shared = new World();
    return *shared;
}

// Range 1: an older copy is at the path.
void BM_DownloadAttachmentTask(benchmark::State& state) {
    auto& w = world();
    const bool replace = state.range(0) != 0;
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepareTarget(w.path, replace);
        PeakGrowth growth;
        state.ResumeTiming();
        if (!w.downloadThroughTask()) {
            state.SkipWithError("the download failed");
            break;
        }
        state.PauseTiming();
        peak = std::max(peak, growth.finish());
        if (std::filesystem::file_size(w.path) != kSize) {
            state.SkipWithError("the file is incomplete");
            break;
        }
        state.ResumeTiming();
    }
    taskPeak[replace] = peak;
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

// The baseline: the same request with plain libcurl, written to a file.
// With `durable` (range 1, an older copy at the path) the file is also
// flushed to the disk and renamed into place, as the client's download path
// does when it replaces a file.
void BM_PlainCurlDownload(benchmark::State& state) {
    auto& w = world();
    if (w.address.empty() && !w.downloadThroughTask()) {
        state.SkipWithError("no request to repeat");
        return;
    }
    const bool durable = state.range(0) != 0;
    const std::string target = w.path + ".curl";
    const std::string partial = target + ".part";
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepareTarget(target, durable);
        PeakGrowth growth;
        state.ResumeTiming();
        FILE* file = std::fopen(durable ? partial.c_str() : target.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, w.address.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_slist* headers = nullptr;
        for (const auto& header : w.headers) headers = curl_slist_append(headers, header.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        bool written = std::fflush(file) == 0;
        if (durable) written = written && ::fdatasync(fileno(file)) == 0;
        std::fclose(file);
        if (durable) written = written && std::rename(partial.c_str(), target.c_str()) == 0;
        state.PauseTiming();
        peak = std::max(peak, growth.finish());
        if (result != CURLE_OK || status != 200 || !written || std::filesystem::file_size(target) != kSize) {
            state.SkipWithError("the plain download failed");
            break;
        }
        state.ResumeTiming();
    }
    std::filesystem::remove(target);
    curlPeak[durable] = peak;
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_DownloadAttachmentTask)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainCurlDownload)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DownloadAttachmentTask)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainCurlDownload)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter;
    // Made before the runs, so that neither pays for the set-up.
    world();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_DownloadAttachmentTask/0/iterations:5/real_time",
                                "BM_PlainCurlDownload/0/iterations:5/real_time",
                                "100 MB first download, task / plain libcurl to a file", "at most 1.1");
    reporter.printRealTimeRatio("BM_DownloadAttachmentTask/1/iterations:5/real_time",
                                "BM_PlainCurlDownload/1/iterations:5/real_time",
                                "100 MB download over an older copy, task / plain libcurl flushed to disk and renamed",
                                "at most 1.1");
    const auto mb = [](int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); };
    std::printf("peak resident memory growth (goal for the task: under 16 MB): first download: task %.1f MB, "
                "plain libcurl %.1f MB; over an older copy: task %.1f MB, plain libcurl %.1f MB\n",
                mb(taskPeak[0]), mb(curlPeak[0]), mb(taskPeak[1]), mb(curlPeak[1]));
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}
