// The world of the folder module, cache and item tests: the SDK over the
// local test service with one signed-in account (the sync tests' world, whose
// start-up loads the common kit and so the folder kit's process-wide
// objects), that account's user, Folder rows written straight into its
// database, a recorder of the folder notices and a sync worker that records
// what the dispatcher hands it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/event/notification_center.h"
#include "folder.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail_common/sync/sync_test_support.h"

namespace foldertest {

using quenrak::test::drainMain;
using quenrak::test::runMainUntil;
using Callback = std::shared_ptr<zorvel_gen::BaseErrorCallback>;
using CallbackWrapper =
    wan::_cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&, const std::string&>;

// The notices of the given names, in posting order, with their payloads.
class NoticeLog {
public:
    explicit NoticeLog(const std::vector<std::string>& names) {
        auto center = wan::NotificationCenter::defaultCenter();
        for (const auto& name : names) {
            registrations_.push_back(center->addObserver(name, [this](const std::shared_ptr<wan::Notification>& n) {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(*n);
            }));
        }
    }
    ~NoticeLog() {
        if (auto center = wan::NotificationCenter::defaultCenter()) {
            for (const auto& r : registrations_) center->removeObserver(r);
        }
    }
    std::vector<wan::Notification> all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& n : all()) out.push_back(n.name);
        return out;
    }
    size_t count(const std::string& name) {
        size_t n = 0;
        for (const auto& notice : all()) n += notice.name == name ? 1 : 0;
        return n;
    }

private:
    std::mutex mutex_;
    std::vector<wan::Notification> seen_;
    std::vector<wan::NotificationCenter::RegistrationPtr> registrations_;
};

// One answer a callback heard.
struct Heard {
    int64_t code = 0;
    std::string message;
};

// Callbacks that record every call they get (a second call shows up as a
// second entry).
class Answers {
public:
    Callback make() {
        return std::make_shared<CallbackWrapper>([this](int64_t code, const std::string& message, const std::string&) {
            std::lock_guard<std::mutex> lock(mutex_);
            heard_.push_back({code, message});
        });
    }
    std::vector<Heard> heard() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }
    size_t count() { return heard().size(); }

private:
    std::mutex mutex_;
    std::vector<Heard> heard_;
};

// What the dispatcher asked of the account's mail worker.
struct WorkerCall {
    std::vector<std::string> folders;
    bool loadMore = false;
    zorvel::platform::Clock::time_point at;
    Callback callback;
};

class RecordingWorker final : public wan::ISyncWorker {
public:
    explicit RecordingWorker(std::string email) : email_(std::move(email)) {}
    std::string GetName() override { return email_; }
    void DoSync(const std::vector<std::shared_ptr<wan::Folder>>& folders, const Callback& callback) override {
        record(folders, callback, false);
    }
    void LoadMore(const std::vector<std::shared_ptr<wan::Folder>>& folders, const Callback& callback) override {
        record(folders, callback, true);
    }
    std::vector<WorkerCall> calls;

private:
    void record(const std::vector<std::shared_ptr<wan::Folder>>& folders, const Callback& callback, bool loadMore) {
        WorkerCall call{{}, loadMore, zorvel::platform::MainLoop::instance()->now(), callback};
        for (const auto& f : folders) call.folders.push_back(f->folderID());
        calls.push_back(std::move(call));
    }
    const std::string email_;
};

class FolderWorld : public synctest::SyncWorld {
public:
    FolderWorld() {
        user = world.root()->userCache()->AddUserIfNotExist(account, world.root());
        // The mail kit is not loaded here; a delete counts the folder's mails
        // in this stand-in of its table.
        exec(kMailTable);
        // The mail root gave the user database its copy of the account row
        // at sign-in (the folder-list sync keeps its key there); the tests
        // start from a row of their own.
        exec("DELETE FROM Account");
        exec("INSERT INTO Account (email, folderSyncKey) VALUES ('" + std::string(synctest::kEmail) + "', '')");
    }

    // A new folder cache of the user, not yet set up, in the user's pool in
    // place of the one the mail root made at sign-in (so that one cache of
    // the account follows the notices).
    std::shared_ptr<wan::FolderCache> freshCache() {
        auto cache = std::make_shared<wan::FolderCache>(user);
        user->pool()->Set(cache);
        return cache;
    }

    static constexpr const char* kMailTable =
        "CREATE TABLE IF NOT EXISTS Mail (rid INTEGER PRIMARY KEY, folderRID BIGINT)";

    // A new row in the account's database, not yet stored (it has its rid).
    std::shared_ptr<wan::MutableFolder> row(const std::string& folderId, int32_t type, const std::string& name = "") {
        auto folder = std::make_shared<wan::MutableFolder>(database);
        folder->setFolderID(folderId);
        folder->setType(type);
        folder->setName(name.empty() ? folderId : name);
        return folder;
    }
    // Stores the rows in one write job.
    void store(const std::vector<std::shared_ptr<wan::MutableFolder>>& rows) {
        auto result = database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (const auto& r : rows) EXPECT_TRUE(r->insertObject(c)) << r->folderID();
        });
        EXPECT_TRUE(result.committed()) << result.message;
    }
    std::shared_ptr<wan::MutableFolder> stored(const std::string& folderId, int32_t type,
                                               const std::function<void(wan::MutableFolder&)>& shape = nullptr) {
        auto r = row(folderId, type);
        if (shape) shape(*r);
        store({r});
        return r;
    }

    std::shared_ptr<wan::SyncDispatcher> dispatcher() { return wan::SyncDispatcher::GetInstance(world.root().get()); }
    // The account's mail and contact worker.
    std::shared_ptr<RecordingWorker> addWorker() {
        auto worker = std::make_shared<RecordingWorker>(synctest::kEmail);
        dispatcher()->RegisterSyncWorker(wan::SyncDispatcher::kWorkerMail, worker);
        return worker;
    }

    std::shared_ptr<wan::User> user;
};

}  // namespace foldertest
