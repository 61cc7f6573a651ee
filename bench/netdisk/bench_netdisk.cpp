// The drive's transfers and listing on the local test service, each next to
// a baseline measured in the same run:
// - 200 MiB uploaded through the upload task (pre-upload and 400 chunk
//   POSTs) next to plain libcurl sending the same 400 chunk POSTs;
// - 200 MiB downloaded through the download task (400 ranged GETs into the
//   partial file, renamed at the end) next to plain libcurl sending the same
//   ranged GETs and appending to a file;
// - 5,000 items listed in 100 pages of 50 through the listing task next to
//   the same rows written directly, one transaction per page (as it stands,
//   waiting for the disk, and at the pages' own durability), and next to
//   the same 100 list requests sent again with plain libcurl to the same
//   service, each answer's rows written directly in a transaction of its
//   own (the service's list handling then counts on both sides).
// Each transfer run records the growth of the resident memory over its
// start (sampled every millisecond); the service runs in the same process:
// the buffer it keeps an upload in is made before the start, and its record
// of the chunks it was sent counts for both sides alike.
// Each figure is the median of its repetitions, run in random turns with
// the other benchmarks' so that a figure and its baseline see the same
// moments of a busy machine; each task runs once before them, unreported,
// for the requests the plain baselines repeat.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "bench/support/recording_reporter.h"
#include "driver/rpc/rpc_client_factory.h"
#include "netdisk/requests/cfile_requests.h"
#include "netdisk/task/download_file_task.h"
#include "netdisk/task/load_files_task.h"
#include "netdisk/task/upload_file_task.h"
#include "tests/netdisk/drive_world.h"

namespace {

using namespace std::chrono_literals;
using netdisktest::DriveWorld;
namespace testservice = quenrak::testservice;

constexpr int64_t kSize = 200ll << 20;
constexpr int64_t kChunk = 524288;
constexpr int kItems = 5000;

int64_t residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

class PeakGrowth {
public:
    PeakGrowth() : start_(residentBytes()) {
        thread_ = std::thread([this] {
            while (!stop_) {
                peak_ = std::max<int64_t>(peak_, residentBytes() - start_);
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
        return peak_;
    }

private:
    const int64_t start_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> peak_{0};
    std::thread thread_;
};

struct Bench {
    Bench() {
        // Request bodies are not kept by the log beyond what the routes need.
        doc = wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigDocPath);
        std::filesystem::create_directories(doc);
        source = doc + "/source.bin";
        std::ofstream out(source, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (int64_t mb = 0; mb < kSize >> 20; ++mb) {
            for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + mb) & 0xff);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        out.close();
        remote = w.drive([&](auto& drive, auto& tree) {
            std::ifstream in(source, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            return drive.add(tree, "/#user/", "remote.bin", false, std::move(bytes));
        });
    }

    // The headers and the target of the last request of a route, to repeat
    // it with libcurl as the client sent it (token included).
    void capture(const char* service, const char* path, std::string& address, std::vector<std::string>& headers) {
        const auto requests = w.world.service.requestsTo(service, path);
        if (requests.empty()) return;
        const std::string base = w.world.service.baseUrl(service);
        const size_t hostEnd = base.find('/', base.find("//") + 2);
        address = base.substr(0, hostEnd) + requests.back().target;
        headers.clear();
        for (const auto& [name, value] : requests.back().headers) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "content-type" ||
                lower == "ndpartition" || lower == "range" || lower == "expect") {
                continue;
            }
            headers.push_back(name + ": " + value);
        }
    }

    void forgetRequests() {
        w.world.service.clearRequests();
        w.world.service.state().with([](testservice::StateData& d) { d.drive.uploads.clear(); });
    }

    // Gives the service's next upload (or `id`) its whole buffer, written
    // once, before the memory is measured: what the in-process service keeps
    // of an upload is then not counted as the client's growth.
    std::string reserveUpload(std::string id = std::string()) {
        return w.world.service.state().with([&](testservice::StateData& d) {
            if (id.empty()) id = "u" + std::to_string(d.drive.nextUpload);
            std::string& received = d.drive.uploads[id].received;
            received.resize(static_cast<size_t>(kSize));
            received.clear();
            return id;
        });
    }

    // The list requests of the last listing, as sent (target, headers, body).
    struct ListRequest {
        std::string address;
        std::vector<std::string> headers;
        std::string body;
    };
    void captureListing() {
        listRequests.clear();
        const std::string base = w.world.service.baseUrl("api");
        const std::string host = base.substr(0, base.find('/', base.find("//") + 2));
        for (const auto& request : w.world.service.requestsTo("api", "v1/netdisk/listChildrenByChangeKey")) {
            ListRequest kept{host + request.target, {}, request.body.value_or("")};
            for (const auto& [name, value] : request.headers) {
                std::string lower = name;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "expect") {
                    continue;
                }
                kept.headers.push_back(name + ": " + value);
            }
            listRequests.push_back(std::move(kept));
        }
    }

