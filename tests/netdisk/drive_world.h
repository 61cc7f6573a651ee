// A world for the drive's task tests: the SDK started over the local test
// service with the drive's factory, one signed-in account whose user
// database holds the drive's table, and the account's drive on the service.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/cache/file_disk_cache.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/task/am_task_center.h"
#include "driver/zorvel_gen/asset.h"
#include "gem/sql_query.h"
#include "netdisk/service/cfile_service_factory.h"
#include "netdisk/service/cfile_service_imp.h"
#include "open_file.h"
#include "src/skeleton/account/alias_name_cache.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace netdisktest {

namespace testservice = quenrak::testservice;
using quenrak::test::runMainUntil;

inline constexpr const char* kEmail = "dana@example.com";
inline constexpr const char* kToken = "token-dana@example.com";

// The outcome of one task run: how often each continuation was called.
// A local file as the asset of an upload.
class FileAsset final : public zorvel_gen::Asset {
public:
    FileAsset(std::string path, int64_t size) : path_(std::move(path)), size_(size) {}
    std::string localUrl() override { return "file://" + path_; }
    std::string thumbnailPath() override { return ""; }
    std::string resourceName() override { return "a.bin"; }
    bool isEmbedded() override { return false; }
    int64_t byteSize() override { return size_; }
    float width() override { return 0; }
    float height() override { return 0; }

private:
    std::string path_;
    int64_t size_;
};

struct TaskOutcome {
    int successes = 0;
    int failures = 0;
    int64_t code = 0;
    std::string domain;
    std::string message;
    bool done() const { return successes + failures > 0; }
};

class DriveWorld {
public:
    DriveWorld() {
        wan::CFileServiceFactory::Install();
        world.Start();
        account = world.module->SignIn(kEmail);
        database = wan::SDKContext::sharedInstance()->GetContext(kEmail);
        world.service.addAccount(kEmail, kToken);
        wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(kToken);
        cache = std::make_shared<wan::FileDiskCache>(world.folder.file("open_file"), "open_file");
    }

    // Queues the task and runs "main" until it has answered.
    TaskOutcome run(const std::shared_ptr<wan::AMBaseTask>& task, const std::string& queue = "openfile_biz") {
        auto outcome = std::make_shared<TaskOutcome>();
        task->successCallback = [outcome] { outcome->successes++; };
        task->failureCallback = [outcome](const wan::ErrorPtr& error) {
            outcome->failures++;
            outcome->code = error ? error->error_code() : 0;
            outcome->domain = error ? error->domain() : "";
            outcome->message = error ? error->error_msg() : "";
        };
        world.root()->taskCenter()->addTask(task, queue);
        EXPECT_TRUE(runMainUntil([&] { return outcome->done(); }));
        quenrak::test::drainMain();
        return *outcome;
    }

    template <class F>
    decltype(auto) drive(F f) {
        return world.service.state().with(
            [&](testservice::StateData& d) { return f(d.drive, d.drive.tree(kEmail, "")); });
    }

    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, sql, false);
            while (q && q->next()) out.push_back(q->stringValueAtIndex(0));
        });
        return out;
    }

    // The account's drive service, set up, its files kept in this world's
    // folder (the cache registry outlives a test's world).
    std::shared_ptr<wan::CFileServiceImp> startService() {
        wan::InstallDriveQueueRegistries();
        auto service = std::make_shared<wan::CFileServiceImp>(wan::SDKContext::sharedInstance(), account, kEmail);
        service->Setup();
        service->SetLocalStorePath(world.folder.file("store"), false);
        return service;
    }

    // From now on every write that moves a row to another folder fails,
    // as a full disk would make it.
    void refuseFolderChanges() {
        database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto q = gem::SQLQuery::prepare(
                c, "CREATE TRIGGER refuse BEFORE UPDATE OF dir ON OpenFile BEGIN SELECT RAISE(ABORT, 'refused'); END",
                false);
            ASSERT_NE(q, nullptr);
            EXPECT_TRUE(q->execute());
        });
    }

    std::shared_ptr<wan::OpenFile> row(const std::string& condition) {
        std::shared_ptr<wan::OpenFile> found;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::OpenFile::queryWithCondition(condition, c);
            if (q && q->next()) found = wan::OpenFile::objectFromQuery(q, 0, false);
        });
        return found;
    }

    quenrak::test::SdkWorld world;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<gem::Context> database;
    std::shared_ptr<wan::FileDiskCache> cache;
    std::shared_ptr<wan::AliasNameMemCache> aliases = std::make_shared<wan::AliasNameMemCache>();
};

}  // namespace netdisktest
