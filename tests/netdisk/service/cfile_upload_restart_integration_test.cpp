// A 200 MiB drive upload whose process is killed (SIGKILL) at eight seeded
// moments and started again each time: every start resumes the same upload
// from the position its row recorded, never asking for a new one, sends
// again at most the chunk whose confirmation the kill cut off, and the
// service ends with the source's bytes.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "netdisk/entity/cfile.h"
#include "netdisk/queue/cfile_message_queue.h"
#include "netdisk/service/cfile_service_factory.h"
#include "open_file.h"
#include "tests/netdisk/drive_world.h"
#include "tests/service/crypto.h"
#include "tests/src/skeleton/child_sdk_start.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace netdisktest {
namespace {

namespace fs = std::filesystem;
constexpr int64_t kSourceBytes = 200ll << 20;
constexpr int kKills = 8;
constexpr const char* kChunkPath = "v1/openfile/uploadchunk";

class RestartSteps final : public zorvel_gen::CFileUpdateCallback {
public:
    void call(const std::shared_ptr<zorvel_gen::CFile>& file, bool finished) override {
        if (finished && file && file->syncStatus() == 0) done = true;
    }
    bool done = false;
};

std::string childDir() { return quenrak::test::ChildEnv("QUENRAK_CHILD_DIR"); }

// Each start: the first signs in and stores the row of the source, the
// later ones load the account; then the row is synchronised until its
// entry exists (or the parent kills the process).
TEST(DriveUploadRestartChild, DISABLED_Run) {
    wan::CFileServiceFactory::Install();
    quenrak::test::SdkWorld sdk;
    const std::string dir = childDir();
    ASSERT_FALSE(dir.empty());
    quenrak::test::StartChildSdk(sdk, dir);
    const bool first = !fs::exists(dir + "/stored");
    if (first) {
        sdk.module->SignIn(kEmail);
    } else {
        sdk.module->LoadUserDatabase(quenrak::test::makeAccount(kEmail));
    }
    wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(kToken);
    auto database = wan::SDKContext::sharedInstance()->GetContext(kEmail);
    ASSERT_TRUE(database);
    std::shared_ptr<wan::MutableOpenFile> row;
    database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto q = wan::OpenFile::queryWithCondition("name = 'src.bin'", c);
        if (q && q->next()) {
            row = wan::OpenFile::objectFromQuery(q, 0, false)->mutableCopy();
            return;
        }
        row = std::make_shared<wan::MutableOpenFile>(database);
        row->setName("src.bin");
        row->setType("file");
        row->setDir("/#user/");
        row->setSize(kSourceBytes);
        row->setStatus(3);
        row->setLocalFilePath("src.bin");
        ASSERT_TRUE(row->insertObject(c));
    });
    ASSERT_TRUE(row);
    if (first) std::ofstream(dir + "/stored") << "1";
    auto steps = std::make_shared<RestartSteps>();
    ASSERT_TRUE(wan::PostDriveMessage<wan::CFileSyncData>(wan::kQueueOpenFileSync, wan::kTopicFileSync, kEmail,
                                                          wan::CFileSyncData(row, steps)));
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return steps->done; }, std::chrono::seconds(240)));
}

TEST(DriveUploadRestart, EightKillsResumeTheSameUploadAndTheServiceHasTheSource) {
    DriveWorld w;
    quenrak::test::TempDir shared;
    fs::create_directories(shared.file("doc"));
    std::string source;
    {
        // Every MiB differs, so a chunk put in the wrong place shows.
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + i / 4093);
        source.reserve(kSourceBytes);
        for (int64_t m = 0; m < (kSourceBytes >> 20); ++m) {
            block[0] = static_cast<char>(m);
            block[block.size() / 2] = static_cast<char>(m * 7);
            source += block;
        }
        std::ofstream(shared.file("doc/src.bin"), std::ios::binary) << source;
    }
    auto spawn = [&] {
        return quenrak::test::spawnSelf(
            "DriveUploadRestartChild.DISABLED_Run",
            {"QUENRAK_CHILD_DIR=" + shared.path(), "QUENRAK_CHILD_PORT=" + std::to_string(w.world.service.port()),
             "QUENRAK_CHILD_CLIENT_ID=" + w.world.service.clientId(),
             "QUENRAK_CHILD_CLIENT_SECRET=" + w.world.service.clientSecret()});
    };
    auto chunks = [&] { return w.world.service.routeStats("content", kChunkPath).total; };

    // The moments: chunk counts drawn once from a fixed seed.
    std::mt19937 random(20261219);
    std::uniform_int_distribution<uint64_t> moment(8, 390);
    std::vector<uint64_t> moments;
    for (int i = 0; i < kKills; ++i) moments.push_back(moment(random));
    std::sort(moments.begin(), moments.end());

    for (uint64_t at : moments) {
        const pid_t child = spawn();
        ASSERT_GT(child, 0);
        const bool reached = quenrak::test::WaitWithoutMainLoop([&] { return chunks() >= at; },
                                                                std::chrono::seconds(120));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(reached) << "the upload never reached chunk " << at;
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before its kill, status " << status;
    }
    const pid_t last = spawn();
    ASSERT_GT(last, 0);
    int status = 0;
    waitpid(last, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    EXPECT_EQ(w.world.service.requestsTo("content", "v1/openfile/precreate").size(), 1u);
    std::map<std::string, int> sent;
    for (const auto& r : w.world.service.requestsTo("content", kChunkPath)) sent[r.header("NDPartition").value_or("")]++;
    EXPECT_EQ(sent.size(), 400u);
    // Each kill costs at most the chunk it cut off (a start killed before
    // its first confirmation may send that chunk once more).
    int again = 0;
    for (const auto& [range, times] : sent) again += times - 1;
    EXPECT_LE(again, kKills);
    const std::string stored = w.drive([](auto&, auto& tree) {
        for (const auto& [id, item] : tree.items) {
            if (item.name == "src.bin") return quenrak::testservice::sha256Hex(item.content);
        }
        return std::string();
    });
    EXPECT_EQ(stored, quenrak::testservice::sha256Hex(source));
    std::error_code ec;
    fs::remove_all(shared.path(), ec);
}

}  // namespace
}  // namespace netdisktest