    DriveWorld w;
    std::vector<ListRequest> listRequests;
    std::string doc, source, remote;
    std::string chunkAddress, downloadAddress;
    std::vector<std::string> chunkHeaders, downloadHeaders;
};

Bench& bench() {
    static auto* shared = new Bench();
    return *shared;
}

int64_t peaks[4] = {0, 0, 0, 0};

bool runTask(Bench& b, const std::shared_ptr<wan::AMBaseTask>& task, const char* queue) {
    bool done = false, ok = false;
    task->successCallback = [&] { done = ok = true; };
    task->failureCallback = [&](const wan::ErrorPtr&) { done = true; };
    b.w.world.root()->taskCenter()->addTask(task, queue);
    netdisktest::runMainUntil([&] { return done; }, 600s);
    return ok;
}

void BM_UploadTask(benchmark::State& state) {
    auto& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.forgetRequests();
        auto row = std::make_shared<wan::MutableOpenFile>(b.w.database);
        row->setName("source.bin");
        row->setType("file");
        row->setDir("/#user/");
        row->setSize(kSize);
        row->setStatus(3);
        row->setLocalFilePath("source.bin");
        b.w.database->executeReadWriteAndWait([&](const auto& c) { row->insertObject(c); });
        auto task = std::make_shared<wan::UploadFileTask>(wan::SDKContext::sharedInstance(), b.w.account, row,
                                                          b.w.cache, false, "1", "", true);
        b.reserveUpload();
        PeakGrowth growth;
        state.ResumeTiming();
        const bool ok = runTask(b, task, "openfile_upload");
        state.PauseTiming();
        peaks[0] = std::max(peaks[0], growth.finish());
        if (!ok || row->fileInfo().empty()) {
            state.SkipWithError("the upload failed");
            break;
        }
        b.capture("content", "v1/openfile/uploadchunk", b.chunkAddress, b.chunkHeaders);
        state.ResumeTiming();
    }
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peaks[0]) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * kSize);
}

struct FileRange {
    FILE* file;
    int64_t left;
};

size_t readRange(char* buffer, size_t size, size_t items, void* arg) {
    auto* range = static_cast<FileRange*>(arg);
    const size_t want = std::min<int64_t>(static_cast<int64_t>(size * items), range->left);
    const size_t got = std::fread(buffer, 1, want, range->file);
    range->left -= static_cast<int64_t>(got);
    return got;
}

size_t discard(char*, size_t size, size_t items, void*) { return size * items; }

