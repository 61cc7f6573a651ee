// The world of the calendar service tests: the SDK over the local test
// service with the calendar kit installed (its factory makes the module,
// the tables and the account's service), one signed-in account, calendar
// folders here and on the service, and readers of the stored calendars.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "calendar.h"
#include "calendar/module/calendar_module.h"
#include "calendar/service/calendar_service.h"
#include "calendar_event.h"
#include "driver/rpc/rpc_client_factory.h"
#include "folder.h"
#include "gem/sql_query.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail_common/sync/sync_test_support.h"
#include "tests/src/skeleton/child_sdk_start.h"

namespace calservicetest {

using nlohmann::json;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;
using synctest::kEmail;
namespace testservice = quenrak::testservice;

// What a (code, message, domain) callback heard.
class Heard final : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t c, const std::string& m, const std::string&) override {
        code = c;
        message = m;
        ++calls;
    }
    int64_t code = -12345;
    std::string message;
    int calls = 0;
};

// One calendar item of the service: a single event, or a daily series
// when `count` > 0 (times in seconds).
inline json CalendarItem(const std::string& itemId, const std::string& subject, int64_t start, int64_t count = 0) {
    json event = {{"subject", subject}, {"startTime", start * 1000}, {"endTime", (start + 3600) * 1000}};
    if (count > 0) event["recurRuleList"] = json::array({{{"freq", "DAILY"}, {"interval", 1}, {"count", count}}});
    return {{"itemId", itemId}, {"eventList", json::array({event})}};
}

class CalendarWorld : public synctest::SyncWorld {
public:
    // `beforeStart` runs on the world before the SDK starts, after the
    // calendar kit is installed.
    explicit CalendarWorld(const std::function<void(quenrak::test::SdkWorld&)>& beforeStart = nullptr,
                           const std::string& master = "")
        : SyncWorld(
              [beforeStart](quenrak::test::SdkWorld& sdk) {
                  wan::CalendarService::Install();
                  if (beforeStart) beforeStart(sdk);
              },
              master) {
        user = world.root()->userCache()->GetUser(kEmail, false);
        service = wan::CalendarService::GetInstance(user);
        EXPECT_TRUE(service);
    }

    // A calendar folder here of the local type and its log on the service.
    std::shared_ptr<wan::Folder> addCalendarFolder(const std::string& folderId, int32_t type = 200) {
        items([&](testservice::ItemStore& s) {
            s.addFolder(kEmail, folderId);
            return 0;
        });
        std::shared_ptr<wan::Folder> row;
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto folder = std::make_shared<wan::MutableFolder>(database);
            folder->setType(type);
            folder->setFolderID(folderId);
            folder->setName(folderId);
            EXPECT_TRUE(folder->insertObject(c));
            row = folder;
        });
        auto cache = wan::FolderCache::GetInstance(user);
        EXPECT_TRUE(cache);
        EXPECT_TRUE(runMainUntil([&] { return cache && cache->folderWithRid(static_cast<int64_t>(row->rid())); }));
        return reread(row);
    }
    std::shared_ptr<wan::Folder> reread(const std::shared_ptr<wan::Folder>& folder) {
        std::shared_ptr<wan::Folder> out;
        database->executeReadAndWait(
            [&](const std::shared_ptr<gem::ReadConnection>& c) { out = wan::Folder::objectWithRID(folder->rid(), c); });
        return out;
    }
    void putItem(const std::string& folderId, const json& item) {
        items([&](testservice::ItemStore& s) { return s.put(kEmail, folderId, item["itemId"].get<std::string>(), item); });
    }

    // The service's calendar removals name the item by "itemId".
    void removeItem(const std::string& folderId, const std::string& itemId) {
        items([&](testservice::ItemStore& s) { return s.change(kEmail, folderId, itemId, 3, {{"itemId", itemId}}); });
    }

    // Syncs the folders through the service's worker.
    std::shared_ptr<Heard> sync(const std::vector<std::shared_ptr<wan::Folder>>& folders) {
        std::vector<std::shared_ptr<wan::Folder>> current;
        for (const auto& folder : folders) current.push_back(reread(folder));
        auto heard = std::make_shared<Heard>();
        service->DoSync(current, heard);
        EXPECT_TRUE(runMainUntil([&] { return heard->calls > 0; }, std::chrono::seconds(60)));
        flushWrites(database);
        drainMain();
        return heard;
    }

    // itemID -> the subjects of its events, in rid order, for the folder.
    std::map<std::string, std::string> storedCalendars(uint64_t folderRid) {
        std::map<std::string, std::string> out;
        flushWrites(database);
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c,
                                            "SELECT c.itemID, e.subject FROM Calendar c LEFT JOIN CalendarEvent e ON "
                                            "e.calendarRID = c.rid WHERE c.folderRID = ? ORDER BY c.rid, e.rid",
                                            false);
            q->bind(folderRid);
            while (q->next()) {
                auto& subjects = out[q->stringValueAtIndex(0)];
                subjects += (subjects.empty() ? "" : ",") + q->stringValueAtIndex(1);
            }
        });
        return out;
    }
    int64_t count(const std::string& sql) {
        int64_t n = -1;
        flushWrites(database);
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, sql, false);
            if (q && q->next()) n = q->int64ValueAtIndex(0);
        });
        return n;
    }

    std::shared_ptr<wan::User> user;
    std::shared_ptr<wan::CalendarService> service;
};

