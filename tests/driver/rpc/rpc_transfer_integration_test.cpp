// Large and long transfers through the RPC client over real HTTP: uploads
// and downloads streamed from and to files, ranged uploads, idle timeouts
// that spare slow but steady transfers, and cancel.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/driver/rpc/rpc_integration_fixture.h"
#include "tests/service/crypto.h"

namespace {

using quenrak::test::FieldsRequest;
using quenrak::test::Outcome;
using quenrak::test::runMainUntil;
using Clock = std::chrono::steady_clock;
namespace faults = quenrak::testservice::faults;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr const char* kUploadPath = "v1/upload";
constexpr const char* kDownloadPath = "v1/download";

// Resident memory of this process, in bytes.
uint64_t residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

uint64_t growthSince(uint64_t before) {
    const uint64_t now = residentBytes();
    return now > before ? now - before : 0;
}

uint64_t fileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<uint64_t>(in.tellg()) : 0;
}

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

// A file of `size` bytes without writing them (they read as zeros).
void makeSparseFile(const std::string& path, uint64_t size) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

class TransferIntegration : public quenrak::test::ServiceClientTest {
protected:
    TransferIntegration() {
        uploadDefinition();
        downloadDefinition();
    }

    static const wan::ApiDefinition& uploadDefinition() {
        static const auto* definition = new wan::ApiDefinition("test_upload", kUploadPath, "POST", "content", {},
                                                               {"plain"}, "data", "fileName", false, false, "file");
        return *definition;
    }
    static const wan::ApiDefinition& downloadDefinition() {
        static const auto* definition = new wan::ApiDefinition("test_download", kDownloadPath, "GET", "file", {}, {},
                                                               "data", "", true, false, "");
        return *definition;
    }

    std::shared_ptr<FieldsRequest> upload(const std::string& path) {
        auto request = std::make_shared<FieldsRequest>("test_upload", [](const auto& s) {
            s->setString("fileName", "report.bin");
            s->setString("plain", "p");
        });
        request->uploadFile = path;
        return request;
    }
    std::shared_ptr<FieldsRequest> download(const std::string& output, int64_t timeout = 0) {
        auto request = std::make_shared<FieldsRequest>("test_download", nullptr, timeout);
        request->output = output;
        return request;
    }
    void addUploadRoute() {
        // Routes are fixed once the service runs; the upload answers through a script.
        service.script("content", kUploadPath, faults::sticky(faults::answer(quenrak::testservice::Reply::success())));
    }
};

TEST_F(TransferIntegration, AHugeMultipartUploadStreamsFromTheFile) {
    addUploadRoute();
    const std::string path = dir.file("upload.bin");
    makeSparseFile(path, 200 * kMiB);
    const uint64_t before = residentBytes();
    auto outcome = sendAndWait(upload(path), std::chrono::seconds(120));
    const uint64_t growth = growthSince(before);
    EXPECT_EQ(outcome->successes, 1) << outcome->code << " " << outcome->message;
    EXPECT_LT(growth, 64 * kMiB) << "resident memory grew by " << growth / kMiB << " MiB";

    const auto received = service.requestsTo("content", kUploadPath);
    ASSERT_EQ(received.size(), 1u);
    const auto* part = received.front().part("file");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->filename, "report.bin");
    EXPECT_EQ(part->size, 200 * kMiB);
    EXPECT_EQ(received.front().param("plain"), "p");
}

TEST_F(TransferIntegration, AHugeDownloadGoesToTheFile) {
    service.script("file", kDownloadPath, faults::largeBody(200 * kMiB));
    const std::string output = dir.file("download.bin");
    const uint64_t before = residentBytes();
    auto outcome = sendAndWait(download(output), std::chrono::seconds(120));
    const uint64_t growth = growthSince(before);
    EXPECT_EQ(outcome->successes, 1) << outcome->code << " " << outcome->message;
    EXPECT_LT(growth, 64 * kMiB) << "resident memory grew by " << growth / kMiB << " MiB";
    ASSERT_EQ(fileSize(output), 200 * kMiB);

    std::ifstream in(output, std::ios::binary);
    for (uint64_t offset : {uint64_t{0}, 100 * kMiB + 7, 200 * kMiB - 1}) {
        in.seekg(static_cast<std::streamoff>(offset));
        EXPECT_EQ(static_cast<uint8_t>(in.get()), quenrak::testservice::patternByte(offset)) << offset;
    }
}