// The same 400 chunk POSTs with plain libcurl: multipart with one file part
// read from the range, "NDPartition", to the upload the service opened.
void BM_PlainCurlChunks(benchmark::State& state) {
    auto& b = bench();
    if (b.chunkAddress.empty()) {
        state.SkipWithError("no chunk request to repeat");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        b.forgetRequests();
        const std::string id = b.w.world.service.state().with([](testservice::StateData& d) {
            const std::string upload = "bench-" + std::to_string(d.drive.nextUpload++);
            d.drive.uploads[upload].size = kSize;
            return upload;
        });
        b.reserveUpload(id);
        std::string address = b.chunkAddress;
        const size_t at = address.find("uploadid=");
        const size_t end = address.find('&', at);
        address = address.substr(0, at + 9) + id + (end == std::string::npos ? "" : address.substr(end));
        PeakGrowth growth;
        state.ResumeTiming();
        FILE* file = std::fopen(b.source.c_str(), "rb");
        CURL* curl = curl_easy_init();
        bool ok = true;
        for (int64_t offset = 0; offset < kSize && ok; offset += kChunk) {
            const int64_t length = std::min(kChunk, kSize - offset);
            std::fseek(file, static_cast<long>(offset), SEEK_SET);
            FileRange range{file, length};
            curl_mime* mime = curl_mime_init(curl);
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, "attachment");
            curl_mime_filename(part, "source.bin");
            curl_mime_data_cb(part, length, readRange, nullptr, nullptr, &range);
            curl_slist* headers = nullptr;
            for (const auto& header : b.chunkHeaders) headers = curl_slist_append(headers, header.c_str());
            const std::string partition =
                "NDPartition: bytes=" + std::to_string(offset) + "-" + std::to_string(offset + length - 1);
            headers = curl_slist_append(headers, partition.c_str());
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            long status = 0;
            ok = curl_easy_perform(curl) == CURLE_OK &&
                 curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
            curl_slist_free_all(headers);
            curl_mime_free(mime);
        }
        curl_easy_cleanup(curl);
        std::fclose(file);
        state.PauseTiming();
        peaks[1] = std::max(peaks[1], growth.finish());
        const int64_t received = b.w.world.service.state().with(
            [&](testservice::StateData& d) { return static_cast<int64_t>(d.drive.uploads[id].received.size()); });
        if (!ok || received != kSize) {
            state.SkipWithError("the plain upload failed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peaks[1]) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_DownloadTask(benchmark::State& state) {
    auto& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.forgetRequests();
        auto row = std::make_shared<wan::MutableOpenFile>(b.w.database);
        row->setName("remote.bin");
        row->setType("file");
        row->setDir("/#user/");
        row->setItemId(b.remote);
        row->setSize(kSize);
        row->setStatus(1);
        b.w.database->executeReadWriteAndWait([&](const auto& c) { row->insertObject(c); });
        auto task = std::make_shared<wan::DownloadFileTask>(wan::SDKContext::sharedInstance(), b.w.account, row,
                                                            b.w.cache, false, "1", "", true);
        PeakGrowth growth;
        state.ResumeTiming();
        const bool ok = runTask(b, task, "openfile_download");
        state.PauseTiming();
        peaks[2] = std::max(peaks[2], growth.finish());
        if (!ok || std::filesystem::file_size(task->targetPath()) != static_cast<uintmax_t>(kSize)) {
            state.SkipWithError("the download failed");
            break;
        }
        std::filesystem::remove(task->targetPath());
        b.capture("content", "v1/openfile/download", b.downloadAddress, b.downloadHeaders);
        state.ResumeTiming();
    }
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peaks[2]) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * kSize);
}

// A big attachment as the program sends and receives it: through the
// account's drive service, up into the temporary space and down by its
// attachment id, on the same bytes as the tasks and the plain baselines.
bool runTransfer(const std::function<std::shared_ptr<wan::AMBaseTask>(const wan::TransferReport&)>& start) {
    bool done = false, ok = false;
    auto task = start([&](const std::shared_ptr<wan::OpenFile>& row, bool finished) {
        if (!finished || done) return;
        done = true;
        ok = row && row->lastErrCode() == 0;
    });
    if (!task) return false;
    netdisktest::runMainUntil([&] { return done; }, 600s);
    return ok;
}

std::shared_ptr<wan::CFileServiceImp> benchDrive(Bench& b) {
    static std::shared_ptr<wan::CFileServiceImp> drive = b.w.startService();
    return drive;
}