// What a module call's success and failure callbacks heard.
struct CalendarOutcome {
    int successes = 0;
    int failures = 0;
    int64_t code = 0;
    std::function<void()> success() {
        return [this] { ++successes; };
    }
    wan::CalendarFailure failure() {
        return [this](const wan::ErrorPtr& e) {
            ++failures;
            code = e ? e->error_code() : -1;
        };
    }
    bool done() const { return successes + failures > 0; }
};

// The calendar world with the module and the calendar folder "cal".
class CalendarModuleWorld : public CalendarWorld {
public:
    explicit CalendarModuleWorld(const std::function<void(quenrak::test::SdkWorld&)>& beforeStart = nullptr)
        : CalendarWorld(beforeStart) {
        module = wan::CalendarModule::GetInstance();
        EXPECT_TRUE(module);
        folder = addCalendarFolder("cal");
    }

    std::shared_ptr<wan::CalendarModule> module;
    std::shared_ptr<wan::Folder> folder;
};

// The SDK of a restart test's child process (child_sdk_start.h) with the
// calendar kit: the mode and the shared folder the parent passed, the
// account signed in when the mode is `signInMode` and loaded from the shared
// folder otherwise, the service's token set, and the account's database.
// Call start() under ASSERT_NO_FATAL_FAILURE.
struct CalendarChild {
    void start(const std::string& signInMode) {
        mode = quenrak::test::ChildEnv("QUENRAK_CHILD_MODE");
        dir = quenrak::test::ChildEnv("QUENRAK_CHILD_DIR");
        ASSERT_FALSE(dir.empty() || mode.empty());
        wan::CalendarService::Install();
        sdk = std::make_unique<quenrak::test::SdkWorld>();
        quenrak::test::StartChildSdk(*sdk, dir);
        if (mode == signInMode) {
            account = sdk->module->SignIn(kEmail, kEmail);  // pushes name it by its master
        } else {
            account = quenrak::test::makeAccount(kEmail, kEmail);
            sdk->module->LoadUserDatabase(account);
        }
        wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(synctest::kToken);
        db = wan::SDKContext::sharedInstance()->GetContext(kEmail);
        ASSERT_TRUE(db);
        db->setName(kEmail);
    }
    // The calendar folder row a first process adds.
    std::shared_ptr<wan::Folder> addFolderRow(const std::string& folderId) {
        std::shared_ptr<wan::Folder> row;
        db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto folder = std::make_shared<wan::MutableFolder>(db);
            folder->setType(200);
            folder->setFolderID(folderId);
            folder->setName(folderId);
            EXPECT_TRUE(folder->insertObject(c));
            row = folder;
        });
        return row;
    }

    std::string mode;
    std::string dir;
    std::unique_ptr<quenrak::test::SdkWorld> sdk;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<gem::Context> db;
};

}  // namespace calservicetest