TEST_F(TransferIntegration, ARangedUploadSendsExactlyTheRange) {
    addUploadRoute();
    const std::string path = dir.file("ranged.bin");
    std::string bytes(3 * kMiB, '\0');
    quenrak::testservice::fillPattern(0, bytes.data(), bytes.size());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    struct Case {
        int64_t start;
        int64_t end;
    };
    for (const Case c : {Case{1000, 1999}, Case{0, 99}, Case{3 * kMiB - 10, 3 * kMiB - 1}}) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
        service.clearRequests();
        auto request = upload(path);
        request->fileRange = std::make_shared<wan::FileRangeImp>(c.start, c.end);
        EXPECT_EQ(sendAndWait(request)->successes, 1);
        const auto received = service.requestsTo("content", kUploadPath);
        ASSERT_EQ(received.size(), 1u);
        const auto* part = received.front().part("file");
        ASSERT_NE(part, nullptr);
        const uint64_t length = static_cast<uint64_t>(c.end - c.start + 1);
        EXPECT_EQ(part->size, length);
        EXPECT_EQ(part->sha256,
                  quenrak::testservice::sha256Hex(std::string_view(bytes).substr(static_cast<size_t>(c.start), length)));
    }
}

TEST_F(TransferIntegration, AnUploadThatCannotBeReadFailsWithoutSendingAnything) {
    addUploadRoute();
    const std::string path = dir.file("short.bin");
    std::ofstream(path) << "0123456789";
    auto missing = upload(dir.file("missing.bin"));
    auto beyond = upload(path);
    beyond->fileRange = std::make_shared<wan::FileRangeImp>(100, 199);
    for (const auto& request : {missing, beyond}) {
        auto outcome = sendAndWait(request);
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_EQ(outcome->code, -999);
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(TransferIntegration, AStallTimesOutWhileASlowSteadyDownloadSucceeds) {
    constexpr int64_t kIdleSeconds = 2;
    service.script("file", kDownloadPath, faults::stall());
    const auto stallStart = Clock::now();
    auto stalled = sendAndWait(download(dir.file("stalled.bin"), kIdleSeconds), std::chrono::seconds(20));
    const auto stallTime = Clock::now() - stallStart;
    service.releaseStalled();
    EXPECT_EQ(stalled->failures, 1);
    EXPECT_EQ(stalled->code, -5);
    EXPECT_GE(stallTime, std::chrono::milliseconds(1500));
    EXPECT_LT(stallTime, std::chrono::seconds(8));
    EXPECT_FALSE(fileExists(dir.file("stalled.bin")));

    // 20 MiB in 320 chunks 10 ms apart: longer than the idle timeout, never idle.
    service.script("file", kDownloadPath, faults::slowBody(20 * kMiB, 64 * 1024, std::chrono::milliseconds(10)));
    const auto slowStart = Clock::now();
    auto slow = sendAndWait(download(dir.file("slow.bin"), kIdleSeconds), std::chrono::seconds(60));
    EXPECT_EQ(slow->successes, 1) << slow->code << " " << slow->message;
    EXPECT_GT(Clock::now() - slowStart, std::chrono::seconds(kIdleSeconds));
    EXPECT_EQ(fileSize(dir.file("slow.bin")), 20 * kMiB);
}

TEST_F(TransferIntegration, CancelMidDownloadAnswersOnceQuicklyOnMain) {
    service.script("file", kDownloadPath, faults::slowBody(200 * kMiB, 64 * 1024, std::chrono::milliseconds(20)));
    auto request = download(dir.file("cancelled.bin"));
    auto outcome = std::make_shared<Outcome>();
    request->reportTo(outcome);
    std::atomic<int64_t> received{0};
    request->onDownloadProgress = [&received](int64_t done, int64_t) { received = done; };
    client->send(request, nullptr);
    ASSERT_TRUE(runMainUntil([&] { return received > 256 * 1024; }));
    ASSERT_EQ(outcome->total(), 0);

    const auto cancelAt = Clock::now();
    request->cancel();
    ASSERT_TRUE(runMainUntil([&] { return outcome->total() > 0; }, std::chrono::seconds(5)));
    EXPECT_LT(Clock::now() - cancelAt, std::chrono::seconds(1));
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->code, -4);
    EXPECT_TRUE(outcome->onMain);

    // Once the service has seen the client go, nothing else arrives.
    EXPECT_TRUE(service.waitForInFlight("file", kDownloadPath, 0, std::chrono::seconds(10)));
    quenrak::test::drainMainLoop();
    EXPECT_EQ(outcome->total(), 1);
    EXPECT_FALSE(fileExists(dir.file("cancelled.bin")));
}

}  // namespace