void BM_BigAttachmentUpload(benchmark::State& state) {
    auto& b = bench();
    auto drive = benchDrive(b);
    for (auto _ : state) {
        state.PauseTiming();
        b.forgetRequests();
        b.reserveUpload();
        state.ResumeTiming();
        const bool ok = runTransfer([&](const wan::TransferReport& report) {
            return drive->UploadTempFileWithPath("bench", "quenrak_mt_tempfilespace", "source.bin", b.source, report);
        });
        state.PauseTiming();
        const int64_t received = b.w.world.service.state().with([](testservice::StateData& d) {
            return d.drive.uploads.empty() ? 0 : static_cast<int64_t>(d.drive.uploads.begin()->second.received.size());
        });
        if (!ok || received != kSize) {
            state.SkipWithError("the big attachment's upload failed");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_BigAttachmentDownload(benchmark::State& state) {
    auto& b = bench();
    auto drive = benchDrive(b);
    const std::string target = b.doc + "/big-attachment.bin";
    for (auto _ : state) {
        state.PauseTiming();
        b.forgetRequests();
        std::filesystem::remove(target);
        state.ResumeTiming();
        const bool ok = runTransfer([&](const wan::TransferReport& report) {
            return drive->DownloadBigAttachment("ba-" + b.remote, "remote.bin", kSize, target, report);
        });
        state.PauseTiming();
        std::error_code error;
        if (!ok || std::filesystem::file_size(target, error) != static_cast<uintmax_t>(kSize)) {
            state.SkipWithError("the big attachment's download failed");
            break;
        }
        std::filesystem::remove(target, error);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

size_t appendTo(char* data, size_t size, size_t items, void* file) {
    return std::fwrite(data, size, items, static_cast<FILE*>(file));
}

// The same 400 ranged GETs with plain libcurl, appended to one file.
void BM_PlainCurlRangedGets(benchmark::State& state) {
    int64_t& peak = peaks[3];
    auto& b = bench();
    if (b.downloadAddress.empty()) {
        state.SkipWithError("no download request to repeat");
        return;
    }
    const std::string target = b.doc + "/plain.bin";
    for (auto _ : state) {
        state.PauseTiming();
        b.forgetRequests();
        PeakGrowth growth;
        state.ResumeTiming();
        FILE* file = std::fopen(target.c_str(), "wb");
        CURL* curl = curl_easy_init();
        bool ok = true;
        for (int64_t offset = 0; offset < kSize && ok; offset += kChunk) {
            const int64_t last = std::min(offset + kChunk, kSize) - 1;
            curl_slist* headers = nullptr;
            for (const auto& header : b.downloadHeaders) headers = curl_slist_append(headers, header.c_str());
            const std::string range = "Range: bytes=" + std::to_string(offset) + "-" + std::to_string(last);
            headers = curl_slist_append(headers, range.c_str());
            curl_easy_setopt(curl, CURLOPT_URL, b.downloadAddress.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            long status = 0;
            ok = curl_easy_perform(curl) == CURLE_OK &&
                 curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 206;
            curl_slist_free_all(headers);
        }
        curl_easy_cleanup(curl);
        ok = std::fflush(file) == 0 && ok;
        std::fclose(file);
        state.PauseTiming();
        peak = std::max(peak, growth.finish());
        if (!ok || std::filesystem::file_size(target) != static_cast<uintmax_t>(kSize)) {
            state.SkipWithError("the plain download failed");
            break;
        }
        std::filesystem::remove(target);
        state.ResumeTiming();
    }
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peak) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * kSize);
}

// The same 400 ranged GETs through the drive's request and the account's
// client alone (each block asked for once the last one answered, into one
// file), without the task: how much of the task's time is the client's.
void BM_ClientRangedGets(benchmark::State& state) {
    auto& b = bench();
    const std::string target = b.doc + "/client.bin";
    auto client = wan::RPCClientFactory::sharedInstance()->get_client(netdisktest::kEmail);
    for (auto _ : state) {
        bool done = false, ok = true;
        std::function<void(int64_t)> next = [&](int64_t offset) {
            if (offset >= kSize) {
                done = true;
                return;
            }
            const int64_t length = std::min(kChunk, kSize - offset);
            auto request =
                std::make_shared<wan::ApiDownloadFileRequest>(target, b.remote, "", offset, length, "", "1");
            request->onSuccess = [&, offset, length](const std::shared_ptr<wan::ApiBaseResponse>&) {
                next(offset + length);
            };
            request->onFailure = [&](const std::shared_ptr<wan::ApiBaseResponse>&) {
                ok = false;
                done = true;
            };
            client->send(request, nullptr);
        };
        next(0);
        netdisktest::runMainUntil([&] { return done; }, 600s);
        state.PauseTiming();
        if (!ok || std::filesystem::file_size(target) != static_cast<uintmax_t>(kSize)) {
            state.SkipWithError("the client's download failed");
            break;
        }
        std::filesystem::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

// 5,000 items in 100 pages through the listing task.
void BM_ListingTask(benchmark::State& state) {
    auto& b = bench();
    static std::string folder;
    if (folder.empty()) {
        b.w.world.service.state().with(
            [](testservice::StateData& d) { d.auth.displayNames[netdisktest::kEmail] = "Dana"; });
        folder = b.w.drive([](auto& drive, auto& tree) {
            const std::string id = drive.add(tree, "/#user/", "many", true);
            // The account's own files: their creator's name is asked once.
            for (int i = 0; i < kItems; ++i) {
                drive.add(tree, id, "item-" + std::to_string(i) + ".txt", false, "x", netdisktest::kEmail);
            }
            return id;
        });
        auto root = std::make_shared<wan::LoadFilesTask>(wan::SDKContext::sharedInstance(), b.w.account, "", "/#user/",
                                                         b.w.aliases, b.w.cache, false, false, 0);
        runTask(b, root, "openfile_biz");
    }
    for (auto _ : state) {
        state.PauseTiming();
        b.w.database->executeReadWriteAndWait([](const auto& c) {
            gem::SQLQuery::prepare(c, "DELETE FROM OpenFile WHERE dir = '/#user/many/'", false)->execute();
            gem::SQLQuery::prepare(c, "UPDATE OpenFile SET version = '', childrenCount = 0 WHERE name = 'many'", false)
                ->execute();
        });
        b.forgetRequests();
        state.ResumeTiming();
        bool ok = true;
        for (int page = 0; page < kItems / 50 && ok; ++page) {
            auto task =
                std::make_shared<wan::LoadFilesTask>(wan::SDKContext::sharedInstance(), b.w.account, "", "/#user/many/",
                                                     b.w.aliases, b.w.cache, page > 0, false, 0);
            ok = runTask(b, task, "openfile_biz") && task->results.size() == 50;
        }
        if (!ok) {
            state.SkipWithError("the listing failed");
            break;
        }
        state.PauseTiming();
        b.captureListing();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// One page of 50 rows written directly, as BM_DirectRows writes them.
void writeDirectPage(Bench& b, const std::shared_ptr<gem::ReadWriteConnection>& c, const std::string& dir, int page) {
    for (int i = 0; i < 50; ++i) {
        auto row = std::make_shared<wan::MutableOpenFile>(b.w.database);
        row->setItemId(dir + "-" + std::to_string(page * 50 + i));
        row->setName("item-" + std::to_string(page * 50 + i) + ".txt");
        row->setType("file");
        row->setDir("/#user/" + dir + "/");
        row->setSize(1);
        row->setStatus(1);
        row->insertObject(c);
    }
}

void deleteDirectRows(Bench& b, const std::string& dir) {
    b.w.database->executeReadWriteAndWait([&](const auto& c) {
        auto query = gem::SQLQuery::prepare(c, "DELETE FROM OpenFile WHERE dir = ?", false);
        query->bind("/#user/" + dir + "/");
        query->execute();
    });
}

// The same rows written directly, one transaction per page of 50.
void BM_DirectRows(benchmark::State& state) {
    auto& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        deleteDirectRows(b, "direct");
        state.ResumeTiming();
        for (int page = 0; page < kItems / 50; ++page) {
            b.w.database->executeReadWriteAndWait(
                [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { writeDirectPage(b, c, "direct", page); });
        }
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// The same rows written directly at the durability of the listing's pages,
// which do not wait for the disk: what the task costs beyond the writes
// alone.
void BM_DirectRowsUnflushed(benchmark::State& state) {
    auto& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        deleteDirectRows(b, "unflushed");
        state.ResumeTiming();
        bool ok = true;
        for (int page = 0; page < kItems / 50; ++page) {
            std::promise<bool> committed;
            b.w.database->executeWrite(
                [&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&, gem::TransactionCompletion&) {
                    writeDirectPage(b, c, "unflushed", page);
                },
                [&](const gem::TransactionResult& result) { committed.set_value(result.committed()); },
                gem::WriteDurability::kProcess);
            ok = committed.get_future().get() && ok;
        }
        if (!ok) {
            state.SkipWithError("a page was not written");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

size_t appendToString(char* data, size_t size, size_t items, void* text) {
    static_cast<std::string*>(text)->append(data, size * items);
    return size * items;
}

// The listing's 100 list requests sent again with plain libcurl to the same
// service, each answer's 50 rows written directly in a transaction.
void BM_ServicePagesDirectRows(benchmark::State& state) {
    auto& b = bench();
    if (b.listRequests.size() != static_cast<size_t>(kItems / 50)) {
        state.SkipWithError("no listing to repeat");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        b.w.database->executeReadWriteAndWait([](const auto& c) {
            gem::SQLQuery::prepare(c, "DELETE FROM OpenFile WHERE dir = '/#user/replayed/'", false)->execute();
        });
        state.ResumeTiming();
        CURL* curl = curl_easy_init();
        bool ok = true;
        for (const auto& request : b.listRequests) {
            if (!ok) break;
            std::string answer;
            curl_slist* headers = nullptr;
            for (const auto& header : request.headers) headers = curl_slist_append(headers, header.c_str());
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(curl, CURLOPT_URL, request.address.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToString);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            long status = 0;
            ok = curl_easy_perform(curl) == CURLE_OK &&
                 curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
            curl_slist_free_all(headers);
            std::string error;
            const auto items = json11::Json::parse(answer, error)["data"]["itemInfos"].array_items();
            ok = ok && items.size() == 50;
            b.w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                for (const auto& item : items) {
                    auto row = std::make_shared<wan::MutableOpenFile>(b.w.database);
                    row->setPartition("replayed");
                    row->setItemId(item["itemId"].string_value());
                    row->setName(item["name"].string_value());
                    row->setType(item["type"].string_value());
                    row->setDir("/#user/replayed/");
                    row->setSize(item["size"].longLong_value());
                    row->setStatus(1);
                    row->insertObject(c);
                }
            });
        }
        curl_easy_cleanup(curl);
        if (!ok) {
            state.SkipWithError("the repeated list requests failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// A repetition is one timed run: a transfer of 200 MiB, or a listing's 100
// pages. Nine of each: with five, a transfer's median moved by a tenth from
// one run of the program to the next.
void measuredRuns(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9);
}

void registerMeasured() {
    benchmark::RegisterBenchmark("BM_UploadTask", BM_UploadTask)->Apply(measuredRuns);
    benchmark::RegisterBenchmark("BM_PlainCurlChunks", BM_PlainCurlChunks)->Apply(measuredRuns);
    benchmark::RegisterBenchmark("BM_DownloadTask", BM_DownloadTask)->Apply(measuredRuns);
    benchmark::RegisterBenchmark("BM_PlainCurlRangedGets", BM_PlainCurlRangedGets)->Apply(measuredRuns);
    benchmark::RegisterBenchmark("BM_ClientRangedGets", BM_ClientRangedGets)->Apply(measuredRuns);
    benchmark::RegisterBenchmark("BM_BigAttachmentUpload", BM_BigAttachmentUpload)->Apply(measuredRuns);
    benchmark::RegisterBenchmark("BM_BigAttachmentDownload", BM_BigAttachmentDownload)->Apply(measuredRuns);
    benchmark::RegisterBenchmark("BM_ListingTask", BM_ListingTask)->Apply(measuredRuns);
    benchmark::RegisterBenchmark("BM_DirectRows", BM_DirectRows)->Apply(measuredRuns);
    benchmark::RegisterBenchmark("BM_DirectRowsUnflushed", BM_DirectRowsUnflushed)->Apply(measuredRuns);
    benchmark::RegisterBenchmark("BM_ServicePagesDirectRows", BM_ServicePagesDirectRows)->Apply(measuredRuns);
}

// The plain baselines repeat the requests a task run captured: each task
// runs once, unreported, before the measured runs, whose order is random.
void prime() {
    benchmark::RegisterBenchmark("prime_upload", BM_UploadTask)->Iterations(1);
    benchmark::RegisterBenchmark("prime_download", BM_DownloadTask)->Iterations(1);
    benchmark::RegisterBenchmark("prime_listing", BM_ListingTask)->Iterations(1);
    std::ostream discarded(nullptr);
    quenrak::bench::MedianReporter unreported;
    unreported.SetOutputStream(&discarded);
    benchmark::RunSpecifiedBenchmarks(&unreported, ".");
    benchmark::ClearRegisteredBenchmarks();
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Repetitions of a figure and of its baseline take turns, so that both
    // see the same moments of a busy machine.
    quenrak::bench::initializeInterleaved(argc, argv);
    bench();
    prime();
    registerMeasured();
    quenrak::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Throughput ratios: the plain median time over the task's (goal at
    // least 0.9).
    auto speed = [&](const char* task, const char* plain, const char* what) {
        const double a = reporter.median(task);
        const double b = reporter.median(plain);
        if (a > 0 && b > 0) {
            std::printf("%s, task speed / plain libcurl speed = plain libcurl's median real time / the task's: %.0f "
                        "ms / %.0f ms = %.2f (goal: at least 0.9)\n",
                        what, b, a, b / a);
        }
    };
    speed("BM_UploadTask", "BM_PlainCurlChunks", "200 MiB upload in 400 chunks");
    speed("BM_DownloadTask", "BM_PlainCurlRangedGets", "200 MiB download in 400 ranged GETs");
    speed("BM_BigAttachmentUpload", "BM_PlainCurlChunks",
          "big attachment: 200 MiB up through the drive service into the temporary space, in 400 chunks");
    speed("BM_BigAttachmentDownload", "BM_PlainCurlRangedGets",
          "big attachment: 200 MiB down through the drive service by its attachment id, in 400 ranged GETs");
    // Where the download's time goes: the client alone against plain
    // libcurl, and the task against the client alone.
    const double plainGets = reporter.median("BM_PlainCurlRangedGets");
    const double clientGets = reporter.median("BM_ClientRangedGets");
    const double taskGets = reporter.median("BM_DownloadTask");
    if (plainGets > 0 && clientGets > 0) {
        std::printf("the same ranged GETs through the account's client alone, speed / plain libcurl's: %.2f\n",
                    plainGets / clientGets);
    }
    if (clientGets > 0 && taskGets > 0) {
        std::printf("download task speed / the client's alone: %.2f\n", clientGets / taskGets);
    }
    reporter.printMedianRatio("BM_ListingTask", "BM_DirectRows",
                              "5,000-item listing in 100 pages, task / rows written directly", "at most 1.5", "ms");
    reporter.printMedianRatio("BM_ListingTask", "BM_ServicePagesDirectRows",
                              "5,000-item listing in 100 pages, task / the same list requests to the same service "
                              "with plain libcurl and their rows written directly",
                              "at most 1.5", "ms");
    // The listing's pages do not wait for the disk, where the rows written
    // directly do: the same rows written at the pages' durability show what
    // the task costs beyond its writes.
    reporter.printMedianRatio("BM_ListingTask", "BM_DirectRowsUnflushed",
                              "5,000-item listing in 100 pages, task / rows written directly at the pages' durability, "
                              "not waiting for the disk",
                              "none, for reference", "ms");
    // What the service's list handling and the loopback take of the listing.
    reporter.printMedianRatio("BM_ServicePagesDirectRows", "BM_DirectRows",
                              "the same list requests and rows / the rows alone", "none, for reference", "ms");
    const auto mb = [](int64_t bytes) { return static_cast<double>(bytes) / (1 << 20); };
    // The service's record of the requests keeps every chunk it was sent,
    // the whole file, on both sides of the upload alike.
    std::printf(
        "peak resident memory growth: upload task %.1f MiB, plain chunks %.1f MiB, each holding the service's "
        "record of the chunks (%.0f MiB): the task's own %.1f MiB, plain libcurl's %.1f MiB; download task %.1f "
        "MiB, plain ranged GETs %.1f MiB (goal for the tasks' own: under 32 MiB)\n",
        mb(peaks[0]), mb(peaks[1]), mb(kSize), mb(peaks[0] - kSize), mb(peaks[1] - kSize), mb(peaks[2]),
        mb(peaks[3]));
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}
